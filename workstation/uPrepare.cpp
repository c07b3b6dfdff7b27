// "Подготовить ЭСЧФ" of the document tabs.

#include "InvoicePreparation.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/DataGrid.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QPushButton>

void TfrmMain::PrepareTovBtnClick()
{
    PrepareDocuments(false);
}

void TfrmMain::PrepareBuhBtnClick()
{
    PrepareDocuments(true);
}

void TfrmMain::PrepareDocuments(bool Buh)
{
    db::Query& list = Buh ? DM->SelectDocsBuh : DM->SelectDocs;
    db::Query& otherList = Buh ? DM->SelectDocs : DM->SelectDocsBuh;
    ui::DataGrid* grid = Buh ? BuhDBGridEh : TovDBGridEh;
    ui::DataGrid* otherGrid = Buh ? TovDBGridEh : BuhDBGridEh;
    // The refresh closes this list and its worker reopens it, so the list is closed while a
    // refresh runs.
    if (!list.isActive())
        throw std::runtime_error("Список документов закрыт: дождитесь окончания обновления");

    // The last flag is true only for the "Товаровед" tab; idPlat is cut to 32 bits.
    const PreparationRun run{list.data(), Buh ? DM->SpecQBuh : DM->SpecQ, Buh ? DM->DataQBuh : DM->DataQ,
                             Buh ? DM->FreeInvNumberBuh : DM->FreeInvNumber,
                             qint32(DM->NastrPredprQ.field(QStringLiteral("idPlat")).asInt()), !Buh};
    // Both paths call endUpdate, so the grid's updates are never left suspended.
    grid->beginUpdate();
    std::optional<int> done;
    try {
        done = PrepareInvoices(*DM, run, this, [this](int percent) { MainProgressBar->setValue(percent); });
    } catch (...) {
        grid->endUpdate();
        throw;
    }
    grid->endUpdate();
    // An empty result leaves both lists and every control as they are.
    if (!done)
        return;

    // The list is closed and its controls disabled until the next refresh, which enables them
    // again when it finds rows.
    MainStatusBar->setPanelText(0, QStringLiteral("Накладных: 0"));
    list.close();
    grid->reload();
    QPushButton* prepare = Buh ? PrepareBuhBtn : PrepareTovBtn;
    QCheckBox* selAll = Buh ? BuhSelAllCB : TovSelAllCB;
    QPushButton* selAllBtn = Buh ? BuhSelAllBtn : TovSelAllBtn;
    prepare->setEnabled(false);
    {
        // Signals are blocked, so checking the box emits nothing.
        const QSignalBlocker block(selAll);
        selAll->setChecked(true);
    }
    selAll->setEnabled(false);
    selAllBtn->setEnabled(false);
    // The other tab's list goes too: its documents may have been invoiced as well.
    otherList.close();
    otherGrid->reload();
}
