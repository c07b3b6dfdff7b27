// The writers and tests of the invoice tables.

#include "InvoiceExceptions.h"
#include "DbError.h"
#include "uDM.h"

namespace {

// The table-name line takes only the names the callers use: the permanent table or the
// connection's invoice list.
QString checkedTable(const QString& table, std::initializer_list<const char*> allowed, const QString& component)
{
    // Only the trimmed text is compared, and the match is case-sensitive. For example, " history "
    // passes and returns "history", while "History" throws.
    const QString t = table.trimmed();
    for (const char* a : allowed)
        if (t == QLatin1String(a))
            return t;
    // This throws before the caller calls setLine, so a rejected name leaves the query's text
    // unchanged.
    throw db::DbError(QStringLiteral("Недопустимое имя таблицы: %1").arg(table), component);
}

// The invoice key's parameters: "idSender", "compilingYear", "number" in the writers' texts,
// "sender", "year", "number" in the update texts that name a table.
enum class KeyNames { Columns, Short };
// Passing KeyNames::Short binds "sender" and "year" instead of "idSender" and "compilingYear".
// "number" is the same in both forms.
void bindKey(db::Query& q, const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
             KeyNames names = KeyNames::Columns)
{
    q.setParam(names == KeyNames::Columns ? QStringLiteral("idSender") : QStringLiteral("sender"), idSender);
    q.setParam(names == KeyNames::Columns ? QStringLiteral("compilingYear") : QStringLiteral("year"), compilingYear);
    q.setParam(QStringLiteral("number"), number);
}

// Runs f and turns a database error into E carrying its message(), and any other std::exception
// into E carrying what() read as UTF-8. DbError is caught first, so its own message is used.
// Exceptions of other types pass unchanged.
template <class E, class F>
void wrapped(F&& f)
{
    try {
        f();
    } catch (const db::DbError& e) {
        throw E(e.message());
    } catch (const std::exception& e) {
        throw E(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Not wrapped, so a db::DbError reaches the caller as it is.
void TDM::DeleteInvoice(qint32 idSender, qint32 compilingYear, qint64 number)
{
    bindKey(InvDeleteQ, idSender, compilingYear, number);
    InvDeleteQ.exec();
}

void TDM::UpdateHistoryNumber(const QString& table, qint32 idSender, qint32 compilingYear, qint64 oldNumber,
                              qint64 newNumber)
{
    UpdateHistoryNumberQ.setLine(1, checkedTable(table, {"history", "#invoicesout"}, UpdateHistoryNumberQ.component()));
    UpdateHistoryNumberQ.setParam("newNumber", newNumber);
    // The old number fills the key's "number" parameter, and the row found by that key gets
    // newNumber.
    bindKey(UpdateHistoryNumberQ, idSender, compilingYear, oldNumber, KeyNames::Short);
    UpdateHistoryNumberQ.exec();
}

void TDM::InsertInvoice(const InvoiceHeader& h)
{
    wrapped<EInsertInvoiceException>([&] {
        db::Query& q = InvInsertQ;
        // Each entry pairs a parameter name with a pointer into h. The pointers stay valid because
        // h outlives the lambda that uses them.
        const std::pair<const char*, const QVariant*> values[] = {
            {"idSender", &h.idSender}, {"compilingYear", &h.compilingYear}, {"number", &h.number},
            {"documentType", &h.documentType}, {"dateTransaction", &h.dateTransaction}, {"idProvider", &h.idProvider},
            {"providerStatus", &h.providerStatus}, {"specialDealGoods", &h.specialDealGoods},
            {"principalNumber", &h.principalNumber}, {"principalDate", &h.principalDate},
            {"pDeclaration", &h.pDeclaration}, {"dateRelease", &h.dateRelease},
            {"dateActualExport", &h.dateActualExport}, {"pTaxesNumber", &h.pTaxesNumber},
            {"pTaxesDate", &h.pTaxesDate}, {"idRecipient", &h.idRecipient}, {"recipientStatus", &h.recipientStatus},
            {"rDeclaration", &h.rDeclaration}, {"rTaxesNumber", &h.rTaxesNumber}, {"rTaxesDate", &h.rTaxesDate},
            {"dateImport", &h.dateImport}, {"contractNumber", &h.contractNumber}, {"contractDate", &h.contractDate},
            {"description", &h.description}, {"totalCostVat", &h.totalCostVat}, {"totalExcise", &h.totalExcise},
            {"totalVat", &h.totalVat}, {"totalCost", &h.totalCost}};
        // Every parameter is set on each call, so no value from a previous insert carries over.
        for (const auto& [name, v] : values)
            q.setParam(QLatin1String(name), *v);
        q.exec();
    });
}

qint32 TDM::InsertRoster(const RosterLine& l)
{
    qint32 id = 0;
    wrapped<EInsertRosterException>([&] {
        db::Query& q = rosterInsertQ;
        // The previous call's result set is still open. Closing it makes open() below run the
        // insert again with the new parameters.
        q.close();
        // Two parameter names differ from the field names: nameTov binds "name" and countTov binds
        // "count".
        const std::pair<const char*, const QVariant*> values[] = {
            {"idSender", &l.idSender}, {"compilingYear", &l.compilingYear}, {"number", &l.number}, {"pnt", &l.pnt},
            {"itemNumber", &l.itemNumber}, {"name", &l.nameTov}, {"code", &l.code}, {"code_oced", &l.code_oced},
            {"units", &l.units}, {"count", &l.countTov}, {"price", &l.price}, {"cost", &l.cost},
            {"summaExcise", &l.summaExcise}, {"rate", &l.rate}, {"idRateType", &l.idRateType},
            {"summaVat", &l.summaVat}, {"costVat", &l.costVat}};
        for (const auto& [name, v] : values)
            q.setParam(QLatin1String(name), *v);
        // The insert returns the new row's identity as a one-row result in the field "IdentValue".
        db::Dataset& d = q.open();
        // A missing row or a NULL identity is raised as a DbError inside the wrapper, so the
        // caller receives an EInsertRosterException carrying this text.
        if (d.isEmpty() || d.field("IdentValue").isNull())
            throw db::DbError(QStringLiteral("Не получен идентификатор новой строки"), q.component());
        // The value is narrowed to qint32. When an exception is thrown, id is never returned.
        id = qint32(d.field("IdentValue").asInt());
    });
    return id;
}

void TDM::InsertDescription(qint32 idStr, qint32 idDesc)
{
    wrapped<EInsertDescriptionException>([&] {
        descriptionsInsQ.setParam("idDesc", idDesc);
        descriptionsInsQ.setParam("idStr", idStr);
        descriptionsInsQ.exec();
    });
}

namespace {
// Shared by the consignor and consignee writers; only the query differs between them.
void insertParty(db::Query& q, const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                 const QVariant& idPredpr)
{
    bindKey(q, idSender, compilingYear, number);
    q.setParam("idPredpr", idPredpr);
    q.exec();
}
} // namespace

void TDM::InsertConsignor(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                          const QVariant& idPredpr)
{
    wrapped<EInsertConsignorException>([&] { insertParty(consignorsInsQ, idSender, compilingYear, number, idPredpr); });
}

void TDM::InsertConsignee(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                          const QVariant& idPredpr)
{
    wrapped<EInsertConsigneeException>([&] { insertParty(consigneesInsQ, idSender, compilingYear, number, idPredpr); });
}

namespace {
// "refund" is bound only when withRefund is true. The update text therefore never receives it, and
// an existing row keeps its refund value.
void bindDocument(db::Query& q, const TDM::DocumentRow& d, bool withRefund)
{
    bindKey(q, d.idSender, d.compilingYear, d.number);
    q.setParam("code", d.code);
    q.setParam("docDate", d.docDate);
    q.setParam("blankCode", d.blankCode);
    // The parameter name is "Seria", capitalised, while the field is seria.
    q.setParam("Seria", d.seria);
    q.setParam("docNumber", d.docNumber);
    q.setParam("VidDoc", d.VidDoc);
    q.setParam("KodSkl", d.KodSkl);
    q.setParam("idPredpr", d.idPredpr);
    if (withRefund)
        q.setParam("refund", d.refund);
}
} // namespace

void TDM::InsertDocument(const DocumentRow& d)
{
    wrapped<EInsertDocumentException>([&] {
        bindDocument(documentsInsQ, d, true);
        documentsInsQ.exec();
    });
}

void TDM::UpdateDocument(const DocumentRow& d)
{
    wrapped<EUpdateDocumentException>([&] {
        bindDocument(UpdateDocumentQ, d, false);
        UpdateDocumentQ.exec();
    });
}

bool TDM::CheckDocumentExist(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number,
                             const QVariant& docNumber, const QVariant& VidDoc, const QVariant& KodSkl,
                             const QVariant& idPredpr)
{
    // Not wrapped, so a DbError passes to the caller. The query is closed first so that open()
    // runs again with the new parameters.
    db::Query& q = CheckDocExistQ;
    q.close();
    bindKey(q, idSender, compilingYear, number);
    q.setParam("docNumber", docNumber);
    q.setParam("VidDoc", VidDoc);
    q.setParam("KodSkl", KodSkl);
    q.setParam("idPredpr", idPredpr);
    // True when at least one row matches all seven values.
    return !q.open().isEmpty();
}

void TDM::UpdateIvoiceDescription(const QString& table, qint32 idSender, qint32 compilingYear, qint64 number,
                                  const QString& desc)
{
    UpdateInvDescQ.setLine(1, checkedTable(table, {"invoices", "#invoicesout"}, UpdateInvDescQ.component()));
    // An empty text is stored as an empty text, never as NULL.
    UpdateInvDescQ.setParam("description", desc.isNull() ? QStringLiteral("") : desc);
    bindKey(UpdateInvDescQ, idSender, compilingYear, number, KeyNames::Short);
    UpdateInvDescQ.exec();
}

bool TDM::CheckRefund(const QVariant& idSender, const QVariant& compilingYear, const QVariant& number)
{
    // The result is true when any row matches the invoice key. A DbError passes through unwrapped.
    db::Query& q = CheckRefundQ;
    q.close();
    bindKey(q, idSender, compilingYear, number);
    return !q.open().isEmpty();
}

void TDM::UpdateInvForeignInfo(const QString& table, qint32 idSender, qint32 compilingYear, qint64 number,
                               const QVariant& pTaxesNumber, const QVariant& pTaxesDate,
                               const QVariant& pDeclaration, const QVariant& dateRelease,
                               const QVariant& dateActualExport)
{
    db::Query& q = UpdateInvForeignInfoQ;
    q.setLine(1, checkedTable(table, {"invoices", "#invoicesout"}, q.component()));
    q.setParam("pTaxesNumber", pTaxesNumber);
    q.setParam("pTaxesDate", pTaxesDate);
    q.setParam("pDeclaration", pDeclaration);
    q.setParam("dateRelease", dateRelease);
    q.setParam("dateActualExport", dateActualExport);
    bindKey(q, idSender, compilingYear, number, KeyNames::Short);
    q.exec();
}
