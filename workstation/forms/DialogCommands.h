#pragma once
// The main window's commands that open the settings, statistics and enterprise search
// dialogs (the menu items "Настройки" and "Статистика", the filter bar's "..." button).
// GUI thread only. Owned by the main window.

#include <QObject>

class TDM;
class TfrmMain;

class DialogCommands : public QObject {
    Q_OBJECT
public:
    // Connects the menu items and the button to the handlers below.
    DialogCommands(TfrmMain& main, TDM& dm);

    // The settings dialog; needs blankCode.xml. On OK the window takes its remote-status mark.
    void MenuSettBtnClick();
    void MenuStatBtnClick();
    // The enterprise search; a chosen enterprise goes into the counterparty combo.
    void FindFormBtnClick();

private:
    TfrmMain& main_;
    TDM& dm_;
};
