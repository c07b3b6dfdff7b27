// The connection: a string whose text never reaches a message, one connection attempt per
// failure, and an embedded database whose accounting file is missing.

#include "Connection.h"
#include "DbError.h"
#include "TestSupport.h"
#include "odbc/OdbcBackend.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using db::DbError;

namespace {

bool isRussian(const QString& s)
{
    return s.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")));
}

// What open() of the string says, or an empty text when it opens.
QString openError(const QString& connectionString, const QString& baseDir)
{
    db::Connection c;
    c.setBaseDir(baseDir);
    c.setConnectionString(connectionString);
    try {
        c.open();
    } catch (const DbError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), e.message());
        return e.message();
    }
    return {};
}

} // namespace

TEST(ConnectionStringSecrecy, MalformedStringsNeverQuoteTheirText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "x9" marks every fragment that must stay out of the message; `named` is what the
    // message should still say to point at the fault.
    const struct {
        const char* name;
        const char* text;
        const char* named;
    } cases[] = {
        {"provider without ';'", "Provider=SQLOLEDB.1 Password=x9pass;Data Source=srv", "Provider"},
        {"provider without ';', tab", "Provider=SQLite\tData Source=x9dir/x.db", "Provider"},
        {"unknown provider without ';'", "Provider=Jet.OLEDB.4.0 Data Source=x9dir\\x.mdb;Password=x9pass",
         "Provider"},
        {"quoted provider holding ';'", "Provider=\"Jet;Password=x9pass\";Data Source=srv", "Provider"},
        {"provider is only ';'", "Provider=\";x9pass\"", "Provider"},
        {"unclosed quote in a password", "Provider=SQLOLEDB.1;Data Source=srv;Password='x9pa;ss;User ID=x9user",
         "Password"},
        {"element without '=' before a quote", "Provider=SQLOLEDB.1;x9pass;Data Source='srv", "2"},
        {"unknown key with an unclosed quote", "Provider=SQLOLEDB.1;Data Source=srv;x9pass word='x9tail", "3"},
        {"driver without ';'", "Provider=SQLOLEDB.1;Driver=FreeTDS Password=x9pass;Data Source=127.0.0.1,1",
         "Driver"},
        {"driver by path", "Provider=SQLOLEDB.1;Driver=/x9dir/libx9.so;Data Source=127.0.0.1,1;Password=x9pass",
         "Driver"},
        {"embedded file missing", "Provider=SQLite;Data Source=x9dir/missing.db", "Data Source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = openError(QString::fromUtf8(c.text), dir.path());
        ASSERT_FALSE(message.isEmpty()) << "opened";
        EXPECT_FALSE(message.contains(QStringLiteral("x9"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Password="), Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_FALSE(message.contains(dir.path())) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.named))) << message.toStdString();
        EXPECT_TRUE(isRussian(message)) << message.toStdString();
    }
}

// A server that does not answer is tried once: the queries that follow fail at once with
// the same message instead of each waiting out another login timeout.
TEST(ConnectionAttempts, AFailedOpenIsNotRetriedByQueries)
{
    db::Connection c;
    c.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=u;Password=p"));
    const int before = db::OdbcBackend::attempts().count;
    QString first;
    try {
        c.open();
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        first = e.message();
    }
    EXPECT_EQ(db::OdbcBackend::attempts().count, before + 1);
    EXPECT_EQ(db::OdbcBackend::attempts().lastLoginTimeout, 15);
    for (int i = 0; i < 2; ++i) {
        try {
            c.execute(QStringLiteral("PredprQ"), QStringLiteral("SELECT 1"), {});
            FAIL() << "ran without a connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), first);
        }
    }
    EXPECT_THROW(db::Connection::Transaction t(c), DbError);
    EXPECT_EQ(db::OdbcBackend::attempts().count, before + 1);
    EXPECT_FALSE(c.isOpen());

    // An explicit open, or a query after close(), tries again.
    EXPECT_THROW(c.open(), DbError);
    EXPECT_EQ(db::OdbcBackend::attempts().count, before + 2);
    c.close();
    EXPECT_THROW(c.execute(QStringLiteral("PredprQ"), QStringLiteral("SELECT 1"), {}), DbError);
    EXPECT_EQ(db::OdbcBackend::attempts().count, before + 3);
}

// ---- the accounting database missing ----

class MissingBuh : public ::testing::Test {
protected:
    static void SetUpTestSuite() { demo_ = testing_support::makeDemoDb(6).release(); }
    static void TearDownTestSuite()
    {
        delete demo_;
        demo_ = nullptr;
    }

    // A connection whose Buh key names `buhName` in the demo's folder.
    std::unique_ptr<db::Connection> connect(const QString& buhName)
    {
        auto c = std::make_unique<db::Connection>();
        c->setBaseDir(demo_->dir.path());
        c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=sarvik.db;Buh=%1").arg(buhName));
        c->open();
        return c;
    }

    static testing_support::DemoDb* demo_;
};

testing_support::DemoDb* MissingBuh::demo_ = nullptr;

TEST_F(MissingBuh, OnlyWhatReadsItFailsAndNoFileIsCreated)
{
    const QString absent = QStringLiteral("absent-buh.db");
    const QString absentPath = QDir(demo_->dir.path()).filePath(absent);
    QDir(demo_->dir.path()).mkdir(QStringLiteral("buh-dir.db"));
    testing_support::writeForeignFile(QDir(demo_->dir.path()).filePath(QStringLiteral("foreign-buh.db")));
    const struct {
        const char* buh;
        const char* why;
    } files[] = {
        {"absent-buh.db", "не найден"},
        {"buh-dir.db", "не открывается"}, // a folder where the file should be
        {"foreign-buh.db", "повреждён или не является базой данных"},
        {"sarvik.db", "не является базой данных бухгалтерии"},   // the trade database's file
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.buh);
        std::unique_ptr<db::Connection> c;
        ASSERT_NO_THROW(c = connect(QString::fromUtf8(f.buh)));
        // The trade side works, and so do texts that mention Buh only in a string, a
        // comment or as a plain name.
        const char* works[] = {
            "SELECT count(*) FROM DocCaption",
            "SELECT count(*) FROM tbPredpr P WHERE P.IdPredpr > 0",
            "SELECT 'Buh..tbTovOt' AS t -- FROM Buh..tbTovOt\n",
            "SELECT 1 AS Buh /* Buh.dbo.qelGetPrUch(1) */",
        };
        for (const char* sql : works)
            EXPECT_NO_THROW(c->execute(QStringLiteral("DataQ"), QString::fromUtf8(sql), {})) << sql;
        EXPECT_GT(c->execute(QStringLiteral("DataQ"), QStringLiteral("SELECT count(*) FROM DocCaption"), {})
                      .rows.at(0).at(0).toLongLong(),
                  0);
        const char* fails[] = {
            "SELECT count(*) FROM Buh..tbTovOt",
            "SELECT count(*) FROM Buh.dbo.tbTovOtSh",
            "SELECT count(*) FROM [Buh]..tbTovOt",
            "SELECT count(*) FROM buh . tbTovOt",
            "SELECT Buh.dbo.qelGetPrUch(1)",
            "SELECT count(*) FROM DocCaption DC\nWHERE EXISTS (SELECT 1 FROM Buh..tbDocTovOt D WHERE D.IdTovOt = DC.IdDoc)",
        };
        for (const char* sql : fails) {
            try {
                c->execute(QStringLiteral("DataQBuh"), QString::fromUtf8(sql), {});
                ADD_FAILURE() << "ran: " << sql;
            } catch (const DbError& e) {
                const QString expected = QStringLiteral("База данных бухгалтерии недоступна: файл, указанный в ключе Buh, %1")
                                             .arg(QString::fromUtf8(f.why));
                EXPECT_EQ(e.message(), expected) << sql;
                EXPECT_EQ(e.component(), QStringLiteral("DataQBuh"));
            }
        }
        // The trade side still works after a Buh failure.
        EXPECT_NO_THROW(c->execute(QStringLiteral("DataQ"), QStringLiteral("SELECT count(*) FROM DocCaption"), {}));
    }
    EXPECT_FALSE(QFileInfo::exists(absentPath));
}

TEST_F(MissingBuh, PresentFileIsAttachedAsBefore)
{
    const auto c = connect(QFileInfo(demo_->buhFile).fileName());
    EXPECT_GT(c->execute(QStringLiteral("DataQBuh"), QStringLiteral("SELECT count(*) FROM Buh..tbTovOt"), {})
                  .rows.at(0).at(0).toLongLong(),
              0);
    EXPECT_NO_THROW(c->execute(QStringLiteral("DataQBuh"), QStringLiteral("SELECT Buh.dbo.qelGetPrUch(1)"), {}));
}

// ---- a database that cannot be used ----

// Every code of the engine and of the server that means the database as a whole cannot be
// used stops a run; each kind has its own short Russian explanation, and at start-up the
// key of MdbConnect.ini that leads to the database is named. Other errors are the
// statement's own.
TEST(DbErrorCodes, EachWayTheDatabaseCannotBeUsedHasItsOwnRussianExplanation)
{
    // The words of each kind (disk full, read-only, damaged, unreachable, busy).
    const char* const unreachable = "Нет связи с базой данных";
    const char* const damaged = "поврежд";
    const char* const full = "места на диске";
    const char* const readOnly = "только для чтения";
    const char* const busy = "занята другим пользователем";
    const struct {
        const char* state;
        int native;
        const char* text;   // nullptr: an error of the statement
    } cases[] = {
        // SQLite: the extended codes of each primary code count as the primary one.
        {"", SQLITE_IOERR, unreachable},
        {"", SQLITE_IOERR_READ, unreachable},
        {"", SQLITE_IOERR_SHORT_READ, unreachable},
        {"", SQLITE_IOERR_WRITE, unreachable},
        {"", SQLITE_IOERR_FSYNC, unreachable},
        {"", SQLITE_IOERR_LOCK, unreachable},
        {"", SQLITE_IOERR_SHMOPEN, unreachable},
        {"", SQLITE_CANTOPEN, unreachable},
        {"", SQLITE_CANTOPEN_ISDIR, unreachable},
        {"", SQLITE_READONLY_DBMOVED, unreachable},   // the file was moved away under the connection
        {"", SQLITE_CORRUPT, damaged},
        {"", SQLITE_CORRUPT_INDEX, damaged},
        {"", SQLITE_NOTADB, damaged},
        {"", SQLITE_FULL, full},
        {"", SQLITE_READONLY, readOnly},
        {"", SQLITE_READONLY_DIRECTORY, readOnly},
        {"", SQLITE_READONLY_CANTINIT, readOnly},
        {"", SQLITE_BUSY, busy},
        {"", SQLITE_BUSY_SNAPSHOT, busy},
        {"", SQLITE_LOCKED, busy},
        {"", SQLITE_ERROR, nullptr},
        {"", SQLITE_CONSTRAINT_UNIQUE, nullptr},
        {"", SQLITE_NOMEM, nullptr},
        {"", SQLITE_MISMATCH, nullptr},
        // SQL Server through ODBC: the connection's SQLSTATEs, the server's numbers where
        // ODBC has no SQLSTATE for the condition.
        {"08S01", 0, unreachable},
        {"08001", 0, unreachable},
        {"HY000", 823, unreachable},   // the operating system failed a read or a write
        {"HY000", 824, damaged},
        {"42000", 605, damaged},
        {"42000", 1105, full},
        {"42000", 1101, full},
        {"42000", 9002, full},
        {"42000", 3906, readOnly},
        {"HYT00", 0, busy},
        {"42000", 1205, busy},
        {"42S02", 208, nullptr},      // no such object
        {"23000", 2627, nullptr},
        {"42000", 8, nullptr},        // a SQLite code means nothing from the server
        {"42000", 11, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.native));
        const DbError e(QStringLiteral("disk I/O error"), {}, {}, {c.native, QString::fromLatin1(c.state)});
        EXPECT_EQ(e.isUnavailable(), c.text != nullptr);
        if (!c.text) {
            EXPECT_TRUE(e.unavailableText().isEmpty());
            continue;
        }
        EXPECT_TRUE(e.unavailableText().contains(QString::fromUtf8(c.text))) << e.unavailableText().toStdString();
        EXPECT_TRUE(isRussian(e.unavailableText()));
        EXPECT_FALSE(e.unavailableText().contains(QStringLiteral("disk"))) << e.unavailableText().toStdString();
        const QString start = e.startUpText();
        EXPECT_TRUE(isRussian(start));
        EXPECT_FALSE(start.contains(QStringLiteral("disk"))) << start.toStdString();
        // At start-up the key is named: for the embedded file, and for a server that cannot
        // be reached; a lock is no fault of the string.
        const bool sqlite = c.state[0] == 0;
        if (sqlite ? c.text != busy : QByteArray(c.state).startsWith("08")) {
            EXPECT_TRUE(start.contains(QStringLiteral("ключе Data Source"))) << start.toStdString();
        }
    }
    // Unreachable, damaged, full, read-only and busy are told apart.
    QSet<QString> texts;
    for (const int code : {SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_FULL, SQLITE_READONLY, SQLITE_BUSY})
        texts.insert(DbError(QStringLiteral("x"), {}, {}, {code, {}}).unavailableText());
    EXPECT_EQ(texts.size(), 5);
}

// The same codes as the engine gives them through the connection, for real: each way of
// the demo's trade file failing ends the first statement that meets it with an error of
// the database as a whole.
class UnusableDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(6);
        connection = testing_support::openDemo(*demo);
    }
    // The first error of a read, then a write; none when both run.
    std::optional<DbError> firstError()
    {
        try {
            connection->execute(QStringLiteral("test"), QStringLiteral("SELECT count(*) FROM DocCaption"), {});
            connection->execute(QStringLiteral("test"), QStringLiteral("UPDATE tbNastrPredpr SET idPredpr = idPredpr"), {});
        } catch (const DbError& e) {
            return e;
        }
        return std::nullopt;
    }
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(UnusableDatabase, EveryWayTheFileFailsIsAnErrorOfTheWholeDatabase)
{
    for (const testing_support::Unavailability& kind : testing_support::kUnavailabilities) {
        SCOPED_TRACE(kind.name);
        const std::optional<DbError> before = firstError();
        ASSERT_FALSE(before.has_value()) << before->nativeCode() << " " << before->message().toStdString();
        testing_support::DatabaseFault fault(kind, *connection, *demo);
        fault.arm();
        const std::optional<DbError> e = firstError();
        fault.clear();
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->isUnavailable()) << e->nativeCode() << " " << e->message().toStdString();
        EXPECT_TRUE(e->unavailableText().contains(QString::fromUtf8(kind.text))) << e->unavailableText().toStdString();
    }
    const std::optional<DbError> after = firstError();
    EXPECT_FALSE(after.has_value()) << after->nativeCode() << " " << after->message().toStdString();
}

