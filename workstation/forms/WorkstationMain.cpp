#include "WorkstationMain.h"

#include "DbError.h"
#include "FileDialogGuard.h"
#include "Guard.h"
#include "MessageBoxes.h"
#include "RussianLocale.h"
#include "SettingsFiles.h"
#include "uDM.h"
#include "uMain.h"

#include <QApplication>
#include <QStringList>
#include <memory>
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
        show(ErrorBoxText(db::errorMessage(e)));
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
                if (!e.isUnavailable())
                    throw;
                busy = e.isBusy();
                throw AppError(e.startUpText());
            }
        },
        show);
    return ok ? StartResult::Ok : busy ? StartResult::Busy : StartResult::Failed;
}

std::function<void(const QString&)> ShowEachMessageOnce(std::function<void(const QString&)> show)
{
    auto shown = std::make_shared<QStringList>();
    return [shown, show = std::move(show)](const QString& text) {
        if (shown->contains(text))
            return;
        shown->append(text);
        show(text);
    };
}

bool StartMainWindow(TfrmMain& window, const std::function<void(const QString&)>& show)
{
    // After a failed start of the data module the window's lists fail with its cause (the
    // connection's failure comes again) or with a consequence of it: the operator has been
    // told once. Other errors of the window are its own.
    const bool databaseFailed = window.dataModule().StartFailed();
    bool told = false;
    const bool ok = RunGuarded(
        [&] {
            try {
                window.FormCreate();
            } catch (const db::DbError&) {
                if (!databaseFailed)
                    throw;
                told = true;
            }
        },
        show);
    return ok && !told;
}

int WorkstationMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::setApplicationTitle(ApplicationTitle());

    // Standard buttons, the print preview and the date pickers' calendars speak Russian.
    ui::setUpRussian(app);

    // No file dialog, Qt's own included, reads the files it lists: that would drop the
    // database's locks.
    ui::FileDialogGuard::install();

    // A save killed half-way leaves its temporary file, which may hold the proxy password.
    RemoveStaleSaveFiles(QCoreApplication::applicationDirPath());

    DM = new TDM(QCoreApplication::applicationDirPath());
    const auto showOnce = ShowEachMessageOnce([](const QString& text) {
        ui::showMessage(frmMain, ui::BoxKind::Error, ui::applicationTitle(), text);
    });
    if (StartDataModule(*DM, showOnce) == StartResult::Busy) {
        delete DM;
        DM = nullptr;
        return 1;
    }

    frmMain = new TfrmMain(*DM);
    StartMainWindow(*frmMain, showOnce);
    frmMain->show();

    const int rc = app.exec();
    delete frmMain;
    frmMain = nullptr;
    delete DM;
    DM = nullptr;
    return rc;
}
