/*
 * Shows the document rows of one invoice in a grid bound to the data module's InvoiceDocuments
 * dataset, and adds, changes and deletes acceptance acts through TfrmAddAkt. The constructor
 * builds the grid and the act buttons, wires the grid's post handler, cell clicks and row changes,
 * and ends by opening the rows with RefreshDocuments. Each in-place edit reaches PostDocumentEdit,
 * which checks field lengths before the data module writes the row. The dataset is closed on every
 * refresh and again when the dialog is destroyed.
 */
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
#include <functional>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");
constexpr qint64 kOtherCode = 601;
} // namespace

TfrmInvDocs::TfrmInvDocs(QWidget* owner, TDM& dm, const InvoiceKey& key, quint8 invType)
    : QDialog(owner), dm_(dm), key_(key)
{
    setWindowTitle(QStringLiteral("Документы ЭСЧФ"));
    setMinimumSize(542, 476);
    // The act dialogs are shown only through ShowModal, so replacing it changes how they run; by
    // default it is a plain exec.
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
    // The refund column is shown only for invoice types 2 and 4; for any other type it stays
    // hidden.
    DocumentsDBGridEh->setColumnVisible(RefundColumn, invType == 2 || invType == 4);
    // The "Другое" kind starts read-only, and DocumentsDBGridEhCellClick unlocks it one clicked
    // cell at a time.
    DocumentsDBGridEh->setFieldReadOnly(DocumentsDBGridEh->column(AdditionalColumn).field, true);
    DocumentsDBGridEh->setDataset(&dm_.InvoiceDocuments());
    layout->addWidget(DocumentsDBGridEh);
    // It opens wide enough for every column it shows.
    const QMargins margins = layout->contentsMargins();
    // For example, a grid 700 pixels wide with margins of 9 and 9 opens the dialog 718 wide; a
    // narrower grid keeps the 542 minimum.
    resize(qMax(542, DocumentsDBGridEh->fullWidth() + margins.left() + margins.right()), 476);

    AktGB = new QGroupBox(QStringLiteral("Акт приёмки"), this);
    auto* acts = new QHBoxLayout(AktGB);
    AddAktBtn = new QPushButton(QStringLiteral("Добавить"), AktGB);
    EditAktBtn = new QPushButton(QStringLiteral("Изменить"), AktGB);
    DeleteAktBtn = new QPushButton(QStringLiteral("Удалить"), AktGB);
    // With autoDefault off, none of the act buttons becomes the dialog's default button that Enter
    // would press while typing in the grid.
    for (QPushButton* b : {AddAktBtn, EditAktBtn, DeleteAktBtn}) {
        b->setAutoDefault(false);
        acts->addWidget(b);
    }
    acts->addStretch();
    layout->addWidget(AktGB);

    // Only the row position is used, because the row already holds the edited value when it is
    // posted.
    DocumentsDBGridEh->setPostHandler([this](int position, int, const QVariant&) { PostDocumentEdit(position); });
    connect(DocumentsDBGridEh, &ui::DataGrid::cellClicked, this,
            [this](const ui::CellClick& c) { DocumentsDBGridEhCellClick(c); });
    connect(DocumentsDBGridEh, &ui::DataGrid::currentRowChanged, this, [this] { SelectInvDocumentsAfterScroll(); });
    connect(AddAktBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { AddAktBtnClick(); }); });
    connect(EditAktBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EditAktBtnClick(); }); });
    // Delete is not wrapped in guarded, because DeleteAktBtnClick reports its own errors in a
    // message box.
    connect(DeleteAktBtn, &QPushButton::clicked, this, [this] { DeleteAktBtnClick(); });

    // A failed first load is shown by the guard, and the dialog still opens, with the grid synced
    // to what the dataset holds.
    ui::guarded(this, [this] { RefreshDocuments(); });
}

