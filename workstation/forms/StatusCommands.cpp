/*
 * Wires the main window's status buttons and menu items to handlers, each run inside ui::guarded
 * with the window as owner. The status run is a TThreadStatus over the invoice list, started on
 * its own thread and kept in StatusRun, a QPointer, so a second start is refused while that object
 * exists. The request and answer files go through chooseFile, which uses the window's
 * ChooseStatusFile when it is set and otherwise opens an xml file dialog. BuildStatusRequest,
 * ReadStatusAnswer and ImportStatusAnswer do the file work, with the main progress bar following
 * their percent.
 */
#include "StatusCommands.h"

#include "SettingsFiles.h"
#include "StatusFiles.h"
#include "uDM.h"
#include "uMain.h"
#include "uThreadStatus.h"
#include "ui/FileDialogs.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kWarningCaption = QStringLiteral("Предупреждение");
const QString kInfoCaption = QStringLiteral("Информация");

// The file dialogs of the status files: extension "xml", filter "xml|*.xml"; saving
// replaces a file without asking. They open in the export folder of Vorn.ini.
QString statusFileDialog(QWidget* owner, const QString& exeDir, bool save)
{
    QString folder;
    try {
        folder = VornIni(exeDir).exportPath();
    } catch (const ini::IniError&) {
        // Only where the dialog opens depends on it: the home folder will do.
    }
    ui::FileDialog dialog(owner, QString(), folder);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilter(QStringLiteral("xml (*.xml)"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A cancelled dialog, or one accepted with no selection, gives an empty path, which both
    // callers treat as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

StatusCommands::StatusCommands(TfrmMain& main, TDM& dm) : QObject(&main), main_(main), dm_(dm)
{
    QWidget* owner = &main;
    connect(main.UpdateStatusBtn, &QPushButton::clicked, this,
            [this, owner] { ui::guarded(owner, [this] { UpdateStatusBtnClick(); }); });
    connect(main.StartUpdateStatusBtn, &QPushButton::clicked, this,
            [this, owner] { ui::guarded(owner, [this] { StartUpdateStatusBtnClick(); }); });
    connect(main.AllStatBtn, &QAction::triggered, this, [this, owner] { ui::guarded(owner, [this] { AllStatBtnClick(); }); });
    connect(main.NotAllStatBtn, &QAction::triggered, this,
            [this, owner] { ui::guarded(owner, [this] { NotAllStatBtnClick(); }); });
    connect(main.MenuUpdateStatXMLBtn, &QAction::triggered, this,
            [this, owner] { ui::guarded(owner, [this] { MenuUpdateStatXMLBtnClick(); }); });
}

QString StatusCommands::chooseFile(bool save)
{
    // When ChooseStatusFile is set, it alone picks the file and no dialog is opened.
    return main_.ChooseStatusFile ? main_.ChooseStatusFile(save) : statusFileDialog(&main_, dm_.exeDir(), save);
}

void StatusCommands::UpdateStatusBtnClick()
{
    // isHidden is true while the panel is hidden, so each click flips its visibility.
    main_.StatusUpdatePanel->setVisible(main_.StatusUpdatePanel->isHidden());
}

void StatusCommands::StartUpdateStatusBtnClick()
{
    // One run at a time walks the invoice list; the tab is disabled once the run has begun.
    if (StatusRun || !dm_.InvoiceListOpen())
        return;
    main_.StatusMemo->clear();
    // The proxy settings are read from Vorn.ini anew at each start, so the next run sees a changed
    // file; an IniError is not caught here, so it reaches ui::guarded before any thread is
    // created.
    const VornIni settings(dm_.exeDir());
    const TConfig config{settings.proxyIp(), settings.proxySocket(), settings.proxyLogin(), settings.proxyPassword()};
    auto* run = new TThreadStatus(true, dm_, dm_.InvoiceList(), main_.InvoicesDBGridEh, main_.MainProgressBar,
                                  main_.InvoicesSheet, main_.StatusMemo, config);
    // The thread deletes itself when it ends, and the QPointer in StatusRun then becomes null,
    // which lets the next start through.
    run->setFreeOnTerminate(true);
    StatusRun = run;
    run->start(QThread::NormalPriority);
}

void StatusCommands::WriteStatusFile(bool All)
{
    const QString path = chooseFile(true);
    if (path.isEmpty()) {
        ui::showMessage(&main_, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Сохранение файла было отменено."));
        return;
    }
    // The path is chosen before the request is built, so a cancel costs no work; an empty optional
    // means the period between the two pickers has nothing to list, and the chosen file is then
    // not written.
    const std::optional<QByteArray> request =
        BuildStatusRequest(dm_, main_.FirstPicker->date(), main_.SecondPicker->date(), All,
                           [this](int percent) { main_.MainProgressBar->setPosition(percent); });
    if (!request) {
        ui::showMessage(&main_, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("За указанный период нет ЭСЧФ"));
        return;
    }
    SaveStatusFile(path, *request);
    ui::showMessage(&main_, ui::BoxKind::Information, kInfoCaption, QStringLiteral("Формирование файла завершено"));
}

void StatusCommands::MenuUpdateStatXMLBtnClick()
{
    const QString path = chooseFile(false);
    if (path.isEmpty()) {
        ui::showMessage(&main_, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Выбор файла отменён"));
        return;
    }
    // The answer file is read whole before the import starts, and the import's result is shown
    // through StatusImportSummary.
    const StatusAnswer answer = ReadStatusAnswer(path);
    const StatusImportResult result =
        ImportStatusAnswer(dm_, answer, [this](int percent) { main_.MainProgressBar->setPosition(percent); });
    ui::showMessage(&main_, ui::BoxKind::Information, kInfoCaption, StatusImportSummary(result));
}
