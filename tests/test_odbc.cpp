// The ODBC backend without a SQL Server: connection string mapping, parameter markers,
// connection errors that keep the password out, a server that never answers, and — when the SQLite ODBC driver is
// installed — statements, parameters of every type, results and transactions through a
// real ODBC driver.

#include "Connection.h"
#include "DbError.h"
#include "Money.h"
#include "TestSupport.h"
#include "odbc/OdbcBackend.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>


using db::ConnectionString;
using db::DbError;
using db::OdbcBackend;

namespace {

// A short login timeout keeps a test from waiting on an unreachable server; the
// production default is 30 s.
constexpr int kTestLoginTimeout = 3;

} // namespace

TEST(OdbcParams, RewritesMarkersOutsideStringsAndComments)
{
    const struct {
        const char* in;
        const char* out;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :a", "SELECT * FROM t WHERE a = ?", {"a"}},
        {"SELECT :[b], :[Doc Id]", "SELECT ?, ?", {"b", "Doc Id"}},
        {"SELECT ':x' AS s, N':y', '10:30'", "SELECT ':x' AS s, N':y', '10:30'", {}},
        {"-- :c\nSELECT :d", "-- :c\nSELECT ?", {"d"}},
        {"/* :e\n :f */ SELECT 1", "/* :e\n :f */ SELECT 1", {}},
        {"SELECT [a:b], \":q\" FROM t", "SELECT [a:b], \":q\" FROM t", {}},
        {"WHERE x = :A OR y = :a OR z = :[A]", "WHERE x = ? OR y = ? OR z = ?", {"A", "a", "A"}},
        {"SET @v = :p; SELECT @v", "SET @v = ?; SELECT @v", {"p"}},
        {"SELECT 'it''s :n', :n2", "SELECT 'it''s :n', ?", {"n2"}},
        {"SELECT 1", "SELECT 1", {}},
    };
    // Each case pairs the input SQL with the text expected after the rewrite and the names in the
    // order their markers appear. Duplicates and case are kept, so ":A", ":a" and ":[A]" yield
    // three entries. A bracketed name may hold a space, as in "Doc Id". Colons inside quoted
    // literals, N'' literals, bracketed or double-quoted identifiers, line comments and block
    // comments stay untouched. A doubled quote keeps the literal open, so ":n" in 'it''s :n' stays
    // text.
    for (const auto& c : cases) {
        const db::OdbcStatementText r = db::rewriteParameters(QString::fromUtf8(c.in));
        // Streaming c.in onto each expectation shows which case failed, since the loop shares one
        // test body.
        EXPECT_EQ(r.text, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(r.names, c.names) << c.in;
    }
}

TEST(OdbcParams, UnterminatedTextIsAClearError)
{
    try {
        // The second argument becomes the error's component. The unterminated literal makes the
        // call throw rather than return a partial rewrite.
        db::rewriteParameters(QStringLiteral("SELECT 'abc"), QStringLiteral("DataQ"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.component(), QStringLiteral("DataQ"));
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(OdbcConnectionString, MapsAdoKeys)
{
    const struct {
        const char* ado;
        const char* odbc;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=secret123;Persist Security Info=True;User ID=u;Initial Catalog=x;Data Source=127.0.0.1,1",
         "Driver={FreeTDS};Server=127.0.0.1,1;Database=x;UID=u;PWD=secret123;TDS_Version=7.4"},
        {"Provider=SQLOLEDB;Data Source=SRV\\SQL2008;Initial Catalog=Trade;Integrated Security=SSPI",
         "Driver={FreeTDS};Server=SRV\\SQL2008;Database=Trade;Trusted_Connection=Yes;TDS_Version=7.4"},
        {"Provider=SQLOLEDB;Data Source=(local);User ID=sa;Password=\"a;b}c\"",
         "Driver={FreeTDS};Server=localhost;UID=sa;PWD={a;b}}c};TDS_Version=7.4"},
        {"Provider=SQLNCLI11;Driver={ODBC Driver 17 for SQL Server};Data Source=.\\SQLEXPRESS;Initial Catalog=db;User ID=u;Password=",
         "Driver={ODBC Driver 17 for SQL Server};Server=localhost\\SQLEXPRESS;Database=db;UID=u;PWD=;TDS_Version=7.4"},
        {"Provider=SQLOLEDB.1;Data Source=host;Application Name=Sarvik;Workstation ID=PC1",
         "Driver={FreeTDS};Server=host;APP=Sarvik;WSID=PC1;TDS_Version=7.4"},
    };
    // The mapped output has a fixed key order whatever the input order: Password comes first in
    // case one, yet PWD follows Server, Database and UID. Provider and Persist Security Info are
    // dropped. FreeTDS is the driver unless one is given, and TDS_Version=7.4 is always appended.
    // "(local)" and "." become localhost. An empty password stays as "PWD=". A value holding ';'
    // or '}' is braced with each '}' doubled, so a;b}c becomes {a;b}}c}.
    for (const auto& c : cases)
        EXPECT_EQ(db::odbcConnectionString(ConnectionString::parse(QString::fromUtf8(c.ado))), QString::fromUtf8(c.odbc))
            << c.ado;
    // Without a Data Source there is no server to map to, so the mapping throws instead of
    // returning a string.
    EXPECT_THROW(db::odbcConnectionString(ConnectionString::parse(QStringLiteral("Provider=SQLOLEDB;User ID=u"))), DbError);
}

TEST(OdbcConnect, UnreachableServerFailsWithoutThePassword)
{
    const auto cs = ConnectionString::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=u;Password=secret123"));
    // Port 1 on the loopback address has no listener, so the constructor's connect must fail
    // within kTestLoginTimeout seconds.
    try {
        OdbcBackend backend(cs, kTestLoginTimeout);
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        // The password must be absent from both message() and what(), and the PWD key must not
        // appear either, so no piece of the mapped connection string leaks.
        EXPECT_FALSE(e.message().contains(QStringLiteral("secret123")));
        EXPECT_FALSE(QString::fromStdString(e.what()).contains(QStringLiteral("secret123")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("PWD"), Qt::CaseInsensitive));
        EXPECT_FALSE(e.sqlState().isEmpty());
        // The action tells callers the failure happened while connecting, not while executing a
        // statement.
        EXPECT_EQ(e.action(), QStringLiteral("connect"));
        EXPECT_FALSE(e.isDuplicateKey());
    }
}

// A driver that is missing or does not load is reported by its SQLSTATE; the value of the
// Driver key is not quoted, since a mistyped string may run on into the password.
TEST(OdbcConnect, MissingDriverIsReportedWithoutItsValue)
{
    const struct {
        const char* driver;
        const char* state;
    } cases[] = {
        {"NoSuchDriverXyz", "IM002"},           // not registered with the driver manager
        {"/nonexistent/libnosuchodbc.so", "IM003"}, // a library that does not load
        {"FreeTDS Password=secret123", "IM002"},   // a ';' left out
    };
    // In the third case the missing ';' makes the driver value swallow "Password=secret123".
    // Checking that the driver value is absent therefore also checks that the password is absent.
    for (const auto& c : cases) {
        const auto cs = ConnectionString::parse(
            QStringLiteral("Provider=SQLOLEDB.1;Driver=%1;Data Source=127.0.0.1,1;User ID=u;Password=secret123")
                .arg(QLatin1String(c.driver)));
        try {
            OdbcBackend backend(cs, kTestLoginTimeout);
            ADD_FAILURE() << "connected without a driver: " << c.driver;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ODBC-драйвер"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Driver"))) << e.message().toStdString();
            // The whole value must be absent. The extra "nonexistent" check below also catches a
            // message that quotes only part of the library path.
            EXPECT_FALSE(e.message().contains(QLatin1String(c.driver))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("nonexistent"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret123")));
            // Only the SQLSTATE tells the two failures apart: IM002 for a name the driver manager
            // does not know, IM003 for a library that fails to load.
            EXPECT_EQ(e.sqlState(), QLatin1String(c.state)) << c.driver;
        }
    }
}

// The driver's words reach the operator as the driver wrote them, even where the password's
// letters occur in them ("Unable" holds "able").
TEST(OdbcConnect, DriverMessageIsShownUnchanged)
{
    const auto cs = ConnectionString::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=u;Password=able"));
    try {
        OdbcBackend backend(cs, kTestLoginTimeout);
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Unable to connect"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("unavailable"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("***"))) << e.message().toStdString();
    }
}

// A server that takes the connection and never answers the login (here a socket that
// listens, so the kernel accepts, and nobody reads). The login times out: that is no lock
// held by another user, and the operator is told that the server did not answer.
TEST(OdbcConnect, AServerThatNeverAnswersIsNotBusy)
{
    const testing_support::SilentServer server;
    // A port of zero would mean the listener never bound, and the connection string below would
    // then point nowhere useful.
    ASSERT_GT(server.port(), 0);
    const auto cs = ConnectionString::parse(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=x;User ID=u;Password=p")
            .arg(server.port()));
    try {
        // A one-second login timeout keeps the wait short; the server accepts the socket but never
        // replies, so the timeout is what ends the attempt.
        OdbcBackend backend(cs, 1);
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.isBusy()) << e.sqlState().toStdString() << " " << e.message().toStdString();
        EXPECT_TRUE(e.isNoAnswer()) << e.sqlState().toStdString() << " " << e.message().toStdString();
        EXPECT_TRUE(e.isUnavailable());
        // The no-answer text is chosen even though the error is also unavailable. The no-answer
        // case takes precedence over busy and lost, as the table in the next test spells out.
        EXPECT_EQ(e.unavailableText(), QStringLiteral("Сервер базы данных не ответил."));
    }
}

// The same SQLSTATE means a lock that did not clear when a statement meets it, and a
// server that did not answer when the connection is being made.
TEST(DbErrorCodes, ATimeOutWhileConnectingIsNoAnswerNotBusy)
{
    const struct {
        const char* state;
        int native;
        bool connecting;
        bool busy;
        bool noAnswer;
        bool lost;
    } cases[] = {
        {"HYT00", 0, false, true, false, false},  // a statement's time-out: a lock held
        {"HYT01", 0, false, true, false, false},
        {"HYT00", 0, true, false, true, false},   // the login's time-out
        {"HYT01", 0, true, false, true, false},
        {"08001", 0, true, false, false, true},   // refused
        {"08S01", 0, false, false, false, true},  // lost
        {"42000", 1222, false, true, false, false},
        {"28000", 18456, true, false, false, false},
        {"", 5, false, true, false, false},       // SQLITE_BUSY
        {"", 14, false, false, false, true},      // SQLITE_CANTOPEN
    };
    // Each row gives the SQLSTATE, the native code, whether the error arose while connecting, and
    // the three expected classifications. HYT00 and HYT01 flip from busy to no-answer only through
    // the connecting flag. Rows with an empty state are classified by native code alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.native) + (c.connecting ? " connecting" : ""));
        // The fourth argument carries the native code, the SQLSTATE and the connecting flag in
        // that order. The message and the two middle parts do not affect the classification.
        const DbError e(QStringLiteral("m"), {}, {}, {c.native, QString::fromLatin1(c.state), c.connecting});
        EXPECT_EQ(e.isBusy(), c.busy);
        EXPECT_EQ(e.isNoAnswer(), c.noAnswer);
        EXPECT_EQ(e.isConnectionLost(), c.lost);
        // isUnavailable is expected to be exactly the union of the three narrower tests. A login
        // failure such as 28000/18456 is none of them and so not unavailable.
        EXPECT_EQ(e.isUnavailable(), c.busy || c.noAnswer || c.lost);
        // Only one text is expected even if several flags were set, with no-answer checked first,
        // then busy, then lost. When none applies, unavailableText is the empty string.
        const char* text = c.noAnswer ? "Сервер базы данных не ответил."
                           : c.busy   ? "База данных занята другим пользователем: блокировка не снята вовремя."
                           : c.lost   ? "Нет связи с базой данных."
                                      : "";
        EXPECT_EQ(e.unavailableText(), QString::fromUtf8(text));
    }
}

