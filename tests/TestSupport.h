#pragma once
// Shared fixtures: a fresh temporary folder with the demo databases made by the project's
// own schema and generator, and a connection opened on them.

#include "Connection.h"
#include "DemoFacts.h"
#include "Money.h"

#include <QString>
#include <QStringList>
#include <Qt>

class QApplication;
class QPoint;
class QRect;
class QWidget;
class TDM;
class TfrmMain;
namespace ui { class DataGrid; }
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

namespace testing_support {

struct DemoDb {
    QTemporaryDir dir;
    QString mainFile;   // absolute path of the trade database
    QString buhFile;    // absolute path of the accounting database
    QString connectionString() const; // "Provider=SQLite;Data Source=...;Buh=..."
};

// Creates the demo databases in a new temporary folder for the reference date
// demo::pinnedToday(), so that the previous month is November 2026 (`documents` trade and as
// many accounting documents there, more in December up to the 13th; legacy: the old schema
// that start-up upgrades).
std::unique_ptr<DemoDb> makeDemoDb(int documents = 40, bool legacy = false);

// Opens a connection on a demo database.
std::unique_ptr<db::Connection> openDemo(const DemoDb& demo);

// The test program's QApplication (offscreen), created on first use.
QApplication* ensureApplication();

// Serves the event loop until `done` holds; false after two minutes (a guard against
// hanging, not a timing check).
bool waitFor(const std::function<bool()>& done);

// Writes a file (throws on failure).
void writeFile(const QString& path, const QByteArray& bytes);

// A mouse click (press and release) and a key stroke, sent straight to a widget.
void clickAt(QWidget* w, const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier);
void pressKey(QWidget* w, int code, const QString& text = {});

// The workstation started on a demo database as the program starts it: MdbConnect.ini
// beside it (the caller writes the other files first), the data module as DM and the main
// window with its create handler run. stop() ends any running worker and takes both down.
struct Workstation {
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMain> window;
    ~Workstation();
    void stop();
};
std::unique_ptr<Workstation> startWorkstation(const DemoDb& demo);

// The workstation as above with the demo's invoices written through its store, and the
// period of its pickers set to the demo month (where eleven of them lie).
std::unique_ptr<Workstation> startWorkstationWithInvoices(const DemoDb& demo);

// Runs SQL on the demo's trade file through a connection of its own (another workstation,
// a fault put in by a test).
void execOnDemo(const DemoDb& demo, const char* sql);

// The two ways a database stops a run: another workstation's lock that does not clear, and a
// database file that can no longer be opened; each with the start of the one Russian message.
struct Unavailability {
    const char* name;
    const char* text;
    bool lost;
};
inline constexpr Unavailability kUnavailabilities[] = {
    {"held lock", "База данных занята другим пользователем", false},
    {"lost connection", "Нет связи с базой данных", true},
};

// A socket on 127.0.0.1 that listens, so the kernel accepts connections, and that nobody
// reads: a server that never answers a login. Closed with the object.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }   // 0 when the socket could not be made

private:
    int socket_ = -1;
    int port_ = 0;
};

// Left and right end of the text (dark pixels) inside `r` of the widget's picture; -1 when
// it holds none.
std::pair<int, int> inkSpan(QWidget* widget, const QRect& r);

// The titles of a grid's visible columns that are not shown whole: the column reaches past
// the right edge of the rows (or starts left of it), or is narrower than its title (the
// lower part of a two-level one) in the title font with 3 pixels on each side.
QStringList cutColumns(const ui::DataGrid* grid);

} // namespace testing_support

// Exact decimal literal as Money: 1.005_m is 10050 ten-thousandths.
consteval Money operator""_m(const char* text) { return Money::fromScaled(demo::literals::operator""_m(text)); }
