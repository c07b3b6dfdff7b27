// The commands of the invoice list and the invoice dialogs: renumbering, attribute writes
// to both tables, year renumbering, picks, deletion, search by document number, the
// reference dialog's look-ups and the documents of an invoice.

#include "ListActionsData.h"

#include "DbError.h"
#include "InvoiceExceptions.h"
#include "InvoiceListData.h"
#include "InvoiceStore.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

using namespace dm_detail;

namespace {
QVariant text(const std::optional<QString>& v)
{
    // An absent text becomes a NULL QVariant instead of an empty string.
    return v ? QVariant(*v) : QVariant();
}
} // namespace

// Stores references to the connection, the store and the list, and a pointer to the queries; all
// of them must outlive this object.
ListActionsData::ListActionsData(db::Connection& connection, Queries& queries, InvoiceStore& store,
                                 InvoiceListData& list)
    : connection_(connection), q_(&queries), store_(store), list_(list)
{
}

std::optional<qint64> ListActionsData::LastFreeInvoiceNumber(qint16 idPlat, qint16 year)
{
    db::Query& q = q_->FreeInvNumberLight;
    q.close();
    q.setParam(QStringLiteral("idPlat"), int(idPlat));
    q.setParam(QStringLiteral("Year"), int(year));
    db::Dataset& d = q.open();
    std::optional<qint64> number;
    // No row, or a NULL Number, leaves the result empty, meaning the year has no number to report.
    if (!d.isEmpty() && !d.field(QStringLiteral("Number")).isNull())
        number = d.field(QStringLiteral("Number")).asInt();
    // The value is copied out before closing, so the query does not stay open after the call.
    q.close();
    return number;
}

// Runs `write` for the permanent table first, then for the list. If either throws, commit is never
// reached and the transaction rolls both writes back.
void ListActionsData::writeBoth(const std::function<void(InvTable)>& write)
{
    // The permanent table, then the list: both or neither.
    db::Connection::Transaction tx(connection_);
    write(InvTable::Permanent);
    write(InvTable::List);
    tx.commit();
}

void ListActionsData::RenumberInvoice(const InvoiceKey& key, qint64 newNumber)
{
    writeBoth([&](InvTable t) {
        // The existence check runs only in the permanent pass. That pass comes first, so the list
        // is never written for a deleted invoice.
        if (t == InvTable::Permanent) {
            // A deleted invoice leaves its history row behind: the renumbering would find that
            // row and carry the new number to nothing.
            db::Query& q = q_->CheckInvoiceExistQ;
            q.close();
            bindKey(q, key);
            const bool exists = !q.open().isEmpty();
            q.close();
            if (!exists)
                throw list_.ChangedElsewhere(key);
        }
        store_.UpdateHistoryNumber(t, key, newNumber);
    });
}

void ListActionsData::SetInvoiceDescription(const InvoiceKey& key, const QString& desc)
{
    writeBoth([&](InvTable t) { store_.UpdateIvoiceDescription(t, key, desc); });
}

void ListActionsData::SetForeignInfo(const InvoiceKey& key, const ForeignInfo& info)
{
    writeBoth([&](InvTable t) { store_.UpdateInvForeignInfo(t, key, info); });
}

void ListActionsData::SetVendorReference(const InvoiceKey& key, const std::optional<VendorReference>& vendor)
{
    writeBoth([&](InvTable t) { store_.UpdateVendor(t, key, vendor); });
}

void ListActionsData::SetInitialInvoiceReference(const InvoiceKey& key, const QString& initialFullNumber)
{
    writeBoth([&](InvTable t) { store_.UpdateInvoiceReference(t, key, initialFullNumber); });
}

void ListActionsData::MoveLastYearInvoices(const std::function<qint64()>& startNumber)
{
    db::Connection::Transaction tx(connection_);
    // The stored UPDATE takes MAX(number)+1, which is NULL in a year without numbers; only
    // then is the start number needed, and only then asked for. Decided under the
    // transaction's write lock, so no other workstation numbers the year in between.
    db::Query check = db::Query::fromSql(connection_, QStringLiteral("workstation/") + q_->FreeInvNumberLight.component());
    // These slots adapt the free-number text of FreeInvNumberLight to the server's year. A
    // separate local query is used, so FreeInvNumberLight's own slots and parameters stay as they
    // were.
    check.setSlot("declare", "declareYear");
    check.setSlot("set", "setServerYear");
    check.setSlot("select", "selectOwnServerYear");
    db::Dataset& free = check.open();
    const bool yearHasNumbers = !free.isEmpty() && !free.field(QStringLiteral("Number")).isNull();
    check.close();

    db::Query& q = q_->NewYearUpdate;
    // `startNumber` is called at most once, and only when the year has no numbers. Otherwise
    // StartNumber is NULL and the stored MAX(number)+1 applies.
    q.setParam(QStringLiteral("StartNumber"), yearHasNumbers ? QVariant() : QVariant(startNumber()));
    q.exec();
    tx.commit();
}

