/*
 * Handles the invoice tab's list commands: copying or changing an invoice number, the documents,
 * vendor and foreign-trade dialogs, descriptions, year renumbering, picking rows, deleting picked
 * invoices and searching by document number. Each handler starts from TDM's current-row snapshot
 * or a check that the list is open, then calls TDM. It then brings the grid back in line by
 * reopening, refreshing, or locating a key and syncing the grid. Every connection runs its handler
 * inside ui::guarded with the main window as owner. An invoice changed on another workstation is
 * answered with an error and RereadInvoices.
 */
#include "InvoiceListActions.h"

#include "InvoiceExceptions.h"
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
#include "uInvoicesTab.h"
#include "uMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kWarningCaption = QStringLiteral("Предупреждение");
// A typed number above this is refused. For example, 9999995000 passes the 10-character check but
// not this bound.
constexpr qint64 kLargestNumber = 9999990000LL;   // room for the numbers that follow in the year

void errorBox(QWidget* owner, const QString& text)
{
    ui::showMessage(owner, ui::BoxKind::Error, kErrorCaption, text);
}

// Unlike asCode in the list module, an out-of-range type maps to 0 here, so 300 or -1 gives the
// dialogs 0.
quint8 invoiceType(const InvoiceListRow& row)
{
    const qint64 t = row.documentType;
    return t >= 0 && t <= 255 ? quint8(t) : quint8(0);
}
} // namespace

InvoiceListActions::InvoiceListActions(TInvoicesTab& tab, TfrmMain& main, TDM& dm)
    : QObject(&tab), tab_(tab), main_(main), dm_(dm)
{
    QWidget* owner = &main;
    // One connector serves every action: the handler is a member pointer captured by value, and
    // each trigger runs it inside ui::guarded.
    const auto command = [this, owner](QAction* a, void (InvoiceListActions::*handler)()) {
        connect(a, &QAction::triggered, this, [this, owner, handler] { ui::guarded(owner, [this, handler] { (this->*handler)(); }); });
    };
    command(tab.CopyInvNumberBtn, &InvoiceListActions::CopyInvNumberBtnClick);
    command(tab.ChangeInvNumberBtn, &InvoiceListActions::ChangeInvNumberBtnClick);
    command(tab.ShowInvDocBtn, &InvoiceListActions::ShowInvDocBtnClick);
    command(tab.AddVendoInvoiceBtn, &InvoiceListActions::AddVendoInvoiceBtnClick);
    command(tab.AddDescriptionBtn, &InvoiceListActions::AddDescriptionBtnClick);
    command(tab.AddForeignCountyInfoBtn, &InvoiceListActions::AddForeignCountyInfoBtnClick);
    command(tab.UpdateYearInvNumbersBtn, &InvoiceListActions::UpdateYearInvNumbersBtnClick);
    command(tab.SelInvWithErrorsBtn, &InvoiceListActions::SelInvWithErrorsBtnClick);
    command(tab.SelNotFoundInvBtn, &InvoiceListActions::SelNotFoundInvBtnClick);
    command(tab.SelUslInvBtn, &InvoiceListActions::SelUslInvBtnClick);
    const auto button = [this, owner](QAbstractButton* b, void (InvoiceListActions::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, owner, handler] { ui::guarded(owner, [this, handler] { (this->*handler)(); }); });
    };
    button(tab.DeleteInvoiceBtn, &InvoiceListActions::DeleteInvoiceBtnClick);
    button(tab.SearchPanelBtn, &InvoiceListActions::SearchPanelBtnClick);
    button(tab.SearchBtn, &InvoiceListActions::SearchBtnClick);
    connect(tab.SearchDBNavPrior, &QToolButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { SearchDBNavClick(false); }); });
    connect(tab.SearchDBNavNext, &QToolButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { SearchDBNavClick(true); }); });
}

// Refreshes the whole list and re-finds the invoice by key. The grid follows only when the invoice
// is still there, so a renumbered or deleted one leaves the grid where the refresh put it.
void InvoiceListActions::RereadInvoices(const InvoiceKey& key)
{
    tab_.RefreshInvoicesBtnClick();
    if (dm_.InvoiceListOpen() && dm_.LocateInvoice(key))
        tab_.InvoicesDBGridEh->syncToDataset();
}

void InvoiceListActions::CopyInvNumberBtnClick()
{
    if (const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow())
        QGuiApplication::clipboard()->setText(row->fullNumber);
}

