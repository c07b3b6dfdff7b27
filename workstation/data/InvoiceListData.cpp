// The invoice list: the fields of invoicesSelQ over #invoicesout and its calculated fields.

#include "InvoiceListData.h"

#include "DbError.h"
#include "EnterpriseData.h"
#include "UtilUnit.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

namespace {

// Any value outside 0..255, such as -1 or 300, becomes 255; a plain cast would turn 300 into 44,
// which is a different valid code.
quint8 asCode(const db::Field& f)
{
    const qint64 v = f.asInt();
    return v >= 0 && v <= 255 ? quint8(v) : quint8(255);
}

} // namespace

namespace {

// Only sender and year are range-checked because InvoiceKey stores them as qint16; the number
// passes through as 64 bits. Example: year 2023 passes, while a sender of 70000 throws a DbError
// tied to the list's component.
InvoiceKey checkedKey(qint64 idSender, qint64 year, qint64 number, const db::Dataset& list)
{
    if (idSender < -32768 || idSender > 32767 || year < -32768 || year > 32767)
        throw db::DbError(QStringLiteral("Ключ ЭСЧФ вне допустимого диапазона"), list.component());
    return InvoiceKey{qint16(idSender), qint16(year), number};
}

} // namespace

// Reads the key from the list's current row through its field accessors.
InvoiceKey InvoiceListKey(db::Dataset& list)
{
    return checkedKey(list.field(QStringLiteral("idSender")).asInt(), list.field(QStringLiteral("compilingYear")).asInt(),
                      list.field(QStringLiteral("number")).asInt(), list);
}

// Reads the key at a given position without moving the cursor. A missing column throws with its
// name, and a NULL cell reads as 0 through toLongLong.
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

namespace {

// The columns a row of the list is read from, resolved once per field list of the list (a
// grid reads a row for every cell it draws).
struct RowColumns {
    // Column indices for one field list of the list. The constructor throws on any missing name,
    // so every constructed instance holds only valid indices.
    int idSender, compilingYear, number, pick, fullNumber, fullvendor, documentType, invStatus, badR10Count;
    int idRecipient, senderUNP, description, invoice, vendorDate, pCountryCode, rCountryCode;
    int pTaxesNumber, pTaxesDate, pDeclaration, dateRelease, dateActualExport;
    int totalCost, totalExcise, totalVat, totalCostVat;

    explicit RowColumns(const db::Dataset& list)
    {
        const auto c = [&list](const char* name) {
            const int column = list.fieldIndex(QLatin1String(name));
            if (column < 0)
                throw db::DbError(QStringLiteral("Нет поля %1").arg(QLatin1String(name)), list.component());
            return column;
        };
        idSender = c("idSender");
        compilingYear = c("compilingYear");
        number = c("number");
        pick = c("pick");
        fullNumber = c("fullNumber");
        fullvendor = c("fullvendor");
        documentType = c("documentType");
        invStatus = c("invStatus");
        badR10Count = c("BadR10Count");
        idRecipient = c("idRecipient");
        senderUNP = c("senderUNP");
        description = c("description");
        invoice = c("invoice");
        vendorDate = c("vendorDate");
        pCountryCode = c("pCountryCode");
        rCountryCode = c("rCountryCode");
        pTaxesNumber = c("pTaxesNumber");
        pTaxesDate = c("pTaxesDate");
        pDeclaration = c("pDeclaration");
        dateRelease = c("dateRelease");
        dateActualExport = c("dateActualExport");
        totalCost = c("totalCost");
        totalExcise = c("totalExcise");
        totalVat = c("totalVat");
        totalCostVat = c("totalCostVat");
    }
};

} // namespace

