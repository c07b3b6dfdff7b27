#pragma once
// The operations of the settings, statistics and enterprise search dialogs: the blank
// subdivisions, the actions and the operation-group flags, the status counts, the
// status-run list, the recipients, the print list of issued invoices and the enterprise
// search. Main thread.

#include "Dataset.h"
#include "Enterprises.h"

#include <QDate>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace dm_detail { struct Queries; }

class DialogLookups {
public:
    explicit DialogLookups(dm_detail::Queries& queries);

    // Which e-invoice flag of the operation groups the settings dialog edits: ESCFPriznak
    // (trade documents offered for invoicing) or ESCFPriznakBuh (accounting documents).
    enum class OperFlag { Trade, Buh };
    // The subdivisions whose blank can be chosen (idPredpr, NamePredpr), opened anew.
    db::Dataset& OpenBlankSubdivisions();
    // The subdivision on the current row of that list (a null id reads as 0); none when the
    // list has no row.
    std::optional<qint32> CurrentBlankSubdivision();
    // The actions whose name begins with a digit, by name, read anew.
    std::vector<Action> ActionList();
    // The operation groups of the action's children whose name contains `childKind`
    // ("Приход" or "Расход"): idGrOper, NameGrOper and the chosen flag as ESCFPriznak (the
    // one editable field). No action: no rows.
    db::Dataset& OpenOperationGroups(OperFlag flag, const QString& childKind, std::optional<qint32> action);
    db::Dataset& OperationGroups();
    // A visible row of the operation groups by its position, with its flag as the grid left
    // it. Throws db::DbError when there is no such row.
    OperationGroup OperationGroupAt(int position) const;
    // Writes the chosen flag of one operation group. Database errors pass on.
    void SetOperationGroupFlag(OperFlag flag, qint32 idGrOper, bool on);
    // Writes the chosen flag of every operation group that OpenOperationGroups lists for
    // the same arguments.
    void SetOperationGroupFlags(OperFlag flag, const QString& childKind, std::optional<qint32> action, bool on);

    // Invoices of a period by the direction seen from the own payer.
    enum class InvoiceDirection { Incoming, Issued };
    // History rows of the direction in `status` (no status counts as 0) whose invoice's
    // dateTransaction lies in the period; none when the count gives no row.
    std::optional<qint64> CountInvoicesByStatus(InvoiceDirection direction, qint32 idPlat, int status,
                                                const QDate& first, const QDate& second);
    // The invoices of the period that a portal status run asks (both directions; senderUNP
    // and the history columns), leaving out the final statuses 6 and 7 and, with
    // `notFinalOnly`, also 5.
    db::Dataset& OpenStatusRunList(const QDate& first, const QDate& second, bool notFinalOnly);
    db::Dataset& StatusRunList();
    // The recipients of the own enterprise's invoices, by name, read anew.
    std::vector<Enterprise> InvoiceRecipientList();
    // The own enterprise's invoices by source document dated in the period, one row per
    // document (compilingYear, number, docNumber, docDate, the four totals, invStatus, the
    // calculated Status and the recipient's text namePredpr); none: every recipient.
    db::Dataset& OpenPrintList(const QDate& first, const QDate& second, std::optional<qint32> recipient);
    db::Dataset& PrintList();
    void ClosePrintList();
    // Shows only the print list's rows in one of these statuses (a null status counts as 0);
    // none: every row. The cursor goes to the first row shown.
    void FilterPrintList(const std::set<qint64>& statuses);

    // Enterprises for the search dialog, by name: the recipients of the own invoices or the
    // counterparties of the main window's combo, whose name or УНП contains `text` (bound;
    // %, _ and [ keep their LIKE meaning).
    enum class SearchScope { InvoiceRecipients, Counterparties };
    enum class SearchBy { Name, Unn };
    std::vector<Enterprise> SearchEnterprises(SearchScope scope, SearchBy by, const QString& text);

private:
    dm_detail::Queries* q_;
};
