// The commands of the invoice tab: copy, renumber, the documents, reference and export-data
// dialogs, the additional information, the year renumbering, the picks, deletion and the
// search by document number.

#include "SettingsFiles.h"
#include "db/DbError.h"
#include "ui/DataGrid.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "uAddVendorInvoice.h"
#include "uDM.h"
#include "uForeignInfo.h"
#include "uInvDocs.h"
#include "uMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace {
// Caption of every error box that errorBox shows in this file.
const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kWarningCaption = QStringLiteral("Предупреждение");
// Ten characters pass the length check, so "9999999999" parses but is refused here as larger than
// 9999990000.
constexpr qint64 kLargestNumber = 9999990000LL;   // room for the numbers that follow in the year

// Error box with the shared caption, owned by the given widget.
void errorBox(QWidget* owner, const QString& text)
{
    ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, text);
}

// The current row's documentType narrowed to a byte; any value outside 0 to 255 becomes 0, so 300
// or -1 gives 0.
quint8 invoiceType(db::Dataset& row)
{
    const qint64 t = row.field(QStringLiteral("documentType")).asInt();
    return t >= 0 && t <= 255 ? quint8(t) : quint8(0);
}
} // namespace

// InputQuery and ShowModal are assigned here, and every handler below asks for text and shows its
// dialogs through them. Each action and button is connected to its handler through a member
// pointer, and each handler runs inside ui::guarded.
void TfrmMain::ConnectListCommands()
{
    InputQuery = [this](const QString& caption, const QString& prompt, const QString& text) {
        return ui::inputQuery(this, caption, prompt, text);
    };
    ShowModal = [](QDialog& d) { return d.exec(); };

    // Connects an action's triggered signal to a handler of this window; the handler is called
    // through the member pointer inside ui::guarded.
    const auto command = [this](QAction* a, void (TfrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    command(CopyInvNumberBtn, &TfrmMain::CopyInvNumberBtnClick);
    command(ChangeInvNumberBtn, &TfrmMain::ChangeInvNumberBtnClick);
    command(ShowInvDocBtn, &TfrmMain::ShowInvDocBtnClick);
    command(AddVendoInvoiceBtn, &TfrmMain::AddVendoInvoiceBtnClick);
    command(AddDescriptionBtn, &TfrmMain::AddDescriptionBtnClick);
    command(AddForeignCountyInfoBtn, &TfrmMain::AddForeignCountyInfoBtnClick);
    command(UpdateYearInvNumbersBtn, &TfrmMain::UpdateYearInvNumbersBtnClick);
    command(SelInvWithErrorsBtn, &TfrmMain::SelInvWithErrorsBtnClick);
    command(SelNotFoundInvBtn, &TfrmMain::SelNotFoundInvBtnClick);
    command(SelUslInvBtn, &TfrmMain::SelUslInvBtnClick);
    // Same as command, for the clicked signal of push and tool buttons.
    const auto button = [this](QAbstractButton* b, void (TfrmMain::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { ui::guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    button(DeleteInvoiceBtn, &TfrmMain::DeleteInvoiceBtnClick);
    button(SearchPanelBtn, &TfrmMain::SearchPanelBtnClick);
    button(SearchBtn, &TfrmMain::SearchBtnClick);
    // Both arrows share one handler; false steps back through the search hits and true steps
    // forward.
    connect(SearchDBNavPrior, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { SearchDBNavClick(false); }); });
    connect(SearchDBNavNext, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { SearchDBNavClick(true); }); });
}

// Copies the full number of the grid's current row; does nothing when the list is closed or has no
// rows.
void TfrmMain::CopyInvNumberBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(dm_.InvoiceList().field(QStringLiteral("fullNumber")).asString());
}

