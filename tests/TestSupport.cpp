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
#include <sys/socket.h>
#include <unistd.h>
#include <QDateEdit>
#include <QImage>
#include <QWidget>
#include "DemoInvoices.h"

#include "DemoData.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/WorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace testing_support {

QString DemoDb::connectionString() const
{
    return QStringLiteral("Provider=SQLite;Data Source=%1;Buh=%2").arg(mainFile, buhFile);
}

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

std::unique_ptr<db::Connection> openDemo(const DemoDb& demo)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setBaseDir(demo.dir.path());
    connection->setConnectionString(demo.connectionString());
    connection->open();
    return connection;
}

QApplication* ensureApplication()
{
    static int argc = 1;
    static char arg0[] = "sarvik-test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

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

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void clickAt(QWidget* w, const QPoint& p, Qt::KeyboardModifiers mods)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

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

void Workstation::stop()
{
    ui::WorkerThread::finishAll();
    window.reset();
    if (DM == dm.get())
        DM = nullptr;
    dm.reset();
}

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

void writeForeignFile(const QString& path)
{
    QByteArray text;
    while (text.size() < 16384)
        text += "<?xml version=\"1.0\"?><blankCode><divisionList/></blankCode>\n";
    writeFile(path, text);
}

namespace {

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
    const QByteArray target = QFileInfo(path).canonicalFilePath().toLocal8Bit();
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        throw std::runtime_error("cannot list /proc/self/fd");
    const int own = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const int fd = atoi(e->d_name);
        if (e->d_name[0] == '.' || fd == own)
            continue;
        char link[PATH_MAX];
        const ssize_t n = readlink(QByteArray("/proc/self/fd/").append(e->d_name).constData(), link, sizeof link - 1);
        if (n > 0 && QByteArray(link, int(n)) == target)
            fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

} // namespace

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

DescriptorSwap::~DescriptorSwap()
{
    for (const auto& [fd, saved] : swapped_) {
        ::dup2(saved, fd);
        ::close(saved);
    }
}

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

NoModeOverride::~NoModeOverride()
{
    if (!changed_)
        return;
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] {};
    std::memcpy(caps, saved_, sizeof saved_);
    syscall(SYS_capset, &header, caps);
}

DatabaseFault::DatabaseFault(const Unavailability& kind, db::Connection& connection, const DemoDb& demo)
    : kind_(kind), connection_(connection), demo_(demo)
{
}

DatabaseFault::~DatabaseFault()
{
    try {
        clear();
    } catch (...) {
    }
}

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

void DatabaseFault::arm(const std::function<void()>& reconnected)
{
    if (armed_)
        return;
    armed_ = true;
    switch (kind_.fault) {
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
        swap_ = std::make_unique<DescriptorSwap>(
            demo_.mainFile, ::open(demo_.dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        break;
    case Fault::DamagedFile: {
        // Zeros where the pages were: no page is what its parent says it is.
        settle(true);
        const QString zeros = QDir(demo_.dir.path()).filePath(QStringLiteral("zeros.bin"));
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
        swap_ = std::make_unique<DescriptorSwap>(demo_.mainFile + QStringLiteral("-wal"),
                                                 ::open("/dev/full", O_RDWR | O_CLOEXEC));
        break;
    case Fault::ReadOnlyFile: {
        // Opened while writing the file is refused: the engine opens it for reading only.
        connection_.close();
        mode_ = QFile::permissions(demo_.mainFile);
        QFile::setPermissions(demo_.mainFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        {
            NoModeOverride plainRights;
            connection_.open();
        }
        if (reconnected)
            reconnected();
        break;
    }
    }
}

void DatabaseFault::clear()
{
    if (!armed_)
        return;
    armed_ = false;
    switch (kind_.fault) {
    case Fault::HeldLock:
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
        swap_.reset();
        // The connection may hold pages it read while the file was damaged.
        settle(true);
        break;
    case Fault::ReadOnlyFile:
        connection_.close();
        // The engine made its log and shared-memory files with the mode of the database file.
        for (const char* suffix : {"", "-wal", "-shm"})
            if (QFileInfo::exists(demo_.mainFile + QLatin1String(suffix)))
                QFile::setPermissions(demo_.mainFile + QLatin1String(suffix), mode_);
        connection_.open();
        break;
    }
}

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

} // namespace testing_support
