// The operations of the settings, statistics and enterprise search dialogs: the blank
// subdivisions, the actions and the operation-group flags, the status counts, the
// status-run list, the recipients, the print list of issued invoices and the enterprise
// search.

#include "DialogLookups.h"

#include "UtilUnit.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

using namespace dm_detail;

namespace {

// The child actions whose name contains the kind, as the LIKE pattern of :Type.
QString childKindPattern(const QString& childKind)
{
    // For example, "Приход" becomes "%Приход%", which matches any action name containing it.
    return u'%' + childKind + u'%';
}

QVariant nullableId(std::optional<qint32> id)
{
    // An absent id binds a null value; the header states that this gives no rows.
    return id ? QVariant(*id) : QVariant();
}

} // namespace

DialogLookups::DialogLookups(Queries& queries) : q_(&queries) {}

// ---- settings dialog ------------------------------------------------------------------

db::Dataset& DialogLookups::OpenBlankSubdivisions()
{
    // Closing first makes `open` run the statement again, so the list is read anew.
    q_->PredprsQ.close();
    return q_->PredprsQ.open();
}

std::optional<qint32> DialogLookups::CurrentBlankSubdivision()
{
    db::Dataset& rows = q_->PredprsQ.data();
    if (rows.isEmpty())
        return std::nullopt;
    return qint32(rows.field(QStringLiteral("idPredpr")).asInt());
}

std::vector<Action> DialogLookups::ActionList()
{
    q_->DeistSelQ.close();
    db::Dataset& rows = q_->DeistSelQ.open();
    std::vector<Action> actions;
    // Walks every row from the first, keeping each action's id and name in query order.
    for (rows.first(); !rows.eof(); rows.next())
        actions.push_back({qint32(rows.field(QStringLiteral("idnameDeist")).asInt()),
                           rows.field(QStringLiteral("nameDeist")).asString()});
    return actions;
}

db::Dataset& DialogLookups::OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action)
{
    q_->DeistChanger.close();
    // The slot picks the variant of the statement that reads the chosen flag column.
    q_->DeistChanger.setSlot("flag", flag == OperFlag::Buh ? "flagBuh" : "flagTrade");
    q_->DeistChanger.setParam(QStringLiteral("Type"), childKindPattern(childKind));
    q_->DeistChanger.setParam(QStringLiteral("Deist"), nullableId(action));
    return q_->DeistChanger.open();
}

db::Dataset& DialogLookups::OperationGroups()
{
    // Returns the rows already open, without running the statement again.
    return q_->DeistChanger.data();
}

OperationGroup DialogLookups::OperationGroupAt(int position) const
{
    const db::Dataset& rows = q_->DeistChanger.data();
    return {qint32(rows.valueAt(position, rows.fieldIndex(QStringLiteral("idGrOper"))).toLongLong()),
            rows.valueAt(position, rows.fieldIndex(QStringLiteral("ESCFPriznak"))).toBool()};
}

void DialogLookups::SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on)
{
    // A separate statement, so the open rows of `DeistChanger` stay as they are while one flag is
    // written.
    q_->DeistChangerPost.setSlot("flag", flag == OperFlag::Buh ? "setBuh" : "setTrade");
    q_->DeistChangerPost.setParam(QStringLiteral("Prizn"), on);
    q_->DeistChangerPost.setParam(QStringLiteral("idGrOper"), idGrOper);
    q_->DeistChangerPost.exec();
}

void DialogLookups::SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on)
{
    // Binds the same pattern and nullable action as `OpenOperationGroups`, so the bulk write
    // covers the rows that call lists.
    q_->ChangePicker.setSlot("flag", flag == OperFlag::Buh ? "setBuh" : "setTrade");
    q_->ChangePicker.setParam(QStringLiteral("Prizn"), on);
    q_->ChangePicker.setParam(QStringLiteral("Type"), childKindPattern(childKind));
    q_->ChangePicker.setParam(QStringLiteral("Deist"), nullableId(action));
    q_->ChangePicker.exec();
}

