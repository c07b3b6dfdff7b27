// The tab "Счета-фактуры" of the main window: the invoice list of a period with its
// colours, status counters, footer sums, line details, context menu and the XML export.

#include "InvoiceExport.h"
#include "SettingsFiles.h"
#include "UtilUnit.h"
#include "db/DbError.h"
#include "ui/ComboBox.h"
#include "ui/Widgets.h"
#include "uDM.h"
#include "uMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <set>

namespace {

// Grid columns of the list by index.
constexpr int kNumberColumn = 1;
constexpr int kSumColumns[] = {7, 8, 9, 10};
constexpr const char* kSumFields[] = {"totalCost", "totalExcise", "totalVat", "totalCostVat"};

const QColor kAdditional(174, 174, 255);
const QColor kAdditionalNoReference(216, 164, 255);
const QColor kMissingCode(248, 202, 152);
const QColor kPortalError(240, 66, 62);

} // namespace

void TfrmMain::SetInvoiceCommandsEnabled(bool notEmpty)
{
    UpdateStatusBtn->setEnabled(notEmpty && !RemoteStatus);
    for (QWidget* w : std::initializer_list<QWidget*>{CreateXMLBtn, DeleteInvoiceBtn, SearchPanelBtn, InvSelAllCB, InvSelAllBtn})
        w->setEnabled(notEmpty);
    const QList<QAction*> items = InvoicesDBEhGridPopup->actions();
    for (QAction* a : {CopyInvNumberBtn, ChangeInvNumberBtn, ShowInvDocBtn, AddVendoInvoiceBtn, AddDescriptionBtn})
        a->setEnabled(notEmpty);
    for (QAction* a : {SelInvWithErrorsBtn, SelNotFoundInvBtn, SelUslInvBtn})
        a->setEnabled(notEmpty);
    const int month = Today().month();
    UpdateYearInvNumbersBtn->setEnabled(notEmpty && (month == 1 || month == 2));
}

void TfrmMain::RefreshInvoicesBtnClick()
{
    SearchPanel->hide();
    StatusUpdatePanel->hide();
    MainProgressBar->setValue(0);

    InvoiceListFilter filter;
    filter.subdivision = ChosenId(PredprCB);
    filter.counterparty = ChosenId(RecipientCB);
    filter.mode = VornIni(dm_.exeDir()).visible();

    InvoicesDBGridEh->beginUpdate();
    try {
        dm_.BuildInvoiceList(dm_.OwnPayerId(), FirstPicker->date(), SecondPicker->date(), filter);
    } catch (...) {
        // The old table may be gone: no command may run against it until a refresh succeeds,
        // and nothing counted from it stays over the empty grid.
        dm_.CloseInvoiceList();
        dm_.CloseInvoiceListLines();
        InvoicesDBGridEh->endUpdate();
        RosterDBGridEh->reload();
        SetInvoiceCommandsEnabled(false);
        ClearInvoiceCounters();
        throw;
    }
    InvoicesDBGridEh->endUpdate();

    if (!InvSelAllCB->isChecked())
        InvSelAllCB->setChecked(true);   // its handler picks every row, as they are already
    SearchEdit->clear();
    dm_.CloseInvoiceSearch();

    db::Dataset& rows = dm_.InvoiceList();
    const bool notEmpty = !rows.isEmpty();
    SetInvoiceCommandsEnabled(notEmpty);
    if (!notEmpty) {
        ClearInvoiceCounters();
        dm_.CloseInvoiceListLines();
        RosterDBGridEh->reload();
        InvoicesDBGridEh->setRowDetailPanelVisible(false);
        return;
    }

    ShowInvoiceCounters(rows);
    // An open panel already followed the new list's first row.
    InvoicesDBGridEh->setRowDetailPanelVisible(true);
}

void TfrmMain::ClearInvoiceCounters()
{
    for (int i = 0; i < MainStatusBar->panelCount(); ++i)
        MainStatusBar->setPanelText(i, QString());
    InvoicesDBGridEh->setFooterText(kNumberColumn, QString());
    for (int c : kSumColumns)
        InvoicesDBGridEh->setFooterText(c, QString());
}