InvoiceListRow InvoiceListData::InvoiceListRowAt(int position) const
{
    const db::Dataset& list = q_->invoicesSelQ.data();
    const RowColumns& c = dm_detail::columnsFor<RowColumns>(list);
    // The list's fields are typed by SetupInvoiceList, so a cell holds its field's type.
    const auto at = [&](int column) { return list.valueAt(position, column); };
    const auto text = [&](int column) -> std::optional<QString> {
        const QVariant v = at(column);
        // Keeps NULL apart from an empty string for the optional export fields.
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    };
    const auto date = [&](int column) -> std::optional<QDate> {
        const QVariant v = at(column);
        // Dates are stored as DateTime; only the date part is kept.
        return v.isNull() ? std::nullopt : std::optional<QDate>(v.toDateTime().date());
    };
    const auto money = [&](int column) {
        const QVariant v = at(column);
        // A NULL amount reads as a default Money, whereas ReadInvoiceForXml keeps it as an empty
        // optional.
        return v.isNull() ? Money() : v.value<Money>();
    };
    InvoiceListRow row;
    // The key goes through checkedKey, so a sender or year outside qint16 throws here as well.
    row.key = checkedKey(at(c.idSender).toLongLong(), at(c.compilingYear).toLongLong(), at(c.number).toLongLong(), list);
    row.pick = at(c.pick).toBool();
    row.fullNumber = at(c.fullNumber).toString();
    row.fullvendor = at(c.fullvendor).toString();
    row.documentType = at(c.documentType).toLongLong();
    row.invStatus = at(c.invStatus).toLongLong();
    row.badR10Count = at(c.badR10Count).toLongLong();
    row.idRecipient = qint32(at(c.idRecipient).toLongLong());
    row.senderUNP = at(c.senderUNP).toString();
    row.description = at(c.description).toString();
    row.invoice = at(c.invoice).toString();
    row.vendorDate = at(c.vendorDate).toDateTime();
    // The export data is grouped into one value, with each part optional so that a NULL stays
    // visible.
    row.foreign = {text(c.pTaxesNumber), date(c.pTaxesDate), text(c.pDeclaration), date(c.dateRelease),
                   date(c.dateActualExport)};
    row.pCountryCode = at(c.pCountryCode).toString();
    row.rCountryCode = at(c.rCountryCode).toString();
    row.totalCost = money(c.totalCost);
    row.totalExcise = money(c.totalExcise);
    row.totalVat = money(c.totalVat);
    row.totalCostVat = money(c.totalCostVat);
    return row;
}

std::optional<InvoiceListRow> InvoiceListData::CurrentInvoiceRow() const
{
    const db::Dataset& list = q_->invoicesSelQ.data();
    // There is no current row when the list is inactive, when it is empty, or when the cursor
    // stands before the first row (recNo < 0).
    if (!q_->invoicesSelQ.isActive() || list.isEmpty() || list.recNo() < 0)
        return std::nullopt;
    return InvoiceListRowAt(list.recNo());
}

std::vector<InvoiceListRow> InvoiceListData::InvoiceListRows() const
{
    std::vector<InvoiceListRow> rows;
    if (!q_->invoicesSelQ.isActive())
        return rows;
    // Every row is read by position, so the cursor never moves; an inactive list gives an empty
    // vector.
    const int count = q_->invoicesSelQ.data().rowCount();
    rows.reserve(size_t(count));
    for (int p = 0; p < count; ++p)
        rows.push_back(InvoiceListRowAt(p));
    return rows;
}

std::vector<InvoiceKey> InvoiceListData::PickedInvoices() const
{
    std::vector<InvoiceKey> picked;
    if (!q_->invoicesSelQ.isActive())
        return picked;
    const db::Dataset& list = q_->invoicesSelQ.data();
    // Picks are read straight from the pick column of each row, and the keys come back in list
    // order through InvoiceListKey at that position.
    const int pick = list.fieldIndex(QStringLiteral("pick"));
    for (int p = 0; p < list.rowCount(); ++p)
        if (list.valueAt(p, pick).toBool())
            picked.push_back(InvoiceListKey(list, p));
    return picked;
}

