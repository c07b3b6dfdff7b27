#include "uInvDocs.h"

#include "db/DbError.h"
#include "ui/DataGrid.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "uAddAkt.h"
#include "uDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");
constexpr qint64 kOtherCode = 601;
constexpr qint64 kActCode = 606;
constexpr qint64 kActKind = 7;

std::optional<QString> textOf(const db::Dataset& d, int position, const char* field)
{
    const QVariant v = d.valueAt(position, d.fieldIndex(QLatin1String(field)));
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
} // namespace

TfrmInvDocs::TfrmInvDocs(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number,
                         quint8 invType)
    : QDialog(owner), dm_(dm), key_{idSender, compilingYear, number}
{
    setWindowTitle(QStringLiteral("Документы ЭСЧФ"));
    setMinimumSize(542, 476);
    resize(542, 476);
    ShowModal = [](QDialog& d) { return d.exec(); };

    auto* layout = new QVBoxLayout(this);
    DocumentsDBGridEh = new ui::DataGrid(this);
    DocumentsDBGridEh->setColumns({
        {.field = "value", .title = "Вид", .width = 150, .readOnly = true},
        {.field = "docNumber", .title = "Номер", .width = 80, .readOnly = true},
        {.field = "docDate", .title = "Дата", .width = 80, .readOnly = true},
        {.field = "blankCode", .title = "Код бланка", .width = 80},
        {.field = "seria", .title = "Серия", .width = 50},
        {.field = "refund", .title = "Возврат", .width = 60, .checkBox = true},
        {.field = "additionalValue", .title = "Вид для \"Другое\"", .width = 120},
    });
    DocumentsDBGridEh->setColumnVisible(RefundColumn, invType == 2 || invType == 4);
    DocumentsDBGridEh->setFieldReadOnly(QStringLiteral("additionalValue"), true);
    DocumentsDBGridEh->setDataset(&dm_.InvoiceDocuments());
    layout->addWidget(DocumentsDBGridEh);

    AktGB = new QGroupBox(QStringLiteral("Акт приёмки"), this);
    auto* acts = new QHBoxLayout(AktGB);
    AddAktBtn = new QPushButton(QStringLiteral("Добавить"), AktGB);
    EditAktBtn = new QPushButton(QStringLiteral("Изменить"), AktGB);
    DeleteAktBtn = new QPushButton(QStringLiteral("Удалить"), AktGB);
    for (QPushButton* b : {AddAktBtn, EditAktBtn, DeleteAktBtn}) {
        b->setAutoDefault(false);
        acts->addWidget(b);
    }
    acts->addStretch();
    layout->addWidget(AktGB);

    DocumentsDBGridEh->setPostHandler([this](int position, int, const QVariant&) { PostDocumentEdit(position); });
    connect(DocumentsDBGridEh, &ui::DataGrid::cellClicked, this,
            [this](const ui::CellClick& c) { DocumentsDBGridEhCellClick(c); });
    connect(DocumentsDBGridEh, &ui::DataGrid::currentRowChanged, this, [this] { SelectInvDocumentsAfterScroll(); });
    connect(AddAktBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { AddAktBtnClick(); }); });
    connect(EditAktBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EditAktBtnClick(); }); });
    connect(DeleteAktBtn, &QPushButton::clicked, this, [this] { DeleteAktBtnClick(); });

    ui::guarded(this, [this] { RefreshDocuments(); });
}

TfrmInvDocs::~TfrmInvDocs()
{
    dm_.CloseInvoiceDocuments();
}

void TfrmInvDocs::RefreshDocuments()
{
    dm_.CloseInvoiceDocuments();
    DocumentsDBGridEh->reload();
    try {
        dm_.OpenInvoiceDocuments(key_);
    } catch (...) {
        DocumentsDBGridEh->reload();
        SelectInvDocumentsAfterScroll();
        throw;
    }
    DocumentsDBGridEh->reload();
    SelectInvDocumentsAfterScroll();
}

void TfrmInvDocs::SelectInvDocumentsAfterScroll()
{
    db::Dataset& d = dm_.InvoiceDocuments();
    const bool act = !d.isEmpty() && d.field(QStringLiteral("code")).asInt() == kActCode
                     && d.field(QStringLiteral("vidDoc")).asInt() == kActKind;
    EditAktBtn->setEnabled(act);
    DeleteAktBtn->setEnabled(act);
    AddAktBtn->setEnabled(true);
}

void TfrmInvDocs::DocumentsDBGridEhCellClick(const ui::CellClick& click)
{
    db::Dataset& d = dm_.InvoiceDocuments();
    const bool editable = click.column == AdditionalColumn && click.position >= 0 && !d.isEmpty()
                          && d.valueAt(click.position, d.fieldIndex(QStringLiteral("code"))).toLongLong() == kOtherCode;
    DocumentsDBGridEh->setFieldReadOnly(QStringLiteral("additionalValue"), !editable);
}

void TfrmInvDocs::PostDocumentEdit(int position)
{
    const db::Dataset& d = dm_.InvoiceDocuments();
    TDM::DocumentEdit edit;
    edit.blankCode = textOf(d, position, "blankCode");
    edit.seria = textOf(d, position, "seria");
    edit.additionalValue = textOf(d, position, "additionalValue");
    edit.refund = d.valueAt(position, d.fieldIndex(QStringLiteral("refund"))).toBool();
    // The widths of the list's fields, in the program's words rather than the database's.
    const std::pair<const std::optional<QString>*, std::pair<int, const char*>> limits[] = {
        {&edit.blankCode, {50, "Код бланка"}}, {&edit.seria, {2, "Серия"}}, {&edit.additionalValue, {30, "Вид для \"Другое\""}}};
    for (const auto& [value, limit] : limits)
        if (*value && value->value().length() > limit.first)
            throw AppError(QStringLiteral("Поле \"%1\" не может быть длиннее %2 символов")
                               .arg(QString::fromUtf8(limit.second))
                               .arg(limit.first));
    const qint64 id = d.valueAt(position, d.fieldIndex(QStringLiteral("idDocument"))).toLongLong();
    dm_.UpdateInvoiceDocument(key_, id, edit);
}

void TfrmInvDocs::AddAktBtnClick()
{
    TfrmAddAkt dialog(this, dm_, key_.idSender, key_.compilingYear, key_.number);
    if (ShowModal(dialog) == QDialog::Accepted)
        RefreshDocuments();
}

void TfrmInvDocs::EditAktBtnClick()
{
    db::Dataset& d = dm_.InvoiceDocuments();
    if (d.isEmpty())
        return;
    TfrmAddAkt dialog(this, dm_, key_.idSender, key_.compilingYear, key_.number,
                      d.field(QStringLiteral("idDocument")).asInt(), d.field(QStringLiteral("docNumber")).asString(),
                      d.field(QStringLiteral("docDate")).asDateTime());
    if (ShowModal(dialog) == QDialog::Accepted)
        RefreshDocuments();
}

void TfrmInvDocs::DeleteAktBtnClick()
{
    db::Dataset& d = dm_.InvoiceDocuments();
    if (d.isEmpty())
        return;
    try {
        dm_.DeleteAct(key_, d.field(QStringLiteral("idDocument")).asInt());
        RefreshDocuments();
    } catch (const std::exception& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption,
                        QStringLiteral("Произошла ошибка с текстом: ") + ui::errorMessage(e));
    }
}
