// The document tabs "Товаровед" and "Бухучёт" of the main window: refresh through the
// document-list worker, select-all, the "Доп." editability rule, row colours, sorting by
// the grid's markers and the print preview of a list.

#include "uMain.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "ui/ComboBox.h"
#include "ui/EnableHolds.h"
#include "ui/SortText.h"
#include "ui/Widgets.h"
#include "uDM.h"
#include "uPrepInvDataThread.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>

namespace {

// The filter line of a combo's chosen item: the query's line text and the item's id in
// decimal; the placeholder back when no item after "all" is chosen (index 0, or -1 for
// typed text). Only the integer id ever reaches the SQL text.
QString filterLine(const ui::ComboBox* combo, const QString& component, const char* filterKey,
                   const char* placeholderKey)
{
    const QString path = QStringLiteral("workstation/") + component;
    const int index = combo->itemIndex();
    if (index <= 0)
        return db::SqlText::line(path, QLatin1String(placeholderKey));
    bool ok = false;
    const qlonglong id = combo->itemObject(index).toLongLong(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("У выбранного элемента списка нет кода предприятия"), component);
    return db::SqlText::line(path, QLatin1String(filterKey)) + QString::number(id);
}

// Period dates go as day-first texts whatever the machine's locale: the query reads them
// under SET DATEFORMAT DMY.
QString periodText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

void ApplyGridSort(ui::DataGrid& Grid)
{
    const std::vector<ui::SortMarker>& markers = Grid.sortMarkers();
    if (markers.empty() || !Grid.dataset())
        return;
    QString text;
    for (size_t i = 0; i < markers.size(); ++i) {
        const QString field = Grid.column(markers[i].column).field;
        if (field.isEmpty()) {
            if (i == 0)
                return;
            break;   // the items before it stand
        }
        if (i > 0)
            text += QStringLiteral(", ");
        text += field + (markers[i].descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    // Calculated columns of the invoice list sort by the stored columns they are built from
    // (plain, case-sensitive replacement, in this order).
    const std::pair<const char*, const char*> replacements[] = {
        {"fullNumber", "[compilingYear], [number]"},
        {"status", "[invStatus]"},
        {"fullvendor", "[vendorId], [vendorYear], [vendorNumber]"},
        {"invoicesType", "[documentType]"},
        {"ForeingStatus", "[pTaxesNumber], [pDeclaration]"},
    };
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to), Qt::CaseSensitive);
    Grid.dataset()->setSort(ui::parseSortText(text));
}

// ---- refresh ----

void TfrmMain::RefreshTovBtnClick()
{
    RefreshDocuments(false);
}

void TfrmMain::RefreshBuhBtnClick()
{
    RefreshDocuments(true);
}

void TfrmMain::RefreshDocuments(bool Buh)
{
    QPushButton* refresh = Buh ? RefreshBuhBtn : RefreshTovBtn;
    QWidget* otherSheet = Buh ? TovSheet : BuhSheet;
    db::Query& list = Buh ? DM->SelectDocsBuh : DM->SelectDocs;
    db::Query& source = Buh ? DM->DataQBuh : DM->DataQ;
    ui::DataGrid* grid = Buh ? BuhDBGridEh : TovDBGridEh;

    ui::holdDisabled(refresh);
    ui::holdDisabled(InvoicesSheet);
    ui::holdDisabled(otherSheet);
    try {
        list.close();
        grid->reload();
        MainStatusBar->setPanelText(0, QStringLiteral("Получение данных...."));
        source.close();
        source.setParam(QStringLiteral("First"), periodText(FirstPicker->date()));
        source.setParam(QStringLiteral("Second"), periodText(SecondPicker->date()));
        source.setParam(QStringLiteral("idPlat"), DM->NastrPredprQ.field(QStringLiteral("idPlat")).asInt());
        const QString component = source.component();
        if (Buh) {
            source.setLineFromEnd(2, filterLine(PredprCB, component, "filterKodSkl", "placeholder1"));
            source.setLineFromEnd(1, filterLine(RecipientCB, component, "filterRecipient", "placeholder2"));
        } else {
            const QString path = QStringLiteral("workstation/") + component;
            source.setLineFromEnd(3, filterLine(PredprCB, component, "filterKodSkl", "placeholder1"));
            source.setLineFromEnd(2, filterLine(RecipientCB, component, "filterRecipient", "placeholder2"));
            source.setLineFromEnd(1, db::SqlText::line(path, OnlyRepCB->isChecked() ? QLatin1String("filterOnlyReport")
                                                                                     : QLatin1String("placeholder3")));
        }
        auto* worker = Buh
            ? new TPrepInvDataThread(true, DM->CreateQBuh, DM->DataQBuh, DM->InsertQBuh, DM->SelectDocsBuh,
                                     BuhSelAllCB, BuhSelAllBtn, PrepareBuhBtn, RefreshBuhBtn, PrintBuhBtn, TovSheet,
                                     InvoicesSheet, MainStatusBar, MainProgressBar, BuhDBGridEh)
            : new TPrepInvDataThread(true, DM->CreateQ, DM->DataQ, DM->InsertQ, DM->SelectDocs, TovSelAllCB,
                                     TovSelAllBtn, PrepareTovBtn, RefreshTovBtn, PrintTovBtn, BuhSheet, InvoicesSheet,
                                     MainStatusBar, MainProgressBar, TovDBGridEh);
        worker->setFreeOnTerminate(true);
        worker->start(QThread::NormalPriority);
    } catch (...) {
        // No run was started: nothing else would give the controls back.
        ui::releaseDisabled(refresh);
        ui::releaseDisabled(InvoicesSheet);
        ui::releaseDisabled(otherSheet);
        throw;
    }
}

// ---- select all ----

void TfrmMain::AlterCheckBox(QCheckBox* CheckBox)
{
    // The box's own enabled state (it also looks disabled while its button is).
    if (!CheckBox->testAttribute(Qt::WA_ForceDisabled))
        CheckBox->setChecked(!CheckBox->isChecked());
}

void TfrmMain::TovSelAllBtnClick()
{
    AlterCheckBox(TovSelAllCB);
}

void TfrmMain::BuhSelAllBtnClick()
{
    AlterCheckBox(BuhSelAllCB);
}

void TfrmMain::TovSelAllCBClick()
{
    SetAllPicks(TovSelAllCB, DM->SelectDocs, db::SqlText::line(QStringLiteral("workstation/PickChange"), QStringLiteral("tableTrade")),
                TovDBGridEh);
}

void TfrmMain::BuhSelAllCBClick()
{
    SetAllPicks(BuhSelAllCB, DM->SelectDocsBuh, db::SqlText::line(QStringLiteral("workstation/PickChange"), QStringLiteral("tableBuh")),
                BuhDBGridEh);
}

void TfrmMain::OnlyRepBtnClick()
{
    OnlyRepCB->setChecked(!OnlyRepCB->isChecked());
}

void TfrmMain::SetAllPicks(QCheckBox* CheckBox, db::Query& Query, const QString& TempTable, ui::DataGrid* Grid)
{
    if (!Query.isActive() || Query.data().isEmpty())
        return;
    // The table name goes into the statement's text: only the three temporary tables.
    const QString path = QStringLiteral("workstation/PickChange");
    const QStringList allowed = {db::SqlText::line(path, QStringLiteral("tableTrade")),
                                 db::SqlText::line(path, QStringLiteral("tableBuh")),
                                 db::SqlText::line(path, QStringLiteral("tableOut"))};
    if (!allowed.contains(TempTable))
        throw db::DbError(QStringLiteral("Недопустимое имя таблицы: %1").arg(TempTable), DM->PickChange.component());
    const int position = Query.data().recNo();
    {
        // The update and the re-read see the same table.
        db::Connection::Lock lock(DM->MDBConnect);
        DM->PickChange.setLine(1, TempTable);
        DM->PickChange.setParam(QStringLiteral("pick"), CheckBox->isChecked());
        DM->PickChange.exec();
        Query.close();
        Grid->reload();
        Query.open();
    }
    Grid->setFocus();
    Query.data().moveTo(position);
    Grid->reload();
}

// ---- grids ----

void TfrmMain::TovDBGridEhCellClick(const ui::CellClick& Click)
{
    // By position, not field: after the columns were moved the rule follows the position.
    const bool readOnly = Click.visualColumn == 1 && TovDBGridEh->value(Click.position, QStringLiteral("VidDoc")).toInt() == 2;
    TovDBGridEh->setFieldReadOnly(QStringLiteral("doppick"), readOnly);
}

void TfrmMain::BuhDBGridEhCellClick(const ui::CellClick& Click)
{
    const bool editable = Click.visualColumn == 1 && BuhDBGridEh->value(Click.position, QStringLiteral("VidDoc")).toInt() == 9;
    BuhDBGridEh->setFieldReadOnly(QStringLiteral("doppick"), !editable);
}

void TfrmMain::TovDBGridEhGetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style)
{
    if (Cell.position >= 0 && TovDBGridEh->value(Cell.position, QStringLiteral("VidDoc")).toInt() == 1)
        Style.background = QColor(174, 174, 255);
}