// Renumbers the current invoice after checking its status and the typed number, then reloads the
// list and returns the cursor to its first row.
void TfrmMain::ChangeInvNumberBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& row = dm_.InvoiceList();
    const qint64 status = row.field(QStringLiteral("invStatus")).asInt();
    // Only statuses 8 and 9 may be renumbered.
    if (status != 8 && status != 9) {
        errorBox(this, QStringLiteral("ЭСЧФ имеет конечный статус или о ней нет информации"));
        return;
    }
    const InvoiceKey key = InvoiceListKey(row);
    // The free number of the invoice's own year.
    const std::optional<qint64> free = dm_.LastFreeInvoiceNumber(dm_.OwnPayerId(), key.compilingYear);
    const std::optional<QString> text = InputQuery(QStringLiteral("Изменение номера"),
                                                   QStringLiteral("Введите новый номер. Последний свободный номер: "),
                                                   free ? QString::number(*free) : QString());
    // An empty optional means the user cancelled; nothing changes.
    if (!text)
        return;
    // The length is measured before trimming, so spaces count: a ten-digit number typed with a
    // leading space has 11 characters and is refused.
    if (text->length() > 10) {
        errorBox(this, QStringLiteral("Номер ЭСЧФ не может содержать больше 10 символов"));
        return;
    }
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok);
    // "12a" fails to parse, and 0 or negative numbers are refused.
    if (!ok || number < 1) {
        errorBox(this, QStringLiteral("Введено неверное значение"));
        return;
    }
    if (number > kLargestNumber) {
        errorBox(this, QStringLiteral("Введённый номер слишком велик"));
        return;
    }
    // A duplicate key means the number is already taken, and the user is told so. Any other
    // database error is rethrown, so ui::guarded deals with it.
    try {
        dm_.RenumberInvoice(key, number);
    } catch (const db::DbError& e) {
        if (!e.isDuplicateKey())
            throw;
        errorBox(this, QStringLiteral("Номер ") + *text + QStringLiteral(" уже существует"));
        return;
    }
    // The reloaded list puts its cursor on the first row, not on the renumbered invoice, and the
    // grid is moved there.
    ReopenInvoices();
    dm_.InvoiceList().first();
    InvoicesDBGridEh->syncToDataset();
}

void TfrmMain::ShowInvDocBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& row = dm_.InvoiceList();
    const InvoiceKey key = InvoiceListKey(row);
    // The documents dialog gets the invoice's key parts and its type byte.
    TfrmInvDocs dialog(this, dm_, key.idSender, key.compilingYear, key.number, invoiceType(row));
    ShowModal(dialog);
}

void TfrmMain::AddVendoInvoiceBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& row = dm_.InvoiceList();
    const InvoiceKey key = InvoiceListKey(row);
    TfrmAddVendorInvoice dialog(this, dm_, key.idSender, key.compilingYear,
                                qint32(row.field(QStringLiteral("idRecipient")).asInt()), key.number,
                                row.field(QStringLiteral("fullvendor")).asString(),
                                row.field(QStringLiteral("invoice")).asString(),
                                row.field(QStringLiteral("vendorDate")).asDateTime(), invoiceType(row));
    // Any result other than Rejected reloads the list. The foreign-info dialog below reloads only
    // on Accepted.
    if (ShowModal(dialog) != QDialog::Rejected)
        ReopenInvoices();
}

void TfrmMain::AddDescriptionBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    // Errors are caught here and shown with this command's own prefix, so they never reach
    // ui::guarded. An empty text is saved as it stands; only a cancel stops the update.
    try {
        db::Dataset& row = dm_.InvoiceList();
        const InvoiceKey key = InvoiceListKey(row);
        const std::optional<QString> text = InputQuery(QStringLiteral("Изменение дополнительных сведений"),
                                                       QStringLiteral("Введите доп. сведения (П. 31): "),
                                                       row.field(QStringLiteral("description")).asString());
        if (!text)
            return;
        dm_.SetInvoiceDescription(key, *text);
        ReopenInvoices();
    } catch (const std::exception& e) {
        errorBox(this, QStringLiteral("Ошибка при обновление доп. сведений с текстом: ") + ui::errorMessage(e));
    }
}

void TfrmMain::AddForeignCountyInfoBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    db::Dataset& row = dm_.InvoiceList();
    const InvoiceKey key = InvoiceListKey(row);
    // Reads a field of the current row by its Latin-1 name.
    const auto f = [&row](const char* name) { return row.field(QLatin1String(name)); };
    TfrmForeignInfo dialog(this, dm_, key.idSender, key.compilingYear, key.number, f("pTaxesNumber").asString(),
                           f("pTaxesDate").asDateTime(), f("pDeclaration").asString(), f("dateRelease").asDateTime(),
                           f("dateActualExport").asDateTime());
    if (ShowModal(dialog) == QDialog::Accepted)
        ReopenInvoices();
}

void TfrmMain::UpdateYearInvNumbersBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    // The start number is read only when the year has no number yet: a malformed value
    // does not stop a year that has numbers.
    const QString exeDir = dm_.exeDir();
    // MoveLastYearInvoices is given a callback, not the start number, so the settings file is read
    // only when MoveLastYearInvoices calls it.
    dm_.MoveLastYearInvoices([exeDir] { return VornIni(exeDir).startNumber(); });
    RefreshInvoicesBtnClick();
}