TEST(DbErrorCodes, DuplicateKey)
{
    const struct {
        int native;
        const char* state;
        bool duplicate;
    } cases[] = {
        {1555, "", true},      // SQLITE_CONSTRAINT_PRIMARYKEY
        {2067, "", true},      // SQLITE_CONSTRAINT_UNIQUE
        {19, "", false},       // SQLITE_CONSTRAINT
        {787, "", false},      // SQLITE_CONSTRAINT_FOREIGNKEY
        {2627, "23000", true}, // SQL Server PRIMARY KEY / UNIQUE constraint
        {2601, "23000", true}, // SQL Server unique index
        {547, "23000", false}, // SQL Server foreign key / check
        {2627, "", false},
        {1555, "23000", false},
        {2627, "42000", false},
    };
    // A duplicate needs a matching pair. SQLite's extended codes count only with an empty state,
    // and SQL Server's 2627/2601 count only with state 23000. So 2627 alone, 1555 under 23000, and
    // 2627 under 42000 are all false. Plain 19 and foreign-key codes never count.
    for (const auto& c : cases) {
        const DbError e(QStringLiteral("m"), {}, {}, {c.native, QString::fromLatin1(c.state)});
        EXPECT_EQ(e.isDuplicateKey(), c.duplicate) << c.native << " " << c.state;
    }
    const DbError e(QStringLiteral("Нарушение ограничения"), QStringLiteral("DataQ"), QStringLiteral("exec"));
    // what() returns the message alone, with no component or action prefixed.
    EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Нарушение ограничения"));
    EXPECT_EQ(e.component(), QStringLiteral("DataQ"));
}

