#include "WorkstationMain.h"

#include "DbError.h"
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
    QString text = message.trimmed();
    if (!text.isEmpty() && text.back().isLetterOrNumber())
        text += u'.';
    return text;
}

bool RunGuarded(const std::function<void()>& handler, const std::function<void(const QString&)>& show)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const db::DbError& e) {
        message = e.message(); // the driver's message only, never the connection string
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (show) {
        show(ErrorBoxText(message));
    } else {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                        frmMain);
        box.exec();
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
