/*
 * Builds the dialog that sets an invoice's reference. For documentType_ 1 it is a vendor's invoice
 * given as УНП, year, number and date. For 2 it is an initial reference whose number may be picked
 * from a search. The constructor builds the field grid, the search group and the buttons, connects
 * them and then fills them from Stored. Saving and deletion go through write, which turns an
 * EInvoiceChangedElsewhereException into the ResultChangedElsewhere ending. The search rows live
 * in the data module's InitialInvoiceHits dataset, which RefreshBtnClick and the destructor close
 * again.
 */
#include "uAddVendorInvoice.h"

#include "uDM.h"

#include "InvoiceExceptions.h"
#include "db/DbError.h"
#include "ui/DataGrid.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");


// Only digits can be typed, at most length of them; an empty or shorter text still passes, so
// saving checks the exact length with allDigits.
QLineEdit* digitsEdit(QWidget* parent, int length)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(length);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}

// True only for exactly length characters, each an ASCII digit, so "12345678" fails for length 9.
// Saving needs this check because setText bypasses the edits' validators and YearCB has no
// validator at all.
bool allDigits(const QString& s, int length)
{
    if (s.length() != length)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

TfrmAddVendorInvoice::TfrmAddVendorInvoice(QWidget* owner, TDM& dm, const InvoiceKey& key, const Stored& stored,
                                           Writers write)
    : QDialog(owner), dm_(dm), key_(key), idRecipient_(stored.idRecipient), documentType_(stored.documentType),
      write_(std::move(write))
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    BuildReferenceFields(layout);
    BuildSearchGroup(layout);
    BuildButtons(layout);
    ConnectCommands();
    ShowStored(stored);
}

void TfrmAddVendorInvoice::BuildReferenceFields(QVBoxLayout* layout)
{
    auto* fields = new QGridLayout;
    UNNLbl = new QLabel(QStringLiteral("УНП"), this);
    UNP = digitsEdit(this, 9);
    YearLbl = new QLabel(QStringLiteral("Год"), this);
    YearCB = new QComboBox(this);
    YearCB->setEditable(true);
    NumberLbl = new QLabel(QStringLiteral("Номер ЭСЧФ"), this);
    NumberESCF = digitsEdit(this, 10);
    DateLbl = new QLabel(QStringLiteral("Дата"), this);
    DateTimePicker1 = ui::newDatePicker(this);
    CheckUnnBtn = new QPushButton(QStringLiteral("Проверить УНП"), this);
    CheckUNNPredprNameLbl = new QLabel(this);
    fields->addWidget(UNNLbl, 0, 0);
    fields->addWidget(YearLbl, 0, 1);
    fields->addWidget(NumberLbl, 0, 2);
    fields->addWidget(DateLbl, 0, 3);
    fields->addWidget(UNP, 1, 0);
    fields->addWidget(YearCB, 1, 1);
    fields->addWidget(NumberESCF, 1, 2);
    fields->addWidget(DateTimePicker1, 1, 3);
    fields->addWidget(CheckUnnBtn, 2, 0);
    fields->addWidget(CheckUNNPredprNameLbl, 2, 1, 1, 3);
    layout->addLayout(fields);
}

void TfrmAddVendorInvoice::BuildSearchGroup(QVBoxLayout* layout)
{
    SearchGB = new QGroupBox(QStringLiteral("Поиск исходной ЭСЧФ"), this);
    auto* search = new QVBoxLayout(SearchGB);
    auto* period = new QHBoxLayout;
    SearchDatePicker1 = ui::newDatePicker(SearchGB);
    SearchDatePicker2 = ui::newDatePicker(SearchGB);
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), SearchGB);
    SetBtn = new QPushButton(QStringLiteral("Присвоить"), SearchGB);
    period->addWidget(SearchDatePicker1);
    period->addWidget(SearchDatePicker2);
    period->addWidget(RefreshBtn);
    period->addWidget(SetBtn);
    period->addStretch();
    search->addLayout(period);
    SearchCheckBox1 = new QCheckBox(QStringLiteral("Включить поиск по накладной"), SearchGB);
    search->addWidget(SearchCheckBox1);
    TNNSearchGB = new QGroupBox(SearchGB);
    auto* waybill = new QHBoxLayout(TNNSearchGB);
    TTNNumber = new QLineEdit(TNNSearchGB);
    TTNDateTimePicker = ui::newDatePicker(TNNSearchGB);
    waybill->addWidget(new QLabel(QStringLiteral("Номер"), TNNSearchGB));
    waybill->addWidget(TTNNumber);
    waybill->addWidget(new QLabel(QStringLiteral("Дата"), TNNSearchGB));
    waybill->addWidget(TTNDateTimePicker);
    search->addWidget(TNNSearchGB);
    OriginalsDBGridEh = new ui::DataGrid(SearchGB);
    OriginalsDBGridEh->setColumns({
        {.field = "docDate", .title = "Дата", .width = 80, .readOnly = true},
        {.field = "number", .title = "Номер", .width = 90, .readOnly = true},
        {.field = "totalCost", .title = "Сумма", .width = 90, .readOnly = true},
        {.field = "totalVat", .title = "Сумма НДС", .width = 90, .readOnly = true},
        {.field = "totalCostVat", .title = "Сумма с НДС", .width = 90, .readOnly = true},
        {.field = "namePredpr", .title = "Получатель", .width = 200, .readOnly = true},
    });
    OriginalsDBGridEh->setReadOnly(true);
    OriginalsDBGridEh->setRowSelect(true);
    // The grid shows the data module's dataset itself, so after a search only a reload is needed
    // to show the new hits.
    OriginalsDBGridEh->setDataset(&dm_.InitialInvoiceHits());
    // Both forms of the dialog show every column of the list whole.
    OriginalsDBGridEh->setMinimumWidth(OriginalsDBGridEh->fullWidth());
    search->addWidget(OriginalsDBGridEh);
    layout->addWidget(SearchGB);
}