QString InvoiceListData::FullInvoiceNumber(const QString& unp, qint64 year, qint64 number)
{
    // The sender's UNP, the year and the number are joined by hyphens, with the number passed
    // through ZeroPad at width 10; the calculated fullNumber and ChangedElsewhere both build the
    // text this way.
    return unp + u'-' + QString::number(year) + u'-' + ZeroPad(10, number);
}

InvoiceListData::InvoiceListData(dm_detail::Queries& queries, const EnterpriseData& enterprises)
    : q_(&queries), enterprises_(enterprises)
{
    // The list's fields and its calculation handler are defined once, here, before any open.
    SetupInvoiceList();
}

void InvoiceListData::SetupInvoiceList()
{
    using db::FieldType;
    db::Query& q = q_->invoicesSelQ;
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

    // These fields are filled row by row by invoicesSelQCalcFields, which is set as the handler
    // below.
    q.addCalcField(QStringLiteral("fullNumber"), FieldType::Text, 25);
    q.addCalcField(QStringLiteral("fullvendor"), FieldType::Text, 25);
    q.addCalcField(QStringLiteral("invoicesType"), FieldType::Text, 20);
    q.addCalcField(QStringLiteral("status"), FieldType::Text, 30);
    q.addCalcField(QStringLiteral("ForeingStatus"), FieldType::Text, 20);
    q.setOnCalcFields(&InvoiceListData::invoicesSelQCalcFields);

    // The field definitions of rosterStrings, which OpenInvoiceListLines opens, are also set here.
    q_->rosterStrings.defineField(QStringLiteral("name"), FieldType::Text, 512, true);
    q_->rosterStrings.defineField(QStringLiteral("code"), FieldType::Text, 10, true);
}

namespace {

// The columns the calculated fields read and write, resolved once per field list of the
// list (not once per row). A missing one fails as a look-up by name does.
struct ListColumns {
    int fullNumber, fullvendor, invoicesType, status, foreingStatus;
    int senderUNP, compilingYear, number, vendorNumber, vUNP, vendorYear, documentType, invStatus;
    int pCountryCode, rCountryCode, pTaxesNumber, pDeclaration;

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

} // namespace

void InvoiceListData::invoicesSelQCalcFields(db::Dataset& ds)
{
    // The per-row handler: it takes the cached column indices and writes fullNumber, fullvendor,
    // the type and status names, and the export status of the row being calculated.
    const ListColumns& c = dm_detail::columnsFor<ListColumns>(ds);
    auto f = [&ds](int column) { return ds.field(column); };

    f(c.fullNumber).setValue(FullInvoiceNumber(f(c.senderUNP).asString(), f(c.compilingYear).asInt(),
                                               f(c.number).asInt()));
    // fullvendor is written only when vendorNumber has text; otherwise this handler does not write
    // it.
    if (!f(c.vendorNumber).asString().isEmpty())
        f(c.fullvendor).setValue(f(c.vUNP).asString() + u'-' + f(c.vendorYear).asString() + u'-'
                                 + ZeroPad(10, f(c.vendorNumber).asInt()));
    // Codes that do not fit a byte reach the name look-ups as 255, through asCode.
    f(c.invoicesType).setValue(InvoiceTypeName(asCode(f(c.documentType))));
    f(c.status).setValue(InvoiceStatusName(asCode(f(c.invStatus))));

    // Export data is needed only when the goods cross a border (exact comparison, NULL as "").
    QString foreign;
    // Equal country codes, including two NULLs, give the first text. Otherwise a taxes number or a
    // declaration gives the second, and neither gives the third.
    if (f(c.pCountryCode).asString() == f(c.rCountryCode).asString())
        foreign = QStringLiteral("Не требуется");
    else if (!f(c.pTaxesNumber).asString().isEmpty() || !f(c.pDeclaration).asString().isEmpty())
        foreign = QStringLiteral("Заполнена");
    else
        foreign = QStringLiteral("Не заполнена");
    f(c.foreingStatus).setValue(foreign);
}

// The required order: the list is closed, Data2Q is executed with its slots set from the period
// and filter, and only then is invoicesSelQ opened and returned.
db::Dataset& InvoiceListData::BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                   const InvoiceListFilter& filter)
{
    using namespace dm_detail;
    db::Query& q = q_->Data2Q;
    pasteSlot(q, "idPlat", "setIdPlat", idPlat);
    pasteSlot(q, "first", "setFirst", first);
    pasteSlot(q, "second", "setSecond", second);
    // An absent subdivision or counterparty resets its slot, so the previous call's filter does
    // not remain in force.
    if (filter.subdivision)
        pasteSlot(q, "subdivision", "filterSubdivision", *filter.subdivision);
    else
        q.resetSlot("subdivision");
    if (filter.counterparty)
        pasteSlot(q, "counterparty", "filterRecipient", *filter.counterparty);
    else
        q.resetSlot("counterparty");
    // Only mode 1 or 2 sets a slot text; any other value resets the slot.
    if (filter.mode == 1 || filter.mode == 2)
        q.setSlot("mode", filter.mode == 1 ? "filterModeTrade" : "filterModeBuh");
    else
        q.resetSlot("mode");
    q_->invoicesSelQ.close();
    q.exec();
    return q_->invoicesSelQ.open();
}