void TfrmMain::BuhDBGridEhGetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style)
{
    if (Cell.position >= 0 && BuhDBGridEh->value(Cell.position, QStringLiteral("VidDoc")).toInt() == 9)
        Style.background = QColor(174, 174, 255);
}

void TfrmMain::SortDocuments(db::Query& List, ui::DataGrid* Grid)
{
    if (!List.isActive() || List.data().isEmpty())
        return;
    db::Dataset& rows = List.data();
    const db::Dataset::Bookmark mark = rows.bookmark();
    ApplyGridSort(*Grid);
    rows.gotoBookmark(mark);
    Grid->reload();
}

void TfrmMain::TovDBGridEhSortMarkingChanged()
{
    SortDocuments(DM->SelectDocs, TovDBGridEh);
}

void TfrmMain::BuhDBGridEhSortMarkingChanged()
{
    SortDocuments(DM->SelectDocsBuh, BuhDBGridEh);
}

// ---- print ----

void TfrmMain::PrintDocuments(ui::DataGrid* Grid)
{
    DocsPrintDBGridEh.setGrid(Grid);
    // The first two columns by position (initially the pick box and "Доп.") stay off the
    // pages and come back afterwards, whatever happens in the preview.
    const int first = Grid->columnAtVisual(0);
    const int second = Grid->columnAtVisual(1);
    const bool firstShown = Grid->isColumnVisible(first);
    const bool secondShown = Grid->isColumnVisible(second);
    struct Restore {
        ui::DataGrid* grid;
        int a, b;
        bool showA, showB;
        ~Restore()
        {
            grid->setColumnVisible(a, showA);
            grid->setColumnVisible(b, showB);
        }
    } restore{Grid, first, second, firstShown, secondShown};
    Grid->setColumnVisible(first, false);
    Grid->setColumnVisible(second, false);
    DocsPrintDBGridEh.preview(this);
}

void TfrmMain::PrintTovBtnClick()
{
    PrintDocuments(TovDBGridEh);
}

void TfrmMain::PrintBuhBtnClick()
{
    PrintDocuments(BuhDBGridEh);
}