void TfrmAddVendorInvoice::BuildButtons(QVBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    DelBtn = new QPushButton(QStringLiteral("Удалить"), this);
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    CancelBtn = new QPushButton(QStringLiteral("Закрыть"), this);
    for (QPushButton* b : {DelBtn, SaveBtn, CancelBtn})
        b->setAutoDefault(false);
    // Only ShowStored shows this button, and only for documentType_ 1 with a stored fullvendor.
    DelBtn->hide();
    buttons->addWidget(DelBtn);
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
}

void TfrmAddVendorInvoice::ConnectCommands()
{
    connect(CheckUnnBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CheckUnnBtnClick(); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { RefreshBtnClick(); }); });
    connect(SearchCheckBox1, &QCheckBox::toggled, this, [this] { SearchCheckBox1Click(); });
    connect(SetBtn, &QPushButton::clicked, this, [this] { SetBtnClick(); });
}

void TfrmAddVendorInvoice::ShowStored(const Stored& stored)
{
    const int year = QDate::currentDate().year();
    // The list holds the current year and the three before it, newest first; the box is editable,
    // so any other year can be typed and is checked on save.
    for (int y = year; y > year - 4; --y)
        YearCB->addItem(QString::number(y));
    YearCB->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Добавить"));
    const QString& fullvendor = stored.fullvendor;
    const QString& invoice = stored.invoice;
    if (documentType_ == 1) {
        // Type 1 takes no part in the search, so all of its widgets are disabled.
        for (QWidget* w : std::initializer_list<QWidget*>{SearchGB, SearchDatePicker1, SearchDatePicker2, RefreshBtn,
                                                          SetBtn, SearchCheckBox1, OriginalsDBGridEh})
            w->setEnabled(false);
        if (!fullvendor.isEmpty()) {
            // УНП (9), "-", year (4), "-", number (10).
            UNP->setText(fullvendor.mid(0, 9));
            // Offsets 0, 10 and 15 skip the two separators; a shorter fullvendor gives shorter or
            // empty parts, since mid past the end yields an empty string.
            YearCB->setEditText(fullvendor.mid(10, 4));
            NumberESCF->setText(fullvendor.mid(15, 10));
            if (stored.vendorDate.isValid())
                DateTimePicker1->setDate(stored.vendorDate.date());
            DelBtn->show();
            setWindowTitle(QStringLiteral("Изменить"));
        }
    } else if (documentType_ == 2) {
        DateLbl->hide();
        DateTimePicker1->hide();
        TNNSearchGB->setEnabled(false);
        // Type 2's УНП is filled from the own enterprise when the dialog opens; its year and
        // number come from the stored invoice text at the same offsets as fullvendor.
        UNP->setText(dm_.OwnEnterpriseValues().unn);
        if (!invoice.isEmpty()) {
            YearCB->setEditText(invoice.mid(10, 4));
            NumberESCF->setText(invoice.mid(15, 10));
            setWindowTitle(QStringLiteral("Изменить"));
        }
    }
    // The waybill fields stay disabled until SearchCheckBox1 is ticked.
    TTNNumber->setEnabled(false);
    TTNDateTimePicker->setEnabled(false);
}

TfrmAddVendorInvoice::~TfrmAddVendorInvoice()
{
    // Closes the search dataset that the grid was showing, so the search does not stay open after
    // the dialog.
    dm_.CloseInitialInvoiceSearch();
}

void TfrmAddVendorInvoice::error(const QString& text)
{
    ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, text);
}

void TfrmAddVendorInvoice::CheckUnnBtnClick()
{
    // An empty УНП is refused before any lookup; an unknown УНП is reported in the label, not in
    // an error box.
    if (UNP->text().isEmpty()) {
        error(QStringLiteral("Поле УНП не заполнено"));
        return;
    }
    const std::optional<Enterprise> found = dm_.FindEnterpriseByUnp(UNP->text());
    CheckUNNPredprNameLbl->setText(found ? found->namePredpr : QStringLiteral("Предприятие не найдено"));
}

