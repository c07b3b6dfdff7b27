/*
 * Helpers for tests of the workstation: they build the demo databases in a temporary folder, open
 * them directly or through a full TDM and TfrmMain, and drive widgets with synthetic mouse and key
 * events. Most of the rest provokes failures on Linux. DatabaseFault arms and clears one kind of
 * database unavailability on a live connection by holding a lock, pointing the connection
 * elsewhere, swapping the process's descriptors of a file (DescriptorSwap) or dropping the DAC
 * override capability (NoModeOverride). FailingDisk fills a small tmpfs or lowers the file size
 * limit. Other helpers read /proc for descriptors and POSIX locks, watch opens with inotify, and
 * walk the print dialogs to check file-name completion.
 */
#include "TestSupport.h"
#include "DemoFacts.h"
#include <sqlite3.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QWidget>
#include "DemoInvoices.h"

#include "DemoData.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/DataGrid.h"
#include "ui/WorkerThread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSet>
#include <QTimer>
#include <map>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace testing_support {

// The trailing XXXXXX of the pattern is replaced with unique characters; whether the folder could
// be made is checked by makeDemoDb through dir.isValid().
DemoDb::DemoDb() : dir(QDir::tempPath() + QStringLiteral("/sarvik-test-XXXXXX"))
{
}

QString DemoDb::connectionString() const
{
    // Same form as the one main uses, but it carries the full paths of both files rather than bare
    // names; Buh names the accounting database.
    return QStringLiteral("Provider=SQLite;Data Source=%1;Buh=%2").arg(mainFile, buhFile);
}

// Builds both databases with the pinned reference date, so the demo's periods do not depend on the
// day the tests run; linesPerDocument keeps the Options default. Throws when the folder cannot be
// made, and lets through whatever createDemoDatabases throws.
std::unique_ptr<DemoDb> makeDemoDb(int documents, bool legacy)
{
    auto demo = std::make_unique<DemoDb>();
    if (!demo->dir.isValid())
        throw std::runtime_error("cannot create a temporary folder: " +
                                 demo->dir.errorString().toStdString());
    demo->mainFile = demo->dir.filePath(QStringLiteral("sarvik.db"));
    demo->buhFile = demo->dir.filePath(QStringLiteral("sarvik-buh.db"));
    demo::Options options;
    options.documents = documents;
    options.legacy = legacy;
    options.today = demo::pinnedToday(); // November 2026 is then the previous month
    demo::createDemoDatabases(demo->mainFile, demo->buhFile, options);
    return demo;
}

// Opens a connection on the demo without any workstation: the base folder is the demo folder and
// the string carries full paths. Whatever open() throws reaches the caller, who owns the returned
// connection.
std::unique_ptr<db::Connection> openDemo(const DemoDb& demo)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setBaseDir(demo.dir.path());
    connection->setConnectionString(demo.connectionString());
    connection->open();
    return connection;
}