// Keeps the cursor across a reopen: the current row's identity over
// listRowFields(PickList::Invoices) is saved, the query is reopened and the row is located again.
// A closed list passes an empty identity.
db::Dataset& InvoiceListData::ReopenInvoiceList()
{
    // The same Dataset reference is used after close and open, so the caller receives the reopened
    // rows.
    db::Dataset& rows = q_->invoicesSelQ.data();
    const db::RowIdentity current = q_->invoicesSelQ.isActive() ? rows.identity(dm_detail::listRowFields(PickList::Invoices))
                                                            : db::RowIdentity{};
    q_->invoicesSelQ.close();
    q_->invoicesSelQ.open();
    rows.locateIdentity(current);
    return rows;
}

db::Dataset& InvoiceListData::OpenInvoiceListLines(const InvoiceKey& key)
{
    // Closed before the key is bound, so the new parameters apply when it opens.
    q_->rosterStrings.close();
    dm_detail::bindKey(q_->rosterStrings, key, dm_detail::KeyNames::Short);
    return q_->rosterStrings.open();
}

namespace {

// A visible row of the invoice list, read by field name without moving the cursor. The list's
// fields are typed by SetupInvoiceList, so a cell holds its field's type.
class ListRowReader {
public:
    ListRowReader(const db::Dataset& list, int position) : list_(list), position_(position) {}

