// The writers and tests of the invoice tables.

#include "InvoiceStore.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "InvoiceListData.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

using namespace dm_detail;

namespace {

// The table slot of the update texts that name a table: the permanent table (the
// component's variant permanentKey) or the connection's invoice list.
void setTableSlot(db::Query& q, InvTable table, const char* permanentKey)
{
    // The table's slot key depends on `table`: the list always gets "tableOut", and a permanent
    // write gets the caller's key. For example, UpdateHistoryNumber with InvTable::Permanent
    // selects "tableHistory".
    q.setSlot("table", table == InvTable::List ? "tableOut" : permanentKey);
}

// Runs `f` and turns its failures into E. A db::DbError that reports the database as unavailable
// is rethrown unchanged. Any other db::DbError becomes E with the database's message, and any
// other std::exception becomes E with errorText of it.
template <class E, class F>
void wrapped(F&& f)
{
    try {
        f();
    } catch (const db::DbError& e) {
        if (e.isUnavailable())
            throw;   // the database as a whole, not this table's row
        throw E(e.message());
    } catch (const std::exception& e) {
        throw E(errorText(e));
    }
}

} // namespace

// Keeps a pointer to the shared queries and a reference to the list, so both must outlive the
// store.
InvoiceStore::InvoiceStore(Queries& queries, const InvoiceListData& list) : q_(&queries), list_(list) {}

void InvoiceStore::writeInvoice(db::Query& q, InvTable table, const InvoiceKey& key)
{
    // A permanent table must change exactly the one row of the key. The list must change at least
    // one row, because an invoice can show on two rows there. The lambda supplies the
    // ChangedElsewhere error, which names the invoice by its full number, for execKeyed to throw
    // when the count does not fit.
    execKeyed(q, table == InvTable::Permanent ? KeyedRows::One : KeyedRows::AtLeastOne,
              [&] { return list_.ChangedElsewhere(key); });
}

int InvoiceStore::DeleteInvoice(const InvoiceKey& key)
{
    // Neither a row check nor a wrapper applies here, so a database error passes as db::DbError.
    bindKey(q_->InvDeleteQ, key);
    // The count from exec is returned as an int, so deleting an invoice that is already gone gives
    // 0 instead of an error.
    return int(q_->InvDeleteQ.exec());
}

void InvoiceStore::UpdateHistoryNumber(InvTable table, const InvoiceKey& key, qint64 newNumber)
{
    // The slot is set first, then the parameters. The key is bound under the short names that the
    // history update text uses.
    setTableSlot(q_->UpdateHistoryNumberQ, table, "tableHistory");
    q_->UpdateHistoryNumberQ.setParam(QStringLiteral("newNumber"), newNumber);
    bindKey(q_->UpdateHistoryNumberQ, key, KeyNames::Short);
    writeInvoice(q_->UpdateHistoryNumberQ, table, key);
}

void InvoiceStore::InsertInvoice(const InvoiceHeader& h)
{
    wrapped<EInsertInvoiceException>([&] {
        db::Query& q = q_->InvInsertQ;
        // Missing optional values are bound through nullable, and the four totals through money,
        // before the single exec.
        bindKey(q, h.key);
        const std::pair<const char*, QVariant> values[] = {
            {"documentType", int(h.documentType)}, {"dateTransaction", nullable(h.dateTransaction)},
            {"idProvider", h.idProvider}, {"providerStatus", int(h.providerStatus)},
            {"specialDealGoods", h.specialDealGoods}, {"principalNumber", nullable(h.principalNumber)},
            {"principalDate", nullable(h.principalDate)}, {"pDeclaration", nullable(h.pDeclaration)},
            {"dateRelease", nullable(h.dateRelease)}, {"dateActualExport", nullable(h.dateActualExport)},
            {"pTaxesNumber", nullable(h.pTaxesNumber)}, {"pTaxesDate", nullable(h.pTaxesDate)},
            {"idRecipient", h.idRecipient}, {"recipientStatus", int(h.recipientStatus)},
            {"rDeclaration", nullable(h.rDeclaration)}, {"rTaxesNumber", nullable(h.rTaxesNumber)},
            {"rTaxesDate", nullable(h.rTaxesDate)}, {"dateImport", nullable(h.dateImport)},
            {"contractNumber", nullable(h.contractNumber)}, {"contractDate", nullable(h.contractDate)},
            {"description", nullable(h.description)}, {"totalCostVat", money(h.totalCostVat)},
            {"totalExcise", money(h.totalExcise)}, {"totalVat", money(h.totalVat)},
            {"totalCost", money(h.totalCost)}};
        // Each name/value pair is bound by name, so a parameter is added by adding one pair to the
        // array.
        for (const auto& [name, v] : values)
            q.setParam(QLatin1String(name), v);
        q.exec();
    });
}

