#include "TestSupport.h"
#include "DemoFacts.h"
#include <sqlite3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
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

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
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
