#pragma once
// "Документы ЭСЧФ": every documents row of one invoice. Code of the blank, series, refund
// and the kind for "Другое" (code 601 only) are changed in place and written at once to the
// row shown (by its identity); acceptance acts are added, changed and deleted here.
// GUI thread only.

#include "InvoiceKey.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QPushButton;
class TDM;
namespace ui { class DataGrid; struct CellClick; }

class TfrmInvDocs : public QDialog {
    Q_OBJECT
public:
    TfrmInvDocs(QWidget* owner, TDM& dm, const InvoiceKey& key, quint8 invType);
    ~TfrmInvDocs() override;

    // Grid columns by index.
    enum Column { ValueColumn, NumberColumn, DateColumn, BlankCodeColumn, SeriaColumn, RefundColumn, AdditionalColumn };

    ui::DataGrid* DocumentsDBGridEh;
    QGroupBox* AktGB;
    QPushButton* AddAktBtn;
    QPushButton* EditAktBtn;
    QPushButton* DeleteAktBtn;

    // Shows the act dialog modally and gives its result (tests drive the dialog instead).
    std::function<int(QDialog&)> ShowModal;

    void RefreshDocuments();
    void SelectInvDocumentsAfterScroll();
    void DocumentsDBGridEhCellClick(const ui::CellClick& click);
    void AddAktBtnClick();
    void EditAktBtnClick();
    void DeleteAktBtnClick();

private:
    // Writes the row the grid's edit was stored in (the post of an in-place edit).
    void PostDocumentEdit(int position);

    TDM& dm_;
    InvoiceKey key_;
};