// ---- through a real ODBC driver (SQLite's), when it is installed ----

class OdbcSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh temporary directory per test gives each test its own database file, so rows
        // never carry over between tests.
        ASSERT_TRUE(dir_.isValid());
        const QString ado = QStringLiteral("Provider=SQLOLEDB.1;Driver=SQLite3;Data Source=local;Initial Catalog=%1")
                                .arg(dir_.filePath(QStringLiteral("t.db")));
        try {
            backend_ = std::make_unique<OdbcBackend>(ConnectionString::parse(ado), kTestLoginTimeout);
        } catch (const DbError& e) {
            // Only the two driver-loading states turn into a skip. Any other connect failure is
            // rethrown so that a broken backend still fails the test rather than hiding behind the
            // skip.
            if (e.sqlState() == QLatin1String("IM002") || e.sqlState() == QLatin1String("IM003"))
                GTEST_SKIP() << "SQLite ODBC driver not installed (libsqliteodbc)";
            throw;
        }
        // The columns cover integer, text, decimal, float, datetime, bit and binary, one per kind
        // of parameter the later tests bind.
        run(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, name nvarchar(50), amount decimal(18,4), "
                           "qty float, day datetime, flag bit, data varbinary(10))"));
    }

    db::RawResult run(const QString& sql, const db::Params& params = {})
    {
        // Every statement runs under the component "Test", which the error tests below check on
        // the thrown DbError.
        return backend_->execute(QStringLiteral("Test"), sql, params);
    }

    qint64 count()
    {
        const db::RawResult r = run(QStringLiteral("SELECT count(*) FROM t"));
        // The count query returns exactly one row with one cell; at() throws instead of reading
        // past an empty result.
        return r.rows.at(0).at(0).toLongLong();
    }

    QTemporaryDir dir_;
    // Members are destroyed in reverse order, so backend_ closes its connection before dir_
    // removes the database file.
    std::unique_ptr<OdbcBackend> backend_;
};

