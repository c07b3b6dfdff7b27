/*
 * Wires the main window's settings and statistics menu items and its search button to modal
 * dialogs over the shared data module. Each handler runs inside ui::guarded with the main window
 * as owner.
 */
#include "DialogCommands.h"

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

DialogCommands::DialogCommands(TfrmMain& main, TDM& dm) : QObject(&main), main_(main), dm_(dm)
{
    QWidget* owner = &main;
    connect(main.MenuSettBtn, &QAction::triggered, this, [this, owner] { ui::guarded(owner, [this] { MenuSettBtnClick(); }); });
    connect(main.MenuStatBtn, &QAction::triggered, this, [this, owner] { ui::guarded(owner, [this] { MenuStatBtnClick(); }); });
    connect(main.FindFormBtn, &QPushButton::clicked, this, [this, owner] { ui::guarded(owner, [this] { FindFormBtnClick(); }); });
}

void DialogCommands::MenuSettBtnClick()
{
    // Checked before the dialog is built, so a missing blank-code file shows an error and the
    // settings never open.
    if (!BlankCodes(dm_.exeDir()).exists()) {
        ui::showMessage(&main_, ui::BoxKind::Error, QStringLiteral("Ошибка"), QStringLiteral("Нет файла blankCode.xml."));
        return;
    }
    TfrmSettings settings(dm_, dm_.exeDir(), &main_);
    // RemoteStatus changes only on Accepted. The statistics dialog is later given that value.
    if (settings.exec() == QDialog::Accepted)
        main_.RemoteStatus = settings.RemoteStatusCB->isChecked();
}

void DialogCommands::MenuStatBtnClick()
{
    TfrmStatistic statistic(dm_, main_.RemoteStatus, &main_);
    statistic.exec();
}

void DialogCommands::FindFormBtnClick()
{
    TfrmSearch search(dm_, main_.RecipientCB, &main_);
    search.exec();
}
