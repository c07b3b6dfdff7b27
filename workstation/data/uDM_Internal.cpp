// Helpers of the data module's area classes (uDM_Internal.h).

#include "uDM_Internal.h"

#include "DbError.h"
#include "UtilUnit.h"

namespace dm_detail {


void pasteSlot(db::Query& q, const char* slot, const char* variant, qint64 value)
{
    // The integer is written into the text as plain decimal digits.
    q.pasteSlot(QLatin1String(slot), QLatin1String(variant), QString::number(value));
}

void pasteSlot(db::Query& q, const char* slot, const char* variant, const QDate& date)
{
    // An invalid date throws before anything is pasted, so the query text stays as it was.
    if (!date.isValid())
        throw db::DbError(QStringLiteral("Не задана дата периода"));
    // Day and month are always written with two digits, so the 5th day of the 3rd month comes out
    // as "05.03." followed by the four-digit year.
    q.pasteSlot(QLatin1String(slot), QLatin1String(variant), date.toString(QStringLiteral("dd.MM.yyyy")));
}

void bindKey(db::Query& q, const InvoiceKey& key, KeyNames names)
{
    // With Columns the key binds as idSender, compilingYear, number; with Short it binds as
    // sender, year, number.
    const bool columns = names == KeyNames::Columns;
    // Sender and year go in as int, so the QVariant type does not depend on how narrow the key's
    // fields are; number is bound as it stands.
    q.setParam(columns ? QStringLiteral("idSender") : QStringLiteral("sender"), int(key.idSender));
    q.setParam(columns ? QStringLiteral("compilingYear") : QStringLiteral("year"), int(key.compilingYear));
    q.setParam(QStringLiteral("number"), key.number);
}

std::vector<Enterprise> enterpriseRows(db::Dataset& rows)
{
    std::vector<Enterprise> out;
    // first() rewinds the cursor, so the data set's earlier row position is lost after the call.
    out.reserve(size_t(rows.rowCount()));
    for (rows.first(); !rows.eof(); rows.next())
        out.push_back({qint32(rows.field(QStringLiteral("idPredpr")).asInt()),
                       rows.field(QStringLiteral("namePredpr")).asString()});
    return out;
}

QStringList listRowFields(PickList list)
{
    // A document stands on several equal rows when it has several unfinished invoices: the
    // occurrence among equal rows tells those apart.
    if (list == PickList::Invoices)
        return {QStringLiteral("idSender"), QStringLiteral("compilingYear"), QStringLiteral("number")};
    // Document lists tell their rows apart by IdDoc alone.
    return {QStringLiteral("IdDoc")};
}


db::Query dialogQuery(db::Connection& connection, const char* component)
{
    using db::FieldType;
    // The text is looked up under "workstation/" plus the component name; fields are defined only
    // for DeistChanger, PrintSelect and statQ.
    db::Query q = db::Query::fromSql(connection, QStringLiteral("workstation/") + QLatin1String(component));
    const QLatin1String name(component);
    if (name == QLatin1String("DeistChanger")) {
        q.defineField(QStringLiteral("idGrOper"), FieldType::Int, 0, true);
        q.defineField(QStringLiteral("NameGrOper"), FieldType::Text, 50, true);
        q.defineField(QStringLiteral("ESCFPriznak"), FieldType::Bool);
    } else if (name == QLatin1String("PrintSelect")) {
        // Read with the invoice's year, so that the sums can count each invoice once.
        q.defineField(QStringLiteral("compilingYear"), FieldType::Int, 0, true);
        q.defineField(QStringLiteral("number"), FieldType::Int, 0, true);
        q.defineField(QStringLiteral("docNumber"), FieldType::Text, 50, true);
        q.defineField(QStringLiteral("docDate"), FieldType::DateTime, 0, true);
        for (const char* money : {"totalCost", "totalExcise", "totalVat", "totalCostVat"})
            q.defineField(QLatin1String(money), FieldType::Money, 0, true);
        q.defineField(QStringLiteral("invStatus"), FieldType::Int, 0, true);
        q.defineField(QStringLiteral("namePredpr"), FieldType::Text, 150, true);
        q.addCalcField(QStringLiteral("Status"), FieldType::Text, 30);
        q.setOnCalcFields([](db::Dataset& ds) {
            const qint64 status = ds.field(QStringLiteral("invStatus")).asInt();
            // Values outside 0..255 are passed as 255 so that the quint8 conversion never wraps
            // around.
            ds.field(QStringLiteral("Status")).setValue(InvoiceStatusName(status >= 0 && status <= 255 ? quint8(status) : 255));
        });
    } else if (name == QLatin1String("statQ")) {
        q.defineField(QStringLiteral("COUNT"), FieldType::Int, 0, true);
    }
    return q;
}

} // namespace dm_detail
