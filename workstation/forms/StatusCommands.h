#pragma once
// The main window's status commands: the status panel of the invoice tab with its run
// through the portal's connector, and the status request and answer files of the menu
// "Статусы". GUI thread only. Owned by the main window.

#include <QObject>
#include <QPointer>

class TDM;
class TfrmMain;

class StatusCommands : public QObject {
    Q_OBJECT
public:
    // Connects the status panel's buttons and the items of the menu "Статусы".
    StatusCommands(TfrmMain& main, TDM& dm);

    // Shows or hides the status panel.
    void UpdateStatusBtnClick();
    // Starts the run over the invoice list; one at a time.
    void StartUpdateStatusBtnClick();
    void AllStatBtnClick() { WriteStatusFile(true); }
    void NotAllStatBtnClick() { WriteStatusFile(false); }
    // Reads an answer file into the statuses of the invoices it names.
    void MenuUpdateStatXMLBtnClick();
    // The request file of the period's invoices: all, or those not yet signed.
    void WriteStatusFile(bool All);

    // The run started from the status panel, while it lives.
    QPointer<QObject> StatusRun;

private:
    // The chosen file (save: the request), through the window's chooser; empty when cancelled.
    QString chooseFile(bool save);

    TfrmMain& main_;
    TDM& dm_;
};