TfrmInvDocs::~TfrmInvDocs()
{
    // Closing here keeps the documents dataset from staying open after the dialog is gone.
    dm_.CloseInvoiceDocuments();
}

void TfrmInvDocs::RefreshDocuments()
{
    dm_.CloseInvoiceDocuments();
    // The grid drops the rows of the closed dataset before the new open, so it never shows rows
    // that no longer exist.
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
    const std::optional<InvoiceDocument> doc = dm_.CurrentInvoiceDocument();
    // Edit and Delete are enabled only when the current row is an act; Add is always enabled, even
    // on an empty list.
    const bool act = doc && doc->isAct();
    EditAktBtn->setEnabled(act);
    DeleteAktBtn->setEnabled(act);
    AddAktBtn->setEnabled(true);
}

void TfrmInvDocs::DocumentsDBGridEhCellClick(const ui::CellClick& click)
{
    // For example, a click in the "Другое" column on a row with code 601 makes that field
    // editable. Any other click locks it again, whether on another column, another row or an empty
    // list.
    const bool editable = click.column == AdditionalColumn && click.position >= 0 && !dm_.InvoiceDocuments().isEmpty()
                          && dm_.InvoiceDocumentAt(click.position).code == kOtherCode;
    DocumentsDBGridEh->setFieldReadOnly(DocumentsDBGridEh->column(AdditionalColumn).field, !editable);
}

void TfrmInvDocs::PostDocumentEdit(int position)
{
    const InvoiceDocument doc = dm_.InvoiceDocumentAt(position);
    const DocumentEdit& edit = doc.editable;
    // The widths of the list's fields, in the program's words rather than the database's.
    const std::pair<const std::optional<QString>*, std::pair<int, const char*>> limits[] = {
        {&edit.blankCode, {50, "Код бланка"}}, {&edit.seria, {2, "Серия"}}, {&edit.additionalValue, {30, "Вид для \"Другое\""}}};
    // Unset fields are skipped. For example, a series "ABC" is 3 characters, more than the limit
    // of 2, so the method throws an AppError naming "Серия" and 2.
    for (const auto& [value, limit] : limits)
        if (*value && value->value().length() > limit.first)
            throw AppError(QStringLiteral("Поле \"%1\" не может быть длиннее %2 символов")
                               .arg(QString::fromUtf8(limit.second))
                               .arg(limit.first));
    // The row is written only after every limit has passed, and it is found by its identity rather
    // than by its grid position.
    dm_.UpdateInvoiceDocument(key_, doc.idDocument, edit);
}

void TfrmInvDocs::AddAktBtnClick()
{
    // The act dialog saves through the data module's SaveAct; the list is read again only when the
    // dialog is accepted.
    TfrmAddAkt dialog(this, key_, std::bind_front(&TDM::SaveAct, &dm_));
    if (ShowModal(dialog) == QDialog::Accepted)
        RefreshDocuments();
}

void TfrmInvDocs::EditAktBtnClick()
{
    const std::optional<InvoiceDocument> act = dm_.CurrentInvoiceDocument();
    if (!act)
        return;
    // An act without a date is passed a null QDate.
    TfrmAddAkt dialog(this, key_, {act->idDocument, act->docNumber, act->docDate.value_or(QDate())},
                      std::bind_front(&TDM::SaveAct, &dm_));
    if (ShowModal(dialog) == QDialog::Accepted)
        RefreshDocuments();
}

void TfrmInvDocs::DeleteAktBtnClick()
{
    const std::optional<InvoiceDocument> act = dm_.CurrentInvoiceDocument();
    if (!act)
        return;
    // RefreshDocuments runs inside the try, so a failed reload after the delete is reported in the
    // same message box.
    try {
        dm_.DeleteAct(key_, act->idDocument);
        RefreshDocuments();
    } catch (const std::exception& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption,
                        QStringLiteral("Произошла ошибка с текстом: ") + db::errorMessage(e));
    }
}
