// The main window's commands that open the settings, statistics and enterprise search
// dialogs.

#include "SettingsFiles.h"
#include "uDM.h"
#include "uMain.h"
#include "uSearch.h"
#include "uSettings.h"
#include "uStatistic.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

// Connects the settings, statistics and search buttons to handlers that each open a modal dialog
// over the main window and give it the data module. The settings dialog can change RemoteStatus,
// which the statistics dialog is then given.
void TfrmMain::ConnectDialogCommands()
{
    connect(MenuSettBtn, &QAction::triggered, this, [this] { ui::guarded(this, [this] { MenuSettBtnClick(); }); });
    connect(MenuStatBtn, &QAction::triggered, this, [this] { ui::guarded(this, [this] { MenuStatBtnClick(); }); });
    connect(FindFormBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { FindFormBtnClick(); }); });
}

void TfrmMain::MenuSettBtnClick()
{
    // The settings dialog is not opened while the blank-code file is missing from the program's
    // folder.
    if (!BlankCodes(dm_.exeDir()).exists()) {
        ui::showMessage(this, ui::BoxKind::Error, QStringLiteral("Ошибка"), QStringLiteral("Нет файла blankCode.xml."));
        return;
    }
    TfrmSettings settings(dm_, dm_.exeDir(), this);
    // Only the Save button ends the dialog with Accepted, so only then is the checkbox copied into
    // RemoteStatus.
    if (settings.exec() == QDialog::Accepted)
        RemoteStatus = settings.RemoteStatusCB->isChecked();
}

void TfrmMain::MenuStatBtnClick()
{
    TfrmStatistic statistic(dm_, RemoteStatus, this);
    statistic.exec();
}

void TfrmMain::FindFormBtnClick()
{
    TfrmSearch search(dm_, RecipientCB, this);
    search.exec();
}
