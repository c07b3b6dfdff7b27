#pragma once
// Shared fixtures: a fresh temporary folder with the demo databases made by the project's
// own schema and generator, and a connection opened on them.

#include "Connection.h"
#include "DemoFacts.h"
#include "Money.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <Qt>

struct sqlite3;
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
#include <vector>

namespace testing_support {

struct DemoDb {
    DemoDb();
    // "sarvik-test-XXXXXX" whatever the application's name (a test may give it a Russian
    // one): tests write the folder's path into MdbConnect.ini, which the program reads as
    // cp1251, so the path stays ASCII.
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

// A copy of the demo's trade file (made by the engine) whose pages after the first are
// zeros: its tables cannot be read.
void writeDamagedCopy(const DemoDb& demo, const QString& path);
// A file of another program (XML text) where a database file should be.
void writeForeignFile(const QString& path);

// The ways a database stops a run, each made for real on the demo's trade file: another
// workstation's lock that does not clear; a database file that can no longer be opened;
// a disk that fails every read and write of the file; a file whose pages are damaged; a
// disk with no room for a write; a file that may be read but not written. Each with a part
// of its one Russian message.
enum class Fault { HeldLock, LostConnection, FailingDisk, DamagedFile, DiskFull, ReadOnlyFile };
struct Unavailability {
    const char* name;
    const char* text;
    Fault fault;
    bool failsReads;   // reads fail too (a lock and a write-protected file stop only writes)
    bool reconnects;   // the connection is made anew, with the fault and after it: its
                       // temporary tables go
};
inline constexpr Unavailability kUnavailabilities[] = {
    {"held lock", "База данных занята другим пользователем", Fault::HeldLock, false, false},
    {"lost connection", "Нет связи с базой данных", Fault::LostConnection, true, true},
    {"failing disk", "Нет связи с базой данных", Fault::FailingDisk, true, false},
    {"damaged file", "поврежден", Fault::DamagedFile, true, false},
    {"full disk", "места на диске", Fault::DiskFull, false, false},
    {"read-only file", "только для чтения", Fault::ReadOnlyFile, false, true},
};

// For the object's life the process's descriptors of the file `path` (those the engine
// opened) lead to what `replacement` leads to instead: a folder fails every read and write
// of the engine, /dev/full every write. `replacement` is taken over and closed here.
// Throws when no descriptor leads to the file.
class DescriptorSwap {
public:
    DescriptorSwap(const QString& path, int replacement);
    ~DescriptorSwap();
    DescriptorSwap(const DescriptorSwap&) = delete;
    DescriptorSwap& operator=(const DescriptorSwap&) = delete;

private:
    std::vector<std::pair<int, int>> swapped_;   // the engine's descriptor, the saved one
};

// The calling thread gives up, for the object's life, its power to open any file whatever
// the file's mode (root holds it): a mode then refuses what it refuses an operator.
// Capabilities belong to a thread; elsewhere nothing changes.
class NoModeOverride {
public:
    NoModeOverride();
    ~NoModeOverride();
    NoModeOverride(const NoModeOverride&) = delete;
    NoModeOverride& operator=(const NoModeOverride&) = delete;

private:
    unsigned int saved_[6] {};   // the thread's two capability sets as read (three words each)
    bool changed_ = false;
};

// One of those conditions put on a connection to the demo's files and taken away again.
// Nothing here opens the database files but the engine: the failing disk and the damaged
// file replace what the engine's own descriptors of the trade file lead to (a folder,
// a file of zeros), after another connection has moved every page into the file and
// changed the database, so that the connection reads the file anew; the full disk puts
// the kernel's full device (/dev/full) under the descriptors of the write-ahead log. The
// read-only file is write-protected while the fault lasts and the connection is opened on
// it then (the thread gives up its power to override file modes for the open, so that this
// holds for root too).
class DatabaseFault {
public:
    DatabaseFault(const Unavailability& kind, db::Connection& connection, const DemoDb& demo);
    ~DatabaseFault();   // clear()
    DatabaseFault(const DatabaseFault&) = delete;
    DatabaseFault& operator=(const DatabaseFault&) = delete;

