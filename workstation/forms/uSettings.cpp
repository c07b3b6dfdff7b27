#include "uSettings.h"

#include "text/Cp1251.h"
#include "ui/ComboBox.h"
#include "ui/DataGrid.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A group box of radio buttons in `columns` columns, numbered from 0; the first is chosen.
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& captions, int columns)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        group->addButton(b, i);
        layout->addWidget(b, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

// What the operator adds to the proxy address: digits and points, and not past 15
// characters. What was there before, a longer stored text or one of other characters,
// stays as it is until it is edited; removing is always allowed.
class TfrmSettings::TypedAddressValidator : public QValidator {
public:
    explicit TypedAddressValidator(QLineEdit* edit) : QValidator(edit)
    {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }
    // The stored value, which undoing an edit may bring back.
    void setStored(const QString& text) { stored_ = before_ = text; }
    const QString& stored() const { return stored_; }

    State validate(QString& input, int&) const override
    {
        if (input == stored_)
            return Acceptable;
        // The part of `input` that is not in the text before: between their common start and end.
        qsizetype head = 0;
        const qsizetype shorter = qMin(input.size(), before_.size());
        while (head < shorter && input[head] == before_[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && input[input.size() - 1 - tail] == before_[before_.size() - 1 - tail])
            ++tail;
        const QStringView added = QStringView(input).mid(head, input.size() - head - tail);
        for (const QChar c : added)
            if (c == u'\b' || !TfrmSettings::IpKeyPress(c))
                return Invalid;
        return input.size() <= TfrmSettings::kIpTypedLength || input.size() <= before_.size() ? Acceptable : Invalid;
    }

private:
    QString before_;
    QString stored_;
};

TfrmSettings::TfrmSettings(TDM& dm, const QString& folder, QWidget* parent)
    : QDialog(parent), dm_(dm), folder_(folder), blankCodeXMLDoc(folder)
{
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);
    BuildMainSheet();
    BuildBlankSheet();
    BuildOperSheet();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    CancelBtn = new QPushButton(QStringLiteral("Закрыть"), this);
    for (QPushButton* b : {SaveBtn, CancelBtn}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SaveBtnClick(QDialog::Accepted); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SaveBtnClick(QDialog::Rejected); }); });

    setFixedSize(qMax(620, sizeHint().width()), qMax(470, sizeHint().height()));
    ui::guarded(parent ? parent : this, [this] { FormCreate(); });
}

void TfrmSettings::BuildMainSheet()
{
    MainSheet = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(MainSheet);

    auto* paths = new QGroupBox(QStringLiteral("Настройка путей"), MainSheet);
    auto* pathsRow = new QHBoxLayout(paths);
    pathsRow->addWidget(new QLabel(QStringLiteral("Выгружать в:"), paths));
    EditPuth = new QLineEdit(paths);
    pathsRow->addWidget(EditPuth, 1);
    SelectFolderBtn = new QPushButton(QStringLiteral("..."), paths);
    SelectFolderBtn->setAutoDefault(false);
    SelectFolderBtn->setFixedWidth(28);
    pathsRow->addWidget(SelectFolderBtn);
    layout->addWidget(paths);

    auto* proxy = new QGroupBox(QStringLiteral("Прокси"), MainSheet);
    auto* proxyRow = new QHBoxLayout(proxy);
    proxyRow->addWidget(new QLabel(QStringLiteral("Адрес"), proxy));
    Ip = new QLineEdit(proxy);
    // No maximum length on the edit: it would cut a longer stored value when it is shown.
    // Typed characters go through IpKeyPress; the validator holds typing and pasting to the
    // same characters and to the length.
    ipValidator_ = new TypedAddressValidator(Ip);
    Ip->setValidator(ipValidator_);
    Ip->installEventFilter(this);
    proxyRow->addWidget(Ip, 1);
    proxyRow->addWidget(new QLabel(QStringLiteral("Порт"), proxy));
    Socket = new QLineEdit(proxy);
    Socket->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Socket));
    proxyRow->addWidget(Socket);
    layout->addWidget(proxy);

    auto* extra = new QGroupBox(QStringLiteral("Дополнительные"), MainSheet);
    auto* extraLayout = new QVBoxLayout(extra);
    auto* visible = new QGroupBox(QStringLiteral("Отображение ЭСЧФ на вкладке \"Счета-фактуры\""), extra);
    VisibleRadioGroup = radioGroup(visible, {QStringLiteral("Все"), QStringLiteral("Товаровед"), QStringLiteral("Бухучёт")}, 3);
    extraLayout->addWidget(visible);
    auto* start = new QGroupBox(QStringLiteral("Начальный номер ЭСЧФ"), extra);
    auto* startRow = new QHBoxLayout(start);
    StartNumberEdit = new QLineEdit(start);
    StartNumberEdit->setMaxLength(10);
    StartNumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), StartNumberEdit));
    startRow->addWidget(StartNumberEdit);
    extraLayout->addWidget(start);
    BranchCodePrincipal = new QCheckBox(QStringLiteral("Проставлять код филиала для получателей"), extra);
    RemoteStatusCB = new QCheckBox(QStringLiteral("Обновление статусов через файл"), extra);
    extraLayout->addWidget(BranchCodePrincipal);
    extraLayout->addWidget(RemoteStatusCB);
    layout->addWidget(extra);
    layout->addStretch();
    PageControl->addTab(MainSheet, QStringLiteral("Общее"));

    connect(SelectFolderBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SelectFolderBtnClick(); }); });
}

