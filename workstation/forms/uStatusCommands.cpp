// The main window's status commands: the status panel of the invoice tab with its run
// through the portal's connector, and the status request and answer files of the menu
// "Статусы".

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TfrmMain::ConnectStatusCommands()
{
    connect(UpdateStatusBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { UpdateStatusBtnClick(); }); });
    connect(StartUpdateStatusBtn, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { StartUpdateStatusBtnClick(); }); });
    connect(AllStatBtn, &QAction::triggered, this, [this] { ui::guarded(this, [this] { AllStatBtnClick(); }); });
    connect(NotAllStatBtn, &QAction::triggered, this, [this] { ui::guarded(this, [this] { NotAllStatBtnClick(); }); });
    connect(MenuUpdateStatXMLBtn, &QAction::triggered, this,
            [this] { ui::guarded(this, [this] { MenuUpdateStatXMLBtnClick(); }); });
}

void TfrmMain::UpdateStatusBtnClick()
{
    StatusUpdatePanel->setVisible(StatusUpdatePanel->isHidden());
}

void TfrmMain::StartUpdateStatusBtnClick()
{
    // One run at a time walks the invoice list; the tab is disabled once the run has begun.
    if (StatusRun || !dm_.InvoiceListOpen())
        return;
    StatusMemo->clear();
    const VornIni settings(dm_.exeDir());
    const TConfig config{settings.proxyIp(), settings.proxySocket(), settings.proxyLogin(), settings.proxyPassword()};
    auto* run = new TThreadStatus(true, dm_, dm_.InvoiceList(), InvoicesDBGridEh, MainProgressBar, InvoicesSheet,
                                  StatusMemo, config);
    run->setFreeOnTerminate(true);
    StatusRun = run;
    run->start(QThread::NormalPriority);
}

void TfrmMain::WriteStatusFile(bool All)
{
    const QString path = ChooseStatusFile ? ChooseStatusFile(true) : statusFileDialog(this, dm_.exeDir(), true);
    if (path.isEmpty()) {
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Сохранение файла было отменено."));
        return;
    }
    const std::optional<QByteArray> request = BuildStatusRequest(
        dm_, FirstPicker->date(), SecondPicker->date(), All, [this](int percent) { MainProgressBar->setPosition(percent); });
    if (!request) {
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("За указанный период нет ЭСЧФ"));
        return;
    }
    SaveStatusFile(path, *request);
    ui::showMessage(this, ui::BoxKind::Information, kInfoCaption, QStringLiteral("Формирование файла завершено"));
}

void TfrmMain::MenuUpdateStatXMLBtnClick()
{
    const QString path = ChooseStatusFile ? ChooseStatusFile(false) : statusFileDialog(this, dm_.exeDir(), false);
    if (path.isEmpty()) {
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption, QStringLiteral("Выбор файла отменён"));
        return;
    }
    const StatusAnswer answer = ReadStatusAnswer(path);
    const StatusImportResult result =
        ImportStatusAnswer(dm_, answer, [this](int percent) { MainProgressBar->setPosition(percent); });
    ui::showMessage(this, ui::BoxKind::Information, kInfoCaption, StatusImportSummary(result));
}
