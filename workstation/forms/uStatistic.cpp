/*
 * Builds the two tabs, binds the print preview to the invoice grid and wires each button to its
 * handler through ui::guarded, which shows a thrown error in the error box. The statistics tab
 * asks the data module for one count per listed status and direction and writes them as text
 * blocks. The status run hands the opened status-run list to a TThreadStatus worker that frees
 * itself when done; StatusRun tracks it so that done() can refuse to close meanwhile. The print
 * tab shares the data module's print list with InvDBGridEh: every reopen, close or filter of that
 * list is followed by reload() so the grid shows the current rows.
 */
#include "uStatistic.h"

#include "AppError.h"
#include "SettingsFiles.h"
#include "uThreadStatus.h"
#include "Dataset.h"
#include "UtilUnit.h"
#include "ui/DataGrid.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "uDM.h"
#include "uSearch.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace {

// The lines of a block in their order: status and the text before its count. Status 2 has
// no line; status 9 only in the block of issued invoices.
struct StatusLine {
    // Portal status code passed to CountInvoicesByStatus.
    int status;
    // Text that starts the line; the count or an error text is appended to it.
    const char* text;
    // True for a line skipped in the block of incoming invoices.
    bool issuedOnly;
};
// The array order is the order of the memo lines, so status 0 comes after 8; a status not listed
// here (2) is never counted and never enters the block's total.
constexpr StatusLine kStatusLines[] = {
    {1, "   В разработке - ", false},
    {3, "   Выставлен - ", false},
    {4, "   На согласовании - ", false},
    {5, "   Выставлен. Подписан получателем - ", false},
    {6, "   Аннулирован - ", false},
    {7, "   Выставлен. Аннулирован поставщиком - ", false},
    {8, "   Не найдено - ", false},
    {0, "   Нет данных - ", false},
    {9, "   Ошибка при отправке - ", true},
};

// Status codes 0 to 9; the grid's name list and the filter check boxes are built by counting up to
// it, which makes a check box's index equal its status code.
constexpr int kStatusCount = 10;

} // namespace

TfrmStatistic::TfrmStatistic(TDM& dm, bool Remote, QWidget* parent) : QDialog(parent), dm_(dm)
{
    // Without the own enterprise every invoice would count as incoming: the dialog does not open.
    idPlat = dm_.OwnPayerId();
    // Only the enterprise values decide whether the dialog opens; idPlat itself comes from
    // OwnPayerId above.
    const OwnEnterpriseInfo own = dm_.OwnEnterpriseValues();
    if (!own.idPlat)
        throw AppError(QStringLiteral("Не загружены данные своего предприятия"));
    namePredpr = own.namePredpr;

    setWindowTitle(QStringLiteral("Статистика"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* pickers = new QHBoxLayout;
    FirstPicker = ui::newDatePicker(this);
    SecondPicker = ui::newDatePicker(this);
    for (QDateEdit* p : {FirstPicker, SecondPicker}) {
        p->setFixedWidth(110);
        pickers->addWidget(p);
    }
    pickers->addStretch();
    layout->addLayout(pickers);
    PageControl = new QTabWidget(this);
    PageControl->setMinimumSize(794, 555);
    layout->addWidget(PageControl);
    BuildStatusSheet();
    BuildPrintSheet();

    // The printer is bound here once and bound again before each preview, so it always prints the
    // grid as it stands then.
    InvPrintDBGridEh.setGrid(InvDBGridEh);
    InvPrintDBGridEh.options().fitToPageWidth = true;
    InvPrintDBGridEh.options().font = QFont(QStringLiteral("Arial"));
    // 0.3 cm at the top and the right, 0.5 cm at the bottom and the left.
    InvPrintDBGridEh.options().marginsMm = QMarginsF(5, 3, 3, 5);

    // The print list starts empty and unfiltered, whatever an earlier dialog left.
    dm_.ClosePrintList();
    // Clearing the filter as well as closing the list keeps an earlier dialog's status choice from
    // hiding rows of the next opened list.
    dm_.PrintList().clearFilter();
    // The grid is reloaded so it shows the emptied data set rather than rows it held before.
    InvDBGridEh->reload();
    // In remote mode the button stays disabled, so a portal run cannot be started from here.
    UpdateStatusBtn->setEnabled(!Remote);
    PageControl->setCurrentIndex(0);
    StatusMemo->setFocus();
    // The dialog is not shown yet, so the error box is owned by the parent when there is one; a
    // failure here leaves the dates or the recipient list unset but the dialog still opens.
    ui::guarded(parent ? parent : this, [this] {
        const QDate today = QDate::currentDate();
        FirstPicker->setDate(today);
        SecondPicker->setDate(today);
        PrintComboBox->fill(dm_.InvoiceRecipientList());
    });
}

void TfrmStatistic::BuildStatusSheet()
{
    StatusSheet = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(StatusSheet);
    auto* top = new QHBoxLayout;
    AllRB = new QRadioButton(QStringLiteral("Все"), StatusSheet);
    NotFinalRB = new QRadioButton(QStringLiteral("Неподписанные"), StatusSheet);
    NotFinalRB->setChecked(true);
    UpdateStatusBtn = new QPushButton(QStringLiteral("     Обновить"), StatusSheet);
    UpdateStatusBtn->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    // With auto-default off, Enter in the dialog does not press this button.
    UpdateStatusBtn->setAutoDefault(false);
    top->addWidget(AllRB);
    top->addWidget(NotFinalRB);
    top->addWidget(UpdateStatusBtn);
    top->addStretch();
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    StatusProgressBar = new ui::ProgressBar(StatusSheet);
    // The two texts are read-only and pass Tab on to the next control.
    StatisticMemo = new QPlainTextEdit(StatusSheet);
    StatisticMemo->setReadOnly(true);
    StatisticMemo->setTabChangesFocus(true);
    GetStatisticBtn = new QPushButton(QStringLiteral("Получить статистику из базы данных"), StatusSheet);
    GetStatisticBtn->setAutoDefault(false);
    left->addWidget(StatusProgressBar);
    left->addWidget(StatisticMemo, 1);
    left->addWidget(GetStatisticBtn);
    body->addLayout(left, 1);
    StatusMemo = new QPlainTextEdit(StatusSheet);
    StatusMemo->setReadOnly(true);
    StatusMemo->setTabChangesFocus(true);
    StatusMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    StatusMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->addWidget(StatusMemo, 1);
    layout->addLayout(body, 1);
    PageControl->addTab(StatusSheet, QStringLiteral("Статусы"));

    // ui::guarded catches what the handler throws and shows it in the error box, so a failed step
    // does not escape the slot.
    connect(GetStatisticBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GetStatisticBtnClick(); }); });
    connect(UpdateStatusBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { UpdateStatusBtnClick(); }); });
}

