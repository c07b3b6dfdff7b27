#include "WorkstationMain.h"

#include "Guard.h"
#include "RussianLocale.h"
#include "uDM.h"
#include "uMain.h"

#include <QApplication>
#include <QMessageBox>

QString ApplicationTitle()
{
    return QStringLiteral("Электронные счета-фактуры");
}

QString ErrorBoxText(const QString& message)
{
    return ui::defaultErrorText(message);
}

bool RunGuarded(const std::function<void()>& handler, const std::function<void(const QString&)>& show)
{
    if (!show)
        return ui::guarded(frmMain, handler);
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        show(ErrorBoxText(ui::errorMessage(e)));
    }
    return false;
}

int WorkstationMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(ApplicationTitle());

    // Standard buttons, the print preview and the date pickers' calendars speak Russian.
    ui::setUpRussian(app);

    DM = new TDM(QCoreApplication::applicationDirPath());
    RunGuarded([] { DM->DataModuleCreate(); });

    frmMain = new TfrmMain;
    RunGuarded([] { frmMain->FormCreate(); });
    frmMain->show();

    const int rc = app.exec();
    delete frmMain;
    frmMain = nullptr;
    delete DM;
    DM = nullptr;
    return rc;
}