void TfrmSettings::BuildBlankSheet()
{
    BlankSheet = new QWidget(PageControl);
    auto* layout = new QVBoxLayout(BlankSheet);
    PredprsDBGridEh = new ui::DataGrid(BlankSheet);
    PredprsDBGridEh->setColumns({{.field = "NamePredpr", .title = "Подразделение", .width = 400, .readOnly = true}});
    PredprsDBGridEh->setReadOnly(true);
    PredprsDBGridEh->setRowSelect(true);
    PredprsDBGridEh->setSearchPanel(true);
    layout->addWidget(PredprsDBGridEh, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Бланк"), BlankSheet));
    blankCodeCB = new ui::ComboBox(BlankSheet);
    blankCodeCB->setAutoComplete(false);
    for (const FormCode& code : FormCodes)
        blankCodeCB->addItemWithObject(code.text.toString());
    blankCodeCB->setItemIndex(0);
    row->addWidget(blankCodeCB, 1);
    layout->addLayout(row);
    PageControl->addTab(BlankSheet, QStringLiteral("Коды бланков"));

    blankCodeCB->installEventFilter(this);
    connect(PredprsDBGridEh, &ui::DataGrid::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { PredprsQAfterScroll(); }); });
    connect(blankCodeCB, &ui::ComboBox::userChanged, this, [this] { ui::guarded(this, [this] { blankCodeCBChange(); }); });
}

void TfrmSettings::BuildOperSheet()
{
    OperSheet = new QWidget(PageControl);
    auto* layout = new QGridLayout(OperSheet);
    auto* arm = new QGroupBox(QStringLiteral("Группы операций для:"), OperSheet);
    ARMSelect = radioGroup(arm, {QStringLiteral("Товаровед"), QStringLiteral("Бухучёт")}, 2);
    layout->addWidget(arm, 0, 0);
    OperDBLookupLB = new QListWidget(OperSheet);
    layout->addWidget(OperDBLookupLB, 1, 0, 2, 1);
    auto* type = new QGroupBox(QStringLiteral("Тип"), OperSheet);
    TypeOperRG = radioGroup(type, {QStringLiteral("Приход"), QStringLiteral("Расход")}, 2);
    auto* top = new QHBoxLayout;
    top->addWidget(type);
    SelAllOperCB = new QCheckBox(QStringLiteral("Вкл.\\Выкл. все"), OperSheet);
    SelAllOperCB->setEnabled(false);
    top->addWidget(SelAllOperCB);
    layout->addLayout(top, 0, 1);
    OperDBGridEh = new ui::DataGrid(OperSheet);
    OperDBGridEh->setColumns({{.field = "ESCFPriznak", .title = "Вкл.", .width = 40, .checkBox = true},
                              {.field = "NameGrOper", .title = "Операция", .width = 300, .readOnly = true}});
    OperDBGridEh->setEmptyText(QStringLiteral("Операции не найдены"));
    OperDBGridEh->setSearchPanel(true);
    OperDBGridEh->setEnabled(false);
    OperDBGridEh->setDataset(&dm_.OperationGroups());
    OperDBGridEh->setPostHandler([this](int position, int, const QVariant& old) { PostOperationFlag(position, old); });
    layout->addWidget(OperDBGridEh, 1, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    PageControl->addTab(OperSheet, QStringLiteral("Группы операций"));

    connect(TypeOperRG, &QButtonGroup::idClicked, this, [this] { ui::guarded(this, [this] { RefreshOperGroups(); }); });
    connect(OperDBLookupLB, &QListWidget::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { RefreshOperGroups(); }); });
    connect(SelAllOperCB, &QCheckBox::clicked, this, [this] { ui::guarded(this, [this] { SelAllOperCBClick(); }); });
    connect(ARMSelect, &QButtonGroup::idClicked, this, [this] { ui::guarded(this, [this] { ARMSelectClick(); }); });
}