    QVariant at(const char* name) const
    {
        const int column = list_.fieldIndex(QLatin1String(name));
        if (column < 0)
            throw db::DbError(QStringLiteral("Нет поля %1").arg(QLatin1String(name)), list_.component());
        return list_.valueAt(position_, column);
    }
    bool isNull(const char* name) const { return at(name).isNull(); }
    QString text(const char* name) const
    {
        const QVariant v = at(name);
        // A NULL text reads as an empty QString.
        return v.isNull() ? QString() : v.toString();
    }
    qint64 integer(const char* name) const { return at(name).toLongLong(); }   // NULL: 0
    std::optional<QDate> date(const char* name) const
    {
        const QVariant v = at(name);
        return v.isNull() ? std::nullopt : std::optional<QDate>(v.toDateTime().date());
    }
    std::optional<Money> money(const char* name) const
    {
        const QVariant v = at(name);
        return v.isNull() ? std::nullopt : std::optional<Money>(v.value<Money>());
    }

private:
    const db::Dataset& list_;
    int position_;
};

// Detail rows are read by the typed accessors of their fields, as they come from the
// database: a NULL text reads as empty.
QString textOf(db::Dataset& rows, const QString& name)
{
    // Reads through the field's typed accessor at the query's current row.
    const db::Field f = rows.field(name);
    return f.isNull() ? QString() : f.asString();
}

std::optional<Money> moneyOf(db::Dataset& rows, const QString& name)
{
    const db::Field f = rows.field(name);
    return f.isNull() ? std::nullopt : std::optional<Money>(f.asMoney());
}

std::vector<InvoiceForXml::Place> readPlaces(db::Query& q, const InvoiceKey& key)
{
    // Each call rebinds the key, reads every row into the vector and closes the query again, so
    // the query holds nothing afterwards; consignors and consignees both use it.
    q.close();
    dm_detail::bindKey(q, key);
    db::Dataset& rows = q.open();
    std::vector<InvoiceForXml::Place> places;
    for (rows.first(); !rows.eof(); rows.next())
        places.push_back({textOf(rows, QStringLiteral("KodCountry")), textOf(rows, QStringLiteral("UNN")),
                          textOf(rows, QStringLiteral("namePredpr")), textOf(rows, QStringLiteral("address"))});
    q.close();
    return places;
}

} // namespace

int InvoiceListData::Position(const InvoiceKey& key) const
{
    const db::Dataset& list = q_->invoicesSelQ.data();
    if (!q_->invoicesSelQ.isActive() || list.isEmpty())
        return -1;
    // Column indices are resolved once and checked before any row is compared; a missing one
    // throws with its name.
    int columns[3];
    const char* names[3] = {"idSender", "compilingYear", "number"};
    for (int i = 0; i < 3; ++i) {
        columns[i] = list.fieldIndex(QLatin1String(names[i]));
        if (columns[i] < 0)
            throw db::DbError(QStringLiteral("Нет поля %1").arg(QLatin1String(names[i])), list.component());
    }
    const auto holds = [&](int position) {
        return list.valueAt(position, columns[0]).toLongLong() == key.idSender
            && list.valueAt(position, columns[1]).toLongLong() == key.compilingYear
            && list.valueAt(position, columns[2]).toLongLong() == key.number;
    };
    // The cursor's row is tried first, which costs one comparison when it already holds the key.
    // Otherwise the list is scanned from the top and the first match is returned, or -1 if there
    // is none.
    if (list.recNo() >= 0 && holds(list.recNo()))
        return list.recNo();
    for (int position = 0; position < list.rowCount(); ++position)
        if (holds(position))
            return position;
    return -1;
}

EInvoiceChangedElsewhereException InvoiceListData::ChangedElsewhere(const InvoiceKey& key) const
{
    // The number as the list shows it; an invoice the list no longer holds is the own
    // enterprise's, as every listed one is.
    const int position = Position(key);
    const db::Dataset& list = q_->invoicesSelQ.data();
    // When the key is not listed or fullNumber is missing, the number is built from the own
    // enterprise's UNN instead. If that row is not loaded, the UNN is empty and the text starts
    // with a hyphen.
    const int fullNumber = list.fieldIndex(QStringLiteral("fullNumber"));
    if (position >= 0 && fullNumber >= 0)
        return {key, list.valueAt(position, fullNumber).toString()};
    return {key, FullInvoiceNumber(enterprises_.OwnEnterpriseValues().unn, key.compilingYear, key.number)};
}

