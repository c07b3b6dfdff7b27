#pragma once
// The bare work of the document lists: what a good engineer would write for the same job on
// the SQLite C API. The same translated SQL as the layer runs on a handle opened as the
// layer opens its own, the same price routine fed straight from the line statement's
// columns, rows kept once in a flat table whose storage stays from one run to the next, the
// documents and their lines read in one read transaction, the copy into the temporary table
// in one transaction through one prepared insert. None of our layer (no Query, Dataset,
// QVariant or data module).

#include "BenchSupport.h"

#include <memory>

namespace bench {

// The document query of a side with the totals of each document, as the list's refresh
// computes them.
class BareDocuments {
public:
    BareDocuments(BareDb& db, DocSide side);
    // The documents into `out` (its storage kept); each row ends in the four totals
    // (totalCost, totalVat, totalExcise, totalCostVat).
    void load(FlatTable& out);
    int width() const { return docs_.columns() + 4; }
    // The source's column of a name (the totals by their names); -1 when absent.
    int column(const QString& name) const;

private:
    struct LineColumns {
        int idPrizLog, kodGr, prLogBKS, idColor, priznSyria, prRazl, cenPriobr, cenO, cenRoz, kolF, nds, sumNDS,
            sumNDS2, nacRozn, nalTr, nacObpit, nacOpt, nacPosr, skidPokup, skidOv, kolOv, usl, nalProd, kolPor,
            sumExcise;
    };
    bool buh_;
    Translated docsText_, linesText_;
    BareStatement docs_, lines_;
    std::unique_ptr<BareStatement> begin_, commit_;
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
    const FlatTable& list() const { return list_; }

private:
    void recreateTable();
    void prepareCopy();
    BareDb& db_;
    DocSide side_;
    BareDocuments docs_;
    Translated createText_;
    std::unique_ptr<BareStatement> insert_, select_, begin_, commit_;
    std::vector<int> from_;   // the source column of each insert parameter (1-based); -2: pick
    FlatTable source_, list_;
};

} // namespace bench