    // Puts the fault in place; any thread, between two statements of the connection.
    // `reconnected` runs after the connection is made anew on a read-only file (to build
    // again the temporary tables that went with the old one).
    void arm(const std::function<void()>& reconnected = {});
    // Takes it away; the connection works again (made anew when the kind reconnects).
    void clear();

private:
    // Another connection moves every page into the file and empties the log; with `change`
    // it then changes the database, so that the connection drops the pages it holds.
    void settle(bool change);

    Unavailability kind_;
    db::Connection& connection_;
    const DemoDb& demo_;
    bool armed_ = false;
    sqlite3* lock_ = nullptr;
    std::unique_ptr<DescriptorSwap> swap_;
    QFileDevice::Permissions mode_;   // the read-only file's own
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

// The files of a demo's two databases with their -wal and -shm files.
QStringList databaseFiles(const DemoDb& demo);

// This process's POSIX locks on `files` as /proc/locks lists them, one "<file name>
// READ|WRITE <start>-<end>" each, sorted. On Linux closing any descriptor of a file drops
// all of them: a set that shrinks while no transaction ended tells that something of the
// process opened and closed a database file.
QStringList locksHeldOn(const QStringList& files);

// Which of `names` in `folder` any process opened between the watch's making and
// opened(): inotify's IN_OPEN, in the order met, once each.
class OpenWatch {
public:
    OpenWatch(const QString& folder, const QStringList& names);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    QStringList opened();

private:
    int fd_ = -1;
    QStringList names_;
    QStringList opened_;
};

// Choosing a print file from a print preview, as the operator may: `openPreview` opens the
// preview (a "Печать" button); its print action opens Qt's print dialog, whose output file
// is set to one in `folder`; its browse button opens Qt's file dialog there, which lists the
// folder and is cancelled; a path in `folder` typed into the output-file field has its
// completer list the folder; then the print dialog and the preview are cancelled. Says what
// it met; every dialog is closed when it returns.
struct PrintFileChoice {
    bool printDialog = false;   // the preview's print action opened the print dialog
    QString browsedIn;          // the folder Qt's file dialog opened in
    bool listed = false;        // that dialog listed `folder`
    bool completed = false;     // the output-file field's completer listed `folder`
};
PrintFileChoice choosePrintFile(const QString& folder, const std::function<void()>& openPreview);

// Left and right end of the text (dark pixels) inside `r` of the widget's picture; -1 when
// it holds none.
std::pair<int, int> inkSpan(QWidget* widget, const QRect& r);

// A disk that fails the writes of the action under test, each way a genuine failing write(2)
// in the code's own path:
// - SizeLimit: no file of the process may grow past 16 bytes (RLIMIT_FSIZE, SIGXFSZ
//   ignored): a write past it is cut short, the next one fails with EFBIG. Root too.
// - Full: a 64 KiB tmpfs mounted over `folder`, filled by fail(): writes fail with ENOSPC.
//   Only where the process may mount (root with the right to); elsewhere available() is false.
// The constructor empties `folder` and makes it anew; a way this machine cannot make is
// noted on stdout. Between fail() and heal() the database's own writes fail too: keep only
// the action inside. The destructor heals and unmounts.
class FailingDisk {
public:
    enum Kind { SizeLimit, Full };
    FailingDisk(Kind kind, const QString& folder);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    bool available() const { return available_; }
    const char* name() const;
    // The cause a message about the failed write must name.
    QString cause() const;
    void fail();
    void heal();

private:
    Kind kind_;
    QString folder_;
    bool available_ = true;
    bool mounted_ = false;
    bool failing_ = false;
    unsigned long long oldLimit_[2] = {0, 0};
    void (*oldHandler_)(int) = nullptr;
};
inline constexpr FailingDisk::Kind kDiskFaults[] = {FailingDisk::SizeLimit, FailingDisk::Full};

// The titles of a grid's visible columns that are not shown whole: the column reaches past
// the right edge of the rows (or starts left of it), or is narrower than its title (the
// lower part of a two-level one) in the title font with 3 pixels on each side.
QStringList cutColumns(const ui::DataGrid* grid);

} // namespace testing_support

// Exact decimal literal as Money: 1.005_m is 10050 ten-thousandths.
consteval Money operator""_m(const char* text) { return Money::fromScaled(demo::literals::operator""_m(text)); }