// ---- opening ----

void TfrmSettings::FormCreate()
{
    const VornIni ini(folder_);
    // A file that cannot be read at all (no cp1251 text, no access) is shown once, here: the
    // buttons then leave it as it is rather than replace it with what the dialog shows.
    vornReadable_ = false;
    EditPuth->setText(ini.exportPath());
    vornReadable_ = true;
    const QString proxyIp = ini.proxyIp();
    ipValidator_->setStored(proxyIp);
    Ip->setText(proxyIp);
    storedSocket_ = ini.proxySocket();
    Socket->setText(storedSocket_);
    BranchCodePrincipal->setChecked(ini.dopUnn());
    // A stored value outside the three choices lists every invoice: shown as "Все".
    const int visible = ini.visible() & 0xFF;
    VisibleRadioGroup->button(visible >= 0 && visible <= 2 ? visible : 0)->setChecked(true);
    StartNumberEdit->setText(ini.startNumberText());
    RemoteStatusCB->setChecked(ini.remoteStatus());

    blankCodeXMLDoc.load();
    blankCodesLoaded_ = true;

    const std::vector<Action> actions = dm_.ActionList();
    OperDBLookupLB->blockSignals(true);
    OperDBLookupLB->clear();
    for (const Action& action : actions) {
        auto* item = new QListWidgetItem(action.name, OperDBLookupLB);
        item->setData(Qt::UserRole, qint64(action.id));
    }
    OperDBLookupLB->setCurrentRow(-1);
    OperDBLookupLB->blockSignals(false);

    PredprsDBGridEh->setDataset(&dm_.OpenBlankSubdivisions());
    PredprsDBGridEh->reload();
    PredprsQAfterScroll();
    PageControl->setCurrentIndex(0);
}

// ---- blank codes ----

std::optional<qint32> TfrmSettings::CurrentSubdivision()
{
    // Nothing until the blank codes are loaded and the grid shows the list.
    if (!blankCodesLoaded_ || !PredprsDBGridEh->dataset())
        return std::nullopt;
    return dm_.CurrentBlankSubdivision();
}

void TfrmSettings::PredprsQAfterScroll()
{
    const std::optional<qint32> subdivision = CurrentSubdivision();
    if (!subdivision)
        return;
    // A stored item outside the nine codes shows the default blank, which is what the
    // invoices get for it.
    blankCodeCB->setItemIndex(blankCodeXMLDoc.itemFor(*subdivision));
}

void TfrmSettings::blankCodeCBChange()
{
    // Leaving the combo stores the choice (blankCodeCBExit); without the focus there is no
    // leaving to wait for.
    const bool focused = blankCodeCB->hasFocus() || blankCodeCB->lineEdit()->hasFocus();
    PredprsDBGridEh->view()->setFocus();
    if (!focused)
        blankCodeCBExit();
}

void TfrmSettings::blankCodeCBExit()
{
    if (const std::optional<qint32> subdivision = CurrentSubdivision())
        blankCodeXMLDoc.setItem(*subdivision, blankCodeCB->itemIndex());
}

// ---- general tab ----

void TfrmSettings::SelectFolderBtnClick()
{
    // The stored folder, not the one typed into the edit since; an unreadable file was shown
    // at opening, and only where the browser starts depends on it.
    const QString start = vornReadable_ ? VornIni(folder_).exportPath() : QString();
    ui::FileDialog browser(this, QStringLiteral("Выберите каталог"), start);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    if (browser.exec() == QDialog::Accepted && !browser.selectedFiles().isEmpty())
        EditPuth->setText(QDir::toNativeSeparators(browser.selectedFiles().constFirst()));
}

bool TfrmSettings::IpKeyPress(QChar Key)
{
    return (Key >= u'0' && Key <= u'9') || Key == u'.' || Key == u'\b';
}

namespace {

bool isNumberUpTo(const QString& text, int digits, int most)
{
    if (text.isEmpty() || text.size() > digits)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return text.toInt() <= most;
}

} // namespace