// Creates one QApplication for the process the first time it is needed and reuses it after that.
// argc and argv are static because QApplication keeps referring to them for its whole lifetime. If
// a plain QCoreApplication already exists, the cast gives nullptr.
QApplication* ensureApplication()
{
    static int argc = 1;
    static char arg0[] = "sarvik-test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Runs the event loop in slices of at most 10 ms until done() holds, so queued signals and worker
// results can arrive. Returns false after 120000 ms. done() is checked first, so a condition that
// already holds returns at once without processing any events.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Creates or truncates the file, and throws unless every byte was written.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Sends a left-button press and release at p, in w's coordinates, straight to w without the window
// system. The press reports LeftButton as held and the release reports NoButton, as a real click
// does.
void clickAt(QWidget* w, const QPoint& p, Qt::KeyboardModifiers mods)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

// Delivers a key press and release with no modifiers straight to w. text is what an editor
// inserts, which is why PrintFileChooser can send Key_A with each character it types.
void pressKey(QWidget* w, int code, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

Workstation::~Workstation()
{
    stop();
}

// Tears down in order: first the worker threads are finished so none still uses the window or
// module, then the window that was built from the data module, then the module itself. The global
// DM is cleared only if it still points at this module.
void Workstation::stop()
{
    ui::WorkerThread::finishAll();
    window.reset();
    if (DM == dm.get())
        DM = nullptr;
    dm.reset();
}

// Starts the main window the way the program does. It writes MdbConnect.ini into the demo folder
// (the connection string plus CRLF), creates TDM on that folder and runs DataModuleCreate. It then
// sets the module as the global DM before TfrmMain is built and FormCreate runs.
std::unique_ptr<Workstation> startWorkstation(const DemoDb& demo)
{
    ensureApplication();
    writeFile(QDir(demo.dir.path()).filePath(QStringLiteral("MdbConnect.ini")), demo.connectionString().toUtf8() + "\r\n");
    auto ws = std::make_unique<Workstation>();
    ws->dm = std::make_unique<TDM>(demo.dir.path());
    ws->dm->DataModuleCreate();
    DM = ws->dm.get();
    ws->window = std::make_unique<TfrmMain>(*ws->dm);
    ws->window->FormCreate();
    return ws;
}

// Adds the demo invoices for the own payer at the pinned date, and throws unless exactly 13 were
// written. It then sets the period pickers to the first and last day of the demo month. For a
// month starting on 1 November, daysInMonth is 30, and the end is 1 November plus 29 days, which
// is 30 November.
std::unique_ptr<Workstation> startWorkstationWithInvoices(const DemoDb& demo)
{
    auto ws = startWorkstation(demo);
    if (WriteDemoInvoices(*ws->dm, demo::kOwnPayerId, demo::pinnedToday()) != 13)
        throw std::runtime_error("the demo's invoices were not all written");
    const QDate month = demo::demoMonthStart(demo::pinnedToday());
    ws->window->FirstPicker->setDate(month);
    ws->window->SecondPicker->setDate(month.addDays(month.daysInMonth() - 1));
    return ws;
}

// Runs SQL on the trade file through a separate SQLite handle, outside any db::Connection, so a
// test can change the file behind the workstation's back. The message is copied before
// sqlite3_free releases it, and the handle is closed before the exception leaves.
void execOnDemo(const DemoDb& demo, const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(demo.mainFile.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the demo file");
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

// Copies the trade database with SQLite's online backup, so the copy starts as a consistent file.
// It then overwrites everything after the first 4096 bytes with zeros while keeping the size, so
// the first bytes with the SQLite header stay intact. For example, a 20480-byte copy keeps bytes 0
// to 4095 and gets 16384 zeros from offset 4096 on. Throws if the copy fails or the file is not
// larger than 8192 bytes.
void writeDamagedCopy(const DemoDb& demo, const QString& path)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    sqlite3_open_v2(demo.mainFile.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(path.toUtf8().constData(), &to);
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    const bool copied = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
    sqlite3_backup_finish(copy);
    sqlite3_close(to);
    sqlite3_close(from);
    QFile f(path);
    const qint64 page = 4096;
    if (!copied || !f.open(QIODevice::ReadWrite) || f.size() <= 2 * page || !f.seek(page)
        || f.write(QByteArray(int(f.size() - page), '\0')) != f.size() - page)
        throw std::runtime_error("cannot make a damaged copy of the demo file");
}

// Repeats a short XML text until the file holds at least 16384 bytes, giving a file of plausible
// size that is not a SQLite database.
void writeForeignFile(const QString& path)
{
    QByteArray text;
    while (text.size() < 16384)
        text += "<?xml version=\"1.0\"?><blankCode><divisionList/></blankCode>\n";
    writeFile(path, text);
}

namespace {

// Like execOnDemo, but on a handle the caller keeps open, and the exception names the SQL as well
// as the engine's message.
void execOn(sqlite3* h, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string(sql) + ": " + message);
}

// The process's descriptors that lead to `path` (read from /proc, which opens nothing).
std::vector<int> descriptorsOf(const QString& path)
{
    // Both sides are compared as canonical paths, because the /proc links hold the kernel's
    // resolved path; a folder reached through a symlink would otherwise never match.
    const QByteArray target = QFileInfo(path).canonicalFilePath().toLocal8Bit();
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        throw std::runtime_error("cannot list /proc/self/fd");
    // The listing's own directory stream also shows up in /proc/self/fd, so it is skipped along
    // with the dot entries.
    const int own = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const int fd = atoi(e->d_name);
        if (e->d_name[0] == '.' || fd == own)
            continue;
        char link[PATH_MAX];
        // readlink writes no terminating zero; only the n bytes it returns are compared.
        const ssize_t n = readlink(QByteArray("/proc/self/fd/").append(e->d_name).constData(), link, sizeof link - 1);
        if (n > 0 && QByteArray(link, int(n)) == target)
            fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

} // namespace

// Makes every descriptor that leads to path refer to the replacement's open file instead. Each
// original is first duplicated to a saved number of 3 or above, clear of the standard streams.
// dup2 then puts the replacement under the old number, so code holding that number now reads and
// writes the replacement. The replacement itself is closed afterwards, since each swapped number
// keeps it open. Throws on a negative replacement, which is what a failed open gives, or when no
// descriptor leads to path.
DescriptorSwap::DescriptorSwap(const QString& path, int replacement)
{
    if (replacement < 0)
        throw std::runtime_error("cannot make the replacement of " + path.toStdString());
    for (const int fd : descriptorsOf(path)) {
        const int saved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::dup2(replacement, fd);
        swapped_.emplace_back(fd, saved);
    }
    ::close(replacement);
    if (swapped_.empty())
        throw std::runtime_error("no descriptor leads to " + path.toStdString());
}

// Puts each original file back under its own number and closes the saved duplicate.
DescriptorSwap::~DescriptorSwap()
{
    for (const auto& [fd, saved] : swapped_) {
        ::dup2(saved, fd);
        ::close(saved);
    }
}

// Drops CAP_DAC_OVERRIDE from the effective set for this object's lifetime, so a process that has
// it, such as root, is held to the file mode bits. Version 3 of the interface uses two data
// structs, hence the size check. CAP_DAC_OVERRIDE is below 32, so its bit lies in the first
// struct. Only the effective bit is cleared and it stays permitted, so the destructor can raise it
// again. changed_ records whether capset took effect.
NoModeOverride::NoModeOverride()
{
    static_assert(sizeof saved_ == 2 * sizeof(__user_cap_data_struct));
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] {};
    if (syscall(SYS_capget, &header, caps) != 0)
        return;
    std::memcpy(saved_, caps, sizeof saved_);
    caps[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    changed_ = syscall(SYS_capset, &header, caps) == 0;
}

// Writes back the saved sets only when the constructor changed them.
NoModeOverride::~NoModeOverride()
{
    if (!changed_)
        return;
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] {};
    std::memcpy(caps, saved_, sizeof saved_);
    syscall(SYS_capset, &header, caps);
}

// Keeps references to the connection and the demo, so both must outlive the fault; nothing changes
// until arm().
DatabaseFault::DatabaseFault(const Unavailability& kind, db::Connection& connection, const DemoDb& demo)
    : kind_(kind), connection_(connection), demo_(demo)
{
}

// Exceptions from clear() are swallowed because they must not leave a destructor.
DatabaseFault::~DatabaseFault()
{
    try {
        clear();
    } catch (...) {
    }
}

// Opens the trade file through a separate SQLite handle that waits up to 5 s for locks, and
// checkpoints the log. With change set, it also commits a user_version one higher, a write the
// watched connection did not make; a version of 7, for instance, becomes 8. If the read step gives
// no row, the version is taken as 0. The handle is closed on every path, and errors are rethrown.
void DatabaseFault::settle(bool change)
{
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(demo_.mainFile.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(other);
        throw std::runtime_error("cannot open the demo file");
    }
    sqlite3_busy_timeout(other, 5000);
    try {
        // Every page into the file, the log emptied.
        execOn(other, "PRAGMA wal_checkpoint(TRUNCATE)");
        if (change) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(other, "PRAGMA user_version", -1, &st, nullptr);
            const int version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
            sqlite3_finalize(st);
            execOn(other, QByteArray("PRAGMA user_version = ").append(QByteArray::number(version + 1)).constData());
        }
    } catch (...) {
        sqlite3_close(other);
        throw;
    }
    sqlite3_close(other);
}

// Puts the connection into the kind of unavailability chosen at construction; armed_ makes a
// second call before clear() do nothing. Only ReadOnlyFile calls reconnected, after the connection
// has been reopened.
void DatabaseFault::arm(const std::function<void()>& reconnected)
{
    if (armed_)
        return;
    armed_ = true;
    switch (kind_.fault) {
    // Another handle takes the write lock with BEGIN IMMEDIATE and keeps it until clear(). The
    // connection's busy timeout drops to 50 ms so its attempts give up quickly, while the lock
    // holder itself never waits.
    case Fault::HeldLock:
        connection_.setBusyTimeout(50);
        sqlite3_open_v2(demo_.mainFile.toUtf8().constData(), &lock_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(lock_, 0);
        execOn(lock_, "BEGIN IMMEDIATE");
        break;
    case Fault::LostConnection: {
        // The file's folder is gone: where the file was, nothing opens.
        const QString gone = QDir(demo_.dir.path()).filePath(QStringLiteral("gone.db"));
        QDir().mkpath(gone);
        connection_.close();
        connection_.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + gone);
        break;
    }
    case Fault::FailingDisk:
        // A folder: every read fails (EISDIR), and so does every write (EBADF).
        settle(true);
        // The replacement is a read-only descriptor of the demo folder; if that open fails,
        // DescriptorSwap throws.
        swap_ = std::make_unique<DescriptorSwap>(
            demo_.mainFile, ::open(demo_.dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        break;
    case Fault::DamagedFile: {
        // Zeros where the pages were: no page is what its parent says it is.
        settle(true);
        const QString zeros = QDir(demo_.dir.path()).filePath(QStringLiteral("zeros.bin"));
        // ftruncate gives a file of the main file's exact size that reads as zeros throughout.
        // When ftruncate fails, the descriptor is closed and -1 makes DescriptorSwap throw.
        int replacement = ::open(zeros.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (replacement >= 0 && ::ftruncate(replacement, QFileInfo(demo_.mainFile).size()) != 0) {
            ::close(replacement);
            replacement = -1;
        }
        swap_ = std::make_unique<DescriptorSwap>(demo_.mainFile, replacement);
        break;
    }
    case Fault::DiskFull:
        // The log, where every write goes first, on the kernel's full device: each write
        // fails with "no space left on device" (ENOSPC). The log is empty, so nothing is
        // read from it.
        settle(false);
        // Requires that the process holds the -wal file open at this point; otherwise
        // DescriptorSwap finds no descriptor and throws.
        swap_ = std::make_unique<DescriptorSwap>(demo_.mainFile + QStringLiteral("-wal"),
                                                 ::open("/dev/full", O_RDWR | O_CLOEXEC));
        break;
    case Fault::ReadOnlyFile: {
        // Opened while writing the file is refused: the engine opens it for reading only.
        connection_.close();
        // The mode is saved so clear() can put it back on the file and on the log files made while
        // it was read-only.
        mode_ = QFile::permissions(demo_.mainFile);
        QFile::setPermissions(demo_.mainFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        {
            // Inside this block the process lacks DAC override, so even as root the open honours
            // the read-only mode; the capability comes back when the block ends.
            NoModeOverride plainRights;
            connection_.open();
        }
        if (reconnected)
            reconnected();
        break;
    }
    }
}

// Undoes what arm() did for the same kind and disarms; if the fault was never armed, it does
// nothing.
void DatabaseFault::clear()
{
    if (!armed_)
        return;
    armed_ = false;
    switch (kind_.fault) {
    case Fault::HeldLock:
        // Rolling back ends the immediate transaction, and with it the write lock, before the
        // handle closes.
        sqlite3_exec(lock_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lock_);
        lock_ = nullptr;
        break;
    case Fault::LostConnection:
        connection_.close();
        connection_.setConnectionString(demo_.connectionString());
        connection_.open();
        break;
    case Fault::FailingDisk:
    case Fault::DamagedFile:
    case Fault::DiskFull:
        // Dropping the swap puts the original files back under their descriptor numbers.
        swap_.reset();
        // The connection may hold pages it read while the file was damaged.
        settle(true);
        break;
    case Fault::ReadOnlyFile:
        // Closed before the mode is restored, so the reopen below finds the files writable again.
        connection_.close();
        // The engine made its log and shared-memory files with the mode of the database file.
        for (const char* suffix : {"", "-wal", "-shm"})
            if (QFileInfo::exists(demo_.mainFile + QLatin1String(suffix)))
                QFile::setPermissions(demo_.mainFile + QLatin1String(suffix), mode_);
        connection_.open();
        break;
    }
}

// Listens on a loopback TCP port that the kernel picks, since the zeroed address asks for port 0,
// and never accepts. A client can connect into the backlog of 8, but nothing is ever read or
// answered. port_ is set only when bind, listen and getsockname all succeed.
SilentServer::SilentServer()
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(socket_, 8) == 0
        && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    if (socket_ >= 0)
        ::close(socket_);
}

// Renders the widget and scans the columns of r from left to right, stopping each column at its
// first pixel darker than gray 100. It returns the first and last column that hold such a pixel,
// or {-1, -1} if none does. For example, dark pixels only in columns 12 to 40 give {12, 40}.
std::pair<int, int> inkSpan(QWidget* widget, const QRect& r)
{
    const QImage image = widget->grab().toImage();
    int left = -1, right = -1;
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return {left, right};
}

// Lists six paths, each database with its -wal and -shm companions, whether or not they exist yet.
QStringList databaseFiles(const DemoDb& demo)
{
    QStringList files;
    for (const QString& db : {demo.mainFile, demo.buhFile})
        files << db << db + QStringLiteral("-wal") << db + QStringLiteral("-shm");
    return files;
}

QStringList locksHeldOn(const QStringList& files)
{
    // A lock's file as /proc/locks names it: "<major>:<minor>:<inode>", major and minor in hex.
    std::map<QString, QString> byId;
    // Paths that do not exist are skipped, so the list from databaseFiles can be passed as it is.
    for (const QString& path : files) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // For example, device 8:1 with inode 5678 gives 08:01:5678.
        const QString id = QStringLiteral("%1:%2:%3")
                               .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(quint64(st.st_ino));
        byId[id] = QFileInfo(path).fileName();
    }
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/locks");
    const QString self = QString::number(::getpid());
    QStringList held;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 1073741826 1073741826"; a waiter's line has
    // "->" after the number.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        // A waiter's line has "->" as its second field, so it fails the POSIX test and only
        // granted locks are kept. f[4] is the owning process, which limits the result to this
        // process.
        if (f.size() < 8 || f[1] != QLatin1String("POSIX") || f[4] != self)
            continue;
        const auto file = byId.find(f[5]);
        if (file != byId.end())
            held << QStringLiteral("%1 %2 %3-%4").arg(file->second, f[3], f[6], f[7]);
    }
    // The kernel's table is read while other threads may take and drop locks, and may then
    // show an entry twice: the set of locks is what counts.
    held.sort();
    held.removeDuplicates();
    return held;
}

// Watches every open of a file in folder. The descriptor is non-blocking so opened() can drain it
// without waiting. Throws if either step fails.
OpenWatch::OpenWatch(const QString& folder, const QStringList& names) : names_(names)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) < 0)
        throw std::runtime_error("cannot watch " + folder.toStdString());
}

