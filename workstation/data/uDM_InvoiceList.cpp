// The invoice list: the fields of invoicesSelQ over #invoicesout and its calculated fields.

#include "DbError.h"
#include "UtilUnit.h"
#include "uDM.h"
#include "uDM_Internal.h"

namespace {

// Reads an integer field as a one-byte code. Anything outside 0..255 becomes 255 instead of
// wrapping, so 300 gives 255, not 44.
quint8 asCode(const db::Field& f)
{
    const qint64 v = f.asInt();
    return v >= 0 && v <= 255 ? quint8(v) : quint8(255);
}

} // namespace

namespace {

// Narrows the sender id and the year to qint16. Either value outside -32768..32767 throws a
// DbError on the list's component, so a year of 40000 is refused instead of becoming -25536. The
// number stays qint64 and is not range-checked.
InvoiceKey checkedKey(qint64 idSender, qint64 year, qint64 number, const db::Dataset& list)
{
    if (idSender < -32768 || idSender > 32767 || year < -32768 || year > 32767)
        throw db::DbError(QStringLiteral("Ключ ЭСЧФ вне допустимого диапазона"), list.component());
    return InvoiceKey{qint16(idSender), qint16(year), number};
}

} // namespace

// Key of the list's current record, read by field look-ups by name. Those look-ups and
// checkedKey's range check are where this can throw.
InvoiceKey InvoiceListKey(db::Dataset& list)
{
    return checkedKey(list.field(QStringLiteral("idSender")).asInt(), list.field(QStringLiteral("compilingYear")).asInt(),
                      list.field(QStringLiteral("number")).asInt(), list);
}

// Key of the row at position, read from the stored cells without moving the current record. A
// missing column throws a DbError naming it, and a null cell converts to 0 through
// QVariant::toLongLong.
InvoiceKey InvoiceListKey(const db::Dataset& list, int position)
{
    const auto at = [&](const QString& name) {
        const int column = list.fieldIndex(name);
        if (column < 0)
            throw db::DbError(QStringLiteral("Нет поля %1").arg(name), list.component());
        return list.valueAt(position, column).toLongLong();
    };
    return checkedKey(at(QStringLiteral("idSender")), at(QStringLiteral("compilingYear")), at(QStringLiteral("number")),
                      list);
}

// Copies the row at position into an InvoiceListRow without moving the current record; each cell
// is found by name, and a missing one throws a DbError. Plain members take QVariant's conversions,
// so a null becomes empty text, 0, false or an invalid date-time. The foreign-trade members go
// through text and date instead, which keep a null apart from an empty value as nullopt.
TDM::InvoiceListRow TDM::InvoiceListRowAt(int position) const
{
    const db::Dataset& list = invoicesSelQ.data();
    // The list's fields are typed by SetupInvoiceList, so a cell holds its field's type.
    const auto at = [&](const char* name) {
        const int column = list.fieldIndex(QLatin1String(name));
        if (column < 0)
            throw db::DbError(QStringLiteral("Нет поля %1").arg(QLatin1String(name)), list.component());
        return list.valueAt(position, column);
    };
    const auto text = [&](const char* name) -> std::optional<QString> {
        const QVariant v = at(name);
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    };
    const auto date = [&](const char* name) -> std::optional<QDate> {
        const QVariant v = at(name);
        // Only the date part of the DateTime cell is kept.
        return v.isNull() ? std::nullopt : std::optional<QDate>(v.toDateTime().date());
    };
    InvoiceListRow row;
    // The key comes from the position overload rather than the current record, so every member is
    // read from the same row.
    row.key = InvoiceListKey(list, position);
    row.pick = at("pick").toBool();
    row.fullNumber = at("fullNumber").toString();
    row.fullvendor = at("fullvendor").toString();
    row.documentType = at("documentType").toLongLong();
    row.invStatus = at("invStatus").toLongLong();
    row.badR10Count = at("BadR10Count").toLongLong();
    row.idRecipient = qint32(at("idRecipient").toLongLong());
    row.senderUNP = at("senderUNP").toString();
    row.description = at("description").toString();
    row.invoice = at("invoice").toString();
    row.vendorDate = at("vendorDate").toDateTime();
    // Aggregate initialisation fills the foreign members in their declaration order, so this
    // sequence must follow that type: tax number, tax date, declaration, release date, actual
    // export date.
    row.foreign = {text("pTaxesNumber"), date("pTaxesDate"), text("pDeclaration"), date("dateRelease"),
                   date("dateActualExport")};
    row.pCountryCode = at("pCountryCode").toString();
    row.rCountryCode = at("rCountryCode").toString();
    return row;
}

