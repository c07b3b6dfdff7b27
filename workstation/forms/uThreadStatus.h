#pragma once
// The portal status worker: asks the tax portal, through its connector, for the status of
// every invoice of a list and writes each answer, with the moment it was stored, into
// history. Started from the invoice tab's status panel (and later from the statistics
// dialog); two runs may overlap, each with its own connector and history command.
//
// Created in the main thread, frees itself when its run ends; nobody waits for it. Every
// effect on the window (tab, progress, memo, boxes, the list's display) goes through the
// synchronised call. The widgets it is given may go before it (it then leaves them alone);
// the data set and the data module must outlive the run, which the main window ensures by
// ending every worker before it goes. Closing the program stops a run at its next row.

#include "PortalConnector.h"
#include "uDM.h"
#include "ui/WorkerThread.h"

#include <QPointer>
#include <QString>
#include <memory>

class QPlainTextEdit;
class QProgressBar;
class QWidget;
namespace ui { class DataGrid; }

// The proxy settings of one run (Vorn.ini, section Proxy), copied into the worker.
struct TConfig {
    QString ProxyIp;
    QString ProxySocket;
    QString ProxyLogin;
    QString ProxyPassword;   // never shown, never logged
};

// Login refused by the portal.
class EAuthException : public AppError {
public:
    using AppError::AppError;
};
// Connection to the portal refused.
class EConnectException : public AppError {
public:
    using AppError::AppError;
};

// The secure address of the portal's invoice web service, handed to Connect.
inline constexpr QStringView kPortalServiceAddress = u"https://ws.vat.gov.by:443/InvoicesWS/services/InvoicesPort";

// The status code (1 to 9) of a portal status word, compared case-sensitively; 0 for any
// other text, the empty text included.
int PortalStatusCode(const QString& word);

class TThreadStatus : public ui::WorkerThread {
    Q_OBJECT
public:
    // Main thread. `Data`: an open status-run list (the invoice list or StatusRunList, read
    // through TDM::StatusRunReader), walked row by row (its cursor moves); nobody else may
    // move, close or reopen it until the run ends. `Display`: the grid that shows `Data`,
    // frozen for the walk (may be null). `Progress` (0 to 100) and `Tab` may be null; `Memo`
    // null: no memo lines. Creates the run's history command. Starts at once unless CreateSuspended.
    TThreadStatus(bool CreateSuspended, TDM& dm, db::Dataset& Data, ui::DataGrid* Display, QProgressBar* Progress,
                  QWidget* Tab, QPlainTextEdit* Memo, const TConfig& Config);
    ~TThreadStatus() override;

    // Creates the worker suspended, makes it free itself, gives it normal priority and
    // starts it; returns at once. Main thread.
    static void Start(TDM& dm, db::Dataset& Data, ui::DataGrid* Display, QProgressBar* Progress, QWidget* Tab,
                      QPlainTextEdit* Memo, const TConfig& Config);

protected:
    void Execute() override;

private:
    // Main thread, each through sync().
    void ShowProgress();
    void AddMemoLine();
    void ShowError();
    void ShowSummary();
    // Worker thread.
    void Report(const QString& name, const QString& status, const QString& message);
    void Walk();
    QString Masked(const QString& text) const;

    int Progress = 0;
    int Count = 0;
    int Error = 0;
    int Received = 0;   // statuses actually stored
    QString Name, Status, StatusMessage;
    QString InvName;
    QString ErrorMessageText;
    std::unique_ptr<IEVatService> EVatService;
    std::shared_ptr<IInvVatStatus> InvVatStatus;
    db::Dataset& Data;
    QPointer<QProgressBar> ProgressBar;
    QPointer<QPlainTextEdit> Memo;
    const bool HasMemo;
    QPointer<QWidget> Tab;
    QPointer<ui::DataGrid> Display;
    TConfig Config;
    TDM& dm_;
    std::unique_ptr<TDM::StatusUpdateCommand> StatusUpdateQuery;
};