OpenWatch::~OpenWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Reads queued events until read returns nothing more, which a non-blocking read does when the
// queue is empty. Each watched name is added the first time it is seen, in order of first opening.
// opened_ builds up across calls, so a name seen by an earlier call stays in the list.
QStringList OpenWatch::opened()
{
    // Aligned for inotify_event so events can be read in place from the buffer.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            const QString name = e->len ? QFile::decodeName(e->name) : QString();
            if (names_.contains(name) && !opened_.contains(name))
                opened_ << name;
            // Each event is its fixed header followed by len bytes of name, padding included.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return opened_;
}

namespace {

// Drives choosePrintFile from the dialogs' own event loops: a poll that acts on the modal
// dialog on top, one step after another, and a watch for the file dialog's showing.
class PrintFileChooser : public QObject {
public:
    // Sees every object's events through the application-wide filter and polls the top modal
    // dialog every 20 ms. The clock for the 120 s guard starts here. folder_ is kept absolute and
    // cleaned so it can be compared with the paths the file models report.
    explicit PrintFileChooser(const QString& folder) : folder_(QDir::cleanPath(QDir(folder).absolutePath()))
    {
        qApp->installEventFilter(this);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { step(); });
        poll_.start(20);
        clock_.start();
    }
    ~PrintFileChooser() override { qApp->removeEventFilter(this); }