// Returns nullopt when invoicesSelQ is closed, empty or has no current record (recNo below 0);
// otherwise returns the current row's snapshot. The list actions test this before doing anything.
std::optional<TDM::InvoiceListRow> TDM::CurrentInvoiceRow() const
{
    const db::Dataset& list = invoicesSelQ.data();
    if (!invoicesSelQ.isActive() || list.isEmpty() || list.recNo() < 0)
        return std::nullopt;
    return InvoiceListRowAt(list.recNo());
}

// Joins the UNP, the year and the number with hyphens, with the number formatted by ZeroPad at
// width 10. The calculated fullNumber uses this function, and fullvendor builds the same shape
// from the vendor's fields.
QString TDM::FullInvoiceNumber(const QString& unp, qint64 year, qint64 number)
{
    return unp + u'-' + QString::number(year) + u'-' + ZeroPad(10, number);
}

// Declares the field types of invoicesSelQ and rosterStrings and hooks up the calculated fields.
// InvoiceListRowAt's conversions rely on these types, so this must run before the list is read.
void TDM::SetupInvoiceList()
{
    using db::FieldType;
    db::Query& q = invoicesSelQ;
    q.defineField(QStringLiteral("pick"), FieldType::Bool);
    for (const char* name : {"idSender", "compilingYear", "number", "principalId", "principalYear",
                             "principalNumber", "VendorId", "vendorYear", "vendorNumber", "documentType",
                             "providerStatus", "recipientStatus", "invStatus", "pBranchCode",
                             "rBranchCode", "idRecipient"})
        q.defineField(QLatin1String(name), FieldType::Int, 0, true);
    q.defineField(QStringLiteral("BadR10Count"), FieldType::Int);
    for (const char* name : {"totalCostVat", "totalExcise", "totalVat", "totalCost"})
        q.defineField(QLatin1String(name), FieldType::Money, 0, true);
    for (const char* name : {"dateTransaction", "principalDate", "vendorDate", "dateRelease",
                             "dateActualExport", "pTaxesDate", "rTaxesDate", "dateImport", "contractDate"})
        q.defineField(QLatin1String(name), FieldType::DateTime, 0, true);
    // Each pair is a text field's name and the width passed to defineField.
    const std::pair<const char*, int> texts[] = {
        {"pDependentPerson", 5}, {"pResidentsOfOffshore", 5}, {"specialDealGoods", 5},
        {"pBigCompany", 5}, {"rDependentPerson", 5}, {"rResidentsOfOffshore", 5}, {"rBigCompany", 5},
        {"pCountryCode", 100}, {"rCountryCode", 100}, {"pName", 150}, {"rName", 150},
        {"pAddress", 57}, {"rAddress", 57}, {"pDeclaration", 25}, {"rDeclaration", 25},
        {"pTaxesNumber", 25}, {"rTaxesNumber", 25}, {"invoice", 25}, {"description", 512},
        {"senderUNP", 20}, {"pUNP", 20}, {"rUNP", 20}, {"vUNP", 20}, {"contractNumber", 20},
    };
    for (const auto& [name, width] : texts)
        q.defineField(QLatin1String(name), FieldType::Text, width, true);

    // These five are filled row by row by invoicesSelQCalcFields, registered below. Their names
    // must match the ones ListColumns resolves, or resolving throws.
    q.addCalcField(QStringLiteral("fullNumber"), FieldType::Text, 25);
    q.addCalcField(QStringLiteral("fullvendor"), FieldType::Text, 25);
    q.addCalcField(QStringLiteral("invoicesType"), FieldType::Text, 20);
    q.addCalcField(QStringLiteral("status"), FieldType::Text, 30);
    q.addCalcField(QStringLiteral("ForeingStatus"), FieldType::Text, 20);
    q.setOnCalcFields(&TDM::invoicesSelQCalcFields);

    rosterStrings.defineField(QStringLiteral("name"), FieldType::Text, 512, true);
    rosterStrings.defineField(QStringLiteral("code"), FieldType::Text, 10, true);
}