// A file of another program named as the database: the open says so.
TEST_F(UnusableDatabase, AForeignFileIsNoDatabase)
{
    const QString foreign = QDir(demo->dir.path()).filePath(QStringLiteral("foreign.db"));
    testing_support::writeForeignFile(foreign);
    db::Connection c;
    c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + foreign);
    try {
        c.open();
        c.execute(QStringLiteral("test"), QStringLiteral("SELECT count(*) FROM DocCaption"), {});
        FAIL() << "read a foreign file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUnavailable()) << e.nativeCode() << " " << e.message().toStdString();
        EXPECT_TRUE(e.unavailableText().contains(QStringLiteral("не является базой данных"))) << e.unavailableText().toStdString();
    }
}

// A function that reads the accounting database for each row (the retail-price flag of a
// document): a failed read of its own is the statement's failure, never a flag of 0 that
// would price the document wrongly.
TEST_F(UnusableDatabase, AFailedReadInsideAFunctionFailsTheStatement)
{
    // The connection has read no page of the accounting documents yet; the disk under the
    // accounting file fails.
    const testing_support::DescriptorSwap failing(
        demo->buhFile, ::open(demo->dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    try {
        const db::RawResult r =
            connection->execute(QStringLiteral("DataQBuh"), QStringLiteral("SELECT Buh.dbo.qelGetPrUch(1)"), {});
        FAIL() << "read the flag " << r.rows.at(0).at(0).toString().toStdString();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUnavailable()) << e.nativeCode() << " " << e.message().toStdString();
        EXPECT_TRUE(e.unavailableText().contains(QStringLiteral("Нет связи с базой данных"))) << e.unavailableText().toStdString();
    }
}