void TfrmMain::ShowInvoiceCounters(db::Dataset& rows)
{
    // An invoice with two documents stands on two rows; it counts once.
    const GridFreeze freeze(InvoicesDBGridEh);
    int counters[10] = {};
    Money sums[4];
    std::set<InvoiceKey> counted;
    const int statusField = rows.fieldIndex(QStringLiteral("invStatus"));
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!counted.insert(InvoiceListKey(rows)).second)
            continue;
        const QVariant status = rows.valueAt(rows.recNo(), statusField);
        const qint64 s = status.isNull() ? 0 : status.toLongLong();
        if (s >= 0 && s <= 9)
            ++counters[s];
        if (s == 3 || s == 5)
            for (int i = 0; i < 4; ++i)
                sums[i] += rows.field(QLatin1String(kSumFields[i])).asMoney();
    }
    const auto n = [](int v) { return QString::number(v); };
    MainStatusBar->setPanelText(0, QStringLiteral("Счёт-фактур: ") + n(int(counted.size())));
    MainStatusBar->setPanelText(1, QStringLiteral("В разработке: ") + n(counters[1]));
    MainStatusBar->setPanelText(2, QStringLiteral("Выставленных: ") + n(counters[3]));
    MainStatusBar->setPanelText(3, QStringLiteral("Выставленных.Подписанных: ") + n(counters[5]));
    MainStatusBar->setPanelText(4, QStringLiteral("Ошибка: ") + n(counters[9]));
    MainStatusBar->setPanelText(5, QStringLiteral("Не найдено: ") + n(counters[8]));
    MainStatusBar->setPanelText(6, QStringLiteral("Нет данных: ") + n(counters[0]));
    InvoicesDBGridEh->setFooterText(kNumberColumn, QStringLiteral("Итого по выставленным:"));
    for (int i = 0; i < 4; ++i)
        InvoicesDBGridEh->setFooterText(kSumColumns[i], sums[i].toShortestString());
    rows.first();
}

void TfrmMain::ReopenInvoices()
{
    const GridFreeze freeze(InvoicesDBGridEh);
    dm_.ReopenInvoiceList();
}

void TfrmMain::InvSelAllCBClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    {
        const GridFreeze freeze(InvoicesDBGridEh);
        dm_.SetAllPicks(PickList::Invoices, InvSelAllCB->isChecked());
    }
    InvoicesDBGridEh->setFocus();
}

void TfrmMain::InvoicesDBGridEhGetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style)
{
    if (Cell.position < 0)
        return;
    const qint64 type = InvoicesDBGridEh->value(Cell.position, QStringLiteral("documentType")).toLongLong();
    if (type == 2)
        Style.background = kAdditional;
    else if (type == 4)
        Style.background = kAdditionalNoReference;
    if (InvoicesDBGridEh->value(Cell.position, QStringLiteral("BadR10Count")).toLongLong() > 0)
        Style.background = kMissingCode;
    if (InvoicesDBGridEh->value(Cell.position, QStringLiteral("invStatus")).toLongLong() == 9) {
        Style.background = kPortalError;
        Style.text = Qt::white;
    }
}

void TfrmMain::InvoicesDBGridEhSortMarkingChanged()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& rows = dm_.InvoiceList();
    const db::Dataset::Bookmark mark = rows.bookmark();
    ApplyGridSort(*InvoicesDBGridEh);
    rows.gotoBookmark(mark);
    InvoicesDBGridEh->reload();
}

void TfrmMain::InvoicesDBGridEhRowDetailPanelShow()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    try {
        dm_.OpenInvoiceListLines(InvoiceListKey(dm_.InvoiceList()));
    } catch (...) {
        dm_.CloseInvoiceListLines();
        RosterDBGridEh->reload();
        throw;
    }
    RosterDBGridEh->reload();
}

void TfrmMain::InvoicesDBEhGridPopupPopup()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& row = dm_.InvoiceList();
    const qint64 type = row.field(QStringLiteral("documentType")).asInt();
    if (type == 1)
        AddVendoInvoiceBtn->setText(row.field(QStringLiteral("fullvendor")).asString().trimmed().isEmpty()
                                        ? QStringLiteral("Добавить продавца")
                                        : QStringLiteral("Изменить/Удалить продавца"));
    else if (type == 2)
        AddVendoInvoiceBtn->setText(row.field(QStringLiteral("invoice")).asString().trimmed().isEmpty()
                                        ? QStringLiteral("Добавить ссылку на ЭСЧФ")
                                        : QStringLiteral("Изменить ссылку на ЭСЧФ"));
    AddForeignCountyInfoBtn->setEnabled(row.field(QStringLiteral("rCountryCode")).asString()
                                        != row.field(QStringLiteral("pCountryCode")).asString());
}

void TfrmMain::CreateXMLBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    const GridFreeze freeze(InvoicesDBGridEh);
    ExportInvoices(dm_.InvoiceList(), dm_, this, [this](int percent) { MainProgressBar->setValue(percent); });
}