namespace {

// The columns the calculated fields read and write, resolved once per field list of the
// list (not once per row). A missing one fails as a look-up by name does.
struct ListColumns {
    int fullNumber, fullvendor, invoicesType, status, foreingStatus;
    int senderUNP, compilingYear, number, vendorNumber, vUNP, vendorYear, documentType, invStatus;
    int pCountryCode, rCountryCode, pTaxesNumber, pDeclaration;

    // Look-ups run in member order, so the first missing name in that order is the one reported.
    explicit ListColumns(db::Dataset& ds)
    {
        auto c = [&ds](const QString& name) {
            const int column = ds.fieldIndex(name);
            if (column < 0)
                ds.field(name);   // throws, naming the field
            return column;
        };
        fullNumber = c(QStringLiteral("fullNumber"));
        fullvendor = c(QStringLiteral("fullvendor"));
        invoicesType = c(QStringLiteral("invoicesType"));
        status = c(QStringLiteral("status"));
        foreingStatus = c(QStringLiteral("ForeingStatus"));
        senderUNP = c(QStringLiteral("senderUNP"));
        compilingYear = c(QStringLiteral("compilingYear"));
        number = c(QStringLiteral("number"));
        vendorNumber = c(QStringLiteral("vendorNumber"));
        vUNP = c(QStringLiteral("vUNP"));
        vendorYear = c(QStringLiteral("vendorYear"));
        documentType = c(QStringLiteral("documentType"));
        invStatus = c(QStringLiteral("invStatus"));
        pCountryCode = c(QStringLiteral("pCountryCode"));
        rCountryCode = c(QStringLiteral("rCountryCode"));
        pTaxesNumber = c(QStringLiteral("pTaxesNumber"));
        pDeclaration = c(QStringLiteral("pDeclaration"));
    }
};

// Held per thread, with the list it was resolved for kept alive, so that a new list never
// takes an old one's address.
const ListColumns& listColumns(db::Dataset& ds)
{
    thread_local std::shared_ptr<const std::vector<db::FieldDef>> fields;
    thread_local std::optional<ListColumns> columns;
    // Rebuilt on a thread's first call and whenever ds carries a different field-list object. If a
    // look-up throws, emplace leaves columns empty and fields unchanged, so the next call retries
    // instead of using a partial set.
    if (!columns || fields != ds.fieldList()) {
        columns.emplace(ds);
        fields = ds.fieldList();
    }
    return *columns;
}

} // namespace

// Fills one row's calculated fields. fullNumber is always set; fullvendor is set only when
// vendorNumber reads as non-empty text and is otherwise left untouched. Type and status names come
// from the codes through asCode, so a code outside byte range is named as 255.
void TDM::invoicesSelQCalcFields(db::Dataset& ds)
{
    const ListColumns& c = listColumns(ds);
    auto f = [&ds](int column) { return ds.field(column); };

    f(c.fullNumber).setValue(FullInvoiceNumber(f(c.senderUNP).asString(), f(c.compilingYear).asInt(),
                                               f(c.number).asInt()));
    if (!f(c.vendorNumber).asString().isEmpty())
        f(c.fullvendor).setValue(f(c.vUNP).asString() + u'-' + f(c.vendorYear).asString() + u'-'
                                 + ZeroPad(10, f(c.vendorNumber).asInt()));
    f(c.invoicesType).setValue(InvoiceTypeName(asCode(f(c.documentType))));
    f(c.status).setValue(InvoiceStatusName(asCode(f(c.invStatus))));

    // Export data is needed only when the goods cross a border (exact comparison, NULL as "").
    QString foreign;
    // Worked cases: countries A and A give the not-required text; A and B with an empty tax number
    // and an empty declaration give not filled; A and B with either one present give filled. The
    // recipient-side tax number and declaration are not consulted.
    if (f(c.pCountryCode).asString() == f(c.rCountryCode).asString())
        foreign = QStringLiteral("Не требуется");
    else if (!f(c.pTaxesNumber).asString().isEmpty() || !f(c.pDeclaration).asString().isEmpty())
        foreign = QStringLiteral("Заполнена");
    else
        foreign = QStringLiteral("Не заполнена");
    f(c.foreingStatus).setValue(foreign);
}

