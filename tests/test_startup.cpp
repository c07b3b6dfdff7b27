// Start-up of the workstation: MdbConnect.ini, the connection, the schema upgrade, the
// deletion of unfinished invoices and the own enterprise, with the error boxes it shows.

#include "DbError.h"
#include "DemoFacts.h"
#include "TestSupport.h"
#include "WorkstationMain.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "odbc/OdbcBackend.h"
#include "ui/WorkerThread.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>


#include <algorithm>

namespace {

QApplication* app() { return testing_support::ensureApplication(); }
using testing_support::writeFile;


qint64 scalar(db::Connection& c, const QString& sql)
{
    return c.execute(QStringLiteral("test"), sql, {}).rows.at(0).at(0).toLongLong();
}

// Runs the data module's create handler as start-up does, collecting the error boxes.
struct Start {
    explicit Start(const QString& exeDir) : dm(exeDir)
    {
        ok = RunGuarded([&] { dm.DataModuleCreate(); }, [&](const QString& m) { boxes << m; });
    }
    TDM dm;
    bool ok = false;
    QStringList boxes;
};

class StartUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app(); }
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(12);
        exeDir = demo->dir.path();
    }
    void writeIni(const QByteArray& firstLines) { writeFile(QDir(exeDir).filePath("MdbConnect.ini"), firstLines); }

    std::unique_ptr<testing_support::DemoDb> demo;
    QString exeDir;
};

TEST_F(StartUp, LoadsTheOwnEnterpriseAndDropsUnfinishedInvoices)
{
    // Relative file names resolve against the executable's folder, not the current one;
    // lines after the first are never read.
    writeIni("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\nProvider=Nonsense\r\n\r\nmore\n");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    Start s(exeDir);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(s.ok) << s.boxes.join(u'\n').toStdString();
    db::Dataset& own = s.dm.OwnEnterprise();
    ASSERT_EQ(own.rowCount(), 1);
    EXPECT_EQ(own.field("idPlat").asInt(), demo::kOwnPayerId);
    EXPECT_EQ(own.field("UNN").asString(), QString::fromUtf8(demo::kOwnUnn));
    EXPECT_EQ(own.field("namePredpr").asString(), QString::fromUtf8(demo::kOwnName));
    EXPECT_EQ(own.field("address").asString(), QString::fromUtf8(demo::kOwnAddress));
    EXPECT_EQ(own.field("PrCountryCode").asString(), QString::fromUtf8(demo::kOwnCountryCode));
    EXPECT_TRUE(s.dm.SubdivisionsLoaded(DocSide::Buh));
    EXPECT_FALSE(s.dm.SubdivisionList(DocSide::Buh).empty());
    EXPECT_EQ(scalar(s.dm.MDBConnect, "SELECT count(*) FROM invoices WHERE completed IS NULL"), 0);
}

TEST_F(StartUp, UpgradesALegacySchemaOnceAndThenChangesNothing)
{
    demo = testing_support::makeDemoDb(12, /*legacy*/ true);
    exeDir = demo->dir.path();
    writeIni("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    {
        auto c = testing_support::openDemo(*demo);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('tbGrOper') AND name = 'ESCFPrizn'"), 1);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('history') AND name = 'StatusDate'"), 0);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM invoices WHERE completed IS NULL"), 1);
    }
    for (int run = 0; run < 2; ++run) {
        Start s(exeDir);
        ASSERT_TRUE(s.ok) << "run " << run << ": " << s.boxes.join(u'\n').toStdString();
        db::Connection& c = s.dm.MDBConnect;
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('tbGrOper') AND name = 'ESCFPrizn'"), 0);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('tbGrOper') AND name = 'ESCFPriznak'"), 1);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('history') AND name = 'StatusDate' AND isnullable = 1"), 1);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM invoices WHERE completed IS NULL"), 0);
    }
}

