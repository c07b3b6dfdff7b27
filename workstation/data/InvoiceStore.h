#pragma once
// The writers and tests of the invoice tables: the rows of a new invoice, its completion,
// the attribute and status writers of one invoice, in the permanent tables or the
// connection's invoice list.

#include "DataKinds.h"
#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace db { class Query; }
namespace dm_detail { struct Queries; }
class InvoiceListData;

class InvoiceStore {
public:
    // `list`: names an invoice that another workstation changed.
    InvoiceStore(dm_detail::Queries& queries, const InvoiceListData& list);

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

    // The invoice's completion mark, once all its rows are written.
    void MarkInvoiceComplete(const InvoiceKey& key);
    // Deletes every invoice whose creation did not complete.
    void DeleteIncompleteInvoices();


private:
    // Runs a keyed write of one invoice's attribute in `table` and checks the rows it changed.
    void writeInvoice(db::Query& q, InvTable table, const InvoiceKey& key);

    dm_detail::Queries* q_;
    const InvoiceListData& list_;
};
