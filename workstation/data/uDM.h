#pragma once
// The data module: the program's one database connection and every operation on it.
// Each operation owns its query component (uDM_Queries.h), the replaceable lines of that
// component's text and the names of its parameters; callers pass typed values and get
// values back (an open data set only where a grid shows it).
// Created once at start-up on the main thread. The connection serialises statements and
// may be used from any thread; an operation runs in its caller's thread, and the query
// components of one list (a document side, the invoice list) belong to one thread at a time.

#include "Connection.h"
#include "InvoiceForXml.h"
#include "Enterprises.h"
#include "InvoiceKey.h"
#include "InvoiceRecords.h"
#include "Dataset.h"
#include "Money.h"
#include "SourceDocument.h"
#include "StatusValues.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <set>

namespace db { class Query; }
class EInvoiceChangedElsewhereException;

// The two sources of documents: the trade tables ("Товаровед") and the accounting
// database ("Бухучёт").
enum class DocSide { Trade, Buh };

// A list whose rows carry a `pick` flag in a temporary table of the connection.
enum class PickList { Trade, Buh, Invoices };

// Where an attribute change of an invoice is written: the permanent table, then the
// connection's invoice list, so that the list shows it without being rebuilt.
enum class InvTable { Permanent, List };

// The filters of the invoice list; none set lists every invoice of the period.
struct InvoiceListFilter {
    std::optional<qint32> subdivision;   // invoices with this consignor only
    std::optional<qint32> counterparty;  // invoices to this recipient only
    int mode = 0;                        // 1: of trade documents, 2: of accounting documents
};

class TDM {
public:
    // exeDir: the folder of the executable, where MdbConnect.ini and the embedded
    // database files are looked up.
    explicit TDM(const QString& exeDir);
    ~TDM();

    // The create handler: reads MdbConnect.ini, connects, upgrades the schema, drops
    // unfinished invoices, loads the own enterprise and the accounting subdivisions.
    // Throws on the first failure; the steps after it are skipped, and the failure is kept:
    // what needs the own enterprise later reports it again. Before the schema upgrade it
    // checks that the connection leads to the trade database (throws db::DbError naming the
    // key of MdbConnect.ini when it does not).
    void DataModuleCreate();
    // Whether the create handler failed.
    bool StartFailed() const { return startFailure_ != nullptr; }

    const QString& exeDir() const { return exeDir_; }

    db::Connection MDBConnect;

    // The main window, owner of the message boxes that code off the main thread asks for.
    QPointer<QWidget> MainFormHWND;

    // ---- own enterprise, subdivisions, counterparties (main thread) ----------------------
    // The own enterprise's row (idPlat, UNN, namePredpr, address, PrCountryCode), loaded by
    // the create handler.
    db::Dataset& OwnEnterprise();
    // The own enterprise's values; all empty when its row is not loaded.
    OwnEnterpriseInfo OwnEnterpriseValues() const;
    // (Re)reads the own enterprise's row; the create handler does it at start.
    void LoadOwnEnterprise();
    bool OwnEnterpriseLoaded() const;
    // The own payer id; throws the create handler's failure when that left the own enterprise
    // unloaded, db::DbError when it is not loaded otherwise or its id does not fit the
    // invoice key.
    qint16 OwnPayerId();
    // The subdivisions of a side and the counterparties, by name; each list is read once, on
    // first use.
    std::vector<Enterprise> SubdivisionList(DocSide side);
    bool SubdivisionsLoaded(DocSide side) const;
    std::vector<Enterprise> CounterpartyList();