void InvoiceListActions::ChangeInvNumberBtnClick()
{
    const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
    if (!row)
        return;
    // Only statuses 8 and 9 may be renumbered; any other status is refused before the prompt
    // opens.
    if (row->invStatus != 8 && row->invStatus != 9) {
        errorBox(&main_, QStringLiteral("ЭСЧФ имеет конечный статус или о ней нет информации"));
        return;
    }
    const InvoiceKey key = row->key;
    // The free number of the invoice's own year.
    const std::optional<qint64> free = dm_.LastFreeInvoiceNumber(dm_.OwnPayerId(), key.compilingYear);
    const std::optional<QString> text = tab_.InputQuery(QStringLiteral("Изменение номера"),
                                                        QStringLiteral("Введите новый номер. Последний свободный номер: "),
                                                        free ? QString::number(*free) : QString());
    if (!text)
        return;
    // The length is checked on the text as typed, before trimming, so 11 characters are refused
    // even when some of them are spaces.
    if (text->length() > 10) {
        errorBox(&main_, QStringLiteral("Номер ЭСЧФ не может содержать больше 10 символов"));
        return;
    }
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok);
    // Text that isn't an integer, 0 and negatives all end here, while " 42 " passes as 42.
    if (!ok || number < 1) {
        errorBox(&main_, QStringLiteral("Введено неверное значение"));
        return;
    }
    if (number > kLargestNumber) {
        errorBox(&main_, QStringLiteral("Введённый номер слишком велик"));
        return;
    }
    try {
        dm_.RenumberInvoice(key, number);
    } catch (const EInvoiceChangedElsewhereException& e) {
        errorBox(&main_, e.message());
        RereadInvoices(key);
        return;
    } catch (const db::DbError& e) {
        if (!e.isDuplicateKey())
            throw;
        errorBox(&main_, QStringLiteral("Номер ") + *text + QStringLiteral(" уже существует"));
        return;
    }
    // After a successful renumbering the list is reopened and the cursor goes to the first row,
    // not to the renumbered invoice.
    tab_.ReopenInvoices();
    dm_.InvoiceList().first();
    tab_.InvoicesDBGridEh->syncToDataset();
}

void InvoiceListActions::ShowInvDocBtnClick()
{
    const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
    if (!row)
        return;
    TfrmInvDocs dialog(&main_, dm_, row->key, invoiceType(*row));
    tab_.ShowModal(dialog);
}

void InvoiceListActions::AddVendoInvoiceBtnClick()
{
    const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
    if (!row)
        return;
    // The dialog gets the row's vendor data and two TDM setters bound to dm_, and writes through
    // them itself. ResultChangedElsewhere re-finds the invoice, Rejected does nothing, and any
    // other result reopens the list.
    TfrmAddVendorInvoice dialog(&main_, dm_, row->key,
                                {row->idRecipient, row->fullvendor, row->invoice, row->vendorDate, invoiceType(*row)},
                                {std::bind_front(&TDM::SetVendorReference, &dm_),
                                 std::bind_front(&TDM::SetInitialInvoiceReference, &dm_)});
    const int result = tab_.ShowModal(dialog);
    if (result == TfrmAddVendorInvoice::ResultChangedElsewhere)
        RereadInvoices(row->key);
    else if (result != QDialog::Rejected)
        tab_.ReopenInvoices();
}

void InvoiceListActions::AddDescriptionBtnClick()
{
    if (!dm_.InvoiceListOpen() || dm_.InvoiceList().isEmpty())
        return;
    std::optional<InvoiceKey> gone;
    // Any std::exception from the row, the prompt, the update or the reopen ends in one error box
    // carrying db::errorMessage's text.
    try {
        const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
        if (!row)
            return;
        const std::optional<QString> text =
            tab_.InputQuery(QStringLiteral("Изменение дополнительных сведений"),
                            QStringLiteral("Введите доп. сведения (П. 31): "), row->description);
        if (!text)
            return;
        try {
            dm_.SetInvoiceDescription(row->key, *text);
            tab_.ReopenInvoices();
        } catch (const EInvoiceChangedElsewhereException& e) {
            errorBox(&main_, e.message());
            gone = row->key;
        }
    } catch (const std::exception& e) {
        errorBox(&main_, QStringLiteral("Ошибка при обновление доп. сведений с текстом: ") + db::errorMessage(e));
    }
    // Outside the description's handler: a failing re-read is not a failed description.
    if (gone)
        RereadInvoices(*gone);
}

void InvoiceListActions::AddForeignCountyInfoBtnClick()
{
    const std::optional<InvoiceListRow> row = dm_.CurrentInvoiceRow();
    if (!row)
        return;
    TfrmForeignInfo dialog(&main_, row->key, row->foreign, std::bind_front(&TDM::SetForeignInfo, &dm_));
    const int result = tab_.ShowModal(dialog);
    // Only Accepted reopens the list; a rejected dialog leaves it as it is.
    if (result == TfrmForeignInfo::ResultChangedElsewhere)
        RereadInvoices(row->key);
    else if (result == QDialog::Accepted)
        tab_.ReopenInvoices();
}