    // Filled in as the steps meet each dialog; choosePrintFile returns it.
    PrintFileChoice met;

protected:
    // A file dialog is shown from exec() before its event loop runs: the listing, which
    // reaches the model through queued events, cannot have arrived yet.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // Only the first file dialog's Show is handled; later ones pass through untouched.
        if (e->type() != QEvent::Show || !dialog || browser_)
            return false;
        browser_ = dialog;
        met.browsedIn = dialog->directory().absolutePath();
        if (auto* files = dialog->findChild<QFileSystemModel*>()) {
            // When the model reports folder_ as listed, the browser is rejected on the next turn
            // of its loop, which hands control back to the print dialog; listed is set only once.
            QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, [this, dialog](const QString& path) {
                if (QDir(path) != QDir(folder_) || met.listed)
                    return;
                met.listed = true;
                QTimer::singleShot(0, dialog, &QDialog::reject);
            });
        }
        // The event always passes on, because the filter only observes.
        return false;
    }

private:
    // The steps run in order; Preview, PrintDialog, ClosePrint and ClosePreview wait, poll after
    // poll, until their dialog is the active modal widget.
    enum class Step { Preview, PrintDialog, Browser, Complete, Completing, ClosePrint, ClosePreview, Done };

    // The preview's print action: the first of the action group that also holds page setup.
    static QAction* printAction(QPrintPreviewDialog* preview)
    {
        // The label is compared in the current translation, so the action is also found in a
        // translated interface.
        const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        for (QActionGroup* group : preview->findChildren<QActionGroup*>())
            for (QAction* a : group->actions())
                if (a->text() == print)
                    return a;
        return nullptr;
    }

    // Runs on each poll, and each case either waits for its condition or moves next_ on. Actions
    // that open a modal dialog, such as triggering print or clicking browse, are posted with
    // singleShot(0). step() then returns before that dialog's exec() starts its own loop, and the
    // later polls come from inside that loop.
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A guard against a step that never comes, not a time limit: close what is open.
        if (clock_.elapsed() > 120000) {
            if (modal)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        switch (next_) {
        case Step::Preview:
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
                QAction* print = printAction(preview);
                // Without a print action, the preview is simply closed.
                next_ = print ? Step::PrintDialog : Step::ClosePreview;
                if (print)
                    QTimer::singleShot(0, print, &QAction::trigger);
            }
            break;
        case Step::PrintDialog:
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                met.printDialog = true;
                printDialog_ = dialog;
                // Found by object name; if the field or the browse button is missing, or browsing
                // is disabled, the dialog is closed without the browse and completion checks.
                file_ = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* browse = dialog->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
                if (!file_ || !browse || !browse->isEnabled()) {
                    next_ = Step::ClosePrint;
                    break;
                }
                // The field points into folder before the browser opens; met.browsedIn then
                // records the folder the browser actually showed.
                file_->setText(QDir(folder_).filePath(QStringLiteral("print.pdf")));
                next_ = Step::Browser;
                QTimer::singleShot(0, browse, &QAbstractButton::click);
            }
            break;
        case Step::Browser:
            // The browser has closed once the print dialog is the active modal widget again.
            if (browser_ && modal == printDialog_)
                next_ = Step::Complete;
            break;
        case Step::Complete: {
            // Completion can only be checked when the field's completer uses a QFileSystemModel;
            // otherwise the print dialog is closed.
            QCompleter* completer = file_->completer();
            auto* files = completer ? qobject_cast<QFileSystemModel*>(completer->model()) : nullptr;
            if (!files) {
                next_ = Step::ClosePrint;
                break;
            }
            // Each folder the completer's model finishes listing is recorded in cleaned form for
            // the Completing step.
            QObject::connect(files, &QFileSystemModel::directoryLoaded, this,
                             [this](const QString& path) { loaded_ << QDir::cleanPath(path); });
            next_ = Step::Completing;
            file_->setFocus();
            file_->clear();
            // folder followed by /print, sent one character per key press.
            typing_ = QDir(folder_).filePath(QStringLiteral("print"));
            break;
        }
        case Step::Completing:
            // Typed as a person types: a folder's entries are offered once the first letter
            // after its "/" is typed and its listing has come.
            if (!waitingFor_.isEmpty() && !loaded_.contains(waitingFor_))
                break;
            waitingFor_.clear();
            // Types until a character follows a "/", then waits for the listing of the folder that
            // slash opens. With typing_ "/tmp/x/print", typing "t" at index 1 waits for "/", and
            // "x" at index 5 waits for "/tmp".
            while (typed_ < typing_.size() && waitingFor_.isEmpty()) {
                pressKey(file_, Qt::Key_A, typing_.mid(typed_, 1));
                if (typed_ > 0 && typing_[typed_ - 1] == u'/')
                    waitingFor_ = typed_ == 1 ? QStringLiteral("/") : typing_.left(typed_ - 1);
                ++typed_;
            }
            if (waitingFor_.isEmpty()) {
                met.completed = loaded_.contains(folder_);
                next_ = Step::ClosePrint;
            }
            break;
        case Step::ClosePrint:
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                if (file_ && file_->completer() && file_->completer()->popup())
                    file_->completer()->popup()->hide();
                dialog->reject();
                next_ = Step::ClosePreview;
            }
            break;
        case Step::ClosePreview:
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
                preview->reject();
                next_ = Step::Done;
            }
            break;
        case Step::Done:
            poll_.stop();
            break;
        }
    }

    QString folder_;
    QTimer poll_;
    QElapsedTimer clock_;
    Step next_ = Step::Preview;
    // Set by eventFilter for the first file dialog shown and never reset, so only one browse is
    // followed.
    QFileDialog* browser_ = nullptr;
    QPrintDialog* printDialog_ = nullptr;
    QLineEdit* file_ = nullptr;
    QString typing_;            // typed into the output-file field
    // How many characters of typing_ have been sent so far.
    qsizetype typed_ = 0;
    QString waitingFor_;        // a folder whose listing is awaited
    QSet<QString> loaded_;      // the folders the field's completer listed
};

} // namespace

