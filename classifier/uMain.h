#pragma once
// The classifier's one window: the goods kinds of SprVid under their group and subgroup in
// an in-memory table, each edited commodity code written back to SprVid at once, and the
// menu command that clears the placeholder codes "<NULL>". The window holds the connection
// and the queries itself. GUI thread only.
// (A class of its own, in its own namespace: the workstation's main window has the same name.)

#include "AppError.h"
#include "DataSetDriver.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "ui/DataGrid.h"

#include <QMainWindow>
#include <stdexcept>

class QAction;
class QMenuBar;

namespace tarnum {

// A code that SprVid.Tarnum cannot hold; the message is the user's.
class ETarnumException : public AppError {
public:
    using AppError::AppError;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `programDir`: the folder of the executable, where MdbConnect.ini lies.
    explicit TfrmMain(const QString& programDir, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start: false when MdbConnect.ini is missing (the message has been shown and the
    // program is to end). A failure after that is shown in the error box and leaves the
    // list empty; the program runs on.
    bool FormCreate();

    // Posts the edited code of the in-memory row at `position`; throws when it cannot be
    // stored (the grid then puts the old value back and shows the error).
    void SelGroupMemTableTarnumChange(int position);
    // Sorts the list by the grid's sort markers and goes to the first row.
    void GroupsDBGridEhSortMarkingChanged();
    // Clears the placeholder codes, says so and reads the list again. Throws DbError.
    void DeleteNullMMBtnClick();

    db::Connection MDBConnection;
    db::Query SelGroup;
    db::Query UpdateTarnum;    // the driver's update of one SprVid row by its key
    DataSetDriver SelGroupDSDE;
    db::Dataset SelGroupMemTable;
    ui::DataGrid* GroupsDBGridEh;
    db::Query UpdateNull;
    QMenuBar* MainMenu;
    QAction* DeleteNullMMBtn;

private:
    void SortByGridMarkers(ui::DataGrid* grid);
    // Closes the in-memory table and SelGroup, opens SelGroup and copies it into the table.
    void OpenList();

    QString programDir_;
};

// The classifier's main window while the program runs.
extern TfrmMain* frmMain;

} // namespace tarnum