void ListActionsData::PickInvoices(InvoicePick pick)
{
    {
        db::Connection::Transaction tx(connection_);
        // First, every row of the list is unpicked. Then one of two updates picks the new set, all
        // inside one transaction.
        q_->PickChange.setSlot("table", "tableOut");
        q_->PickChange.setParam(QStringLiteral("pick"), false);
        q_->PickChange.exec();
        if (pick == InvoicePick::Services) {
            q_->PickUslugi.exec();
        } else {
            // InvoicePick::Errors passes 9 as the status; any other pick that is not Services
            // passes 8.
            q_->PickQuery.setParam(QStringLiteral("Stat"), pick == InvoicePick::Errors ? 9 : 8);
            q_->PickQuery.exec();
        }
        tx.commit();
    }
    // The list is read again after the commit, so its rows show the new pick marks.
    q_->invoicesSelQ.close();
    q_->invoicesSelQ.open();
}

int ListActionsData::DeleteInvoices(const std::vector<InvoiceKey>& keys)
{
    db::Connection::Transaction tx(connection_);
    int deleted = 0;
    // Each key is deleted in turn and the counts are summed. A key that is gone, or that repeats,
    // adds 0 instead of aborting, so the total can be smaller than keys.size().
    for (const InvoiceKey& key : keys)
        deleted += store_.DeleteInvoice(key);
    tx.commit();
    return deleted;
}

db::Dataset& ListActionsData::SearchInvoicesByDocNumber(qint16 idPlat, const QString& text)
{
    db::Query& q = q_->SearchByDocNumber;
    q.close();
    // The text is wrapped in % on both sides, so "12" becomes "%12%" and matches the text anywhere
    // in a document number.
    q.setParam(QStringLiteral("DNumber"), QString(u'%' + text + u'%'));
    q.setParam(QStringLiteral("idPlat"), int(idPlat));
    db::Dataset& hits = q.open();
    hits.first();
    return hits;
}

bool ListActionsData::SearchByDocNumberAfterScroll()
{
    db::Dataset& hits = q_->SearchByDocNumber.data();
    // False when either dataset is closed or there is no hit, so the list's cursor does not move.
    if (!q_->SearchByDocNumber.isActive() || hits.isEmpty() || !q_->invoicesSelQ.isActive())
        return false;
    // The whole key: two invoices of different years may share a number.
    const InvoiceKey key = InvoiceListKey(hits);
    return q_->invoicesSelQ.data().locate({QStringLiteral("idSender"), QStringLiteral("compilingYear"), QStringLiteral("number")},
                                      {int(key.idSender), int(key.compilingYear), key.number});
}

bool ListActionsData::LocateInvoice(const InvoiceKey& key)
{
    // A key that the list does not show gives -1, which returns false without moving the cursor.
    const int position = list_.Position(key);
    return position >= 0 && q_->invoicesSelQ.data().moveTo(position);
}

std::optional<Enterprise> ListActionsData::FindEnterpriseByUnp(const QString& unp)
{
    db::Query& q = q_->PredprSelQ;
    q.close();
    q.setParam(QStringLiteral("UNP"), unp);
    db::Dataset& d = q.open();
    std::optional<Enterprise> found;
    if (!d.isEmpty()) {
        // If several enterprises share the УНП, the first row is taken.
        d.first();
        found = Enterprise{qint32(d.field(QStringLiteral("idPredpr")).asInt()),
                           d.field(QStringLiteral("namePredpr")).asString()};
    }
    q.close();
    return found;
}

namespace {
void defineOriginalFields(db::Query& q)
{
    // These definitions are set before each open, so the result always has these columns and
    // types.
    q.defineField(QStringLiteral("docDate"), db::FieldType::DateTime, 0, true);
    q.defineField(QStringLiteral("number"), db::FieldType::Int, 0, true);
    for (const char* name : {"totalCost", "totalVat", "totalCostVat"})
        q.defineField(QLatin1String(name), db::FieldType::Money, 0, true);
    q.defineField(QStringLiteral("namePredpr"), db::FieldType::Text, 150, true);
}
} // namespace