// openPreview must show a modal QPrintPreviewDialog and return once it has closed. The chooser is
// created first and acts on the dialogs from within that call, through its timer and event filter.
// What was met is returned even when steps were skipped.
PrintFileChoice choosePrintFile(const QString& folder, const std::function<void()>& openPreview)
{
    PrintFileChooser chooser(folder);
    openPreview();
    return chooser.met;
}

// Empties and recreates folder. For Full it also mounts a 64 KiB tmpfs there that anyone may write
// to; a failed mount marks the disk unavailable and prints a note. For the other kind, the
// constructor stops after recreating the folder.
FailingDisk::FailingDisk(Kind kind, const QString& folder) : kind_(kind), folder_(folder)
{
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    if (kind_ != Full)
        return;
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    available_ = mounted_;
    if (!available_)
        std::printf("[   NOTE   ] %s: not available here\n", name());
}

// Undoes any failure first, then detaches the mount lazily, so files still open in it do not block
// the unmount.
FailingDisk::~FailingDisk()
{
    heal();
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

const char* FailingDisk::name() const
{
    return kind_ == Full ? "full file system" : "file size limit";
}

QString FailingDisk::cause() const
{
    return kind_ == Full ? QStringLiteral("нет места на диске") : QStringLiteral("файл больше допустимого размера");
}

// Starts failing only once; does nothing when the disk is unavailable or already failing.
void FailingDisk::fail()
{
    if (!available_ || failing_)
        return;
    failing_ = true;
    if (kind_ == Full) {
        // Every block taken: the next file's first write finds no room.
        const QByteArray filler = QFile::encodeName(folder_ + QStringLiteral("/.filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot fill the file system");
        const QByteArray chunk(1024, 'x');
        // 1 KiB chunks fill the space until a write fails, then single bytes take whatever room is
        // left.
        while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
        }
        while (::write(fd, chunk.constData(), 1) > 0) {
        }
        ::close(fd);
        return;
    }
    // The size kind lowers the soft RLIMIT_FSIZE of the whole process to 16 bytes and keeps the
    // hard limit, so it affects every file the process writes, not only those in folder. SIGXFSZ
    // is ignored so a write past the limit fails with EFBIG instead of ending the process. The old
    // limits and handler are saved for heal().
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    oldLimit_[0] = old.rlim_cur;
    oldLimit_[1] = old.rlim_max;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Reverses fail(): removes the filler, or restores the saved limits and SIGXFSZ handler; does
// nothing when not failing.
void FailingDisk::heal()
{
    if (!failing_)
        return;
    failing_ = false;
    if (kind_ == Full) {
        QFile::remove(folder_ + QStringLiteral("/.filler"));
        return;
    }
    rlimit old {};
    old.rlim_cur = rlim_t(oldLimit_[0]);
    old.rlim_max = rlim_t(oldLimit_[1]);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler_);
}

// Lists the full titles of visible columns that are not fully shown: those scrolled past the left
// edge, those reaching past the viewport's right edge, and those narrower than the last '|' part
// of their title plus 6 pixels. For example, a title "Sum|VAT" in a 20-pixel column where "VAT"
// needs 18 pixels is cut, since 20 < 24.
QStringList cutColumns(const ui::DataGrid* grid)
{
    QStringList cut;
    const QTableView* v = grid->view();
    const QFontMetrics titles(v->horizontalHeader()->font());
    for (int c : grid->visibleColumns()) {
        const QString title = grid->column(c).title.section(u'|', -1);
        const int left = v->columnViewportPosition(c);
        const int width = v->columnWidth(c);
        if (left < 0 || left + width > v->viewport()->width() || width < titles.horizontalAdvance(title) + 6)
            cut << grid->column(c).title;
    }
    return cut;
}

} // namespace testing_support
