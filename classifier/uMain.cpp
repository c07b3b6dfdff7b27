/*
 * Shows SprVid's goods kinds in a grid over an in-memory table, which OpenList fills from SelGroup
 * through SelGroupDSDE. A Tarnum edit is checked for length and then posted at once through the
 * driver's update query. The grid's sort markers re-sort the in-memory table. The menu command
 * runs UpdateNull and reads the list again. FormCreate must run before the window is shown: it
 * opens the connection from MdbConnect.ini.
 */
#include "uMain.h"

#include "ClassifierMain.h"
#include "db/DbError.h"
#include "text/Cp1251.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "ui/SortText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace tarnum {

// Set and deleted by ClassifierMain.
TfrmMain* frmMain = nullptr;

namespace {

// SprVid.Tarnum is varchar(10).
constexpr int kTarnumWidth = 10;

// The key fields the driver locates and updates by. They are defined as Int fields but get no grid
// column.
const QString kKeyFields[] = {QStringLiteral("KodGr"), QStringLiteral("KodPGr"), QStringLiteral("KodVid")};

QStringList keyFields()
{
    return {std::begin(kKeyFields), std::end(kKeyFields)};
}

// Delphi's clCream.
const QColor kGroupColor(255, 251, 240);

} // namespace

// SelGroupDSDE holds references to SelGroup and UpdateTarnum, which are declared before it, so
// both exist when it is built.
TfrmMain::TfrmMain(const QString& programDir, QWidget* parent)
    : QMainWindow(parent),
      // SelGroup's text with the key of SprVid added: the write-back finds the row by it.
      SelGroup(MDBConnection, QStringLiteral("SelGroup"), db::SqlText::lines(QStringLiteral("classifier/SelGroupKeys"))),
      UpdateTarnum(db::Query::fromSql(MDBConnection, QStringLiteral("classifier/UpdateTarnum"))),
      SelGroupDSDE(SelGroup, UpdateTarnum, keyFields()),
      UpdateNull(db::Query::fromSql(MDBConnection, QStringLiteral("classifier/UpdateNull"))),
      programDir_(programDir)
{
    setWindowTitle(QStringLiteral("Классификатор v1.2.1"));
    setMinimumSize(900, 512);
    resize(900, 512);
    // Centred on the primary screen, if there is one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    using db::FieldType;
    SelGroup.defineField(QStringLiteral("NameGr"), FieldType::Text, 30, true);
    SelGroup.defineField(QStringLiteral("NameVid"), FieldType::Text, 20, true);
    SelGroup.defineField(QStringLiteral("NamePGr"), FieldType::Text, 30, true);
    SelGroup.defineField(QStringLiteral("Tarnum"), FieldType::Text, kTarnumWidth, false);
    for (const QString& k : kKeyFields)
        SelGroup.defineField(k, FieldType::Int, 0, true);

    MainMenu = menuBar();
    DeleteNullMMBtn = MainMenu->addAction(QStringLiteral("Удалить <NULL>"));
    connect(DeleteNullMMBtn, &QAction::triggered, this, [this] { ui::guarded(this, [this] { DeleteNullMMBtnClick(); }); });

    GroupsDBGridEh = new ui::DataGrid(this);
    setCentralWidget(GroupsDBGridEh);
    GroupsDBGridEh->setColumns({
        {.field = QStringLiteral("NameGr"), .title = QStringLiteral("Группа"), .visible = false},
        {.field = QStringLiteral("NamePGr"), .title = QStringLiteral("Подгруппа"), .visible = false},
        {.field = QStringLiteral("NameVid"), .title = QStringLiteral("Вид"), .width = 220, .readOnly = true},
        {.field = QStringLiteral("Tarnum"), .title = QStringLiteral("Tarnum"), .width = 146},
    });
    GroupsDBGridEh->setDataset(&SelGroupMemTable);
    GroupsDBGridEh->setRowIndicator(true);
    GroupsDBGridEh->setSearchPanel(true);
    GroupsDBGridEh->setFindDialog(true);
    GroupsDBGridEh->setColumnsResizable(true);
    GroupsDBGridEh->setColumnsMovable(true);
    GroupsDBGridEh->setSortMarking(true, true);
    // Rows are grouped under the hidden group and subgroup columns.
    GroupsDBGridEh->setGrouping({QStringLiteral("NameGr"), QStringLiteral("NamePGr")}, kGroupColor);
    // The grid has stored the edit in the in-memory row; the row is posted at once.
    GroupsDBGridEh->setPostHandler([this](int position, int column, const QVariant&) {
        // The handler is called for any column; only Tarnum, matched case-insensitively, is
        // written back. A throw here reaches the grid.
        if (GroupsDBGridEh->column(column).field.compare(QLatin1String("Tarnum"), Qt::CaseInsensitive) == 0)
            SelGroupMemTableTarnumChange(position);
    });
    connect(GroupsDBGridEh, &ui::DataGrid::sortMarkingChanged, this,
            [this] { ui::guarded(this, [this] { GroupsDBGridEhSortMarkingChanged(); }); });
}