namespace {
// The initial-invoice search with the WHERE line of one of its two forms, parameters cleared.
db::Query& prepareOriginalSearch(db::Query& q, const char* whereKey)
{
    // Closed before its fields and WHERE slot change. The parameters are cleared so that values of
    // the other form do not carry over.
    q.close();
    defineOriginalFields(q);
    q.clearParams();
    q.setSlot("where", whereKey);
    return q;
}
} // namespace

void ListActionsData::SearchInitialInvoices(qint32 idRecipient, const QDate& first, const QDate& second)
{
    // The period form: invoices to the recipient between `first` and `second`.
    db::Query& q = prepareOriginalSearch(q_->SearchOriginal, "wherePeriod");
    q.setParam(QStringLiteral("First"), first);
    q.setParam(QStringLiteral("Second"), second);
    q.setParam(QStringLiteral("idRec"), idRecipient);
    q.open();
}

void ListActionsData::SearchInitialInvoicesByWaybill(qint32 idRecipient, const QDate& date, const QString& docNumber)
{
    // The waybill form: invoices to the recipient with the given document date and number.
    db::Query& q = prepareOriginalSearch(q_->SearchOriginal, "whereWaybill");
    q.setParam(QStringLiteral("Date"), date);
    q.setParam(QStringLiteral("docNumb"), docNumber);
    q.setParam(QStringLiteral("idRec"), idRecipient);
    q.open();
}

std::optional<InitialInvoiceHit> ListActionsData::CurrentInitialInvoiceHit() const
{
    const db::Dataset& hits = q_->SearchOriginal.data();
    // None when the search is closed, empty, or has no current record (recNo below 0).
    if (!q_->SearchOriginal.isActive() || hits.isEmpty() || hits.recNo() < 0)
        return std::nullopt;
    return InitialInvoiceHit{hits.value(QStringLiteral("number")).toLongLong()};
}

db::Dataset& ListActionsData::OpenInvoiceDocuments(const InvoiceKey& key)
{
    using db::FieldType;
    db::Query& q = q_->SelectInvDocuments;
    // Closed before redefining its fields, which must be in place before the open below.
    q.close();
    // The select list holds the row's identity, without which an edit cannot address the row it shows.
    q.defineField(QStringLiteral("code"), FieldType::Int, 0, true);
    q.defineField(QStringLiteral("value"), FieldType::Text, 50, true);
    q.defineField(QStringLiteral("docNumber"), FieldType::Text, 50, true);
    q.defineField(QStringLiteral("docDate"), FieldType::DateTime, 0, true);
    q.defineField(QStringLiteral("blankCode"), FieldType::Text, 50);
    q.defineField(QStringLiteral("seria"), FieldType::Text, 2);
    q.defineField(QStringLiteral("refund"), FieldType::Bool);
    q.defineField(QStringLiteral("additionalValue"), FieldType::Text, 30);
    q.defineField(QStringLiteral("vidDoc"), FieldType::Int, 0, true);
    q.defineField(QStringLiteral("idDocument"), FieldType::Int, 0, true);
    // The key uses the short names of the documents' select text.
    bindKey(q, key, KeyNames::Short);
    return q.open();
}

void ListActionsData::UpdateInvoiceDocument(const InvoiceKey& key, qint64 idDocument, const DocumentEdit& edit)
{
    db::Query& q = q_->UpdateInvDocument;
    bindKey(q, key);
    q.setParam(QStringLiteral("idDocument"), idDocument);
    // Empty optional texts are stored as NULL through text() above.
    q.setParam(QStringLiteral("blankCode"), text(edit.blankCode));
    q.setParam(QStringLiteral("seria"), text(edit.seria));
    q.setParam(QStringLiteral("refund"), edit.refund);
    q.setParam(QStringLiteral("additionalValue"), text(edit.additionalValue));
    // Exactly one document row must change. Otherwise the message says the document was deleted or
    // changed.
    execKeyed(q, KeyedRows::One, [&] {
        return db::DbError(QStringLiteral("Документ не найден в базе данных: его удалили или изменили"), q.component());
    });
}

namespace {
// Shared by DeleteAct and UpdateAct as the error thrown when their keyed write finds no single
// row.
db::DbError actNotFound(const db::Query& q)
{
    return db::DbError(QStringLiteral("Акт не найден в базе данных: его удалили или изменили"), q.component());
}
} // namespace