void TfrmStatistic::BuildPrintSheet()
{
    PrintSheet = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(PrintSheet);
    auto* top = new QHBoxLayout;
    PrintComboBox = new LookupComboBox(PrintSheet);
    PrintComboBox->setMinimumWidth(300);
    FindForm = new QPushButton(QStringLiteral("..."), PrintSheet);
    FindForm->setFixedWidth(28);
    FindForm->setAutoDefault(false);
    UpdatePrintButton = new QPushButton(QStringLiteral("Обновить"), PrintSheet);
    UpdatePrintButton->setAutoDefault(false);
    top->addWidget(PrintComboBox);
    top->addWidget(FindForm);
    top->addWidget(UpdatePrintButton);
    top->addStretch();
    layout->addLayout(top);
    PrintPredprLabel = new QLabel(PrintSheet);
    layout->addWidget(PrintPredprLabel);
    BuildPrintGrid(layout);
    BuildStatusFilters(layout);

    auto* bottom = new QHBoxLayout;
    ShowFiltersBtn = new QPushButton(QStringLiteral("Показать фильтры"), PrintSheet);
    ShowFiltersBtn->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowUp));
    ShowFiltersBtn->setAutoDefault(false);
    PrintButton = new QPushButton(QStringLiteral("Печать"), PrintSheet);
    PrintButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PrintButton->setAutoDefault(false);
    PrintButton->setEnabled(false);
    bottom->addWidget(ShowFiltersBtn);
    bottom->addStretch();
    bottom->addWidget(PrintButton);
    layout->addLayout(bottom);
    PageControl->addTab(PrintSheet, QStringLiteral("Печать"));

    connect(UpdatePrintButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { UpdatePrintButtonClick(); }); });
    // FilterButton is created by BuildStatusFilters above, so this connect must come after that
    // call.
    connect(FilterButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FilterButtonClick(); }); });
    connect(ShowFiltersBtn, &QPushButton::clicked, this, [this] { ShowFiltersBtnClick(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PrintButtonClick(); }); });
    connect(FindForm, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FindFormClick(); }); });
}