void InvoiceListActions::UpdateYearInvNumbersBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    // The start number is read only when the year has no number yet: a malformed value
    // does not stop a year that has numbers.
    const QString exeDir = dm_.exeDir();
    // exeDir is copied into the callback, so MoveLastYearInvoices can read VornIni's start number
    // only when it needs it. The refresh runs only if the move returns normally.
    dm_.MoveLastYearInvoices([exeDir] { return VornIni(exeDir).startNumber(); });
    tab_.RefreshInvoicesBtnClick();
}

void InvoiceListActions::PickInvoices(TDM::InvoicePick which)
{
    if (!dm_.InvoiceListOpen())
        return;
    // Grid updates are suspended during the pick and resumed on both paths, with the failure path
    // rethrowing; focus returns to the grid only on success.
    tab_.InvoicesDBGridEh->beginUpdate();
    try {
        dm_.PickInvoices(which);
    } catch (...) {
        tab_.InvoicesDBGridEh->endUpdate();
        throw;
    }
    tab_.InvoicesDBGridEh->endUpdate();
    tab_.InvoicesDBGridEh->setFocus();
}

void InvoiceListActions::SelInvWithErrorsBtnClick() { PickInvoices(TDM::InvoicePick::Errors); }
void InvoiceListActions::SelNotFoundInvBtnClick() { PickInvoices(TDM::InvoicePick::NotFound); }
void InvoiceListActions::SelUslInvBtnClick() { PickInvoices(TDM::InvoicePick::Services); }

void InvoiceListActions::DeleteInvoiceBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    if (ui::showMessage(&main_, ui::BoxKind::Question, QStringLiteral("Подтверждение удаления"),
                        QStringLiteral("Вы действительно хотите удалить выбранные записи?"))
        != QMessageBox::Yes)
        return;
    std::vector<InvoiceKey> picked = dm_.PickedInvoices();
    // An invoice listed on two rows is one invoice.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    int deleted = 0;
    bool unavailable = false;
    // The inner catch only records whether the database was unavailable and rethrows, so
    // ui::guarded still reports the error and its result lands in done.
    const bool done = ui::guarded(&main_, [&] {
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
        ui::showMessage(&main_, ui::BoxKind::Warning, kWarningCaption,
                        QStringLiteral("Удалено ЭСЧФ: %1 из %2. Не найдено в базе данных: %3 (их перенумеровали или "
                                       "удалили на другом рабочем месте). Список будет перечитан.")
                            .arg(deleted)
                            .arg(picked.size())
                            .arg(int(picked.size()) - deleted));
    // The list is rebuilt after the deletion, and after any other failure of it.
    tab_.RefreshInvoicesBtnClick();
}

void InvoiceListActions::SearchPanelBtnClick()
{
    // Toggles the panel, and moves focus to the search box only when the panel has just been
    // shown.
    tab_.SearchPanel->setVisible(tab_.SearchPanel->isHidden());
    if (!tab_.SearchPanel->isHidden())
        tab_.SearchEdit->setFocus();
}

void InvoiceListActions::SearchBtnClick()
{
    if (!dm_.InvoiceListOpen())
        return;
    // The previous search is closed first, and the new one uses the typed text and OwnPayerId. The
    // grid moves only when SearchByDocNumberAfterScroll returns true.
    dm_.CloseInvoiceSearch();
    dm_.SearchInvoicesByDocNumber(dm_.OwnPayerId(), tab_.SearchEdit->text());
    if (!dm_.SearchByDocNumberAfterScroll()) {
        ui::showMessage(&main_, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Не найдено ЭСЧФ по данному документу"));
        return;
    }
    tab_.InvoicesDBGridEh->syncToDataset();
}

void InvoiceListActions::SearchDBNavClick(bool next)
{
    // Does nothing unless a search is open with hits. Otherwise it steps the hits forward or back,
    // then lets SearchByDocNumberAfterScroll move the list, syncing the grid only when that
    // returns true.
    if (!dm_.InvoiceSearchOpen() || dm_.InvoiceSearchHits().isEmpty())
        return;
    db::Dataset& hits = dm_.InvoiceSearchHits();
    if (next)
        hits.next();
    else
        hits.prior();
    if (dm_.SearchByDocNumberAfterScroll())
        tab_.InvoicesDBGridEh->syncToDataset();
}