TEST_F(OdbcSqlite, BindsEveryTypeAndReadsItBack)
{
    const QString longText = QString(5000, u'я') + QStringLiteral("конец");
    // Parameter names match markers without regard to case, so "ID" fills :id and "name" fills
    // :[Name]. The name's value carries ':x' and "--" to show that bound values are never scanned
    // for markers.
    const db::RawResult ins = run(
        QStringLiteral("INSERT INTO t (id, name, amount, qty, day, flag, data) "
                       "VALUES (:id, :[Name], :amount, :qty, :day, :flag, :data)"),
        {{QStringLiteral("ID"), 1},
         {QStringLiteral("name"), QStringLiteral("Ёлка ':x' -- не комментарий")},
         {QStringLiteral("amount"), QVariant::fromValue(Money::fromScaled(123456))},
         {QStringLiteral("qty"), 2.5},
         {QStringLiteral("day"), QDateTime(QDate(2024, 3, 1), QTime(13, 45, 7))},
         {QStringLiteral("flag"), true},
         {QStringLiteral("data"), QByteArray("\x01\x00\x02", 3)}});
    EXPECT_FALSE(ins.hasResultSet);
    EXPECT_EQ(ins.rowsAffected, 1);
    // An invalid QVariant binds NULL, and a QDate binds as midnight. The data column is left out,
    // so it too reads back as NULL.
    run(QStringLiteral("INSERT INTO t (id, name, amount, qty, day, flag) VALUES (:id, :name, :a, :q, :d, :f)"),
        {{QStringLiteral("id"), qlonglong(2)},
         {QStringLiteral("name"), longText},
         {QStringLiteral("a"), QVariant()},
         {QStringLiteral("q"), QVariant()},
         {QStringLiteral("d"), QDate(2024, 12, 31)},
         {QStringLiteral("f"), false}});

    const db::RawResult r = run(QStringLiteral("SELECT id, name, amount, qty, day, flag, data FROM t ORDER BY id"));
    ASSERT_TRUE(r.hasResultSet);
    ASSERT_EQ(r.fields.size(), 7u);
    // The varbinary column is reported as Unknown; the other six map to their own field types.
    const db::FieldType types[] = {db::FieldType::Int, db::FieldType::Text, db::FieldType::Money, db::FieldType::Float,
                                   db::FieldType::DateTime, db::FieldType::Bool, db::FieldType::Unknown};
    const char* names[] = {"id", "name", "amount", "qty", "day", "flag", "data"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(r.fields[i].name, QLatin1String(names[i]));
        EXPECT_EQ(r.fields[i].type, types[i]) << names[i];
    }
    ASSERT_EQ(r.rows.size(), 2u);
    const auto& a = r.rows[0];
    EXPECT_EQ(a[0], QVariant(qlonglong(1)));
    EXPECT_EQ(a[1], QVariant(QStringLiteral("Ёлка ':x' -- не комментарий")));
    // The decimal comes back in a raw form, and convertToFieldType must turn it into a Money whose
    // scaled value equals what was bound.
    const QVariant amount = db::convertToFieldType(a[2], db::FieldType::Money);
    ASSERT_EQ(amount.metaType(), QMetaType::fromType<Money>()) << a[2].toString().toStdString();
    EXPECT_EQ(amount.value<Money>().scaled(), 123456);
    EXPECT_EQ(a[3], QVariant(2.5));
    // Through this driver a datetime reads back as text in "yyyy-MM-dd hh:mm:ss" form, and a bit
    // reads back as an integer 1 or 0.
    EXPECT_EQ(a[4], QVariant(QStringLiteral("2024-03-01 13:45:07")));
    EXPECT_EQ(a[5], QVariant(qlonglong(1)));
    // The byte array has a zero byte in the middle, so a length of 3 shows binary data is not cut
    // at the first zero.
    EXPECT_EQ(a[6], QVariant(QByteArray("\x01\x00\x02", 3)));

    const auto& b = r.rows[1];
    EXPECT_EQ(b[1].toString(), longText); // read in pieces
    EXPECT_FALSE(b[2].isValid());
    EXPECT_FALSE(b[3].isValid());
    EXPECT_EQ(b[4], QVariant(QStringLiteral("2024-12-31 00:00:00")));
    EXPECT_EQ(b[5], QVariant(qlonglong(0)));
    EXPECT_FALSE(b[6].isValid());
}

