#include "uMain.h"

#include "uDM.h"

#include <QApplication>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QApplication::applicationDisplayName());
    resize(1100, 700);
}

void TfrmMain::FormCreate()
{
    if (DM)
        DM->MainFormHWND = this;
    // The first query of the window: fails when the connection could not be opened.
    if (DM)
        DM->PredprQ.open();
}