TEST_F(StartUp, FailuresShowTheirMessageAndSkipTheRest)
{
    struct Case {
        const char* name;
        QByteArray ini;       // empty: no MdbConnect.ini at all
        const char* expected; // part of the box text
    };
    const Case cases[] = {
        {"missing file", QByteArray(), "MdbConnect.ini"},
        {"empty first line", QByteArray("\r\nProvider=SQLite;Data Source=sarvik.db\r\n"), "Строка подключения"},
        {"unknown provider", QByteArray("Provider=Jet.OLEDB.4.0;Data Source=x.mdb"),
         "Поставщик данных, указанный в ключе Provider, не поддерживается"},
        {"missing database file", QByteArray("Provider=SQLite;Data Source=nowhere.db"),
         "Файл базы данных, указанный в ключе Data Source, не найден"},
        {"malformed string", QByteArray("Provider=SQLite;Data Source"), "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(exeDir).filePath("MdbConnect.ini"));
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        Start s(exeDir);
        EXPECT_FALSE(s.ok);
        ASSERT_EQ(s.boxes.size(), 1);
        EXPECT_TRUE(s.boxes[0].contains(QString::fromUtf8(c.expected))) << s.boxes[0].toStdString();
        EXPECT_FALSE(s.dm.OwnEnterpriseLoaded());
        EXPECT_FALSE(s.dm.SubdivisionsLoaded(DocSide::Buh));
    }
}

TEST_F(StartUp, AWriteLockThatDoesNotClearEndsStartUpWithOneMessage)
{
    writeIni(demo->connectionString().toUtf8() + "\r\n");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(demo->mainFile.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TDM dm(exeDir);
    dm.MDBConnect.setBusyTimeout(100);
    QStringList boxes;
    EXPECT_EQ(StartDataModule(dm, [&](const QString& m) { boxes << m; }), StartResult::Busy);
    sqlite3_close(other);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("База данных занята другим пользователем"))) << boxes[0].toStdString();
    // Without the lock the same start succeeds.
    TDM again(exeDir);
    EXPECT_EQ(StartDataModule(again, [&](const QString& m) { boxes << m; }), StartResult::Ok);
}

// A server that takes the connection and never answers the login is not a database held
// by another user: start-up says that the server did not answer, and goes on (the program
// is not ended as for a lock). The wait is the login timeout of one attempt.
TEST_F(StartUp, AServerThatNeverAnswersIsNotCalledBusy)
{
    const testing_support::SilentServer server;
    ASSERT_GT(server.port(), 0);
    writeIni(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=trade;User ID=sa;Password=p")
                 .arg(server.port())
                 .toUtf8());
    TDM dm(exeDir);
    QStringList boxes;
    EXPECT_EQ(StartDataModule(dm, [&](const QString& m) { boxes << m; }), StartResult::Failed);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Сервер базы данных не ответил."));
}

TEST_F(StartUp, UnreachableSqlServerNeverShowsThePassword)
{
    writeIni("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=trade;User ID=sa;Password=Sekret-42");
    Start s(exeDir);
    EXPECT_FALSE(s.ok);
    ASSERT_EQ(s.boxes.size(), 1);
    EXPECT_FALSE(s.boxes[0].isEmpty());
    EXPECT_FALSE(s.boxes[0].contains(QStringLiteral("Sekret-42")));
    EXPECT_FALSE(s.boxes[0].contains(QStringLiteral("Password"), Qt::CaseInsensitive));
}

// One connection attempt per start: the main window's first query reports the failure
// of the data module's attempt instead of waiting out a second login timeout.
TEST_F(StartUp, UnreachableSqlServerIsTriedOnce)
{
    writeIni("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=trade;User ID=sa;Password=Sekret-42");
    const int before = db::OdbcBackend::attempts().count;
    Start s(exeDir);
    ASSERT_EQ(s.boxes.size(), 1);
    DM = &s.dm;
    QStringList boxes;
    TfrmMain w(s.dm);
    const bool ok = RunGuarded([&] { w.FormCreate(); }, [&](const QString& m) { boxes << m; });
    DM = nullptr;
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], s.boxes[0]);
    EXPECT_EQ(db::OdbcBackend::attempts().count, before + 1);
    EXPECT_EQ(db::OdbcBackend::attempts().lastLoginTimeout, db::OdbcBackend::kLoginTimeoutSeconds);
    EXPECT_EQ(db::OdbcBackend::kLoginTimeoutSeconds, 15);
}

