#include "WorkstationMain.h"

#include "Guard.h"
#include "uDM.h"
#include "uMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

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

    // Standard buttons and the print preview speak Russian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    DM = new TDM(QCoreApplication::applicationDirPath());
    RunGuarded([] { DM->DataModuleCreate(); });

    frmMain = new TfrmMain(*DM);
    RunGuarded([] { frmMain->FormCreate(); });
    frmMain->show();

    const int rc = app.exec();
    delete frmMain;
    frmMain = nullptr;
    delete DM;
    DM = nullptr;
    return rc;
}