// Fills Data2Q's slots and runs it, then reopens invoicesSelQ. Mode 1 sets filterModeTrade and 2
// sets filterModeBuh; any other mode resets its slot, just as an absent subdivision or
// counterparty resets theirs. The list is closed before Data2Q runs and opened only after it.
db::Dataset& TDM::BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                   const InvoiceListFilter& filter)
{
    using namespace dm_detail;
    db::Query& q = Data2Q;
    pasteSlot(q, "idPlat", "setIdPlat", idPlat);
    pasteSlot(q, "first", "setFirst", first);
    pasteSlot(q, "second", "setSecond", second);
    if (filter.subdivision)
        pasteSlot(q, "subdivision", "filterSubdivision", *filter.subdivision);
    else
        q.resetSlot("subdivision");
    if (filter.counterparty)
        pasteSlot(q, "counterparty", "filterRecipient", *filter.counterparty);
    else
        q.resetSlot("counterparty");
    if (filter.mode == 1 || filter.mode == 2)
        q.setSlot("mode", filter.mode == 1 ? "filterModeTrade" : "filterModeBuh");
    else
        q.resetSlot("mode");
    invoicesSelQ.close();
    q.exec();
    return invoicesSelQ.open();
}

db::Dataset& TDM::ReopenInvoiceList()
{
    db::Dataset& rows = invoicesSelQ.data();
    // The identity is taken from the fields ListRowFields gives for the invoice list, before
    // closing, so the same invoice can be located after the reopen. A closed list yields an empty
    // identity.
    const db::RowIdentity current = invoicesSelQ.isActive() ? rows.identity(ListRowFields(PickList::Invoices))
                                                            : db::RowIdentity{};
    invoicesSelQ.close();
    invoicesSelQ.open();
    rows.locateIdentity(current);
    return rows;
}

db::Dataset& TDM::OpenInvoiceListLines(const InvoiceKey& key)
{
    rosterStrings.close();
    // Bound with the short key names, unlike the detail queries, which use the default names. The
    // query is closed first so the new key applies to this open.
    dm_detail::bindKey(rosterStrings, key, dm_detail::KeyNames::Short);
    return rosterStrings.open();
}

db::Query& TDM::detailQuery(InvoiceDetail detail)
{
    // Lines, and any value outside the listed cases, falls through to rosterSelQ.
    switch (detail) {
    case InvoiceDetail::Consignors: return consignorsSelQ;
    case InvoiceDetail::Consignees: return consigneesSelQ;
    case InvoiceDetail::Documents: return documentsSelQ;
    case InvoiceDetail::Lines: break;
    }
    return rosterSelQ;
}

db::Dataset& TDM::OpenInvoiceDetail(InvoiceDetail detail, const InvoiceKey& key)
{
    db::Query& q = detailQuery(detail);
    // Closing before binding makes the open re-read for the new key instead of keeping the
    // previous invoice's rows.
    q.close();
    dm_detail::bindKey(q, key);
    return q.open();
}

void TDM::CloseInvoiceDetail(InvoiceDetail detail)
{
    detailQuery(detail).close();
}

db::Dataset& TDM::OpenLineDescriptions(qint32 idStr)
{
    descriptionsSelQ.close();
    // idStr is set while the query is closed, so the open reads for that idStr.
    descriptionsSelQ.setParam(QStringLiteral("idStr"), idStr);
    return descriptionsSelQ.open();
}

void TDM::CloseLineDescriptions()
{
    descriptionsSelQ.close();
}
