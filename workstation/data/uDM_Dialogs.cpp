// The operations of the settings, statistics and enterprise search dialogs: the blank
// subdivisions, the actions and the operation-group flags, the status counts, the
// status-run list, the recipients, the print list of issued invoices and the enterprise
// search.

#include "UtilUnit.h"
#include "uDM.h"
#include "uDM_Internal.h"

using namespace dm_detail;

namespace {

// The child actions whose name contains the kind, as the LIKE pattern of :Type.
QString childKindPattern(const QString& childKind)
{
    // Wraps the kind in % on both sides, so the kind "Act" becomes "%Act%" and matches any child
    // action whose name contains it anywhere.
    return u'%' + childKind + u'%';
}

// An absent action binds a null QVariant instead of a number, so :Deist reaches the query as SQL
// NULL.
QVariant nullableId(std::optional<qint32> id)
{
    return id ? QVariant(*id) : QVariant();
}

} // namespace

namespace dm_detail {

// Builds the query from the text stored under "workstation/" plus the component name, then defines
// the fields that the dialogs read by name; a component other than the three tested here gets its
// query with no fields defined.
db::Query dialogQuery(db::Connection& connection, const char* component)
{
    using db::FieldType;
    db::Query q = db::Query::fromSql(connection, QStringLiteral("workstation/") + QLatin1String(component));
    const QLatin1String name(component);
    if (name == QLatin1String("DeistChanger")) {
        q.defineField(QStringLiteral("idGrOper"), FieldType::Int, 0, true);
        q.defineField(QStringLiteral("NameGrOper"), FieldType::Text, 50, true);
        // ESCFPriznak is the flag column that OperationGroupAt returns with each group's id.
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
        // Status is a calculated text field, filled for each row from invStatus by the handler
        // below.
        q.addCalcField(QStringLiteral("Status"), FieldType::Text, 30);
        q.setOnCalcFields([](db::Dataset& ds) {
            const qint64 status = ds.field(QStringLiteral("invStatus")).asInt();
            // A value outside 0..255 is passed as 255 so that the quint8 conversion cannot wrap:
            // 300 becomes 255, not 44.
            ds.field(QStringLiteral("Status")).setValue(InvoiceStatusName(status >= 0 && status <= 255 ? quint8(status) : 255));
        });
    } else if (name == QLatin1String("statQ")) {
        // The one value CountInvoicesByStatus reads.
        q.defineField(QStringLiteral("COUNT"), FieldType::Int, 0, true);
    }
    return q;
}

} // namespace dm_detail

// ---- settings dialog ------------------------------------------------------------------

db::Dataset& TDM::OpenBlankSubdivisions()
{
    // Closing first makes open run the query again, so the rows come from the database as it is
    // now and not from an earlier opening; the other openers below do the same.
    PredprsQ.close();
    return PredprsQ.open();
}

std::optional<qint32> TDM::CurrentBlankSubdivision()
{
    // Reads the row the data set currently stands on; an empty result gives nullopt rather than a
    // field of no row.
    db::Dataset& rows = PredprsQ.data();
    if (rows.isEmpty())
        return std::nullopt;
    return qint32(rows.field(QStringLiteral("idPredpr")).asInt());
}

std::vector<TDM::Action> TDM::ActionList()
{
    DeistSelQ.close();
    db::Dataset& rows = DeistSelQ.open();
    std::vector<Action> actions;
    // The cursor is rewound and walked to the end, and each row is copied into a value, so the
    // result does not depend on the query staying open.
    for (rows.first(); !rows.eof(); rows.next())
        actions.push_back({qint32(rows.field(QStringLiteral("idnameDeist")).asInt()),
                           rows.field(QStringLiteral("nameDeist")).asString()});
    return actions;
}

db::Dataset& TDM::OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action)
{
    DeistChanger.close();
    // Column names cannot be bound parameters, so the buh or trade column is chosen by writing one
    // of the text's slot variants.
    DeistChanger.setSlot("flag", flag == OperFlag::Buh ? "flagBuh" : "flagTrade");
    DeistChanger.setParam(QStringLiteral("Type"), childKindPattern(childKind));
    DeistChanger.setParam(QStringLiteral("Deist"), nullableId(action));
    return DeistChanger.open();
}

db::Dataset& TDM::OperationGroups()
{
    return DeistChanger.data();
}

TDM::OperationGroup TDM::OperationGroupAt(int position) const
{
    const db::Dataset& rows = DeistChanger.data();
    // Reads by position without moving the cursor, and looks up the column indices on every call.
    return {qint32(rows.valueAt(position, rows.fieldIndex(QStringLiteral("idGrOper"))).toLongLong()),
            rows.valueAt(position, rows.fieldIndex(QStringLiteral("ESCFPriznak"))).toBool()};
}

