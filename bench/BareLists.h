#pragma once
// The bare work of the document lists: what a good engineer would write for the same job on
// the SQLite C API. The same translated SQL as the layer runs, the same price routine fed
// straight from the line statement's columns, rows kept once in a flat table, the copy into
// the temporary table in one transaction through one prepared insert. None of our layer (no
// Query, Dataset, QVariant or data module).

#include "BenchSupport.h"

#include <memory>

namespace bench {

// The document query of a side with the totals of each document, as the list's refresh
// computes them.
class BareDocuments {
public:
    BareDocuments(BareDb& db, DocSide side);
    // The documents; each row ends in the four totals (totalCost, totalVat, totalExcise,
    // totalCostVat).
    FlatTable load();
    int width() const { return docs_.columns() + 4; }
    // The source's column of a name (the totals by their names); -1 when absent.
    int column(const QString& name) const;
    Checksum checksum(const FlatTable& rows) const;

private:
    struct LineColumns {
        int idPrizLog, kodGr, prLogBKS, idColor, priznSyria, prRazl, cenPriobr, cenO, cenRoz, kolF, nds, sumNDS,
            sumNDS2, nacRozn, nalTr, nacObpit, nacOpt, nacPosr, skidPokup, skidOv, kolOv, usl, nalProd, kolPor,
            sumExcise;
    };
    bool buh_;
    Translated docsText_, linesText_;
    BareStatement docs_, lines_;
    int vidDoc_, schCen_, oNds_, srCen_, skidOv_, socRound_, idDoc_;
    std::vector<int> lineDoc_, lineSrCen_, lineONds_;
    LineColumns c_{};
};

// The whole refresh of a side on one handle, statements kept from one refresh to the next:
// the temporary table made again, the documents with their totals, copied in one
// transaction, the offered list read back. The documents and the list stay, as the window
// keeps them.
class BareRefresh {
public:
    BareRefresh(BareDb& db, DocSide side);
    ~BareRefresh();
    void run();
    int listed() const { return list_.rows(); }
    Checksum checksum() const;

private:
    void recreateTable();
    BareDb& db_;
    DocSide side_;
    BareDocuments docs_;
    Translated createText_;
    std::unique_ptr<BareStatement> insert_, select_;
    std::vector<int> from_;   // the source column of each insert parameter (1-based); -2: pick
    FlatTable source_{0}, list_{0};
};

} // namespace bench