// ---- statistics dialog ----------------------------------------------------------------

std::optional<qint64> DialogLookups::CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                 const QDate& first, const QDate& second)
{
    q_->statQ.close();
    q_->statQ.setSlot("direction", direction == InvoiceDirection::Issued ? "directionIssued" : "directionIncoming");
    q_->statQ.setParam(QStringLiteral("idPlat"), idPlat);
    q_->statQ.setParam(QStringLiteral("InvStatus"), status);
    q_->statQ.setParam(QStringLiteral("First"), first);
    q_->statQ.setParam(QStringLiteral("Second"), second);
    db::Dataset& d = q_->statQ.open();
    // No row gives no count, which is distinct from a count of 0.
    if (d.isEmpty())
        return std::nullopt;
    return d.field(QStringLiteral("COUNT")).asInt();
}

db::Dataset& DialogLookups::OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly)
{
    q_->ListQ.close();
    q_->ListQ.setParam(QStringLiteral("First"), first);
    q_->ListQ.setParam(QStringLiteral("Second"), second);
    q_->ListQ.setSlot("status", notFinalOnly ? "statusNotFinal" : "statusAll");
    return q_->ListQ.open();
}

db::Dataset& DialogLookups::StatusRunList()
{
    return q_->ListQ.data();
}

std::vector<Enterprise> DialogLookups::InvoiceRecipientList()
{
    q_->SelectPredpr.close();
    // The rows are opened anew and turned into enterprises at once.
    return enterpriseRows(q_->SelectPredpr.open());
}

db::Dataset& DialogLookups::OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient)
{
    q_->PrintSelect.close();
    q_->PrintSelect.setParam(QStringLiteral("First"), first);
    q_->PrintSelect.setParam(QStringLiteral("Second"), second);
    // Without a recipient the unfiltered variant is used and `idRecipient` is left unbound.
    if (recipient) {
        q_->PrintSelect.setSlot("recipient", "filterRecipientBound");
        q_->PrintSelect.setParam(QStringLiteral("idRecipient"), *recipient);
    } else {
        q_->PrintSelect.setSlot("recipient", "allRecipients");
    }
    return q_->PrintSelect.open();
}

db::Dataset& DialogLookups::PrintList()
{
    return q_->PrintSelect.data();
}

void DialogLookups::ClosePrintList()
{
    q_->PrintSelect.close();
}

void DialogLookups::FilterPrintList(const std::set<qint64>& statuses)
{
    db::Dataset& rows = q_->PrintSelect.data();
    // The old filter is cleared first, so filters never stack, and an empty set leaves every row
    // shown.
    rows.clearFilter();
    if (!statuses.empty())
        rows.setFilter([statuses](const db::Dataset& d, int rowId) {
            const int column = d.fieldIndex(QStringLiteral("invStatus"));
            // A missing `invStatus` column hides every row. For example, with statuses {1, 3}, a
            // row in status 3 shows and a row in status 2 does not; a null status reads as 0.
            return column >= 0 && statuses.count(d.rowValue(rowId, column).toLongLong()) > 0;
        });
}

// ---- enterprise search ----------------------------------------------------------------

std::vector<Enterprise> DialogLookups::SearchEnterprises(SearchScope scope, SearchBy by, const QString& text)
{
    q_->SearchQuery.close();
    q_->SearchQuery.setSlot("scope", scope == SearchScope::InvoiceRecipients ? "whereLookup" : "whereCombo");
    q_->SearchQuery.setSlot("search", by == SearchBy::Unn ? "searchUnnBound" : "searchNameBound");
    // Not trimmed: the text is sought as typed.
    q_->SearchQuery.setParam(QStringLiteral("Pattern"), u'%' + text + u'%');
    std::vector<Enterprise> hits = enterpriseRows(q_->SearchQuery.open());
    // The hits are already copied into the vector, so the statement is closed and holds no open
    // result.
    q_->SearchQuery.close();
    return hits;
}