void TfrmStatistic::BuildPrintGrid(QVBoxLayout* layout)
{
    InvDBGridEh = new ui::DataGrid(PrintSheet);
    QStringList statusNames;
    // The display names of every status code 0 to 9, handed to the Status column as its fit texts.
    for (int status = 0; status < kStatusCount; ++status)
        statusNames << InvoiceStatusName(quint8(status));
    // Each money column sums its values both in the list footer and in each recipient group's
    // footer.
    const auto sum = [](const char* field, const char* title) {
        return ui::GridColumn{.field = field, .title = title, .width = 100, .readOnly = true,
                              .footer = ui::FooterKind::Sum, .groupFooter = ui::FooterKind::Sum};
    };
    InvDBGridEh->setColumns({
        {.field = "number", .title = "Номер", .width = 100, .readOnly = true, .footer = ui::FooterKind::Text, .footerText = "Итого:"},
        {.field = "docNumber", .title = "Документ", .width = 100, .readOnly = true},
        {.field = "docDate", .title = "Дата док.", .width = 80, .readOnly = true},
        sum("totalCost", "Стоимость"),
        sum("totalExcise", "Акциз"),
        sum("totalVat", "НДС"),
        sum("totalCostVat", "Стоимость с НДС"),
        {.field = "invStatus", .title = "Статус", .readOnly = true, .visible = false},
        {.field = "Status", .title = "Статус", .width = 150, .readOnly = true, .fitTexts = statusNames},
        {.field = "namePredpr", .title = "Получатель", .readOnly = true, .visible = false},
    });
    InvDBGridEh->setReadOnly(true);
    InvDBGridEh->view()->setTabKeyNavigation(false);   // Tab goes on to the next control
    InvDBGridEh->setGrouping({QStringLiteral("namePredpr")}, QColor(255, 251, 240), true);
    // An invoice with two documents in the period stands on two rows; its totals count once.
    InvDBGridEh->setSumKeyFields({QStringLiteral("compilingYear"), QStringLiteral("number")});
    // The grid reads the data module's print list directly, so every change to that list needs a
    // reload() here.
    InvDBGridEh->setDataset(&dm_.PrintList());
    layout->addWidget(InvDBGridEh, 1);
}