// As on SQL Server, a missing accounting database fails only what reads it: start-up, the
// main window and the trade side work; the accounting file is not created.
TEST_F(StartUp, MissingAccountingDatabaseFailsOnlyTheAccountingSide)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(demo->buhFile + suffix);
    writeIni("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    writeFile(QDir(exeDir).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n");
    Start s(exeDir);
    ASSERT_TRUE(s.ok) << s.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(s.dm.OwnEnterpriseLoaded());
    EXPECT_TRUE(s.dm.SubdivisionsLoaded(DocSide::Buh));
    DM = &s.dm;
    QStringList boxes;
    TfrmMain w(s.dm);
    const bool ok = RunGuarded([&] { w.FormCreate(); }, [&](const QString& m) { boxes << m; });
    DM = nullptr;
    EXPECT_TRUE(ok) << boxes.join(u'\n').toStdString();
    EXPECT_GT(scalar(s.dm.MDBConnect, "SELECT count(*) FROM DocCaption"), 0);
    try {
        scalar(s.dm.MDBConnect, "SELECT count(*) FROM Buh..tbTovOt DC INNER JOIN Buh..tbTovOtSh Ot ON DC.IdTovOt = Ot.IdTovOt");
        FAIL() << "read a missing accounting database";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, не найден"));
    }
    EXPECT_GT(scalar(s.dm.MDBConnect, "SELECT count(*) FROM DocCaption"), 0);
    EXPECT_FALSE(QFileInfo::exists(demo->buhFile));
}

// No value read from MdbConnect.ini reaches a message. A marker stands in every position
// of every key (as the value, run on after a value whose ';' is left out, in malformed
// elements); no text that start-up, the main window or the refresh of either document tab
// shows holds it, and the key at fault is named.
TEST_F(StartUp, NoMessageQuotesAValueOfTheConnectionString)
{
    const QString marker = QStringLiteral("Q7mark");
    const struct {
        const char* name;
        const char* ini;   // %1: the marker
        const char* names; // the key some text names; nullptr: the driver's words
    } cases[] = {
        {"provider run on", "Provider=SQLOLEDB.1Password=%1;Data Source=127.0.0.1,1", "Provider"},
        {"provider run on after ','", "Provider=SQLOLEDB.1,Password=%1", "Provider"},
        {"provider run on after a blank", "Provider=SQLite Password=%1;Data Source=sarvik.db", "Provider"},
        {"provider is a password", "Provider=Password=%1", "Provider"},
        {"provider unknown", "Provider=%1;Data Source=sarvik.db", "Provider"},
        {"provider quoted with a ';'", "Provider=\"SQLite;Password=%1\";Data Source=sarvik.db", "Provider"},
        {"data source run on", "Provider=SQLite;Data Source=sarvik.db Password=%1", "Data Source"},
        {"data source run on after ','", "Provider=SQLite;Data Source=sarvik.db,Password=%1", "Data Source"},
        {"data source unknown", "Provider=SQLite;Data Source=%1.db", "Data Source"},
        {"data source in a missing folder", "Provider=SQLite;Data Source=%1/sarvik.db", "Data Source"},
        {"data source with an unclosed quote", "Provider=SQLite;Data Source='sarvik.db;Password=%1", "Data Source"},
        {"buh run on after ','", "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db,Password=%1", "Buh"},
        {"buh run on", "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db Password=%1", "Buh"},
        {"buh unknown", "Provider=SQLite;Data Source=sarvik.db;Buh=%1.db", "Buh"},
        {"element without '='", "Provider=SQLite;Data Source=sarvik.db;%1", "3"},
        {"unknown key with an unclosed quote", "Provider=SQLite;Data Source=sarvik.db;%1 key='%1", "3"},
        {"driver run on", "Provider=SQLOLEDB.1;Driver=FreeTDS Password=%1;Data Source=127.0.0.1,1", "Driver"},
        {"server run on", "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1 Password=%1;User ID=%1", nullptr},
        {"user, password and catalog",
         "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=%1;User ID=%1;Password=%1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(QString::fromUtf8(c.ini).arg(marker).toUtf8() + "\r\n");
        QStringList texts;
        const auto collect = [&](const QString& text) { texts << text; };
        ui::setMessageHook([&](ui::BoxKind, const QString&, const QString& text) {
            texts << text;
            return QMessageBox::Ok;
        });
        {
            TDM dm(exeDir);
            DM = &dm;
            StartDataModule(dm, collect);
            TfrmMain w(dm);
            StartMainWindow(w, collect);
            for (QPushButton* refresh : {w.RefreshTovBtn, w.RefreshBuhBtn}) {
                refresh->click();
                ASSERT_TRUE(testing_support::waitFor(
                    [&] { return ui::WorkerThread::runningCount() == 0 && refresh->isEnabled(); }));
                QCoreApplication::processEvents();
                for (int i = 0; i < w.MainStatusBar->panelCount(); ++i)
                    texts << w.MainStatusBar->panelText(i);
            }
            DM = nullptr;
        }
        ui::setMessageHook({});
        texts.removeAll(QString());
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(marker, Qt::CaseInsensitive)) << text.toStdString();
        if (c.names) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const QString& t) { return t.contains(QString::fromUtf8(c.names)); }))
                << texts.join(u'\n').toStdString();
        }
    }
}

