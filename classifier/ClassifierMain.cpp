#include "ClassifierMain.h"

#include "ui/FileDialogGuard.h"
#include "ui/Guard.h"
#include "uMain.h"
#include "ui/RussianLocale.h"

#include <QApplication>

namespace tarnum {

QString ClassifierTitle()
{
    return QStringLiteral("Классификатор");
}

int ClassifierMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::setApplicationTitle(ClassifierTitle());

    // Standard buttons and Qt's own dialogs speak Russian.
    ui::setUpRussian(app);

    // No file dialog, Qt's own included, reads the files it lists: that would drop the
    // database's locks.
    ui::FileDialogGuard::install();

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