bool TfrmSettings::CheckProxy()
{
    const auto refuse = [this](QLineEdit* field, const QString& text) {
        PageControl->setCurrentWidget(MainSheet);
        ui::showMessage(this, ui::BoxKind::Error, QStringLiteral("Ошибка"), text);
        field->setFocus();
        field->selectAll();
        return false;
    };
    const QString ip = Ip->text();
    const QStringList parts = ip.split(u'.');
    const bool address = parts.size() == 4
                      && std::all_of(parts.begin(), parts.end(), [](const QString& p) { return isNumberUpTo(p, 3, 255); });
    if (!ip.isEmpty() && ip != ipValidator_->stored() && !address)
        return refuse(Ip, QStringLiteral("Поле «Адрес» прокси: адрес должен состоять из четырёх чисел от 0 до 255, "
                                         "разделённых точками (например, 192.168.0.1). Настройки не сохранены."));
    const QString port = Socket->text();
    if (!port.isEmpty() && port != storedSocket_ && !(isNumberUpTo(port, 5, 65535) && port.toInt() >= 1))
        return refuse(Socket, QStringLiteral("Поле «Порт» прокси: порт должен быть числом от 1 до 65535. "
                                             "Настройки не сохранены."));
    return true;
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Ip && e->type() == QEvent::KeyPress) {
        // Only a key that types a character is filtered: Tab, Shift+Tab, Esc, Enter and the
        // editing keys (Backspace, Delete, Ctrl+V and the like) keep their meaning.
        const QString text = static_cast<QKeyEvent*>(e)->text();
        const bool types = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
        if (!types)
            return false;
        for (const QChar c : text)
            if (!IpKeyPress(c))
                return true;
        return false;
    }
    if (watched == blankCodeCB && e->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        ui::guarded(this, [this] { blankCodeCBExit(); });
    return QDialog::eventFilter(watched, e);
}

// ---- operation groups ----

TDM::OperFlag TfrmSettings::Flag() const
{
    return ARMSelect->checkedId() == 1 ? TDM::OperFlag::Buh : TDM::OperFlag::Trade;
}

QString TfrmSettings::TypeCaption() const
{
    return TypeOperRG->checkedButton() ? TypeOperRG->checkedButton()->text() : QString();
}

std::optional<qint32> TfrmSettings::ChosenAction() const
{
    const QListWidgetItem* item = OperDBLookupLB->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(Qt::UserRole).toInt();
}

void TfrmSettings::RefreshOperGroups()
{
    bool any = false;
    try {
        any = !dm_.OpenOperationGroups(Flag(), TypeCaption(), ChosenAction()).isEmpty();
    } catch (...) {
        OperDBGridEh->reload();
        SelAllOperCB->setEnabled(false);
        OperDBGridEh->setEnabled(false);
        throw;
    }
    OperDBGridEh->reload();
    SelAllOperCB->setEnabled(any);
    OperDBGridEh->setEnabled(any);
}

void TfrmSettings::PostOperationFlag(int position, const QVariant&)
{
    const OperationGroup group = dm_.OperationGroupAt(position);
    // A refusal passes on: the grid puts the stored value back and shows the message.
    dm_.SetOperationGroupFlag(Flag(), group.idGrOper, group.flag);
}

void TfrmSettings::SelAllOperCBClick()
{
    dm_.SetOperationGroupFlags(Flag(), TypeCaption(), ChosenAction(), SelAllOperCB->isChecked());
    RefreshOperGroups();
}

void TfrmSettings::ARMSelectClick()
{
    RefreshOperGroups();
}

// ---- closing ----

void TfrmSettings::CheckStorableTexts()
{
    // Vorn.ini is cp1251: a character it lacks would come back as something else ("Zoë"
    // as "Zo?"), so the dialog names the field before anything is written.
    const std::pair<QLineEdit*, const char*> fields[] = {
        {EditPuth, "Выгружать в"}, {Ip, "Адрес прокси"}, {Socket, "Порт прокси"}, {StartNumberEdit, "Начальный номер ЭСЧФ"}};
    for (const auto& [edit, name] : fields) {
        if (const std::optional<char32_t> c = text::firstNonCp1251(edit->text())) {
            PageControl->setCurrentWidget(MainSheet);
            edit->setFocus();
            throw AppError(QStringLiteral("Поле «%1» содержит символ %2, который нельзя сохранить в Vorn.ini.")
                               .arg(QString::fromUtf8(name), text::characterForMessage(*c)));
        }
    }
}

void TfrmSettings::SaveBtnClick(int result)
{
    CheckStorableTexts();
    if (!CheckProxy())
        return;
    VornSettings settings;
    settings.exportPath = EditPuth->text();
    settings.proxyIp = Ip->text();
    settings.proxySocket = Socket->text();
    settings.dopUnn = BranchCodePrincipal->isChecked();
    settings.visible = qMax(0, VisibleRadioGroup->checkedId());
    settings.startNumber = StartNumberEdit->text();
    settings.remoteStatus = RemoteStatusCB->isChecked();
    // A file that could not be read is left as it is rather than replaced by defaults.
    if (vornReadable_)
        VornIni(folder_).saveSettings(settings);
    if (blankCodesLoaded_)
        blankCodeXMLDoc.save();
    done(result);
}

void TfrmSettings::keyPressEvent(QKeyEvent* e)
{
    // Esc is the "Закрыть" button, which saves; only the close box leaves without saving.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}