    // ---- settings, statistics and enterprise search dialogs (uDM_Dialogs.cpp, main thread) --
    // Which e-invoice flag of the operation groups the settings dialog edits: ESCFPriznak
    // (trade documents offered for invoicing) or ESCFPriznakBuh (accounting documents).
    enum class OperFlag { Trade, Buh };
    // The subdivisions whose blank can be chosen (idPredpr, NamePredpr), opened anew.
    db::Dataset& OpenBlankSubdivisions();
    // The subdivision on the current row of that list (a null id reads as 0); none when the
    // list has no row.
    std::optional<qint32> CurrentBlankSubdivision();
    // The actions whose name begins with a digit, by name, read anew.
    std::vector<Action> ActionList();
    // The operation groups of the action's children whose name contains `childKind`
    // ("Приход" or "Расход"): idGrOper, NameGrOper and the chosen flag as ESCFPriznak (the
    // one editable field). No action: no rows.
    db::Dataset& OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action);
    db::Dataset& OperationGroups();
    // A visible row of the operation groups by its position, with its flag as the grid left
    // it. Throws db::DbError when there is no such row.
    OperationGroup OperationGroupAt(int position) const;
    // Writes the chosen flag of one operation group. Database errors pass on.
    void SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on);
    // Writes the chosen flag of every operation group that OpenOperationGroups lists for
    // the same arguments.
    void SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on);

    // Invoices of a period by the direction seen from the own payer.
    enum class InvoiceDirection { Incoming, Issued };
    // History rows of the direction in `status` (no status counts as 0) whose invoice's
    // dateTransaction lies in the period; none when the count gives no row.
    std::optional<qint64> CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                const QDate& first, const QDate& second);
    // The invoices of the period that a portal status run asks (both directions; senderUNP
    // and the history columns), leaving out the final statuses 6 and 7 and, with
    // `notFinalOnly`, also 5.
    db::Dataset& OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly);
    db::Dataset& StatusRunList();
    // The recipients of the own enterprise's invoices, by name, read anew.
    std::vector<Enterprise> InvoiceRecipientList();
    // The own enterprise's invoices by source document dated in the period, one row per
    // document (compilingYear, number, docNumber, docDate, the four totals, invStatus, the
    // calculated Status and the recipient's text namePredpr); none: every recipient.
    db::Dataset& OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient);
    db::Dataset& PrintList();
    void ClosePrintList();
    // Shows only the print list's rows in one of these statuses (a null status counts as 0);
    // none: every row. The cursor goes to the first row shown.
    void FilterPrintList(const std::set<qint64>& statuses);

    // Enterprises for the search dialog, by name: the recipients of the own invoices or the
    // counterparties of the main window's combo, whose name or УНП contains `text` (bound;
    // %, _ and [ keep their LIKE meaning).
    enum class SearchScope { InvoiceRecipients, Counterparties };
    enum class SearchBy { Name, Unn };
    std::vector<Enterprise> SearchEnterprises(SearchScope scope, SearchBy by, const QString& text);

    // ---- document lists ------------------------------------------------------------------
    // The document-list run (worker thread), its filter passed with it: RecreateDocumentTable,
    // OpenDocumentSource and CopyDocumentSource; returns what the copy returns. Database
    // errors of the first two pass on.
    std::exception_ptr FillDocumentTable(DocSide side, const DocumentFilter& filter,
                                         const std::function<bool()>& stop = {});
    // Its steps: recreates the side's temporary table, opens the document query for the filter
    // (the totals are computed in the calling thread while its rows load) and copies its
    // current row into the table, picked. Database errors pass on.
    void RecreateDocumentTable(DocSide side);
    db::Dataset& OpenDocumentSource(DocSide side, const DocumentFilter& filter);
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
    // the document. May show the zero-quantity warning and wait for it. The line query stays
    // open until CloseDocumentLines.
    PricedLines ReadDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                  std::optional<bool> prONds, bool priceIncludesVat = false);
    // The same lines as a data set, each with the flag as its rules left it in the calculated
    // Boolean field "PriceIncludesVat". `priceIncludesVat`: in, the flag the rules start
    // from; out, as they left it after the last line. Opening again re-reads them.
    db::Dataset& OpenDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                   std::optional<bool> prONds, bool& priceIncludesVat);
    // Every line of the document, as the list's totals read them.
    db::Dataset& OpenAllDocumentLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                      std::optional<bool> prONds, bool& priceIncludesVat);
    db::Dataset& DocumentLines(DocSide side);
    void CloseDocumentLines(DocSide side);
    // A valid invoice (completed, not annulled) already made from the document or from its
    // twin of the other side (trade kind 1 and accounting kind 9, 2 and 10): the document
    // lists treat either as made from both. `docNumber` as the documents table stores it.
    // Run it inside the invoice's transaction, so that the answer holds for the write.
    std::optional<InvoiceKey> FindInvoiceOfDocument(DocSide side, const QString& docNumber, quint8 VidDoc,
                                                    std::optional<qint32> KodSkl, std::optional<qint32> idPredpr);
    void MarkInvoiceComplete(const InvoiceKey& key);
    // Deletes every invoice whose creation did not complete.
    void DeleteIncompleteInvoices();

    // ---- invoice store -------------------------------------------------------------------
    // The insert methods and UpdateDocument raise their EInvoiceException descendant with
    // the database's message; the others let the database error (db::DbError) pass.
    // The writers of one invoice's attributes and status check the rows they changed: the one
    // row of the key in a permanent table, at least one in the list. Otherwise (another
    // workstation renumbered or deleted the invoice) they throw
    // EInvoiceChangedElsewhereException, and the caller's transaction rolls the write back.
    // Returns the rows deleted: 0 when the invoice is gone.
    int DeleteInvoice(const InvoiceKey& key);
    void UpdateHistoryNumber(InvTable table, const InvoiceKey& key, qint64 newNumber);
    void InsertInvoice(const InvoiceHeader& h);
    qint32 InsertRoster(const RosterLine& l);
    void InsertDescription(qint32 idStr, qint32 idDesc);
    void InsertConsignor(const InvoiceKey& key, std::optional<qint32> idPredpr);
    void InsertConsignee(const InvoiceKey& key, std::optional<qint32> idPredpr);
    void InsertDocument(const DocumentRow& d);
    void UpdateDocument(const DocumentRow& d);
    bool CheckDocumentExist(const InvoiceKey& key, const QString& docNumber, quint8 VidDoc,
                            std::optional<qint32> KodSkl, std::optional<qint32> idPredpr);
    // An empty text is stored as an empty text, never as NULL.
    void UpdateIvoiceDescription(InvTable table, const InvoiceKey& key, const QString& desc);
    bool CheckRefund(const InvoiceKey& key);
    void UpdateInvForeignInfo(InvTable table, const InvoiceKey& key, const ForeignInfo& info);
    // The seller's own invoice that this one refers to; none clears the reference. In the
    // list the seller's УНП is written too.
    void UpdateVendor(InvTable table, const InvoiceKey& key, const std::optional<VendorReference>& vendor);
    // The full number of the initial invoice that an additional invoice refers to.
    void UpdateInvoiceReference(InvTable table, const InvoiceKey& key, const QString& initialFullNumber);
    // The portal status of an invoice and the time of the answer (history).
    void SetInvoiceStatus(const InvoiceKey& key, int status, const QDateTime& when);

    // ---- invoice list actions and the invoice dialogs (uDM_ListActions.cpp, main thread) --
    // A change written to a permanent table and to the invoice list is one transaction: both
    // or neither. Database errors pass on as db::DbError; an invoice that another
    // workstation renumbered or deleted since the list was read writes nothing and throws
    // EInvoiceChangedElsewhereException (the transaction has ended when it arrives).
    // The next free number of a sender in a year; none when the year has no history row.
    std::optional<qint64> LastFreeInvoiceNumber(qint16 idPlat, qint16 year);
    // history, then the list (whose other invoice rows follow through the schema's trigger).
    // An invoice whose history row outlived its deletion is not renumbered.
    void RenumberInvoice(const InvoiceKey& key, qint64 newNumber);
    void SetInvoiceDescription(const InvoiceKey& key, const QString& desc);
    void SetForeignInfo(const InvoiceKey& key, const ForeignInfo& info);
    void SetVendorReference(const InvoiceKey& key, const std::optional<VendorReference>& vendor);
    void SetInitialInvoiceReference(const InvoiceKey& key, const QString& initialFullNumber);
    // Moves last year's picked unissued invoices with a December document into the server's
    // year, each under the next free number of the own enterprise; the first one takes the
    // start number when that year has no number yet. One transaction; `startNumber` is called
    // inside it only in that case, must not wait for the operator, and what it throws rolls
    // the move back.
    void MoveLastYearInvoices(const std::function<qint64()>& startNumber);
    // Replaces the picks of the list by the invoices in status 9, in status 8, or with a
    // services document, and reads the list again at its first row.
    enum class InvoicePick { Errors, NotFound, Services };
    void PickInvoices(InvoicePick pick);
    // Deletes the invoices in one transaction (all or none); a key met twice is no error.
    // Returns how many were deleted: a key that another workstation renumbered or deleted
    // meanwhile finds no row.
    int DeleteInvoices(const std::vector<InvoiceKey>& keys);
    // The documents of the listed invoices whose number matches the pattern "%text%" (the
    // text's own % and _ keep their LIKE meaning); the hits stay open until the next search
    // or CloseInvoiceSearch.
    db::Dataset& SearchInvoicesByDocNumber(qint16 idPlat, const QString& text);
    db::Dataset& InvoiceSearchHits();
    bool InvoiceSearchOpen() const;
    void CloseInvoiceSearch();
    // AfterScroll of the hits: moves the invoice list to the row of the current hit's whole
    // key; false (the list stays) when there is no hit or it is not listed.
    bool SearchByDocNumberAfterScroll();
    // Moves the invoice list to the invoice's row (the current row when it holds it, else the
    // first in the list's order); false (the list stays) when it is not listed.
    bool LocateInvoice(const InvoiceKey& key);
    // The enterprise of a taxpayer number (the first row the look-up returns).
    std::optional<Enterprise> FindEnterpriseByUnp(const QString& unp);
    // Initial invoices (type 1) of a recipient with a document in the period, or with the
    // waybill of that date and number; one row per document. The hits (the data set of the
    // search dialog's grid) live until closed.
    void SearchInitialInvoices(qint32 idRecipient, const QDate& first, const QDate& second);
    void SearchInitialInvoicesByWaybill(qint32 idRecipient, const QDate& date, const QString& docNumber);
    db::Dataset& InitialInvoiceHits();
    void CloseInitialInvoiceSearch();
    // The current hit; none when the search is closed or found nothing.
    std::optional<InitialInvoiceHit> CurrentInitialInvoiceHit() const;
    // The documents of an invoice with each row's identity (idDocument), for the documents
    // dialog; the four editable fields may be changed in the rows and written back.
    db::Dataset& OpenInvoiceDocuments(const InvoiceKey& key);
    db::Dataset& InvoiceDocuments();
    void CloseInvoiceDocuments();
    // A visible row of the documents by its position (with the edits made in it); the cursor
    // stays. The current row; none when the documents are closed or empty.
    InvoiceDocument InvoiceDocumentAt(int position) const;
    std::optional<InvoiceDocument> CurrentInvoiceDocument() const;
    // The edits and the acts' writers below address the row by its identity; a row that is
    // gone (another workstation deleted or changed it) writes nothing and throws db::DbError.
    void UpdateInvoiceDocument(const InvoiceKey& key, qint64 idDocument, const DocumentEdit& edit);
    // Acceptance acts.
    void DeleteAct(const InvoiceKey& key, qint64 idDocument);
    void UpdateAct(const InvoiceKey& key, qint64 idDocument, const QString& newNumber, const QDate& newDate);
    // Inserts the new act (InsertDocument's exception on failure) or changes the act of
    // that row (UpdateAct).
    void SaveAct(const InvoiceKey& key, const ActEdit& act);

    // ---- invoice list --------------------------------------------------------------------
    // Builds the connection's invoice list (#invoicesout) of the own payer's period and
    // opens it (main thread).
    db::Dataset& BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                  const InvoiceListFilter& filter = {});
    db::Dataset& InvoiceList();
    bool InvoiceListOpen() const;
    void CloseInvoiceList();
    // A visible row of the list by its position; the cursor stays. Throws db::DbError when a
    // key column is out of range.
    InvoiceListRow InvoiceListRowAt(int position) const;
    // The current row; none when the list is closed or empty.
    std::optional<InvoiceListRow> CurrentInvoiceRow() const;
    // Every visible row in the list's order; none when the list is closed.
    std::vector<InvoiceListRow> InvoiceListRows() const;
    // The keys of the picked rows in the list's order (an invoice on two rows twice).
    std::vector<InvoiceKey> PickedInvoices() const;
    // Reads the list again and goes back to the row that was current, found by the invoice's
    // key in the list's present order (the nearest row when it is gone; the start when the
    // list was empty).
    db::Dataset& ReopenInvoiceList();
    // The lines of one invoice for the list's detail panel.
    db::Dataset& OpenInvoiceListLines(const InvoiceKey& key);
    void CloseInvoiceListLines();
    db::Dataset& InvoiceListLines();
    // Field definitions and calculated fields of the invoice list; run once by the constructor.
    void SetupInvoiceList();
    // OnCalcFields of the invoice list: fullNumber, fullvendor, invoicesType, status,
    // ForeingStatus of the current row. Runs in the thread that loads the list.
    static void invoicesSelQCalcFields(db::Dataset& ds);
    // UNP, "-", year, "-", number with zeros to 10 digits (never cut).
    static QString FullInvoiceNumber(const QString& unp, qint64 year, qint64 number);
    // One invoice as its XML document reads it: the header from the invoice list's row of
    // that key (the cursor stays where it is), the consignors, consignees, documents and
    // lines with their marks from the invoice tables (main thread). Throws db::DbError when
    // the list does not show the invoice, or from the database.
    InvoiceForXml ReadInvoiceForXml(const InvoiceKey& key);

    // ---- portal statuses and status files (uDM_Status.cpp) -------------------------------
    // The history writer of one portal status run: a command of its own on the shared
    // connection, so that two runs that overlap share no statement state. Made in the
    // starter's thread, then used by the run's thread only; it must go before the data
    // module does. Write() lets the database error pass.
    class StatusUpdateCommand {
    public:
        explicit StatusUpdateCommand(db::Connection& connection);
        ~StatusUpdateCommand();
        // The status and the moment of the answer into the invoice's history row; false when
        // the invoice has no history row.
        bool Write(const InvoiceKey& key, int status, const QDateTime& when);
    private:
        std::unique_ptr<db::Query> q_;
    };
    std::unique_ptr<StatusUpdateCommand> CreateStatusUpdateCommand();
    // Reads the rows of such a list as values, each where the list's cursor stands; the
    // columns are resolved once, when it is made (db::DbError names a missing one). Used by
    // the thread that walks the list.
    class StatusRunReader {
    public:
        explicit StatusRunReader(db::Dataset& list);
        StatusRunItem Current() const;
    private:
        db::Dataset& list_;
        int invStatus_, senderUNP_, compilingYear_, number_, idSender_;
    };
    // Status request file (main thread): the senders with a УНП that have invoices dated in
    // the period (by UNN, then dopUNN), and the invoices of one of them to ask for (by year,
    // then number): those not in a final status (6, 7) and, unless `withSigned`, not signed
    // (5) either. Invoices without a history row count as status 0.
    std::vector<StatusSender> ReadStatusSenders(const QDate& first, const QDate& second);
    std::vector<StatusRequestInvoice> ReadStatusRequestInvoices(qint32 idSender, const QDate& first,
                                                                const QDate& second, bool withSigned);
    // Status answer file (main thread): the enterprises of a УНП and branch number, as the
    // answer names a sender (a NULL branch number of the enterprise matches 1; a null value
    // matches nothing). The status and its date (each may be null) into the history row of
    // the invoice; false when it has none. The caller holds the transaction.
    std::vector<qint32> FindStatusSender(const QVariant& unn, const QVariant& dopUnn);
    bool WriteAnswerStatus(const InvoiceKey& key, std::optional<int> status, const std::optional<QDateTime>& date);

    // ---- line prices and document totals (uDM_Prices.cpp, rules in PriceRules.h) --------
    // OnCalcFields of the line queries: the price rules of the current line, with the header
    // values of the current row of the side's document query (preparation positions it
    // first) and the price flag as the line before left it; the flag as this line leaves it
    // goes back into `priceIncludesVat`. May show the zero-quantity warning and wait for it.
    // Main thread only.
    void SpecQCalcFields(db::Dataset& DataSet, bool& priceIncludesVat);
    void SpecQBuhCalcFields(db::Dataset& DataSet, bool& priceIncludesVat);
    // OnCalcFields of the document queries: the totals of the row being loaded, in whichever
    // thread loads the document query. Each call runs its own line query with its own price
    // flag, so a worker shares no query object and no flag with the main thread.
    // A database error of the line query passes out to whoever loads the document query.
    void DataQCalcFields(db::Dataset& DataSet);
    void DataQBuhCalcFields(db::Dataset& DataSet);

    // Field definitions of a line query of either kind (also for the totals' own copies).
    static void DefineSpecQFields(db::Query& q);
    static void DefineSpecQBuhFields(db::Query& q);

