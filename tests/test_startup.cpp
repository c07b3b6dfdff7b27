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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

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
    EXPECT_GT(s.dm.Subdivisions(DocSide::Buh).rowCount(), 0);
    EXPECT_EQ(scalar(s.dm.MDBConnect, "SELECT count(*) FROM invoices WHERE completed IS NULL"), 0);
}

TEST_F(StartUp, UpgradesALegacySchemaOnceAndThenChangesNothing)
{
    demo = testing_support::makeDemoDb(12, /*legacy*/ true);
    exeDir = demo->dir.path();
    writeIni("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
    {
        auto c = testing_support::openDemo(*demo);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM pragma_table_info('tbGrOper') WHERE name = 'ESCFPrizn'"), 1);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'StatusDate'"), 0);
        EXPECT_EQ(scalar(*c, "SELECT count(*) FROM invoices WHERE completed IS NULL"), 1);
    }
    for (int run = 0; run < 2; ++run) {
        Start s(exeDir);
        ASSERT_TRUE(s.ok) << "run " << run << ": " << s.boxes.join(u'\n').toStdString();
        db::Connection& c = s.dm.MDBConnect;
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM pragma_table_info('tbGrOper') WHERE name = 'ESCFPrizn'"), 0);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM pragma_table_info('tbGrOper') WHERE name = 'ESCFPriznak'"), 1);
        EXPECT_EQ(scalar(c, "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'StatusDate' AND \"notnull\" = 0"), 1);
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
        {"unknown provider", QByteArray("Provider=Jet.OLEDB.4.0;Data Source=x.mdb"), "Jet.OLEDB.4.0"},
        {"missing database file", QByteArray("Provider=SQLite;Data Source=nowhere.db"), "nowhere.db"},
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
        EXPECT_EQ(e.message(), QStringLiteral("База данных бухгалтерии недоступна: файл sarvik-buh.db не найден"));
    }
    EXPECT_GT(scalar(s.dm.MDBConnect, "SELECT count(*) FROM DocCaption"), 0);
    EXPECT_FALSE(QFileInfo::exists(demo->buhFile));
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