namespace {
// Runs one of the data module's picks with the grid frozen. endUpdate runs on both the normal and
// the failing path, so a throwing pick never leaves the grid frozen; focus moves to the grid only
// on success.
void pick(TfrmMain& w, TDM& dm, TDM::InvoicePick which)
{
    if (!dm.InvoiceListOpen())
        return;
    w.InvoicesDBGridEh->beginUpdate();
    try {
        dm.PickInvoices(which);
    } catch (...) {
        w.InvoicesDBGridEh->endUpdate();
        throw;
    }
    w.InvoicesDBGridEh->endUpdate();
    w.InvoicesDBGridEh->setFocus();
}
} // namespace

void TfrmMain::SelInvWithErrorsBtnClick() { pick(*this, dm_, TDM::InvoicePick::Errors); }
void TfrmMain::SelNotFoundInvBtnClick() { pick(*this, dm_, TDM::InvoicePick::NotFound); }
void TfrmMain::SelUslInvBtnClick() { pick(*this, dm_, TDM::InvoicePick::Services); }

// Deletes every row whose pick field is set, not only the current row, after the user confirms.
void TfrmMain::DeleteInvoiceBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    if (ui::showMessage(this, ui::BoxKind::Question, QStringLiteral("Подтверждение удаления"),
                        QStringLiteral("Вы действительно хотите удалить выбранные записи?"))
        != QMessageBox::Yes)
        return;
    db::Dataset& rows = dm_.InvoiceList();
    std::vector<InvoiceKey> picked;
    const int pickField = rows.fieldIndex(QStringLiteral("pick"));
    // Every row is scanned by position through valueAt, so the picked rows are collected without
    // moving the cursor.
    for (int p = 0; p < rows.rowCount(); ++p)
        if (rows.valueAt(p, pickField).toBool())
            picked.push_back(InvoiceListKey(rows, p));
    // An invoice listed on two rows is one invoice.
    std::sort(picked.begin(), picked.end());
    // unique removes only adjacent equal keys, which is why the sort comes first.
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    int deleted = 0;
    bool unavailable = false;
    // ui::guarded returns whether the deletion finished. The inner catch only records whether the
    // database was unavailable and rethrows, so ui::guarded still sees the error.
    const bool done = ui::guarded(this, [&] {
        try {
            deleted = dm_.DeleteInvoices(picked);
        } catch (const db::DbError& e) {
            unavailable = e.isUnavailable();
            throw;
        }
    });
    // A database that is busy or gone has been explained once; nothing was deleted, and a
    // rebuild would only wait for it a second time.
    if (unavailable)
        return;
    // Another workstation may have renumbered or deleted picked invoices since the list was read.
    if (done && deleted < int(picked.size()))
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption,
                        QStringLiteral("Удалено ЭСЧФ: %1 из %2. Не найдено в базе данных: %3 (их перенумеровали или "
                                       "удалили на другом рабочем месте). Список будет перечитан.")
                            .arg(deleted)
                            .arg(picked.size())
                            .arg(int(picked.size()) - deleted));
    // The list is rebuilt after the deletion, and after any other failure of it.
    RefreshInvoicesBtnClick();
}

void TfrmMain::SearchPanelBtnClick()
{
    // Toggles the panel and gives the edit focus when the panel becomes visible.
    SearchPanel->setVisible(SearchPanel->isHidden());
    if (!SearchPanel->isHidden())
        SearchEdit->setFocus();
}

// Replaces any earlier search with a search by the typed document number for the own payer. The
// grid moves only when SearchByDocNumberAfterScroll reports a located invoice; otherwise a warning
// is shown and the grid stays where it is.
void TfrmMain::SearchBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    dm_.CloseInvoiceSearch();
    dm_.SearchInvoicesByDocNumber(dm_.OwnPayerId(), SearchEdit->text());
    if (!dm_.SearchByDocNumberAfterScroll()) {
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Не найдено ЭСЧФ по данному документу"));
        return;
    }
    InvoicesDBGridEh->syncToDataset();
}

// Moves the hits cursor one step, then locates that hit's invoice again. The grid follows only
// when the invoice is found.
void TfrmMain::SearchDBNavClick(bool next)
{
    if (!dm_.InvoiceSearchOpen() || dm_.InvoiceSearchHits().isEmpty())
        return;
    db::Dataset& hits = dm_.InvoiceSearchHits();
    if (next)
        hits.next();
    else
        hits.prior();
    if (dm_.SearchByDocNumberAfterScroll())
        InvoicesDBGridEh->syncToDataset();
}
