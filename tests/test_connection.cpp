// The connection: a string whose text never reaches a message, one connection attempt per
// failure, and an embedded database whose accounting file is missing.

#include "Connection.h"
#include "DbError.h"
#include "TestSupport.h"
#include "odbc/OdbcBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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
    const struct {
        const char* buh;
        const char* why;
    } files[] = {
        {"absent-buh.db", "не найден"},
        {"buh-dir.db", "не открывается"}, // a folder where the file should be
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