TEST_F(OdbcSqlite, ParameterNamesAndErrors)
{
    run(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    // "min" fills :[Min], and ":max" fills :MAX, so a leading colon in a supplied name is
    // accepted. The :ignored marker sits in a line comment, so no value is needed for it.
    const db::RawResult r = run(QStringLiteral("SELECT name FROM t WHERE id >= :[Min] AND id <= :MAX -- :ignored\nORDER BY id"),
                                {{QStringLiteral("min"), 2}, {QStringLiteral(":max"), 3}});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("b"));

    try {
        // Only :a is supplied; the error must name the missing marker with its colon.
        run(QStringLiteral("SELECT :a, :b"), {{QStringLiteral("a"), 1}});
        FAIL() << "missing parameter accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(":b")));
        EXPECT_EQ(e.component(), QStringLiteral("Test"));
    }
    // A QTime value is not a bindable type here, so binding it throws before anything runs.
    EXPECT_THROW(run(QStringLiteral("SELECT :t"), {{QStringLiteral("t"), QVariant(QTime(1, 2))}}), DbError);
    try {
        run(QStringLiteral("SELEKT 1"));
        FAIL() << "syntax error accepted";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.sqlState().isEmpty());
        EXPECT_EQ(e.component(), QStringLiteral("Test"));
    }
    // Id 1 already exists, so the insert breaks the primary key and surfaces as DbError.
    EXPECT_THROW(run(QStringLiteral("INSERT INTO t (id) VALUES (1)")), DbError);
    const db::RawResult upd = run(QStringLiteral("UPDATE t SET name = 'z' WHERE id > 100"));
    EXPECT_EQ(upd.rowsAffected, 0);
    // Ids 2 and 3 match id > 1, which gives the count of 2.
    const db::RawResult upd2 = run(QStringLiteral("UPDATE t SET name = 'z' WHERE id > 1"));
    EXPECT_EQ(upd2.rowsAffected, 2);
    const db::RawResult empty = run(QStringLiteral("SELECT id FROM t WHERE id > 100"));
    // A SELECT that matches nothing still reports a result set and its single field, just with no
    // rows.
    EXPECT_TRUE(empty.hasResultSet);
    EXPECT_EQ(empty.fields.size(), 1u);
    EXPECT_TRUE(empty.rows.empty());
}

