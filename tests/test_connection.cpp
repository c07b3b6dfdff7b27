// The connection: a string whose text never reaches a message, one connection attempt per
// failure.

#include "Connection.h"
#include "DbError.h"
#include "odbc/OdbcBackend.h"

#include <gtest/gtest.h>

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
        {"provider without ';'", "Provider=SQLOLEDB.1 Password=x9pass;Data Source=srv", "SQLOLEDB.1"},
        {"provider without ';', tab", "Provider=SQLite\tData Source=x9dir/x.db", "SQLite"},
        {"unknown provider without ';'", "Provider=Jet.OLEDB.4.0 Data Source=x9dir\\x.mdb;Password=x9pass",
         "Jet.OLEDB.4.0"},
        {"quoted provider holding ';'", "Provider=\"Jet;Password=x9pass\";Data Source=srv", "Jet"},
        {"provider is only ';'", "Provider=\";x9pass\"", "Provider"},
        {"unclosed quote in a password", "Provider=SQLOLEDB.1;Data Source=srv;Password='x9pa;ss;User ID=x9user",
         "Password"},
        {"element without '=' before a quote", "Provider=SQLOLEDB.1;x9pass;Data Source='srv", "2"},
        {"unknown key with an unclosed quote", "Provider=SQLOLEDB.1;Data Source=srv;x9pass word='x9tail", "3"},
        {"driver without ';'", "Provider=SQLOLEDB.1;Driver=FreeTDS Password=x9pass;Data Source=127.0.0.1,1",
         "Driver"},
        {"driver by path", "Provider=SQLOLEDB.1;Driver=/x9dir/libx9.so;Data Source=127.0.0.1,1;Password=x9pass",
         "Driver"},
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