// Each cause of a failed start is told once, in Russian, naming the key of MdbConnect.ini
// that leads to it: the main window's create handler, whose lists fail with the same cause
// or with its consequence, adds no box, and what later needs the own enterprise (a
// refresh) tells the cause again instead of a consequence. The engine's English never
// reaches the operator.
TEST_F(StartUp, EachCauseOfAFailedStartIsToldOnceInRussianNamingItsKey)
{
    const QString dir = exeDir;
    const auto file = [&](const char* name) { return QDir(dir).filePath(QString::fromUtf8(name)); };
    writeFile(file("Vorn.ini"), "[Path]\r\nPath=\r\n");
    // The demo's files under other names, so that each case puts its fault on copies.
    const QString trade = file("sarvik.db");
    struct Case {
        const char* name;
        std::function<void()> prepare;   // writes MdbConnect.ini and the files it names
        std::vector<const char*> told;   // parts of the one box
        std::function<void()> undo;
    };
    const QByteArray normal = "Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n";
    const auto ini = [&](const QByteArray& line) { writeIni(line); };
    const Case cases[] = {
        {"missing MdbConnect.ini", [&] { QFile::remove(file("MdbConnect.ini")); }, {"MdbConnect.ini"}, {}},
        {"missing database file", [&] { ini("Provider=SQLite;Data Source=nowhere.db;Buh=sarvik-buh.db"); },
         {"Data Source", "не найден"}, {}},
        {"read-only folder",
         [&] {
             // A folder that may be read but not written (as on a write-protected share):
             // its files may not be written either.
             ini(normal);
             QFile::setPermissions(trade, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
         },
         {"Data Source", "только для чтения"},
         [&] {
             QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             QFile::setPermissions(trade, QFile::ReadOwner | QFile::WriteOwner);
         }},
        {"damaged file",
         [&] {
             testing_support::writeDamagedCopy(*demo, file("damaged.db"));
             ini("Provider=SQLite;Data Source=damaged.db;Buh=sarvik-buh.db");
         },
         {"Data Source", "поврежд"}, {}},
        {"foreign file",
         [&] {
             testing_support::writeForeignFile(file("foreign.db"));
             ini("Provider=SQLite;Data Source=foreign.db;Buh=sarvik-buh.db");
         },
         {"Data Source", "не является базой данных"}, {}},
        {"swapped keys", [&] { ini("Provider=SQLite;Data Source=sarvik-buh.db;Buh=sarvik.db"); },
         {"Data Source", "Buh", "перепутаны"}, {}},
        {"unreachable server",
         [&] { ini("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=trade;User ID=sa;Password=p"); },
         {"Data Source", "Нет связи"}, {}},
    };
    // The engine's and the driver's words, and the consequence that used to follow a cause.
    const char* const foreign[] = {"database", "readonly", "attempt", "malformed", "duplicate", "column",
                                   "unable", "file is", "I/O", "Не загружены данные своего предприятия"};
    QStringList shown;
    ui::setMessageHook([&](ui::BoxKind, const QString&, const QString& text) {
        shown << text;
        return QMessageBox::Ok;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        shown.clear();
        const auto show = [&](const QString& text) { shown << text; };
        TDM dm(exeDir);
        DM = &dm;
        {
            // The process may not override the modes of files, as an operator's may not.
            testing_support::NoModeOverride plainRights;
            EXPECT_EQ(StartDataModule(dm, show), StartResult::Failed);
        }
        TfrmMain w(dm);
        StartMainWindow(w, show);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        const QString told = shown[0];
        for (const char* part : c.told)
            EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << told.toStdString();
        for (const char* word : foreign)
            EXPECT_FALSE(told.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) << told.toStdString();
        // A refresh tells the cause again, not that the own enterprise is missing.
        shown.clear();
        w.RefreshTovBtn->click();
        ASSERT_TRUE(testing_support::waitFor(
            [&] { return ui::WorkerThread::runningCount() == 0 && w.RefreshTovBtn->isEnabled(); }));
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        for (const char* word : foreign)
            EXPECT_FALSE(shown[0].contains(QString::fromUtf8(word), Qt::CaseInsensitive)) << shown[0].toStdString();
        DM = nullptr;
        if (c.undo)
            c.undo();
    }
    ui::setMessageHook({});
    // The demo's own files were left as they were: a start on them succeeds.
    writeIni(normal);
    TDM dm(exeDir);
    EXPECT_EQ(StartDataModule(dm, [](const QString& text) { ADD_FAILURE() << text.toStdString(); }), StartResult::Ok);
}

TEST_F(StartUp, WithoutConnectionTheMainWindowShowsASecondErrorAndStillOpens)
{
    Start s(exeDir); // no MdbConnect.ini
    ASSERT_EQ(s.boxes.size(), 1);
    DM = &s.dm;
    QStringList boxes;
    TfrmMain w(s.dm);
    const bool ok = RunGuarded([&] { w.FormCreate(); }, [&](const QString& m) { boxes << m; });
    DM = nullptr;
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Строка подключения"))) << boxes[0].toStdString();
}

TEST(ErrorBox, AddsAFullStopAfterALetterOrDigitOnly)
{
    EXPECT_EQ(ErrorBoxText("Нет файла"), QStringLiteral("Нет файла."));
    EXPECT_EQ(ErrorBoxText("code 42"), QStringLiteral("code 42."));
    EXPECT_EQ(ErrorBoxText("Нет файла blankCode.xml."), QStringLiteral("Нет файла blankCode.xml."));
    EXPECT_EQ(ErrorBoxText("ошибка: 'x'"), QStringLiteral("ошибка: 'x'"));
}

TEST_F(StartUp, AnUnreachableServerIsReportedOnce)
{
    writeIni("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=trade;User ID=sa;Password=Sekret-42");
    TDM dm(exeDir);
    QStringList shown;
    const auto showOnce = ShowEachMessageOnce([&](const QString& m) { shown << m; });
    EXPECT_EQ(StartDataModule(dm, showOnce), StartResult::Failed);
    TfrmMain w(dm);
    EXPECT_FALSE(StartMainWindow(w, showOnce));   // its lists fail with the same error
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].contains(QStringLiteral("Sekret-42")));
}

TEST(Titles, BoxesCarryTheApplicationTitleAndWindowsTheirOwnCaption)
{
    app();
    ui::setApplicationTitle(ApplicationTitle());
    QString caption;
    ui::setMessageHook([&](ui::BoxKind, const QString& c, const QString&) {
        caption = c;
        return QMessageBox::Ok;
    });
    ui::guarded(nullptr, [] { throw AppError("x"); });
    ui::setMessageHook({});
    EXPECT_EQ(caption, QStringLiteral("Электронные счета-фактуры"));
    // No display name is set: the desktop would append it to every window's title.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    TDM dm(QDir::tempPath());
    TfrmMain w(dm);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Электронные счета-фактуры v2.2.5"));
}

} // namespace