void ListActionsData::DeleteAct(const InvoiceKey& key, qint64 idDocument)
{
    db::Query& q = q_->DeleteAkt;
    bindKey(q, key);
    q.setParam(QStringLiteral("idDocument"), idDocument);
    execKeyed(q, KeyedRows::One, [&] { return actNotFound(q); });
}

void ListActionsData::UpdateAct(const InvoiceKey& key, qint64 idDocument, const QString& newNumber, const QDate& newDate)
{
    db::Query& q = q_->UpdateAkt;
    bindKey(q, key);
    q.setParam(QStringLiteral("idDocument"), idDocument);
    q.setParam(QStringLiteral("NewDocNumber"), newNumber);
    q.setParam(QStringLiteral("newDocDate"), newDate);
    execKeyed(q, KeyedRows::One, [&] { return actNotFound(q); });
}

namespace {
std::optional<QString> textAt(const db::Dataset& d, int position, const char* field)
{
    // Reads by position without moving the cursor.
    const QVariant v = d.valueAt(position, d.fieldIndex(QLatin1String(field)));
    // NULL becomes none, so an empty text stays distinct from a missing one.
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
} // namespace

InvoiceDocument ListActionsData::InvoiceDocumentAt(int position) const
{
    const db::Dataset& d = q_->SelectInvDocuments.data();
    const auto at = [&](const char* field) { return d.valueAt(position, d.fieldIndex(QLatin1String(field))); };
    InvoiceDocument doc;
    doc.idDocument = at("idDocument").toLongLong();
    doc.code = at("code").toLongLong();
    doc.vidDoc = at("vidDoc").toLongLong();
    doc.docNumber = at("docNumber").toString();
    const QVariant date = at("docDate");
    // A NULL date leaves docDate as it was default-constructed.
    if (!date.isNull())
        doc.docDate = date.toDateTime().date();
    doc.editable.blankCode = textAt(d, position, "blankCode");
    doc.editable.seria = textAt(d, position, "seria");
    doc.editable.refund = at("refund").toBool();
    doc.editable.additionalValue = textAt(d, position, "additionalValue");
    return doc;
}

std::optional<InvoiceDocument> ListActionsData::CurrentInvoiceDocument() const
{
    const db::Dataset& d = q_->SelectInvDocuments.data();
    // None when the documents are closed, empty or without a current record; otherwise the current
    // record is read by its position.
    if (!q_->SelectInvDocuments.isActive() || d.isEmpty() || d.recNo() < 0)
        return std::nullopt;
    return InvoiceDocumentAt(d.recNo());
}

void ListActionsData::SaveAct(const InvoiceKey& key, const ActEdit& act)
{
    // An act with an id already exists, so it is updated in place with the checked single-row
    // write.
    if (act.idDocument) {
        UpdateAct(key, *act.idDocument, act.docNumber, act.docDate);
        return;
    }
    DocumentRow row;
    row.key = key;
    // A new act is inserted as an ordinary document with the act's code and kind, and refund
    // false. Any error arrives as EInsertDocumentException.
    row.code = qint32(InvoiceDocument::kActCode);
    row.docDate = act.docDate;
    row.docNumber = act.docNumber;
    row.VidDoc = quint8(InvoiceDocument::kActKind);
    row.refund = false;
    store_.InsertDocument(row);
}

db::Dataset& ListActionsData::InvoiceSearchHits()
{
    // The dataset of the document-number search; it is valid only while InvoiceSearchOpen is true.
    return q_->SearchByDocNumber.data();
}

bool ListActionsData::InvoiceSearchOpen() const
{
    return q_->SearchByDocNumber.isActive();
}

void ListActionsData::CloseInvoiceSearch()
{
    q_->SearchByDocNumber.close();
}

db::Dataset& ListActionsData::InitialInvoiceHits()
{
    // The dataset of the last initial-invoice search, in the form that was opened last.
    return q_->SearchOriginal.data();
}

void ListActionsData::CloseInitialInvoiceSearch()
{
    q_->SearchOriginal.close();
}

db::Dataset& ListActionsData::InvoiceDocuments()
{
    // The documents of the invoice last passed to OpenInvoiceDocuments.
    return q_->SelectInvDocuments.data();
}

void ListActionsData::CloseInvoiceDocuments()
{
    q_->SelectInvDocuments.close();
}
