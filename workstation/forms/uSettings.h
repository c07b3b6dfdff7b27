#pragma once
// The settings dialog "Настройки": on tab "Общее" the keys of Vorn.ini, on tab "Коды
// бланков" the blank form code of each subdivision (blankCode.xml), on tab "Группы
// операций" the e-invoice flags of the operation groups (tbGrOper, written at each change).
// Both buttons write the two files, each whole or not at all; a failed write shows its error
// and the dialog stays open. A file that could not be read when the dialog opened was shown
// then and is not written. The title bar's close box closes it without writing.
// GUI thread only.

#include "SettingsFiles.h"
#include "uDM.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TDM;
namespace ui { class ComboBox; class DataGrid; }

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog in `folder` (where Vorn.ini and blankCode.xml lie) and runs
    // FormCreate; a failing step of it is shown in the error box and the dialog opens as far
    // as it got.
    TfrmSettings(TDM& dm, const QString& folder, QWidget* parent = nullptr);

    QTabWidget* PageControl;
    // "Общее"
    QWidget* MainSheet;
    QLineEdit* EditPuth;
    QPushButton* SelectFolderBtn;
    QLineEdit* Ip;
    QLineEdit* Socket;
    QButtonGroup* VisibleRadioGroup;   // 0 "Все", 1 "Товаровед", 2 "Бухучёт"
    QLineEdit* StartNumberEdit;
    QCheckBox* BranchCodePrincipal;
    QCheckBox* RemoteStatusCB;
    // "Коды бланков"
    QWidget* BlankSheet;
    ui::DataGrid* PredprsDBGridEh;
    ui::ComboBox* blankCodeCB;
    // "Группы операций"
    QWidget* OperSheet;
    QButtonGroup* ARMSelect;           // 0 "Товаровед", 1 "Бухучёт"
    QListWidget* OperDBLookupLB;       // the actions; item data: idnameDeist
    QButtonGroup* TypeOperRG;          // 0 "Приход", 1 "Расход"
    QCheckBox* SelAllOperCB;
    ui::DataGrid* OperDBGridEh;
    // Bottom panel
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;

    // Handlers; they throw what they meet (the connected slots show it in the error box).
    void FormCreate();
    void PredprsQAfterScroll();
    void blankCodeCBChange();
    void blankCodeCBExit();
    void SelectFolderBtnClick();
    // Whether a typed character may enter Ip: digits, '.' and backspace only.
    static bool IpKeyPress(QChar Key);
    // Typing stops Ip at this length; a longer stored value is shown and kept as it is.
    static constexpr int kIpTypedLength = 15;
    void RefreshOperGroups();
    void SelAllOperCBClick();
    void ARMSelectClick();
    // Writes both files; closes with `result` when both were written. A text field holding
    // a character that Vorn.ini (cp1251) cannot hold stops it before anything is written.
    void SaveBtnClick(int result);
    // The proxy's address and port as they are to be saved: four numbers 0-255 separated by
    // points, and a number 1-65535; either may be empty, and a stored value left unchanged
    // passes as it is. Otherwise shows what is wrong, naming the field, puts the focus on it
    // and answers false.
    bool CheckProxy();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class TypedAddressValidator;

    void BuildMainSheet();
    void BuildBlankSheet();
    void BuildOperSheet();
    // The operation-group grid posts an edited flag at once.
    void PostOperationFlag(int position, const QVariant& oldValue);
    // The subdivision of the blank grid's current row; none before the grid shows the list
    // or when it has no row.
    std::optional<qint32> CurrentSubdivision();
    TDM::OperFlag Flag() const;
    QString TypeCaption() const;
    std::optional<qint32> ChosenAction() const;
    // Throws AppError naming the first text field of "Общее" that holds a character cp1251
    // lacks, and the character; shows that field.
    void CheckStorableTexts();

    TDM& dm_;
    QString folder_;
    BlankCodes blankCodeXMLDoc;
    bool blankCodesLoaded_ = false;
    bool vornReadable_ = false;     // Vorn.ini could be read when the dialog opened
    TypedAddressValidator* ipValidator_ = nullptr;
    QString storedSocket_;
};