private:
    // The fields that tell a row of a list from the others: an invoice's whole key, a
    // document's host id.
    static QStringList ListRowFields(PickList list);
    // The rows of a list of enterprises (idPredpr, namePredpr), from its first, as values.
    static std::vector<Enterprise> EnterpriseRows(db::Dataset& rows);
    // Throws db::DbError naming the key when the connection does not lead to the trade
    // database (its own-enterprise table missing).
    void CheckTradeDatabase(const QString& connectionString);
    void SetupLinePrices();
    void SetupDocumentLists();
    void applyDocumentFilter(DocSide side, const DocumentFilter& filter);
    db::Dataset& OpenLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen, std::optional<bool> prONds,
                           bool forPreparation);
    // The rows of ReadStatusSenders (idPredpr, UNN, dopUNN) and ReadStatusRequestInvoices
    // (compilingYear, number).
    db::Dataset& OpenStatusSenders(const QDate& first, const QDate& second);
    db::Dataset& OpenStatusRequestInvoices(qint32 idSender, const QDate& first, const QDate& second, bool withSigned);
    // OpenLines with the side's price rules bound to the flag for this load.
    db::Dataset& openPricedLines(DocSide side, qint32 idDoc, std::optional<bool> prSrCen,
                                 std::optional<bool> prONds, bool forPreparation, bool& priceIncludesVat);

    QString exeDir_;
    std::exception_ptr startFailure_;   // the create handler's failure

    // The query components and the operations' own state (uDM_Queries.h).
    struct Queries;
    std::unique_ptr<Queries> q_;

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
    // The visible row of the invoice list with the key (the current row first); -1: none.
    int invoiceListPosition(const InvoiceKey& key) const;
    // Runs a change on the permanent table and then on the invoice list in one transaction.
    void writeBoth(const std::function<void(InvTable)>& write);
    // Runs a keyed write of one invoice's attribute in `table` and checks the rows it changed.
    void writeInvoice(db::Query& q, InvTable table, const InvoiceKey& key);
    // The error of a keyed write that did not find the invoice, naming it by its full number.
    EInvoiceChangedElsewhereException invoiceChangedElsewhere(const InvoiceKey& key) const;
    const db::Query& listOf(DocSide s) const;
};

// The key of the invoice on the current row of the invoice list (or a set of its columns);
// throws db::DbError when a key column is missing or out of range.
InvoiceKey InvoiceListKey(db::Dataset& list);
// The same for a visible row of the list by its position; the cursor stays where it is.
InvoiceKey InvoiceListKey(const db::Dataset& list, int position);

// The one instance, valid from start-up to the end of the program.
extern TDM* DM;