void TDM::SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on)
{
    // Changes one group by its id; DeistChanger's rows are not reopened here, so a view shows the
    // new flag only after OpenOperationGroups runs again.
    DeistChangerPost.setSlot("flag", flag == OperFlag::Buh ? "setBuh" : "setTrade");
    DeistChangerPost.setParam(QStringLiteral("Prizn"), on);
    DeistChangerPost.setParam(QStringLiteral("idGrOper"), idGrOper);
    DeistChangerPost.exec();
}

void TDM::SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on)
{
    // Binds Type and Deist the same way OpenOperationGroups does, so that one statement sets or
    // clears the flag on the groups that such an opening lists.
    ChangePicker.setSlot("flag", flag == OperFlag::Buh ? "setBuh" : "setTrade");
    ChangePicker.setParam(QStringLiteral("Prizn"), on);
    ChangePicker.setParam(QStringLiteral("Type"), childKindPattern(childKind));
    ChangePicker.setParam(QStringLiteral("Deist"), nullableId(action));
    ChangePicker.exec();
}

// ---- statistics dialog ----------------------------------------------------------------

std::optional<qint64> TDM::CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                 const QDate& first, const QDate& second)
{
    statQ.close();
    statQ.setSlot("direction", direction == InvoiceDirection::Issued ? "directionIssued" : "directionIncoming");
    statQ.setParam(QStringLiteral("idPlat"), idPlat);
    statQ.setParam(QStringLiteral("InvStatus"), status);
    statQ.setParam(QStringLiteral("First"), first);
    statQ.setParam(QStringLiteral("Second"), second);
    db::Dataset& d = statQ.open();
    // No row gives nullopt, which the caller can tell apart from a count of zero.
    if (d.isEmpty())
        return std::nullopt;
    return d.field(QStringLiteral("COUNT")).asInt();
}

db::Dataset& TDM::OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly)
{
    ListQ.close();
    ListQ.setParam(QStringLiteral("First"), first);
    ListQ.setParam(QStringLiteral("Second"), second);
    // The slot picks between the variant limited to non-final statuses and the one with all
    // statuses.
    ListQ.setSlot("status", notFinalOnly ? "statusNotFinal" : "statusAll");
    return ListQ.open();
}

db::Dataset& TDM::StatusRunList()
{
    return ListQ.data();
}

std::vector<TDM::Enterprise> TDM::InvoiceRecipientList()
{
    SelectPredpr.close();
    return EnterpriseRows(SelectPredpr.open());
}

db::Dataset& TDM::OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient)
{
    PrintSelect.close();
    PrintSelect.setParam(QStringLiteral("First"), first);
    PrintSelect.setParam(QStringLiteral("Second"), second);
    // With a recipient, the bound variant filters by :idRecipient; without one, the allRecipients
    // variant is used and idRecipient is left unset.
    if (recipient) {
        PrintSelect.setSlot("recipient", "filterRecipientBound");
        PrintSelect.setParam(QStringLiteral("idRecipient"), *recipient);
    } else {
        PrintSelect.setSlot("recipient", "allRecipients");
    }
    return PrintSelect.open();
}

db::Dataset& TDM::PrintList()
{
    return PrintSelect.data();
}

void TDM::ClosePrintList()
{
    PrintSelect.close();
}

void TDM::FilterPrintList(const std::set<qint64>& statuses)
{
    db::Dataset& rows = PrintSelect.data();
    // The previous filter is always cleared first, so each call replaces it, and an empty set
    // shows every row.
    rows.clearFilter();
    if (!statuses.empty())
        rows.setFilter([statuses](const db::Dataset& d, int rowId) {
            const int column = d.fieldIndex(QStringLiteral("invStatus"));
            return column >= 0 && statuses.count(d.rowValue(rowId, column).toLongLong()) > 0;
        });
}

// ---- enterprise search ----------------------------------------------------------------

std::vector<TDM::Enterprise> TDM::SearchEnterprises(SearchScope scope, SearchBy by, const QString& text)
{
    SearchQuery.close();
    // Both the scope and the field to search are picked by slot variants; only the pattern is
    // bound.
    SearchQuery.setSlot("scope", scope == SearchScope::InvoiceRecipients ? "whereLookup" : "whereCombo");
    SearchQuery.setSlot("search", by == SearchBy::Unn ? "searchUnnBound" : "searchNameBound");
    // Not trimmed: the text is sought as typed.
    SearchQuery.setParam(QStringLiteral("Pattern"), u'%' + text + u'%');
    std::vector<Enterprise> hits = EnterpriseRows(SearchQuery.open());
    // The hits are already copied into values, so the query is closed at once and not left open
    // between searches.
    SearchQuery.close();
    return hits;
}
