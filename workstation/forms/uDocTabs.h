#pragma once
// One document tab of the main window ("Товаровед" or "Бухучёт"): its controls, its list
// in the data module and the commands of the tab (refresh through the document-list worker,
// select-all, the "Доп." editability rule, row colours, sorting, printing, preparation).
// GUI thread only. Owned by the main window.

#include "uDM.h"

#include <QObject>

class QCheckBox;
class QPushButton;
class QWidget;
class TfrmMain;
namespace ui { class DataGrid; struct CellClick; struct CellInfo; struct CellStyle; }

class TDocumentTab : public QObject {
    Q_OBJECT
public:
    // Builds the tab's sheet and adds it to the main window's page control.
    TDocumentTab(TfrmMain& main, TDM& dm, DocSide side);

    const DocSide side;
    QWidget* Sheet;
    QPushButton* SelAllBtn;
    QCheckBox* SelAllCB;
    QPushButton* OnlyRepBtn = nullptr;   // trade tab only
    QCheckBox* OnlyRepCB = nullptr;      // trade tab only
    QPushButton* RefreshBtn;
    QPushButton* PrepareBtn;
    QPushButton* PrintBtn;
    ui::DataGrid* Grid;
    // The tab of the other side, whose list preparation closes and whose sheet a refresh holds.
    TDocumentTab* other = nullptr;

    // "Обновить": sets the document query's period and filters and starts the worker.
    void Refresh();
    // The select-all box: every row's pick as the box says, written to the temporary table.
    void SelAllCBClick();
    // "Подготовить ЭСЧФ" over the picked rows of the list.
    void Prepare();
    void Print();
    void CellClick(const ui::CellClick& Click);
    void GetCellParams(const ui::CellInfo& Cell, ui::CellStyle& Style);
    void SortMarkingChanged();

private:
    TfrmMain& main_;
    TDM& dm_;
};
