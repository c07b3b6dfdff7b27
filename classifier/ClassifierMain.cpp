#include "ClassifierMain.h"

#include "uMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarnum {

QString ClassifierTitle()
{
    return QStringLiteral("Классификатор");
}

int ClassifierMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(ClassifierTitle());

    // Standard buttons speak Russian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    frmMain = new TfrmMain(QCoreApplication::applicationDirPath());
    int rc = 0;
    if (frmMain->FormCreate()) {
        frmMain->show();
        rc = app.exec();
    }
    delete frmMain;
    frmMain = nullptr;
    return rc;
}

} // namespace tarnum
