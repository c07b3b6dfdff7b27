#pragma once
// The commands of the invoice list and the invoice dialogs: renumbering, attribute writes
// to both tables, year renumbering, picks, deletion, search by document number, the
// reference dialog's look-ups and the documents of an invoice with their acts. Main thread.

#include "DataKinds.h"
#include "Dataset.h"
#include "Enterprises.h"
#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace db { class Connection; }
namespace dm_detail { struct Queries; }
class InvoiceListData;
class InvoiceStore;

class ListActionsData {
public:
    ListActionsData(db::Connection& connection, dm_detail::Queries& queries, InvoiceStore& store,
                    InvoiceListData& list);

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

private:
    // Runs a change on the permanent table and then on the invoice list in one transaction.
    void writeBoth(const std::function<void(InvTable)>& write);

    db::Connection& connection_;
    dm_detail::Queries* q_;
    InvoiceStore& store_;
    InvoiceListData& list_;
};