namespace {

// The provider's columns of the list's row (p...), with the references it makes: the
// seller's invoice, the tax document and the customs declaration.
void readProvider(const ListRowReader& row, InvoiceForXml& inv)
{
    // A reference into inv.provider, so every assignment below goes straight into inv.
    InvoiceForXml::Party& p = inv.provider;
    p.dependentPerson = row.text("pDependentPerson");
    p.residentsOfOffshore = row.text("pResidentsOfOffshore");
    p.bigCompany = row.text("pBigCompany");
    p.countryCode = row.text("pCountryCode");
    p.unp = row.text("pUNP");
    // A NULL branch code reads as 0 through integer.
    p.branchCode = row.integer("pBranchCode");
    p.name = row.text("pName");
    p.address = row.text("pAddress");
    inv.specialDealGoods = row.text("specialDealGoods");
    // Each reference block is created only when its key column is non-NULL; the dates inside it
    // can still be empty.
    if (!row.isNull("VendorId"))
        inv.vendor = InvoiceForXml::Vendor{row.text("fullvendor"), row.date("vendorDate")};
    if (!row.isNull("pTaxesNumber"))
        inv.taxes = InvoiceForXml::Taxes{row.text("pTaxesNumber"), row.date("pTaxesDate")};
    if (!row.isNull("pDeclaration"))
        inv.declaration =
            InvoiceForXml::Declaration{row.text("pDeclaration"), row.date("dateRelease"), row.date("dateActualExport")};
}

// The recipient's columns of the list's row (r...).
void readRecipient(const ListRowReader& row, InvoiceForXml& inv)
{
    InvoiceForXml::Party& r = inv.recipient;
    r.dependentPerson = row.text("rDependentPerson");
    r.residentsOfOffshore = row.text("rResidentsOfOffshore");
    r.bigCompany = row.text("rBigCompany");
    // recipientKnown is false when idRecipient is NULL; the recipient's texts are read either way.
    inv.recipientKnown = !row.isNull("idRecipient");
    r.countryCode = row.text("rCountryCode");
    r.unp = row.text("rUNP");
    r.branchCode = row.integer("rBranchCode");
    r.name = row.text("rName");
    r.address = row.text("rAddress");
}

// The invoice's documents (documentsSelQ).
std::vector<InvoiceForXml::Document> readDocuments(db::Query& q, const InvoiceKey& key)
{
    // The same close, bind, open, read and close cycle as readPlaces.
    q.close();
    dm_detail::bindKey(q, key);
    db::Dataset& docs = q.open();
    std::vector<InvoiceForXml::Document> documents;
    for (docs.first(); !docs.eof(); docs.next()) {
        InvoiceForXml::Document d;
        d.code = docs.field(QStringLiteral("code")).asInt();
        d.typeValue = textOf(docs, QStringLiteral("value"));
        // When the date or refund column is NULL, that member is left unset.
        if (const db::Field f = docs.field(QStringLiteral("docDate")); !f.isNull())
            d.date = f.asDateTime().date();
        d.blankCode = textOf(docs, QStringLiteral("blankCode"));
        d.seria = textOf(docs, QStringLiteral("seria"));
        d.number = textOf(docs, QStringLiteral("docNumber"));
        if (const db::Field f = docs.field(QStringLiteral("refund")); !f.isNull())
            d.refund = f.asBool();
        d.additionalValue = textOf(docs, QStringLiteral("additionalValue"));
        documents.push_back(std::move(d));
    }
    q.close();
    return documents;
}

// The marks of one line (descriptionsSelQ): one query per line.
std::vector<QString> readMarks(db::Query& q, qint32 idStr)
{
    // Called once per line, so an invoice of n lines opens descriptionsSelQ n times; closing first
    // lets the new idStr take effect.
    q.close();
    q.setParam(QStringLiteral("idStr"), idStr);
    db::Dataset& marks = q.open();
    std::vector<QString> descriptions;
    for (marks.first(); !marks.eof(); marks.next())
        descriptions.push_back(textOf(marks, QStringLiteral("descriptionValue")));
    q.close();
    return descriptions;
}

// The invoice's lines (rosterSelQ) with their marks.
std::vector<InvoiceForXml::Line> readLines(db::Query& q, db::Query& marks, const InvoiceKey& key)
{
    // The marks are read through a separate query while this one is walked, so readMarks does not
    // move this query's cursor.
    q.close();
    dm_detail::bindKey(q, key);
    db::Dataset& rows = q.open();
    std::vector<InvoiceForXml::Line> lines;
    for (rows.first(); !rows.eof(); rows.next()) {
        InvoiceForXml::Line l;
        l.itemNumber = rows.field(QStringLiteral("itemNumber")).asInt();
        l.name = textOf(rows, QStringLiteral("name"));
        l.code = textOf(rows, QStringLiteral("code"));
        l.count = moneyOf(rows, QStringLiteral("count"));
        l.price = moneyOf(rows, QStringLiteral("price"));
        l.cost = moneyOf(rows, QStringLiteral("cost"));
        l.summaExcise = moneyOf(rows, QStringLiteral("summaExcise"));
        l.rate = moneyOf(rows, QStringLiteral("rate"));
        // rateType stays unset for a NULL value, whereas text columns read through textOf come out
        // empty.
        if (const db::Field f = rows.field(QStringLiteral("value")); !f.isNull())
            l.rateType = f.asString();
        l.summaVat = moneyOf(rows, QStringLiteral("summaVat"));
        l.costVat = moneyOf(rows, QStringLiteral("costVat"));
        l.descriptions = readMarks(marks, qint32(rows.field(QStringLiteral("idStr")).asInt()));
        lines.push_back(std::move(l));
    }
    q.close();
    return lines;
}

} // namespace