qint32 InvoiceStore::InsertRoster(const RosterLine& l)
{
    qint32 id = 0;
    wrapped<EInsertRosterException>([&] {
        db::Query& q = q_->rosterInsertQ;
        // The insert returns the new line's identity as a row, so it is opened rather than
        // executed. It is closed first so each call starts from a fresh result.
        q.close();
        bindKey(q, l.key);
        const std::pair<const char*, QVariant> values[] = {
            {"pnt", nullable(l.pnt)}, {"itemNumber", l.itemNumber}, {"name", l.nameTov},
            {"code", nullable(l.code)}, {"code_oced", nullable(l.code_oced)}, {"units", nullable(l.units)},
            {"count", nullable(l.countTov)}, {"price", nullable(l.price)}, {"cost", money(l.cost)},
            {"summaExcise", nullable(l.summaExcise)}, {"rate", nullable(l.rate)},
            {"idRateType", nullable(l.idRateType)}, {"summaVat", money(l.summaVat)}, {"costVat", money(l.costVat)}};
        for (const auto& [name, v] : values)
            q.setParam(QLatin1String(name), v);
        db::Dataset& d = q.open();
        // An empty result or a NULL IdentValue means the new line's id was not obtained. The error
        // is thrown inside the wrapper, which converts it like any other database error.
        if (d.isEmpty() || d.field(QStringLiteral("IdentValue")).isNull())
            throw db::DbError(QStringLiteral("Не получен идентификатор новой строки"), q.component());
        // `id` is returned only after this assignment succeeds, because every failure above leaves
        // by an exception.
        id = qint32(d.field(QStringLiteral("IdentValue")).asInt());
    });
    return id;
}

void InvoiceStore::InsertDescription(qint32 idStr, qint32 idDesc)
{
    wrapped<EInsertDescriptionException>([&] {
        q_->descriptionsInsQ.setParam(QStringLiteral("idDesc"), idDesc);
        q_->descriptionsInsQ.setParam(QStringLiteral("idStr"), idStr);
        q_->descriptionsInsQ.exec();
    });
}

namespace {
// Shared by consignors and consignees: the invoice key plus the enterprise id, where none is
// stored as NULL.
void insertParty(db::Query& q, const InvoiceKey& key, std::optional<qint32> idPredpr)
{
    bindKey(q, key);
    q.setParam(QStringLiteral("idPredpr"), nullable(idPredpr));
    q.exec();
}
} // namespace

void InvoiceStore::InsertConsignor(const InvoiceKey& key, std::optional<qint32> idPredpr)
{
    wrapped<EInsertConsignorException>([&] { insertParty(q_->consignorsInsQ, key, idPredpr); });
}

void InvoiceStore::InsertConsignee(const InvoiceKey& key, std::optional<qint32> idPredpr)
{
    wrapped<EInsertConsigneeException>([&] { insertParty(q_->consigneesInsQ, key, idPredpr); });
}

namespace {
// Shared by insert and update. Only the insert text takes "refund", so UpdateDocument passes false
// and never changes a document's refund flag.
void bindDocument(db::Query& q, const DocumentRow& d, bool withRefund)
{
    bindKey(q, d.key);
    q.setParam(QStringLiteral("code"), d.code);
    // An invalid date, including a default-constructed one, is stored as NULL.
    q.setParam(QStringLiteral("docDate"), d.docDate.isValid() ? QVariant(d.docDate) : QVariant());
    q.setParam(QStringLiteral("blankCode"), nullable(d.blankCode));
    q.setParam(QStringLiteral("Seria"), nullable(d.seria));
    q.setParam(QStringLiteral("docNumber"), d.docNumber);
    q.setParam(QStringLiteral("VidDoc"), int(d.VidDoc));
    q.setParam(QStringLiteral("KodSkl"), nullable(d.KodSkl));
    q.setParam(QStringLiteral("idPredpr"), nullable(d.idPredpr));
    if (withRefund)
        q.setParam(QStringLiteral("refund"), d.refund);
}
} // namespace

void InvoiceStore::InsertDocument(const DocumentRow& d)
{
    wrapped<EInsertDocumentException>([&] {
        bindDocument(q_->documentsInsQ, d, true);
        q_->documentsInsQ.exec();
    });
}

void InvoiceStore::UpdateDocument(const DocumentRow& d)
{
    wrapped<EUpdateDocumentException>([&] {
        bindDocument(q_->UpdateDocumentQ, d, false);
        q_->UpdateDocumentQ.exec();
    });
}

bool InvoiceStore::CheckDocumentExist(const InvoiceKey& key, const QString& docNumber, quint8 VidDoc,
                             std::optional<qint32> KodSkl, std::optional<qint32> idPredpr)
{
    // Closed before rebinding so that open runs the check again with the new parameters.
    db::Query& q = q_->CheckDocExistQ;
    q.close();
    bindKey(q, key);
    q.setParam(QStringLiteral("docNumber"), docNumber);
    q.setParam(QStringLiteral("VidDoc"), int(VidDoc));
    q.setParam(QStringLiteral("KodSkl"), nullable(KodSkl));
    q.setParam(QStringLiteral("idPredpr"), nullable(idPredpr));
    // True when the query returns any row. A missing KodSkl or idPredpr is matched as NULL.
    return !q.open().isEmpty();
}

