/*
 * Starts the Qt application, sets its title and Russian texts, then creates the global data module
 * `DM` and starts it. Only a busy database ends the program with code 1. Otherwise the main window
 * `frmMain` is built on `*DM` and the event loop runs. After the loop, both globals are deleted
 * and reset to null. `RunGuarded` reports any `std::exception` from a handler, either through
 * `ui::guarded` with the main window or through a given `show` callback.
 */
#include "WorkstationMain.h"

#include "DbError.h"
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
    // With no `show` callback, reporting is left to `ui::guarded` with the main window, and its
    // result is returned as is.
    if (!show)
        return ui::guarded(frmMain, handler);
    // Only `std::exception` is caught and shown here; anything else passes on to the caller.
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        show(ErrorBoxText(ui::errorMessage(e)));
    }
    return false;
}

StartResult StartDataModule(TDM& dm, const std::function<void(const QString&)>& show)
{
    bool busy = false;
    const bool ok = RunGuarded(
        [&] {
            try {
                dm.DataModuleCreate();
            } catch (const db::DbError& e) {
                // A database error that is not a lock is rethrown unchanged, so `RunGuarded`
                // reports it as it came.
                if (!e.isBusy())
                    throw;
                // Set before throwing, so that once `RunGuarded` returns false the caller can tell
                // the lock case from other failures.
                busy = true;
                throw AppError(QStringLiteral("База данных занята другим пользователем: блокировка не снята вовремя. "
                                              "Запустите программу позже.\n\n")
                               + e.message());
            }
        },
        show);
    // For example: success gives `Ok`, a lock gives `Busy`, and any other exception gives
    // `Failed`.
    return ok ? StartResult::Ok : busy ? StartResult::Busy : StartResult::Failed;
}

int WorkstationMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::setApplicationTitle(ApplicationTitle());

    // Standard buttons, the print preview and the date pickers' calendars speak Russian.
    ui::setUpRussian(app);

    DM = new TDM(QCoreApplication::applicationDirPath());
    // Only `Busy` stops start-up; after a `Failed` start the window is still built.
    if (StartDataModule(*DM) == StartResult::Busy) {
        delete DM;
        DM = nullptr;
        return 1;
    }

    frmMain = new TfrmMain(*DM);
    // The result is ignored, so the window is shown even when `FormCreate` threw.
    RunGuarded([] { frmMain->FormCreate(); });
    frmMain->show();

    const int rc = app.exec();
    // The window is deleted before `DM`, from which it was constructed.
    delete frmMain;
    frmMain = nullptr;
    delete DM;
    DM = nullptr;
    return rc;
}