void TfrmAddVendorInvoice::SaveBtnClick()
{
    const QString unp = UNP->text();
    const QString year = YearCB->currentText();
    const QString number = NumberESCF->text();
    if (!allDigits(unp, 9)) {
        error(QStringLiteral("УНП организации должно быть 9 символов"));
        return;
    }
    if (!allDigits(number, 10)) {
        error(QStringLiteral("Номер ЭСЧФ должен быть 10 символов"));
        return;
    }
    // The year check applies only to types 1 and 2, after the УНП and the number have passed.
    if ((documentType_ == 1 || documentType_ == 2) && !allDigits(year, 4)) {
        error(QStringLiteral("Год должен состоять из 4 цифр"));
        return;
    }
    std::optional<Enterprise> vendor;
    if (documentType_ == 1) {
        // The lookup is guarded on its own, so a database error is shown and the dialog stays open
        // before anything is written.
        if (!ui::guarded(this, [&] { vendor = dm_.FindEnterpriseByUnp(unp); }))
            return;
        if (!vendor) {
            error(QStringLiteral("В справочнике нет предприятия с таким УНП"));
            return;
        }
    }
    const bool written = write([&] {
        if (documentType_ == 1) {
            // InvoiceKey holds the enterprise as qint16, so an idPredpr outside -32768..32767 is
            // refused as a DbError instead of being cut; 40000, for instance, would wrap to
            // -25536.
            if (vendor->idPredpr < -32768 || vendor->idPredpr > 32767)
                throw db::DbError(QStringLiteral("Код предприятия %1 не помещается в ссылку на ЭСЧФ продавца")
                                      .arg(vendor->idPredpr));
            // The reference is keyed by the vendor's idPredpr, the typed year and the number as an
            // integer, e.g. "0000000123" becomes 123; the УНП text goes along as it was typed.
            write_.vendor(key_, VendorReference{
                                    InvoiceKey{qint16(vendor->idPredpr), qint16(year.toInt()), number.toLongLong()},
                                    DateTimePicker1->date(), unp});
        } else if (documentType_ == 2) {
            // The initial reference is stored as text in the very layout ShowStored reads back:
            // УНП, '-', year, '-', number.
            write_.initial(key_, unp + u'-' + year + u'-' + number);
        }
    });
    if (written)
        accept();
}

void TfrmAddVendorInvoice::DelBtnClick()
{
    // Deletion writes an empty vendor reference and ends with ResultNo, which the caller can tell
    // apart from a save's accept.
    if (write([this] { write_.vendor(key_, std::nullopt); }))
        done(ResultNo);
}

bool TfrmAddVendorInvoice::write(const std::function<void()>& run)
{
    // gone is set only by EInvoiceChangedElsewhereException; every other exception is left to
    // ui::guarded, and written then reports the failure.
    std::optional<QString> gone;
    const bool written = ui::guarded(this, [&] {
        try {
            run();
        } catch (const EInvoiceChangedElsewhereException& e) {
            gone = e.message();
        }
    });
    if (!gone)
        return written;
    // Nothing can be written under this key any more.
    error(*gone);
    // Ending here with ResultChangedElsewhere tells the caller; the false return keeps the
    // caller's accept or done from running.
    done(ResultChangedElsewhere);
    return false;
}

void TfrmAddVendorInvoice::RefreshBtnClick()
{
    // The old search is closed and the grid reloaded first, so a waybill search refused for a
    // missing number leaves the grid empty instead of showing old hits.
    dm_.CloseInitialInvoiceSearch();
    OriginalsDBGridEh->reload();
    if (SearchCheckBox1->isChecked()) {
        if (TTNNumber->text().trimmed().isEmpty()) {
            error(QStringLiteral("Номер не введён"));
            return;
        }
        // While the box is ticked, only the waybill's number and date are used and the period
        // pickers are ignored; either search is limited to idRecipient_ from Stored.
        dm_.SearchInitialInvoicesByWaybill(idRecipient_, TTNDateTimePicker->date(), TTNNumber->text());
    } else {
        dm_.SearchInitialInvoices(idRecipient_, SearchDatePicker1->date(), SearchDatePicker2->date());
    }
    OriginalsDBGridEh->reload();
}

void TfrmAddVendorInvoice::SearchCheckBox1Click()
{
    const bool on = SearchCheckBox1->isChecked();
    // The group and its two fields follow the box together, because ShowStored disabled the fields
    // separately as well.
    TNNSearchGB->setEnabled(on);
    TTNNumber->setEnabled(on);
    TTNDateTimePicker->setEnabled(on);
}

void TfrmAddVendorInvoice::SetBtnClick()
{
    const std::optional<InitialInvoiceHit> hit = dm_.CurrentInitialInvoiceHit();
    // QString::number writes the hit's number without leading zeros, e.g. 123 gives "123"; with no
    // current hit the field is emptied.
    NumberESCF->setText(hit ? QString::number(hit->number) : QString());
}