void InvoiceStore::UpdateIvoiceDescription(InvTable table, const InvoiceKey& key, const QString& desc)
{
    setTableSlot(q_->UpdateInvDescQ, table, "tableInvoices");
    // A null QString would bind as NULL, so it is replaced by an empty literal.
    q_->UpdateInvDescQ.setParam(QStringLiteral("description"), desc.isNull() ? QStringLiteral("") : desc);
    bindKey(q_->UpdateInvDescQ, key, KeyNames::Short);
    writeInvoice(q_->UpdateInvDescQ, table, key);
}

bool InvoiceStore::CheckRefund(const InvoiceKey& key)
{
    db::Query& q = q_->CheckRefundQ;
    q.close();
    bindKey(q, key);
    // True when the query returns any row for the key.
    return !q.open().isEmpty();
}

void InvoiceStore::UpdateInvForeignInfo(InvTable table, const InvoiceKey& key, const ForeignInfo& info)
{
    db::Query& q = q_->UpdateInvForeignInfoQ;
    setTableSlot(q, table, "tableInvoices");
    q.setParam(QStringLiteral("pTaxesNumber"), nullable(info.pTaxesNumber));
    q.setParam(QStringLiteral("pTaxesDate"), nullable(info.pTaxesDate));
    q.setParam(QStringLiteral("pDeclaration"), nullable(info.pDeclaration));
    q.setParam(QStringLiteral("dateRelease"), nullable(info.dateRelease));
    q.setParam(QStringLiteral("dateActualExport"), nullable(info.dateActualExport));
    bindKey(q, key, KeyNames::Short);
    writeInvoice(q, table, key);
}

namespace {
// The invoice key under the names of UpdateVendor and UpdateInvoice.
void bindUpdateKey(db::Query& q, const InvoiceKey& key)
{
    q.setParam(QStringLiteral("Sender"), int(key.idSender));
    q.setParam(QStringLiteral("Year"), int(key.compilingYear));
    q.setParam(QStringLiteral("number"), key.number);
}
} // namespace

void InvoiceStore::UpdateVendor(InvTable table, const InvoiceKey& key, const std::optional<VendorReference>& vendor)
{
    // The table, and the columns set: the list also keeps the seller's УНП.
    db::Query& q = q_->UpdateVendorQ;
    setTableSlot(q, table, "tableInvoices");
    // The "set" slot picks the column list. "setOther" belongs to the list and includes the УНП
    // parameter bound below, which is why that parameter is set only for InvTable::List.
    q.setSlot("set", table == InvTable::List ? "setOther" : "setInvoices");
    // With no vendor, every reference column is bound as NULL, which clears the reference. An
    // invalid date is NULL even when a vendor is given.
    q.setParam(QStringLiteral("id"), vendor ? QVariant(int(vendor->key.idSender)) : QVariant());
    q.setParam(QStringLiteral("vYear"), vendor ? QVariant(int(vendor->key.compilingYear)) : QVariant());
    q.setParam(QStringLiteral("vnumber"), vendor ? QVariant(vendor->key.number) : QVariant());
    q.setParam(QStringLiteral("Date"), vendor && vendor->date.isValid() ? QVariant(vendor->date) : QVariant());
    if (table == InvTable::List)
        q.setParam(QStringLiteral("UNP"), vendor ? QVariant(vendor->unp) : QVariant());
    bindUpdateKey(q, key);
    writeInvoice(q, table, key);
}

void InvoiceStore::UpdateInvoiceReference(InvTable table, const InvoiceKey& key, const QString& initialFullNumber)
{
    db::Query& q = q_->UpdateInvoiceQ;
    // As with the other attribute writers, the full number goes to the permanent table or the list
    // depending on `table`.
    setTableSlot(q, table, "tableInvoices");
    q.setParam(QStringLiteral("invoice"), initialFullNumber);
    bindUpdateKey(q, key);
    writeInvoice(q, table, key);
}

void InvoiceStore::SetInvoiceStatus(const InvoiceKey& key, int status, const QDateTime& when)
{
    // Has no table slot, so it writes only the status table. It still requires exactly one changed
    // row for the key.
    db::Query& q = q_->StatusUpdateQuery;
    q.setParam(QStringLiteral("invstat"), status);
    // An invalid time is stored as NULL.
    q.setParam(QStringLiteral("invstatdate"), when.isValid() ? QVariant(when) : QVariant());
    q.setParam(QStringLiteral("invsend"), int(key.idSender));
    q.setParam(QStringLiteral("invyear"), int(key.compilingYear));
    q.setParam(QStringLiteral("invnumb"), key.number);
    execKeyed(q, KeyedRows::One, [&] { return list_.ChangedElsewhere(key); });
}

void InvoiceStore::MarkInvoiceComplete(const InvoiceKey& key)
{
    // Has no row check: an absent invoice changes nothing silently.
    dm_detail::bindKey(q_->completedUpdQ, key);
    q_->completedUpdQ.exec();
}

void InvoiceStore::DeleteIncompleteInvoices()
{
    // Takes no parameters and works on the whole table, not on one invoice.
    q_->invoicesDelQ.exec();
}
