#pragma once
// The document lists of the two tabs: the document queries with their filter lines and
// calculated totals, the temporary tables they are copied into, the offered lists with
// their picks, and what invoice preparation reads of them (lines, numbering).

#include "DataKinds.h"
#include "Dataset.h"
#include "InvoiceKey.h"
#include "SourceDocument.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace db { class Connection; class Query; }
namespace dm_detail { struct Queries; }
class DocumentPrices;
class Operator;

class DocumentsData {
public:
    // Defines the offered lists' fields and the copy's plan.
    DocumentsData(db::Connection& connection, dm_detail::Queries& queries, DocumentPrices& prices);

    // The document-list run (worker thread), its filter passed with it: RecreateDocumentTable,
    // OpenDocumentSource and CopyDocumentSource; returns what the copy returns. Database
    // errors of the first two pass on.
    std::exception_ptr FillDocumentTable(DocSide side, const DocumentFilter& filter, Operator& op,
                                         const std::function<bool()>& stop = {});
    // Its steps: recreates the side's temporary table, opens the document query for the filter
    // (the totals are computed in the calling thread while its rows load) and copies its
    // current row into the table, picked. Database errors pass on. The documents and the
    // lines their totals read see one state of the database; a document's zero-quantity
    // warnings are told to `op` once its lines are read, and that state ends while the
    // operator reads them (the read goes on in a new one), so that no read holds the
    // connection while it waits.
    void RecreateDocumentTable(DocSide side);
    db::Dataset& OpenDocumentSource(DocSide side, const DocumentFilter& filter, Operator& op);
    db::Dataset& DocumentSource(DocSide side);
    void CopyDocumentRow(DocSide side, const db::Dataset& source);
    // Copies the rows of the open document query, from its first, as CopyDocumentRow does, in
    // one transaction of the temporary table alone (no lock on the shared tables; nothing
    // waits for the operator while it is open). `stop` is asked before each row. A row the
    // table cannot hold ends the copy: the rows before it stay and its error is returned, to
    // be shown after the transaction. Any other failure rolls the copy back and passes on.
    std::exception_ptr CopyDocumentSource(DocSide side, const std::function<bool()>& stop = {});
    // The offered list over the temporary table, with the operator's client-side edits
    // (pick, doppick, blankCode). Main thread.
    db::Dataset& OpenDocumentList(DocSide side);
    void CloseDocumentList(DocSide side);
    db::Dataset& DocumentList(DocSide side);
    bool DocumentListOpen(DocSide side) const;
    // The document kind (VidDoc) of a visible row of the list by its position; none when
    // there is no such row or the kind is null. The cursor stays.
    std::optional<int> DocumentKindAt(DocSide side, int position) const;
    // Sets `pick` of every row of the list's temporary table and reads the list again, as
    // one step on the connection. The cursor stays on its row, found by its identity in the
    // list's present order (the nearest row when it is gone). Main thread.
    void SetAllPicks(PickList list, bool pick);

    // ---- invoice preparation (main thread) ----------------------------------------------
    // The current row of the side's offered list.
    OfferedDocument CurrentOfferedDocument(DocSide side);
    // Moves the side's document query to the document; false when it is not listed.
    bool LocateSourceDocument(DocSide side, qint32 idDoc);
    // The VAT-included mark (Pr_ONds) of the row the side's document query stands on; none
    // when NULL.
    std::optional<bool> SourceDocumentPrONds(DocSide side);
    // The still valid invoice made from the document, or the next free number of the sender
    // in the server's year (not below startNumber).
    InvoiceKey TakeInvoiceNumber(DocSide side, qint16 idSender, qint32 idDoc, qint64 startNumber);
    // The lines of a document as preparation reads them (goods of groups 99 and 93 without
    // VAT left out), priced by the rules while they load against the current row of the
    // side's document query, the price flag starting from `priceIncludesVat`. A line is
    // computed once, when it loads: to price the lines with the flag a first reading left,
    // read them again starting from it. `prONds`: the accounting side's VAT-included mark of
    // the document. A zero quantity is told to `op`, which the line waits for. The line
    // query stays open until CloseDocumentLines.
    PricedLines ReadDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                  std::optional<bool> prONds, Operator& op, bool priceIncludesVat = false);
    // The same lines as a data set, each with the flag as its rules left it in the calculated
    // Boolean field "PriceIncludesVat". `priceIncludesVat`: in, the flag the rules start
    // from; out, as they left it after the last line. Opening again re-reads them.
    db::Dataset& OpenDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                   std::optional<bool> prONds, Operator& op, bool& priceIncludesVat);
    // Every line of the document, as the list's totals read them.
    db::Dataset& OpenAllDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                      std::optional<bool> prONds, Operator& op, bool& priceIncludesVat);
    db::Dataset& DocumentLines(DocSide side);
    void CloseDocumentLines(DocSide side);
    // A valid invoice (completed, not annulled) already made from the document or from its
    // twin of the other side (trade kind 1 and accounting kind 9, 2 and 10): the document
    // lists treat either as made from both. `docNumber` as the documents table stores it.
    // Run it inside the invoice's transaction, so that the answer holds for the write.
    std::optional<InvoiceKey> FindInvoiceOfDocument(DocSide side, const QString& docNumber, quint8 VidDoc,
                                                    std::optional<qint32> KodSkl, std::optional<qint32> idPredpr);

private:
    // The queries of a document side.
    struct SideQueries {
        db::Query& create;
        db::Query& source;
        db::Query& insert;
        db::Query& list;
        db::Query& lines;
        db::Query& number;
    };
    SideQueries side(DocSide s);
    const db::Query& listOf(DocSide s) const;
    void applyDocumentFilter(DocSide side, const DocumentFilter& filter);
    db::Dataset& OpenLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen, std::optional<bool> prONds,
                           bool forPreparation);
    // OpenLines with the side's price rules bound to the flag and the operator for this load.
    db::Dataset& openPricedLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                 std::optional<bool> prONds, bool forPreparation, Operator& op,
                                 bool& priceIncludesVat);

    db::Connection& connection_;
    dm_detail::Queries* q_;
    DocumentPrices& prices_;
};