TEST_F(OdbcSqlite, StatementErrorIsShownUnchanged)
{
    // A password whose letters occur in the driver's text of a syntax error.
    const QString ado = QStringLiteral("Provider=SQLOLEDB.1;Driver=SQLite3;Data Source=local;Initial Catalog=%1;"
                                       "User ID=u;Password=syntax")
                            .arg(dir_.filePath(QStringLiteral("t.db")));
    // This second backend opens the same file as backend_, but with a password that occurs inside
    // SQLite's "syntax error" text.
    OdbcBackend backend(ConnectionString::parse(ado), kTestLoginTimeout);
    try {
        backend.execute(QStringLiteral("Test"), QStringLiteral("SELEKT 1"), {});
        FAIL() << "syntax error accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("syntax error"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("SELEKT"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("***"))) << e.message().toStdString();
    }
}

TEST_F(OdbcSqlite, TransactionsCommitAndRollBack)
{
    backend_->beginTransaction();
    // Transactions do not nest: a second begin while one is open throws.
    EXPECT_THROW(backend_->beginTransaction(), DbError);
    run(QStringLiteral("INSERT INTO t (id) VALUES (1)"));
    backend_->rollback();
    EXPECT_EQ(count(), 0);

    backend_->beginTransaction();
    run(QStringLiteral("INSERT INTO t (id) VALUES (2)"));
    backend_->commit();
    EXPECT_EQ(count(), 1);
    // After commit no transaction is open, so both commit and rollback throw.
    EXPECT_THROW(backend_->commit(), DbError);
    EXPECT_THROW(backend_->rollback(), DbError);

    // Autocommit is back on: a later statement persists on its own.
    run(QStringLiteral("INSERT INTO t (id) VALUES (3)"));
    // Dropping the backend closes its connection. Reopening the same file shows what really
    // persisted: ids 2 and 3, but not the rolled-back 1.
    backend_.reset();
    const QString ado = QStringLiteral("Provider=SQLOLEDB.1;Driver=SQLite3;Data Source=local;Initial Catalog=%1")
                            .arg(dir_.filePath(QStringLiteral("t.db")));
    backend_ = std::make_unique<OdbcBackend>(ConnectionString::parse(ado), kTestLoginTimeout);
    EXPECT_EQ(count(), 2);
}

TEST_F(OdbcSqlite, OpenTransactionRollsBackWhenTheBackendGoes)
{
    backend_->beginTransaction();
    run(QStringLiteral("INSERT INTO t (id) VALUES (1)"));
    // The backend is destroyed while its transaction is still open. After reopening, the insert of
    // id 1 is gone, so the count is 0.
    backend_.reset();
    const QString ado = QStringLiteral("Provider=SQLOLEDB.1;Driver=SQLite3;Data Source=local;Initial Catalog=%1")
                            .arg(dir_.filePath(QStringLiteral("t.db")));
    backend_ = std::make_unique<OdbcBackend>(ConnectionString::parse(ado), kTestLoginTimeout);
    EXPECT_EQ(count(), 0);
}