TfrmMain::~TfrmMain() = default;

bool TfrmMain::FormCreate()
{
    const QString iniPath = QDir(programDir_).filePath(QStringLiteral("MdbConnect.ini"));
    // Without the ini file, FormCreate returns false, and ClassifierMain then neither shows the
    // window nor runs the loop.
    if (!QFileInfo(iniPath).isFile()) {
        ui::showMessage(this, ui::BoxKind::Plain, ClassifierTitle(), QStringLiteral("Нет файла MdbConnect.ini"));
        return false;
    }
    ui::guarded(this, [&] {
        try {
            // Closed first, so the connection is always set up afresh from the ini file's first
            // line.
            MDBConnection.close();
            MDBConnection.setBaseDir(programDir_);
            MDBConnection.setConnectionString(text::readFirstLineCp1251(iniPath));
            MDBConnection.open();
            OpenList();
        } catch (const db::DbError& e) {
            // A database that cannot be used: said once, naming the key that leads to it.
            if (!e.isUnavailable())
                throw;
            throw AppError(e.startUpText());
        }
    });
    return true;
}

void TfrmMain::OpenList()
{
    // The table is emptied and the grid reloaded before SelGroup reopens, so the grid never shows
    // rows of a closed query. The sort markers are cleared because fill drops the table's sort.
    SelGroupMemTable.clear();
    SelGroup.close();
    GroupsDBGridEh->setSortMarkers({});
    GroupsDBGridEh->reload();
    SelGroup.open();
    SelGroupDSDE.fill(SelGroupMemTable);
    GroupsDBGridEh->reload();
}

void TfrmMain::SelGroupMemTableTarnumChange(int position)
{
    const QVariant code = SelGroupMemTable.valueAt(position, SelGroupMemTable.fieldIndex(QStringLiteral("Tarnum")));
    // Refused here rather than by the database, whose message would not say what is wrong.
    if (!code.isNull() && code.toString().toUcs4().size() > kTarnumWidth)
        throw ETarnumException(
            QStringLiteral("Код не записан: в поле Tarnum помещается не более %1 символов").arg(kTarnumWidth).toStdString());
    SelGroupDSDE.post(SelGroupMemTable, position);
}

void TfrmMain::GroupsDBGridEhSortMarkingChanged()
{
    // An empty table has nothing to sort.
    if (SelGroupMemTable.rowCount() == 0)
        return;
    SortByGridMarkers(GroupsDBGridEh);
    SelGroupMemTable.first();
    GroupsDBGridEh->reload();
}

void TfrmMain::SortByGridMarkers(ui::DataGrid* grid)
{
    const std::vector<ui::SortMarker>& markers = grid->sortMarkers();
    if (markers.empty())
        return;
    // Builds sort text such as "NameVid DESC, Tarnum ASC" for markers on Вид descending and then
    // Tarnum ascending.
    QString order;
    for (const ui::SortMarker& m : markers) {
        const QString field = grid->column(m.column).field;
        // Markers after the first unnamed column are dropped.
        if (field.isEmpty())
            break; // the list ends at a column it cannot name
        if (!order.isEmpty())
            order += QStringLiteral(", ");
        order += field + (m.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    SelGroupMemTable.setSort(ui::parseSortText(order));
}

void TfrmMain::DeleteNullMMBtnClick()
{
    // If the update throws, the message and the reload are skipped.
    UpdateNull.exec();
    ui::showMessage(this, ui::BoxKind::Plain, ClassifierTitle(), QStringLiteral("Обновление таблицы завершено"));
    OpenList();
}

} // namespace tarnum
