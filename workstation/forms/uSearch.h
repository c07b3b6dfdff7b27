#pragma once
// The enterprise search dialog "Поиск предприятия": finds an enterprise by part of its name
// or of its УНП and puts each hit at once into the caller's list control: the main window's
// counterparty combo, or the statistics dialog's recipient lookup box. It has no OK button:
// what is selected in the control when it closes stays selected. GUI thread only.

#include "LookupComboBox.h"
#include "uDM.h"
#include "ui/ComboBox.h"

#include <QDialog>
#include <QVariant>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace ui { class PanelStatusBar; }

class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    // Lookup mode (FindType 1): the recipients of the own enterprise's invoices.
    TfrmSearch(TDM& dm, LookupComboBox* LookupCB, QWidget* parent = nullptr);
    // Combo-box mode (FindType 0): the counterparties the main window's combo lists.
    TfrmSearch(TDM& dm, ui::ComboBox* CB, QWidget* parent = nullptr);

    QButtonGroup* SearchRG;      // 0 "Наименование", 1 "УНП"
    QLineEdit* SearchEdit;
    QPushButton* SearchBtn;
    QToolButton* DBNavigatorPrior;
    QToolButton* DBNavigatorNext;
    ui::PanelStatusBar* SearchStatusBar;

    enum class NavigateBtn { Prior, Next };
    // Handlers. A database error passes on to the caller (the connected slots show it).
    void SearchBtnClick();
    void SearchRGClick();
    void DBNavigator1Click(NavigateBtn Button);

    quint8 FindType() const { return findType_; }

private:
    TfrmSearch(TDM& dm, quint8 findType, QWidget* parent);
    // Puts the current hit into the status bar and the caller's control.
    void ShowHit();
    void UpdateNavigator();

    TDM& dm_;
    quint8 findType_;
    ui::ComboBox* CB = nullptr;
    LookupComboBox* LookupCB = nullptr;
    bool searched_ = false;
    // The hits of the last search and the navigator's place among them. The ends are marked
    // as a data set's cursor marks them: the first hit of a search marks the start, stepping
    // past either end marks that end and stays on the hit, any other step clears both.
    std::vector<Enterprise> hits_;
    int hit_ = -1;
    bool bof_ = true, eof_ = true;
};