void TfrmStatistic::BuildStatusFilters(QVBoxLayout* layout)
{
    // The filters open under the list, beside each other: the list keeps its width.
    FiltersPanel = new QWidget(PrintSheet);
    auto* filters = new QHBoxLayout(FiltersPanel);
    filters->setContentsMargins(0, 0, 0, 0);
    StatusCheckLB = new QListWidget(FiltersPanel);
    // Top-to-bottom flow with wrapping fills one column of items before starting the next.
    StatusCheckLB->setFlow(QListView::TopToBottom);
    StatusCheckLB->setWrapping(true);
    StatusCheckLB->setResizeMode(QListView::Adjust);
    for (int status = 0; status < kStatusCount; ++status) {
        auto* item = new QListWidgetItem(InvoiceStatusName(quint8(status)), StatusCheckLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Two columns of five, every name whole: the box is sized to its items and never scrolls
    // (a scroll bar would take the room of a row and push the items into a third column).
    StatusCheckLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusCheckLB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Polishing first applies the style's font, so the size hints measured below match what is
    // drawn.
    StatusCheckLB->ensurePolished();
    QSize cell;
    for (int row = 0; row < kStatusCount; ++row)
        cell = cell.expandedTo(StatusCheckLB->sizeHintForIndex(StatusCheckLB->model()->index(row, 0)));
    cell.rwidth() += 8;   // a gap between the columns
    // Every item takes the largest hint plus the gap, so the columns line up and no name is cut.
    StatusCheckLB->setGridSize(cell);
    const int frame = 2 * StatusCheckLB->frameWidth();
    // A column wraps before an item that would reach the last pixel row of the viewport.
    StatusCheckLB->setFixedSize(2 * cell.width() + frame, (kStatusCount / 2) * cell.height() + 2 + frame);
    // The check boxes and the filter button stay disabled until a print list with rows is opened.
    StatusCheckLB->setEnabled(false);
    FilterButton = new QPushButton(QStringLiteral("Отфильтровать"), FiltersPanel);
    FilterButton->setAutoDefault(false);
    FilterButton->setEnabled(false);
    filters->addWidget(StatusCheckLB);
    filters->addWidget(FilterButton, 0, Qt::AlignBottom);
    filters->addStretch();
    FiltersPanel->hide();
    layout->addWidget(FiltersPanel);
}

// ---- statistics ----

QString TfrmStatistic::CountByStatus(bool issued, int status, qint64& total)
{
    // No value means the query failed: the line then shows an error text and the total stays as it
    // was.
    const std::optional<qint64> count =
        dm_.CountInvoicesByStatus(issued ? TDM::InvoiceDirection::Issued : TDM::InvoiceDirection::Incoming, idPlat,
                                  status, FirstPicker->date(), SecondPicker->date());
    if (!count)
        return QStringLiteral("Ошибка получения статуса из базы");
    total += *count;
    return QString::number(*count);
}

void TfrmStatistic::WriteStatistic(bool issued)
{
    // Heading of the block; the status lines and the total follow under it.
    StatisticMemo->appendPlainText(issued ? QStringLiteral("Выставленные:") : QStringLiteral("Поступившие:"));
    qint64 total = 0;
    for (const StatusLine& line : kStatusLines) {
        if (line.issuedOnly && !issued)
            continue;
        StatisticMemo->appendPlainText(QString::fromUtf8(line.text) + CountByStatus(issued, line.status, total));
    }
    // The total adds up only the counts that were read, so a failed line lowers it without notice.
    StatisticMemo->appendPlainText(QStringLiteral("Итого: ") + QString::number(total));
}

// The memo is rebuilt whole: the enterprise name, the incoming block, an empty line, then the
// issued block.
void TfrmStatistic::GetStatisticBtnClick()
{
    StatisticMemo->clear();
    StatisticMemo->appendPlainText(namePredpr);
    WriteStatistic(false);
    StatisticMemo->appendPlainText(QString());
    WriteStatistic(true);
}

// ---- status run ----

void TfrmStatistic::UpdateStatusBtnClick()
{
    StatusMemo->clear();
    // The radio choice is passed on, so the list holds either every invoice of the period or only
    // the unsigned ones; the worker then walks that list.
    dm_.OpenStatusRunList(FirstPicker->date(), SecondPicker->date(), NotFinalRB->isChecked());
    StartStatusRun();
}

void TfrmStatistic::StartStatusRun()
{
    // Vorn.ini is read at each start, so proxy settings saved in the meantime apply to the next
    // run.
    const VornIni settings(dm_.exeDir());
    const TConfig config{settings.proxyIp(), settings.proxySocket(), settings.proxyLogin(), settings.proxyPassword()};
    // No grid is passed (the main window passes its invoice grid here); progress, the disabled
    // sheet and the log all go to this tab.
    auto* run = new TThreadStatus(true, dm_, dm_.StatusRunList(), nullptr, StatusProgressBar, StatusSheet, StatusMemo,
                                  config);
    // The worker deletes itself when it ends; the QPointer then turns null, which ends
    // StatusRunActive().
    run->setFreeOnTerminate(true);
    StatusRun = run;
    run->start(QThread::NormalPriority);
}

void TfrmStatistic::done(int result)
{
    // Esc and the title bar's close box reach here through reject(), so every way of closing is
    // refused while the run is on.
    if (StatusRunActive()) {
        ui::showMessage(this, ui::BoxKind::Warning, QStringLiteral("Внимание"),
                        QStringLiteral("Идёт обновление статусов. Дождитесь его окончания."));
        return;
    }
    // The main window may have been minimized in place of this dialog (see changeEvent); it is
    // restored before the dialog goes away.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr; main && main->isMinimized())
        main->showNormal();
    QDialog::done(result);
}

void TfrmStatistic::showEvent(QShowEvent* e)
{
    // Opens wide enough for every column of the print list (its page is as wide as the
    // shown one); before the dialog centres itself.
    if (!opened_) {
        opened_ = true;
        const QMargins margins = PrintSheet->layout()->contentsMargins();
        // For example, with a full grid width of 900, a sheet 780 wide and margins of 9 and 9, the
        // grid lacks 900 - 762 = 138 pixels and the dialog grows by that much.
        const int missing = InvDBGridEh->fullWidth() - (StatusSheet->width() - margins.left() - margins.right());
        if (missing > 0)
            resize(width() + missing, height());
    }
    QDialog::showEvent(e);
}

void TfrmStatistic::changeEvent(QEvent* e)
{
    // Minimizing the modal dialog minimizes the main window instead (the dialog goes with it).
    if (e->type() == QEvent::WindowStateChange && isModal() && (windowState() & Qt::WindowMinimized)) {
        // The dialog's own minimized state is dropped so it stays ready to be shown with the main
        // window.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
            main->showMinimized();
        return;
    }
    QDialog::changeEvent(e);
}

// ---- print list ----

void TfrmStatistic::UpdatePrintButtonClick()
{
    // The old list is closed and shown empty first, so a failed step below leaves no stale rows on
    // screen.
    dm_.ClosePrintList();
    InvDBGridEh->reload();
    PrintPredprLabel->clear();
    // An empty text lists every recipient; a text must be a listed recipient's name, chosen
    // from the list or typed (completed) in full.
    std::optional<qint32> recipient;
    const QString text = PrintComboBox->text();
    if (!text.isEmpty()) {
        // A null key means the text does not belong to a chosen item, for example when it was
        // typed.
        QVariant key = PrintComboBox->keyValue();
        if (key.isNull()) {
            // A typed text is accepted only when it equals an item's text exactly; choosing that
            // item makes its key readable.
            for (int i = 0; i < PrintComboBox->count(); ++i)
                if (PrintComboBox->itemText(i) == text) {
                    PrintComboBox->setItemIndex(i);
                    key = PrintComboBox->keyValue();
                    break;
                }
        }
        if (key.isNull()) {
            InvDBGridEh->reload();
            for (QWidget* w : std::initializer_list<QWidget*>{PrintButton, FilterButton, StatusCheckLB})
                w->setEnabled(false);
            ui::showMessage(this, ui::BoxKind::Warning, QStringLiteral("Предупреждение"),
                            QStringLiteral("Получатель не найден"));
            return;
        }
        // The combo box key becomes the recipient id passed to OpenPrintList; no recipient means
        // every recipient.
        recipient = qint32(key.toLongLong());
    }
    bool any = false;
    // On a failed open the list is shown empty and the controls that need rows are disabled before
    // the error goes on to ui::guarded.
    try {
        any = dm_.OpenPrintList(FirstPicker->date(), SecondPicker->date(), recipient).totalRowCount() > 0;
    } catch (...) {
        InvDBGridEh->reload();
        for (QWidget* w : std::initializer_list<QWidget*>{PrintButton, FilterButton, StatusCheckLB})
            w->setEnabled(false);
        throw;
    }
    InvDBGridEh->reload();
    // Done only after the reload, so the first group is made current in the rows the grid now
    // holds.
    ShowTop();
    for (QWidget* w : std::initializer_list<QWidget*>{PrintButton, FilterButton, StatusCheckLB})
        w->setEnabled(any);
    // The title names the recipient only when the list is that recipient's.
    PrintPredprLabel->setText(any && recipient ? PrintComboBox->text() : QString());
}

void TfrmStatistic::ShowTop()
{
    // The grouped list starts with its first group, whichever row the data set holds first.
    for (int row = 0; row < InvDBGridEh->rowCount(); ++row)
        if (InvDBGridEh->rowKind(row) == ui::RowKind::Data) {
            // The grid row is mapped back to its data set position, because grouping changes the
            // row order.
            InvDBGridEh->setCurrentPosition(InvDBGridEh->gridModel()->positionOfRow(row));
            break;
        }
    InvDBGridEh->view()->scrollToTop();
}

void TfrmStatistic::FilterButtonClick()
{
    std::set<qint64> statuses;
    for (int i = 0; i < StatusCheckLB->count(); ++i)
        if (StatusCheckLB->item(i)->checkState() == Qt::Checked)
            statuses.insert(i);
    dm_.FilterPrintList(statuses);
    InvDBGridEh->reload();
}

void TfrmStatistic::ShowFiltersBtnClick()
{
    filtersShown_ = !filtersShown_;
    FiltersPanel->setVisible(filtersShown_);
    ShowFiltersBtn->setText(filtersShown_ ? QStringLiteral("Скрыть фильтры") : QStringLiteral("Показать фильтры"));
    ShowFiltersBtn->setIcon(QApplication::style()->standardIcon(filtersShown_ ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
}

void TfrmStatistic::PrintButtonClick()
{
    // Groups are expanded first so the preview contains the rows of collapsed groups too.
    InvDBGridEh->expandAllGroups();
    InvPrintDBGridEh.setGrid(InvDBGridEh);
    // The preview title is the recipient label, which is empty unless the list belongs to one
    // recipient.
    InvPrintDBGridEh.options().title = PrintPredprLabel->text();
    InvPrintDBGridEh.preview(this);
}

void TfrmStatistic::FindFormClick()
{
    // The search dialog gets the recipient combo box and runs modally over this dialog.
    TfrmSearch search(dm_, PrintComboBox, this);
    search.exec();
}