InvoiceForXml InvoiceListData::ReadInvoiceForXml(const InvoiceKey& key)
{
    // The invoice must be in the open list, otherwise a DbError is thrown. Its header comes from
    // that list row, and the rest comes from four detail queries read one after another.
    const int position = Position(key);
    if (position < 0)
        throw db::DbError(QStringLiteral("ЭСЧФ %1 нет в списке").arg(ZeroPad(10, key.number)),
                          q_->invoicesSelQ.component());
    const ListRowReader row(q_->invoicesSelQ.data(), position);

    InvoiceForXml inv;
    inv.key = key;
    inv.senderUnp = row.text("senderUNP");
    // Rebuilt from senderUNP instead of being read from the calculated fullNumber, so the
    // calculated field does not affect it.
    inv.fullNumber = FullInvoiceNumber(inv.senderUnp, key.compilingYear, key.number);
    inv.documentType = row.integer("documentType");
    inv.dateTransaction = row.date("dateTransaction");
    inv.initialInvoice = row.text("invoice");
    readProvider(row, inv);
    readRecipient(row, inv);
    inv.contractNumber = row.text("contractNumber");
    inv.contractDate = row.date("contractDate");
    inv.description = row.text("description");
    inv.totalCostVat = row.money("totalCostVat");
    inv.totalExcise = row.money("totalExcise");
    inv.totalVat = row.money("totalVat");
    inv.totalCost = row.money("totalCost");

    // Each reader closes its query before returning, so nothing stays open after the XML data is
    // read.
    inv.consignors = readPlaces(q_->consignorsSelQ, key);
    inv.consignees = readPlaces(q_->consigneesSelQ, key);
    inv.documents = readDocuments(q_->documentsSelQ, key);
    inv.lines = readLines(q_->rosterSelQ, q_->descriptionsSelQ, key);
    return inv;
}

db::Dataset& InvoiceListData::InvoiceList()
{
    return q_->invoicesSelQ.data();
}

bool InvoiceListData::InvoiceListOpen() const
{
    return q_->invoicesSelQ.isActive();
}

void InvoiceListData::CloseInvoiceList()
{
    q_->invoicesSelQ.close();
}

void InvoiceListData::CloseInvoiceListLines()
{
    q_->rosterStrings.close();
}

// The rows of rosterStrings as OpenInvoiceListLines last opened them, until CloseInvoiceListLines
// closes them.
db::Dataset& InvoiceListData::InvoiceListLines()
{
    return q_->rosterStrings.data();
}
