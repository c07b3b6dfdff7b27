// T-SQL batches run through the translator on a real SQLite file: each case states what
// SQL Server would return, and the translated text must return the same on SQLite.

#include "Connection.h"
#include "Money.h"
#include "DbError.h"
#include "Query.h"
#include "sqlite/SqliteExtensions.h"
#include "tsql/Token.h"
#include "tsql/Translator.h"

#include <QDate>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Runs SQL straight on a raw SQLite handle, without the translator, for seeding files and for
// steps a test needs outside the connection. On failure, the SQLite-allocated message is copied
// into a std::string before sqlite3_free releases it, so the thrown std::runtime_error owns its
// text.
void execRaw(sqlite3* h, const char* sql)
{
    // err stays null unless sqlite3_exec hands back a message, so a failure without one still
    // throws, with "?" as its text.
    char* err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

struct Case {
    const char* name;
    const char* tsql;
    // The joined form cannot tell an empty result from a single row holding one empty text: both
    // come out as "".
    const char* expected; // rows joined by ";", cells by "|"
};

// Each test gets its own temporary directory and two fresh SQLite files, so no test sees another's
// rows, temporary tables or renamed columns. The fixture's connection is opened on these files,
// and every batch goes through it and its translator.
class TsqlOnSqlite : public ::testing::Test {
protected:
    // Order matters here. Both files are written through raw handles that are then closed, and the
    // connection is configured and opened only afterwards, so it reads the seeded data from disk.
    void SetUp() override
    {
        // QTemporaryDir creates the directory when it is constructed. If that failed, the ASSERT
        // ends SetUp and the test body does not run.
        ASSERT_TRUE(dir.isValid());
        // sqlite3_open takes a UTF-8 file name, hence the conversion of the absolute paths.
        const QByteArray main = dir.filePath("main.db").toUtf8();
        const QByteArray buh = dir.filePath("buh.db").toUtf8();
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(main.constData(), &h), SQLITE_OK);
        // The table definitions below name COLLATE TSQL_CI. That collation has to be registered on
        // this handle before the script can create the tables.
        db::sqlite::registerTsqlExtensions(h);
        // The seed rows serve the tests below. In t, row 2 has NULL n and m and row 3 holds 'Ёлка'
        // next to row 4's 'ель' for the collation cases. In h and doc, the pairs of a drive the
        // UPDATE FROM and cursor tests. In p, each mix of NULL and non-NULL text appears once for
        // the '+' cases. The view pv's column ab is made by an expression, so it carries no
        // declared type.
        execRaw(h, R"(
            CREATE TABLE t (id int PRIMARY KEY, n int, s varchar(20) COLLATE TSQL_CI, docDate datetime, m decimal(18,3));
            INSERT INTO t VALUES (1, 42, 'Приход товара', '2021-03-01 00:00:00', 1.5);
            INSERT INTO t VALUES (2, NULL, 'abc', '2021-03-31 00:00:00', NULL);
            INSERT INTO t VALUES (3, 7, 'Ёлка', '2021-04-01 00:00:00', 2.25);
            INSERT INTO t VALUES (4, 8, 'ель', '2021-02-28 00:00:00', 0);
            CREATE TABLE invoices (k int);
            INSERT INTO invoices VALUES (100);
            CREATE TABLE c (idSender smallint, number bigint, idPredpr int);
            CREATE TABLE r (idStr INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(10));
            CREATE TABLE g (id int, ESCFPrizn bit);
            CREATE TABLE h (a int, b int);
            CREATE TABLE doc (a int, vid int);
            INSERT INTO h VALUES (1, 0), (2, 0), (3, 0);
            INSERT INTO doc VALUES (1, 6), (3, 6), (3, 7);
            CREATE TABLE p (k int, a varchar(10) COLLATE TSQL_CI, b varchar(10) COLLATE TSQL_CI);
            INSERT INTO p VALUES (1, '12', '34'), (2, NULL, '5'), (3, '7', NULL), (4, NULL, NULL);
            CREATE VIEW pv AS SELECT k, a || b AS ab FROM p;
        )");
        // Closing the seeding handle leaves main.db on disk for the connection to open itself.
        sqlite3_close(h);
        ASSERT_EQ(sqlite3_open(buh.constData(), &h), SQLITE_OK);
        db::sqlite::registerTsqlExtensions(h);
        // The row (9, 1) in tbTovOtSh is what makes Buh.dbo.qelGetPrUch(9) give 1. No row exists
        // for 10, and the cases expect 0 for it.
        execRaw(h, "CREATE TABLE tbTovOt (IdDoc int, NumDocTov varchar(10) COLLATE TSQL_CI);"
                   "INSERT INTO tbTovOt VALUES (5, '12');"
                   "CREATE TABLE tbTovOtSh (IdTovOt int, PrUch bit); INSERT INTO tbTovOtSh VALUES (9, 1);");
        sqlite3_close(h);
        // The connection string gives bare file names, so the base directory is set before the
        // string and before open().
        conn.setBaseDir(dir.path());
        conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=main.db;Buh=buh.db"));
        conn.open();
    }

    // Runs a batch and returns its last result set, one "a|b|c" text per row.
    QStringList rows(const QString& batch, const db::Params& params = {})
    {
        // The first argument is the component name that a DbError reports; the refusal tests check
        // it as "ProbeQ".
        db::RawResult r = conn.execute(QStringLiteral("test"), batch, params);
        QStringList out;
        for (const auto& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }

    // Runs each case's batch and compares its rows with the expected text.
    template <size_t N>
    void expectRows(const Case (&cases)[N])
    {
        // SCOPED_TRACE tags every failure in this iteration with the case name. A DbError is
        // recorded as a failure and the loop moves on, so one broken case does not hide the rest.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QStringList got;
            try {
                got = rows(QString::fromUtf8(c.tsql));
            } catch (const db::DbError& e) {
                ADD_FAILURE() << c.name << ": " << e.message().toStdString();
                continue;
            }
            // Rows are joined with ';' to match Case::expected. For example, rows "0|1" and
            // "NULL|2" become "0|1;NULL|2".
            EXPECT_EQ(got.join(u';').toStdString(), std::string(c.expected));
        }
    }

    QTemporaryDir dir;
    db::Connection conn;
};

TEST_F(TsqlOnSqlite, ExpressionsBehaveAsOnSqlServer)
{
    // Worked example for "RIGHT pads and cuts": n is 42 for id 1, so '0000000' + '42' is the
    // nine-character '000000042', and its last seven characters are '0000042'. For "select-list
    // alias with =", n = 42 gives CASE 0 and n NULL gives NULL, so the rows are "0|1;NULL|2".
    const Case cases[] = {
        {"ISNULL is a keyword in SQLite", "SELECT ISNULL(NULL, 5), ISNULL(n, 0) FROM t WHERE id = 2", "5|0"},
        {"RIGHT pads and cuts", "SELECT RIGHT('0000000' + CAST(n AS varchar), 7) FROM t WHERE id = 1", "0000042"},
        {"RIGHT keeps the last characters", "SELECT RIGHT('0000000' + '12345678', 7)", "2345678"},
        {"RIGHT of NULL", "SELECT RIGHT('000' + CAST(n AS varchar), 3) FROM t WHERE id = 2", "NULL"},
        {"LEFT", "SELECT LEFT(s, 1) FROM t WHERE id = 3", "Ё"},
        {"string + is concatenation", "SELECT 'a' + 'b' + 'c'", "abc"},
        {"text + from ISNULL", "SELECT ISNULL(s, '') + ', ' + ISNULL(NULL, '') FROM t WHERE id = 2", "abc, "},
        {"numeric + stays numeric", "SELECT n + 8, MAX(n)+1 FROM t WHERE id = 1", "50|43"},
        {"+ inside CASE branches", "SELECT s + CASE WHEN n > 1 THEN ' ' + CAST(n AS VARCHAR) ELSE '' END + ' - ' + s FROM t WHERE id = 3", "Ёлка 7 - Ёлка"},
        {"NULL propagates through +", "SELECT 'x' + s FROM t WHERE s IS NULL OR id = 2 ORDER BY id", "xabc"},
        {"select-list alias with =", "SELECT doppick = CAST((CASE n WHEN 42 THEN 0 ELSE NULL END) as bit), id FROM t WHERE id <= 2 ORDER BY id", "0|1;NULL|2"},
        {"alias = inside a subquery", "SELECT (SELECT x = 5)", "5"},
        {"CAST AS bit", "SELECT CAST(5 AS bit), CAST('True' AS bit), CAST(0 AS bit), CAST(NULL AS bit)", "1|1|0|NULL"},
        {"LEN ignores trailing blanks", "SELECT LEN('ab  '), LEN('')", "2|0"},
        {"IsNumeric", "SELECT IsNumeric('12'), IsNumeric('12А'), IsNumeric(NULL), IsNumeric('1e5'), IsNumeric('')", "1|0|0|1|0"},
        {"case-insensitive Cyrillic =", "SELECT id FROM t WHERE s = 'ПРИХОД ТОВАРА'", "1"},
        {"trailing blanks ignored by =", "SELECT id FROM t WHERE s = 'abc   '", "2"},
        {"Cyrillic LIKE ignores case", "SELECT id FROM t WHERE s LIKE '%приход%'", "1"},
        {"LIKE character class, case-insensitive", "SELECT id FROM t WHERE s LIKE '[а-я]%' ORDER BY id", "1;3;4"},
        {"LIKE negated class", "SELECT id FROM t WHERE s LIKE '[^а-я]%' ORDER BY id", "2"},
        {"Cyrillic order with Ё after Е", "SELECT s FROM t WHERE id IN (3, 4) ORDER BY s", "ель;Ёлка"},
        {"comment holds RIGHT, + and ..", "-- RIGHT('a' + 'b') Buh..x\nSELECT 1 -- tail + RIGHT(\n", "1"},
        {"semicolon and dashes in strings", "SELECT 'a;b', '--c'", "a;b|--c"},
        {"Buh..table", "SELECT NumDocTov FROM Buh..tbTovOt", "12"},
        {"Buh.dbo.function", "SELECT Buh.dbo.qelGetPrUch(9), Buh.dbo.qelGetPrUch(10)", "1|0"},
        {"YEAR and MONTH of a stored date", "SELECT YEAR(docDate), MONTH(docDate) FROM t WHERE id = 1", "2021|3"},
        {"scalar subquery", "SELECT (SELECT n FROM t WHERE id = 1)", "42"},
        {"N strings", "SELECT N'абв'", "абв"},
    };
    expectRows(cases);
}

// T-SQL's '+' joins texts and adds numbers; SQLite's only adds. Texts of digits tell the two
// apart: '12' + '34' is '1234' joined and 46 added.
TEST_F(TsqlOnSqlite, PlusJoinsTextsAndAddsNumbersByTheOperandsTypes)
{
    // Traced over p ordered by k: '12'+'34' joins to '1234'; ''+'5' gives '5'; '7'+'' gives '7';
    // ''+'' gives ''. Hence "1234;5;7;", with an empty last row. Cast to int, the same operands
    // add: 12+34 = 46, 0+5, 7+0, 0+0.
    const Case cases[] = {
        {"ISNULL texts join, digits and all", "SELECT ISNULL(a, '') + ISNULL(b, '') FROM p ORDER BY k", "1234;5;7;"},
        {"a chain of ISNULL texts", "SELECT ISNULL(a,'')+ISNULL(b,'')+ISNULL(a,'') FROM p WHERE k = 1", "123412"},
        {"ISNULL numbers add", "SELECT ISNULL(CAST(a AS int), 0) + ISNULL(CAST(b AS int), 0) FROM p ORDER BY k", "46;5;7;0"},
        {"texts cast to int add", "SELECT CAST(a AS int) + CAST(b AS int) FROM p WHERE k = 1", "46"},
        {"numbers cast to varchar join", "SELECT CAST(k AS varchar) + CAST(k AS varchar(5)) FROM p WHERE k = 1", "11"},
        {"declared text variables join", "DECLARE @x varchar(10), @y nvarchar(10)\nSET @x = '12'\nSET @y = '34'\nSELECT @x + @y", "1234"},
        {"declared number variables add", "DECLARE @i int, @j bigint\nSET @i = 12\nSET @j = 34\nSELECT @i + @j", "46"},
        {"products and differences are numbers", "SELECT n * n + n, n + n * 2, n - n + n FROM t WHERE id = 1", "1806|126|42"},
        {"a CASE with a text branch joins", "SELECT CASE WHEN k = 1 THEN a ELSE '' END + b FROM p WHERE k = 1", "1234"},
        {"a text subquery joins", "SELECT (SELECT ISNULL(a, '') FROM p WHERE k = 1) + b FROM p WHERE k = 1", "1234"},
        {"a count subquery adds", "SELECT (SELECT COUNT(*) FROM p) + k FROM p WHERE k = 2", "6"},
        {"lengths add", "SELECT LEN(a) + LEN(b) FROM p WHERE k = 1", "4"},
        {"text functions join", "SELECT LEFT(a, 1) + RIGHT(b, 1) FROM p WHERE k = 1", "14"},
        // The columns' declared types decide, through the names of the FROM clause.
        {"two text columns join", "SELECT a + b FROM p ORDER BY k", "1234;NULL;NULL;NULL"},
        {"qualified text columns join", "SELECT x.a+y.b FROM p x JOIN p y ON y.k = x.k WHERE x.k = 1", "1234"},
        {"MAX and MIN of texts join", "SELECT MAX(a) + MIN(b) FROM p", "734"},
        {"parenthesised text columns join", "SELECT (a) + (b) FROM p WHERE k = 1", "1234"},
        {"ISNULL of two texts joins", "SELECT ISNULL(a, b) + b FROM p WHERE k = 2", "55"},
        {"a CASE of text columns joins", "SELECT CASE WHEN k = 1 THEN a ELSE b END + a FROM p ORDER BY k", "1212;NULL;NULL;NULL"},
        {"a join in WHERE", "SELECT k FROM p WHERE a + b = '1234'", "1"},
        {"a column of a derived table", "SELECT d.x + d.y FROM (SELECT a AS x, b AS y FROM p WHERE k = 1) d", "1234"},
        {"a correlated subquery's column", "SELECT (SELECT q.a + p.b FROM p q WHERE q.k = p.k) FROM p WHERE k = 1", "1234"},
        {"a join in SET", "UPDATE p SET a = b + a WHERE k = 1\nSELECT a FROM p WHERE k = 1", "3412"},
    };
    expectRows(cases);
}

// A '+' whose operands' types the translator cannot see is refused, not guessed: the error
// names the component and quotes the fragment. A view's column made by an expression has no
// declared type, a name found in two tables none, a parameter bound to nothing none; '+'
// of a date is date arithmetic, which the translator does not do.
TEST_F(TsqlOnSqlite, PlusOfOperandsOfUnknownTypesIsRefused)
{
    // Each pair is a batch and the text its error must quote. The fragment is the smallest
    // expression around the refused '+', not the whole statement.
    const std::pair<const char*, const char*> refused[] = {
        {"SELECT ab + 'x' FROM pv", "ab + 'x'"},
        {"SELECT 1 + ab FROM pv", "1 + ab"},
        {"SELECT a + 'x' FROM p x JOIN p y ON y.k = x.k", "a + 'x'"},
        {"SELECT :x + :y", ":x + :y"},
        {"SELECT d.v + 'x' FROM (SELECT ab AS v FROM pv) d", "d.v + 'x'"},
        {"SELECT (SELECT ab FROM pv WHERE k = 1) + 'x'", "(SELECT ab FROM pv WHERE k = 1) + 'x'"},
        {"SELECT ISNULL(ab, '') + 1 FROM pv", "ISNULL(ab, '') + 1"},
        {"UPDATE p SET a = (SELECT ab FROM pv WHERE k = 1) + 'x' WHERE k = 1", "(SELECT ab FROM pv WHERE k = 1) + 'x'"},
        {"DECLARE @u datetime\nSET @u = GETDATE()\nSELECT @u + a FROM p", "@u + a"},
    };
    // Structured bindings split each pair. SCOPED_TRACE names the batch in any failure below.
    for (const auto& [sql, fragment] : refused) {
        SCOPED_TRACE(sql);
        try {
            conn.execute(QStringLiteral("ProbeQ"), QString::fromUtf8(sql), {});
            // Reached only when execute returned normally, meaning the batch was translated and
            // run instead of being refused.
            ADD_FAILURE() << "translated: " << sql;
        } catch (const db::DbError& e) {
            // The component in the error is the name passed to execute, here "ProbeQ", not a fixed
            // name.
            EXPECT_EQ(e.component(), QStringLiteral("ProbeQ"));
            // The message must contain the operator between guillemets «+» and, on the next line,
            // the quoted fragment.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("«+»"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(fragment))) << e.message().toStdString();
        }
    }
    // Nothing ran: the table is as it was.
    EXPECT_EQ(rows(QStringLiteral("SELECT a FROM p WHERE k = 1")), QStringList{"12"});
}

// What SQL Server's documentation gives for each construct, and what was found translated
// into something else. kFails: SQL Server fails the statement (a conversion error, an
// overflow, a division by zero), so must the translated one.
constexpr const char* kFails = "<fails>";

TEST_F(TsqlOnSqlite, ConstructsGiveWhatSqlServerDocuments)
{
    // Worked values. CAST(2.675 AS decimal(10,2)) rounds the third place away from zero to 2.68.
    // -38 / 5 truncates to -7, and -38 % 5 is -38 - (-7 * 5) = -3. 748.58 is a decimal(5,2), and
    // ROUND(748.58, -3) would be 1000.00, which needs six digits, so it fails; cast to
    // decimal(6,2) first, it gives 1000. CAST(69 AS char(1)) has two digits for one place, so it
    // yields "*".
    const Case cases[] = {
        // + of a text and a number: the text takes the number's type (data type precedence)
        {"'10' + 5 and 5 + '10' add", "SELECT '10' + 5, 5 + '10'", "15|15"},
        {"'a' + 1 fails to convert", "SELECT 'a' + 1", kFails},
        {"'1.5' + 1 fails: the text is converted to int", "SELECT '1.5' + 1", kFails},
        {"'1.5' + 1.0 converts to the decimal", "SELECT '1.5' + 1.0", "2.5"},
        {"'book' + 'case'", "SELECT 'book' + 'case'", "bookcase"},
        {"a text column + a number", "SELECT a + 1, 1 + b FROM p WHERE k = 1", "13|35"},
        {"an int column + a text", "SELECT n + '8' FROM t WHERE id = 1", "50"},
        {"a + b / x is a number", "SELECT '1' + 4 / 2, n + n / 2 FROM t WHERE id = 3", "3|10"},
        {"REPLICATE gives a text", "SELECT REPLICATE('ab', 2) + 'c', REPLICATE('1', 2) + 1", "ababc|12"},
        // CAST and CONVERT keep length, precision and scale
        {"decimal(10,2) rounds half away from zero", "SELECT CAST(2.675 AS decimal(10,2)), CONVERT(decimal(10,2), -2.675)", "2.68|-2.68"},
        {"to int truncates, to numeric rounds", "SELECT CAST(10.6496 AS int), CAST(-10.6496 AS int), CAST(10.6496 AS numeric), CAST(-10.6496 AS numeric)", "10|-10|11|-11"},
        {"money rounds to four places", "SELECT CAST(10.3496847 AS money)", "10.3497"},
        {"varchar and nvarchar cut to their length", "SELECT CAST('abcdefgh' AS varchar(3)), CONVERT(nvarchar(2), N'абв')", "abc|аб"},
        {"char cuts and pads", "SELECT CAST('Long-Sleeve Logo Jersey, M' AS char(10)), CAST('a' AS char(3)) + ']'", "Long-Sleev|a  ]"},
        {"an int too long for char shows *", "SELECT CAST(69 AS char(1))", "*"},
        {"'123.4' fails to convert to int", "SELECT CAST('123.4' AS int)", kFails},
        {"'123.4' to decimal(9,4)", "SELECT CAST('123.4' AS decimal(9,4))", "123.4"},
        {"an empty text fails to convert to decimal", "SELECT CAST('' AS decimal(5,2))", kFails},
        {"a value past the precision fails", "SELECT CAST(123.45 AS decimal(4,2))", kFails},
        {"a decimal as text keeps its scale, money two places", "SELECT CAST(CAST(1.5 AS decimal(10,2)) AS varchar(10)), CAST(CAST(357.06 AS money) AS varchar(12))", "1.50|357.06"},
        {"varchar without a length is 30", "SELECT LEN(CAST('1234567890123456789012345678901234567890' AS varchar))", "30"},
        // string functions
        {"SUBSTRING", "SELECT SUBSTRING('abcdef', 2, 3)", "bcd"},
        {"SUBSTRING counts positions before 1", "SELECT SUBSTRING('abcdef', -1, 3), SUBSTRING('abcdef', 0, 1), SUBSTRING('abcdef', 5, 10), SUBSTRING('abcdef', 7, 1)", "a||ef|"},
        {"SUBSTRING with a negative length fails", "SELECT SUBSTRING('abcdef', 1, -1)", kFails},
        {"UPPER and LOWER over all of Unicode", "SELECT UPPER(N'абв ёж'), LOWER(N'ЁЛКА ΑΒΓ')", "АБВ ЁЖ|ёлка αβγ"},
        {"REPLACE under the collation", "SELECT REPLACE('ABC', 'b', 'x'), REPLACE(N'Ёлка ёлка', N'ё', N'е')", "AxC|елка елка"},
        {"literals compare under the collation", "SELECT CASE WHEN 'abc' = 'ABC ' THEN 1 ELSE 0 END, CASE WHEN N'ёлка' = N'ЁЛКА' THEN 1 ELSE 0 END, CASE WHEN N'е' = N'ё' THEN 1 ELSE 0 END", "1|1|0"},
        {"LEN leaves out trailing blanks", "SELECT LEN('abc  '), LEN('  abc'), LEN('')", "3|5|0"},
        {"RIGHT and LEFT past the length", "SELECT RIGHT('abc', 5), LEFT('abc', 5), LEFT('abc', 0)", "abc|abc|"},
        {"LEFT with a negative length fails", "SELECT LEFT('abc', -1)", kFails},
        {"LTRIM, RTRIM, SPACE", "SELECT LTRIM('  a  ') + ']', RTRIM('  a  ') + ']', '[' + SPACE(2) + ']'", "a  ]|  a]|[  ]"},
        // ISNULL takes its first argument's type
        {"ISNULL converts the replacement to int", "SELECT ISNULL(n, '') FROM t WHERE id = 2", "0"},
        {"ISNULL fails where the replacement is no int", "SELECT ISNULL(n, 'abc') FROM t WHERE id = 2", kFails},
        {"ISNULL cuts the replacement to the first argument's length", "SELECT ISNULL(CAST(NULL AS varchar(2)), 'abcdef')", "ab"},
        {"ISNULL of a NULL literal takes the replacement's type", "SELECT ISNULL(NULL, 'abc') + 'd', ISNULL(NULL, 5) + 1", "abcd|6"},
        {"ISNULL of a text column stays a text", "SELECT ISNULL(a, '') + 1 FROM p WHERE k = 1", "13"},
        {"COALESCE", "SELECT COALESCE(NULL, n, 0), COALESCE(NULL, 'a') FROM t WHERE id = 2", "0|a"},
        // dates as the texts write them
        {"dd.mm.yyyy and dd.mm.yy under DMY", "SET DATEFORMAT DMY\nSELECT CAST('02.03.2021' AS datetime), CAST('31.12.49' AS datetime)", "2021-03-02 00:00:00|2049-12-31 00:00:00"},
        {"the same text under MDY", "SET DATEFORMAT MDY\nSELECT CAST('02.03.2021' AS datetime)", "2021-02-03 00:00:00"},
        {"a date column compared with a text date", "SET DATEFORMAT DMY\nSELECT id FROM t WHERE docDate = '01.03.2021' OR docDate BETWEEN '01.04.2021' AND '30.04.2021' ORDER BY id", "1;3"},
        {"YEAR, MONTH and DAY of a text", "SELECT YEAR('2021-03-31'), MONTH('2021-03-31'), DAY('2021-03-31')", "2021|3|31"},
        {"GETDATE is a date", "SELECT CASE WHEN GETDATE() > CAST('01.01.2000' AS datetime) THEN 1 ELSE 0 END", "1"},
        // integer arithmetic
        {"integer division truncates, % keeps the dividend's sign", "SELECT 38 / 5, 38 % 5, -38 / 5, -38 % 5, 3 % 2", "7|3|-7|-3|1"},
        {"division by zero fails", "SELECT 1 / 0", kFails},
        {"% by zero fails", "SELECT 1 % 0", kFails},
        {"int overflow fails", "SELECT 2147483647 + 1", kFails},
        {"tinyint + tinyint is a tinyint", "SELECT CAST(254 AS tinyint) + CAST(1 AS tinyint)", "255"},
        {"and overflows past 255", "SELECT CAST(255 AS tinyint) + CAST(1 AS tinyint)", kFails},
        {"decimals add and multiply exactly", "SELECT 0.1 + 0.2, 1.1 * 1.1", "0.3|1.21"},
        {"ABS, ISNUMERIC", "SELECT ABS(-5), ABS(-2.5), ISNUMERIC('12'), ISNUMERIC('1e5'), ISNUMERIC('abc')", "5|2.5|1|1|0"},
        // ROUND
        {"ROUND and estimates", "SELECT ROUND(123.9994, 3), ROUND(123.9995, 3)", "123.999|124"},
        {"ROUND and approximations", "SELECT ROUND(123.4545, 2), ROUND(123.45, -2)", "123.45|100"},
        {"ROUND to truncate", "SELECT ROUND(150.75, 0), ROUND(150.75, 0, 1)", "151|150"},
        {"ROUND to the left of the point", "SELECT ROUND(748.58, -1), ROUND(748.58, -2), ROUND(748.58, -4), ROUND(CAST(748.58 AS decimal(6,2)), -3)", "750|700|0|1000"},
        {"ROUND past decimal(5,2) overflows", "SELECT ROUND(748.58, -3)", kFails},
        {"ROUND half-way cases away from zero", "SELECT ROUND(2.5, 0), ROUND(-2.5, 0), ROUND(0.125, 2), ROUND(-0.125, 2)", "3|-3|0.13|-0.13"},
        {"ROUND of an int", "SELECT ROUND(1250, -2), ROUND(1249, -2)", "1300|1200"},
        // NULL in each operator
        {"NULL in arithmetic", "SELECT NULL + 1, 'a' + NULL, NULL - 1, 2 * NULL, NULL / 2, NULL % 2, -CAST(NULL AS int)", "NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
        {"NULL in comparisons", "SELECT CASE WHEN NULL = NULL THEN 1 ELSE 0 END, CASE WHEN NULL <> 1 THEN 1 ELSE 0 END, CASE WHEN NOT (NULL = 1) THEN 1 ELSE 0 END, CASE WHEN NULL < 1 OR NULL >= 1 THEN 1 ELSE 0 END", "0|0|0|0"},
        {"NULL in IN, LIKE, BETWEEN, IS", "SELECT CASE WHEN 1 IN (2, NULL) THEN 1 WHEN 1 NOT IN (2, NULL) THEN 2 ELSE 0 END, CASE WHEN NULL LIKE '%' THEN 1 ELSE 0 END, CASE WHEN NULL BETWEEN 1 AND 2 THEN 1 ELSE 0 END, CASE WHEN NULL IS NULL THEN 1 ELSE 0 END", "0|0|0|1"},
        {"NULL in AND, OR", "SELECT CASE WHEN NULL = 1 OR 1 = 1 THEN 1 ELSE 0 END, CASE WHEN NOT (NULL = 1 AND 1 = 0) THEN 1 ELSE 0 END", "1|1"},
        {"NULL in functions", "SELECT LEN(NULL), LEFT(NULL, 1), SUBSTRING(NULL, 1, 1), UPPER(NULL), REPLACE('a', NULL, 'b'), ROUND(NULL, 1), CAST(NULL AS varchar(3))", "NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
        // CASE takes the type of highest precedence among its branches
        {"a CASE of a text and an int fails on the text", "SELECT CASE WHEN 1 = 1 THEN 'a' ELSE 1 END", kFails},
        {"a CASE of a text and an int gives the int", "SELECT CASE WHEN 1 = 0 THEN 'a' ELSE 1 END", "1"},
        // aggregates and the catalogue
        {"COUNT, SUM, MAX and MIN", "SELECT COUNT(*), COUNT(n), SUM(n), MAX(s), MIN(s), COUNT(DISTINCT s) FROM t", "4|3|57|Приход товара|abc|4"},
        {"SUM of a decimal", "SELECT SUM(m) FROM t", "3.75"},
        {"OBJECT_ID", "SELECT CASE WHEN OBJECT_ID('t') IS NULL THEN 0 ELSE 1 END, CASE WHEN OBJECT_ID('nosuch') IS NULL THEN 0 ELSE 1 END", "1|0"},
        {"SCOPE_IDENTITY", "INSERT INTO r(name) VALUES ('x')\nSELECT SCOPE_IDENTITY()", "1"},
        {"Buh.dbo.qelGetPrUch", "SELECT Buh.dbo.qelGetPrUch(9)", "1"},
    };
    // Unlike expectRows, this loop accepts a DbError for cases marked kFails. A kFails case that
    // returns rows still fails, because its rows are compared with the text "<fails>".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        try {
            got = rows(QString::fromUtf8(c.tsql));
        } catch (const db::DbError& e) {
            // This compares pointers. A case counts as expected to fail only if it uses kFails
            // itself; a separately written "<fails>" literal is not guaranteed to be the same
            // pointer.
            if (c.expected != kFails)
                ADD_FAILURE() << c.name << ": " << e.message().toStdString();
            continue;
        }
        // For kFails cases this line is reached only if the batch ran, and the comparison with
        // "<fails>" then records the failure.
        EXPECT_EQ(got.join(u';').toStdString(), std::string(c.expected));
    }
    // Every function of the table of constructs has its case here.
    for (const tsql::Construct& k : tsql::acceptedConstructs()) {
        // Each accepted construct's T-SQL text is read as Latin-1 to build the name to look for.
        const QString name = QString::fromLatin1(k.tsql);
        // Only entries with no space that are already all upper case are checked, as function
        // names like ROUND are. An entry with no letters, such as an operator, also passes this
        // test, and then needs its text followed by '(' somewhere in a case.
        if (!name.contains(u' ') && name.toUpper() == name) {
            // This is a case-insensitive substring search for name + '('. A name that ends a
            // longer one is therefore found inside it: "ID(" is present in any case that calls
            // OBJECT_ID(.
            EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
                return QString::fromUtf8(c.tsql).contains(name + u'(', Qt::CaseInsensitive);
            })) << "no case for " << k.tsql;
        }
    }
}

// What the table of constructs does not hold is refused with the component's name and the
// fragment; each of these ran before as something else than SQL Server computes.
TEST_F(TsqlOnSqlite, ConstructsOutsideTheTableAreRefused)
{
    // Every entry must be refused while being translated. The trailing comments give the SQLite
    // behaviour that differs from T-SQL for that construct.
    const std::pair<const char*, const char*> refused[] = {
        {"SELECT NULLIF(n, 42) FROM t", "NULLIF(n, 42)"},           // SQLite's nullif compares binary
        {"SELECT AVG(n) FROM t", "AVG(n)"},                          // SQLite's avg of ints is a float
        {"SELECT LENGTH(s) FROM t", "LENGTH(s)"},                    // no T-SQL function
        {"SELECT 7.5 % 2", "7.5 % 2"},                               // SQLite's % cuts to integers
        {"SELECT m / 3 FROM t", "m / 3"},                            // decimal division has its own scale
        {"SELECT CAST(docDate AS varchar(20)) FROM t", "CAST(docDate AS varchar(20))"}, // 'Mar  1 2021 12:00AM'
        {"SELECT CONVERT(varchar(10), docDate, 104) FROM t", "CONVERT(varchar(10), docDate, 104)"},
        {"DECLARE @d datetime\nSET @d = GETDATE()\nSELECT @d - 1", "@d - 1"}, // date arithmetic
        {"SELECT s || 'x' FROM t", "s || 'x'"},                      // no T-SQL operator
        {"SELECT 5 ^ 3", "5 ^ 3"},
        {"SELECT n * ab FROM t, pv", "n * ab"},                      // an operand of no known type
    };
    for (const auto& [sql, fragment] : refused) {
        SCOPED_TRACE(sql);
        try {
            // The component is named ProbeQ so the assertion below can tell it from the fixture's
            // "test".
            conn.execute(QStringLiteral("ProbeQ"), QString::fromUtf8(sql), {});
            ADD_FAILURE() << "translated: " << sql;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.component(), QStringLiteral("ProbeQ"));
            // An action of "translate" means the refusal came from the translator, before any SQL
            // reached SQLite.
            EXPECT_EQ(e.action(), QStringLiteral("translate")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(fragment))) << e.message().toStdString();
        }
    }
}

TEST_F(TsqlOnSqlite, DatesUnderDateformatDmy)
{
    // A period bound as dates under the texts' DATEFORMAT line.
    const QString batch = QStringLiteral("SET DATEFORMAT DMY\n\nSELECT id FROM t WHERE docDate BETWEEN :First AND :Second ORDER BY id");
    // docDate is 2021-03-01 for id 1, 03-31 for id 2, 04-01 for id 3 and 02-28 for id 4. March
    // therefore selects 1 and 2, and April selects 3. The QDate bounds must compare equal to the
    // stored midnight values for the ends of the range to count.
    EXPECT_EQ(rows(batch, {{"First", QDate(2021, 3, 1)}, {"Second", QDate(2021, 3, 31)}}).join(u';'), QStringLiteral("1;2"));
    EXPECT_EQ(rows(batch, {{"First", QDate(2021, 4, 1)}, {"Second", QDate(2021, 4, 30)}}).join(u';'), QStringLiteral("3"));
    // Date values bind in the stored form and compare with =.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM t WHERE docDate = :d"), {{"d", QDateTime(QDate(2021, 2, 28), QTime(0, 0))}}),
              QStringList{"4"});
    // A QDate with no time binds as that day's midnight in the stored form, matching id 2's
    // '2021-03-31 00:00:00'.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM t WHERE docDate = :d"), {{"d", QDate(2021, 3, 31)}}), QStringList{"2"});
    // CAST of a literal follows the session's DATEFORMAT.
    EXPECT_EQ(rows(QStringLiteral("SET dateformat dmy\nSELECT CAST('02.03.2021' as datetime)")),
              QStringList{"2021-03-02 00:00:00"});
    // The same text '02.03.2021' reads as 2 March under DMY and as 3 February under MDY.
    // DATEFORMAT is honoured in any letter case ("dmy" above).
    EXPECT_EQ(rows(QStringLiteral("SET DATEFORMAT MDY\nSELECT CAST('02.03.2021' as datetime)")),
              QStringList{"2021-02-03 00:00:00"});
}

// Two-digit years as SQL Server reads them (cutoff 2049): 00..49 are 20xx, 50..99 are 19xx,
// whether the text is cast under DMY or MDY or stored into a date-time variable.
TEST_F(TsqlOnSqlite, TwoDigitYearsFollowTheCutoff2049)
{
    // Each year goes through the 2049 cutoff. '49' becomes 2049 and '50' becomes 1950. '29.02.00'
    // is valid only because 00 becomes 2000, a leap year. The last case selects March 2021, which
    // is ids 1 and 2.
    const Case cases[] = {
        {"49 under DMY", "SET DATEFORMAT DMY\nSELECT CAST('31.12.49' as datetime)", "2049-12-31 00:00:00"},
        {"50 under DMY", "SET DATEFORMAT DMY\nSELECT CAST('01.01.50' as datetime)", "1950-01-01 00:00:00"},
        {"00 under DMY", "SET DATEFORMAT DMY\nSELECT CAST('29.02.00' as datetime)", "2000-02-29 00:00:00"},
        {"99 under DMY", "SET DATEFORMAT DMY\nSELECT CAST('31.12.99 23:59' as datetime)", "1999-12-31 23:59:00"},
        {"49 under MDY", "SET DATEFORMAT MDY\nSELECT CAST('12.31.49' as datetime)", "2049-12-31 00:00:00"},
        {"50 under MDY", "SET DATEFORMAT MDY\nSELECT CAST('02.01.50' as datetime)", "1950-02-01 00:00:00"},
        {"49 in a variable", "DECLARE @d datetime\nSET @d = '15.06.49'\nSELECT @d", "2049-06-15 00:00:00"},
        {"50 in a variable", "DECLARE @d datetime\nSET @d = '15.06.50'\nSELECT @d", "1950-06-15 00:00:00"},
        {"a period of two-digit years", "SET DATEFORMAT DMY\nSELECT id FROM t WHERE docDate BETWEEN CAST('01.03.21' as datetime) AND CAST('31.03.21' as datetime) ORDER BY id", "1;2"},
    };
    expectRows(cases);
}

TEST_F(TsqlOnSqlite, ParametersBindByNameWithoutCaseAndWithTheirTypes)
{
    // The placeholder :ID binds the parameter named "id", so names match without regard to case.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM t WHERE id = :ID"), {{"id", 3}}), QStringList{"3"});
    // An integer compared with an expression result (no affinity) only matches as an integer.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM t WHERE ISNULL(n, 0) <> :n ORDER BY id"), {{"N", qlonglong(42)}}),
              (QStringList{"2", "3", "4"}));
    // r's idStr is INTEGER PRIMARY KEY AUTOINCREMENT, so the first insert in a fresh file gets 1.
    // SCOPE_IDENTITY returns that value under the alias.
    EXPECT_EQ(rows(QStringLiteral("INSERT INTO r([name]) VALUES (:[name])\n\nSelect Scope_Identity() as 'IdentValue'"),
                   {{"name", "x"}}),
              QStringList{"1"});
    // The key "NAME" still binds :[name], and the second insert gets identity 2.
    EXPECT_EQ(rows(QStringLiteral("INSERT INTO r([name]) VALUES (:[name])\n\nSelect Scope_Identity() as 'IdentValue'"),
                   {{"NAME", "y"}}),
              QStringList{"2"});
    // A placeholder with no bound parameter is refused with a DbError rather than run as NULL.
    EXPECT_THROW(rows(QStringLiteral("SELECT :missing")), db::DbError);
    // A bit parameter stores 0/1, so "= 1" finds it.
    rows(QStringLiteral("INSERT INTO g VALUES (1, :f)"), {{"f", true}});
    // If true were stored as anything but the integer 1, the comparison "= 1" would find no row.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM g WHERE ESCFPrizn = 1")), QStringList{"1"});
}

TEST_F(TsqlOnSqlite, VariablesAndIfNotExistsInsertOnce)
{
    // The batch declares typed variables, fills them from parameters, and inserts only when no
    // matching row exists.
    const QString batch = QStringLiteral(
        "DECLARE @idSender smallint,\n  @number bigint,\n  @idPredpr int\n\n"
        "SET @idSender = :idSender\nSET @number = :number\nSET @idPredpr = :idPredpr\n\n"
        "IF NOT EXISTS(SELECT idPredpr FROM c WHERE idSender=@idSender AND number=@Number AND idPredpr=@idPredpr)\n"
        "  INSERT INTO c(idSender, number, idPredpr)\n  VALUES (@idSender, @number, @idPredpr)");
    const db::Params p{{"idSender", 5}, {"number", qlonglong(1000000001)}, {"idPredpr", 77}};
    // First run: c is empty, so NOT EXISTS holds and the row is inserted.
    conn.execute("c", batch, p);
    // Second run with the same values: the row is found, the INSERT is skipped, and c keeps
    // exactly one row.
    conn.execute("c", batch, p);
    // 1000000001 is bound as qlonglong into the bigint variable and read back unchanged.
    EXPECT_EQ(rows(QStringLiteral("SELECT idSender, number, idPredpr FROM c")), QStringList{"5|1000000001|77"});
    // A smallint variable refuses what SQL Server refuses.
    EXPECT_THROW(conn.execute("c", batch, {{"idSender", 40000}, {"number", 1}, {"idPredpr", 1}}), db::DbError);
    // A bit variable turns any non-zero value into 1.
    EXPECT_EQ(rows(QStringLiteral("DECLARE @b bit\nSET @b=:b\nSELECT CASE @b WHEN 1 THEN 'one' ELSE 'other' END"), {{"b", 7}}),
              QStringList{"one"});
    // @Y is declared and @y is read, so variable names also match without case. The year must fit
    // smallint (at most 32767), which a current year does.
    EXPECT_EQ(rows(QStringLiteral("DECLARE @Y smallint\nSET @Y = YEAR(GETDATE())\nSELECT @y")),
              QStringList{QString::number(QDate::currentDate().year())});
    // SELECT with assignments fills the variables from the row: id 3 has n = 7, so @a + @b is 7 +
    // 3 = 10.
    EXPECT_EQ(rows(QStringLiteral("DECLARE @a int, @b int\nSELECT @a = n, @b = id FROM t WHERE id = 3\nSELECT @a + @b")),
              QStringList{"10"});
}

TEST_F(TsqlOnSqlite, TemporaryTablesNeverTouchPermanentOnes)
{
    // The batch drops the temporary table when OBJECT_ID finds it, so it can run again and
    // recreate the table.
    const QString create = QStringLiteral(
        "if object_id('tempdb..#invoices','U') is not NULL\ndrop table tempdb..#invoices\n\n"
        "CREATE TABLE tempdb..#invoices\n(\npick bit null,\nNumDoc varchar(3) not null,\nKodSkl smallint not null\n)");
    conn.execute("CreateQ", create, {});
    conn.execute("InsertQ", QStringLiteral("INSERT INTO tempdb..#invoices\nVALUES(:pick, :NumDoc, :KodSkl)"),
                 {{"pick", true}, {"NumDoc", "12"}, {"KodSkl", 3}});
    // The second run drops the table holding the row from the previous insert. The SELECT below
    // therefore sees only the row inserted next.
    conn.execute("CreateQ", create, {}); // drops and creates again
    // #invoices and tempdb..#invoices name the same temporary table.
    conn.execute("InsertQ", QStringLiteral("INSERT INTO #invoices VALUES(1, 'abc', 4)"), {});
    // pick is bit and KodSkl smallint, and the inserted values come back as 1 and 4.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM #invoices")), QStringList{"1|abc|4"});
    // The permanent table invoices keeps its single row 100 even though the temporary one shares
    // its base name.
    EXPECT_EQ(rows(QStringLiteral("SELECT k FROM invoices")), QStringList{"100"});
    // The declared width and range hold, as on SQL Server.
    EXPECT_THROW(conn.execute("InsertQ", QStringLiteral("INSERT INTO #invoices VALUES(1, 'abcd', 4)"), {}), db::DbError);
    // 40000 exceeds smallint's maximum of 32767, so the insert is refused.
    EXPECT_THROW(conn.execute("InsertQ", QStringLiteral("INSERT INTO #invoices VALUES(1, 'a', 40000)"), {}), db::DbError);
    // An UPDATE yields no result set, so rows() returns an empty list.
    EXPECT_EQ(rows(QStringLiteral("update \n#invoices \nset pick=:pick"), {{"pick", false}}), QStringList{});
    // false bound into the bit column is stored as 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT pick FROM #invoices")), QStringList{"0"});
}

TEST_F(TsqlOnSqlite, SelectIntoKeepsTypesAndUpdateFromKeepsJoins)
{
    // SELECT INTO creates #out from h's three rows. pick takes bit 1, a is copied, and flag is
    // 'false' because every b in h is 0.
    conn.execute("Data2Q", QStringLiteral(
        "if object_id('tempdb..#out','U') is NOT NULL\ndrop table #out\n"
        "SELECT pick = CAST(1 as bit), a, flag = CASE b WHEN 1 THEN 'true' ELSE 'false' END INTO #out FROM h"), {});
    // pick must keep the bit type so that it compares equal to the bound true.
    EXPECT_EQ(rows(QStringLiteral("SELECT pick, a, flag FROM #out WHERE pick = :p ORDER BY a"), {{"p", true}}),
              (QStringList{"1|1|false", "1|2|false", "1|3|false"}));
    // This clears pick on all three rows before the joined UPDATE sets some back.
    conn.execute("PickChange", QStringLiteral("update \n#out\nset pick=:pick"), {{"pick", false}});
    // doc holds (1,6), (3,6) and (3,7). a = 2 has no doc row, so its doc.vid is NULL and fails
    // WHERE doc.vid = 6; a = 1 and a = 3 match. The LEFT JOIN with a WHERE on the right table acts
    // as an inner join here.
    conn.execute("PickUslugi", QStringLiteral(
        "UPDATE inv \nSET pick=1\nFROM #out inv \nLEFT JOIN doc ON inv.a=doc.a\nWHERE doc.vid=6"), {});
    // Only a = 1 and a = 3 end with pick = 1, which shows the UPDATE kept the join's filter.
    EXPECT_EQ(rows(QStringLiteral("SELECT a FROM #out WHERE pick=1 ORDER BY a")), (QStringList{"1", "3"}));
}

TEST_F(TsqlOnSqlite, CatalogueLookupsAndRename)
{
    // Each half of the batch is guarded by a catalogue lookup. The rename runs only while the old
    // column name exists, and ADD runs only while StatusDate is absent.
    const QString upgrade = QStringLiteral(
        "if exists (SELECT * FROM syscolumns WHERE (name = 'ESCFPrizn') AND (id = OBJECT_ID(N'[dbo].[g]')))\n"
        "EXEC sp_rename '[dbo].[g].[ESCFPrizn]', 'ESCFPriznak', 'COLUMN';\n\n"
        "if not exists (SELECT * FROM syscolumns WHERE (name = 'StatusDate') AND (id = OBJECT_ID(N'[dbo].[h]')))\n"
        "ALTER TABLE h ADD StatusDate datetime NULL");
    conn.execute("ChangeColl", upgrade, {});
    // On the second run both guards are false. A repeated rename or ADD would otherwise make this
    // call throw.
    conn.execute("ChangeColl", upgrade, {}); // a second run changes nothing
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('g') AND name = 'ESCFPriznak'")),
              QStringList{"1"});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM syscolumns WHERE id = OBJECT_ID('h') AND name = 'StatusDate'")),
              QStringList{"1"});
}

TEST_F(TsqlOnSqlite, CursorLoopUpdatesEachFetchedRow)
{
    // The cursor walks h's rows with a > 1, namely a = 2 and then a = 3, and sets b to MAX(b) + 10
    // each time. Each UPDATE must see the earlier ones: a = 2 gets 0 + 10 = 10, then a = 3 gets 10
    // + 10 = 20.
    conn.execute("NewYearUpdate", QStringLiteral(
        "DECLARE @a int\nDECLARE @b int\nDECLARE @CURSOR CURSOR\n\n"
        "SET @CURSOR  = CURSOR SCROLL\nFOR\nSELECT  h.* \nFROM h\nWHERE a > 1\n\nOPEN @CURSOR\n\n"
        "FETCH FIRST FROM @CURSOR INTO @a, @b\n\nWHILE @@FETCH_STATUS = 0\nBEGIN    \n"
        "   UPDATE h SET b=(SELECT MAX(b)+10 FROM h) WHERE a=@a\n"
        "   FETCH NEXT FROM @CURSOR INTO @a, @b\nEND\n  \nCLOSE @CURSOR"), {});
    // Row a = 1 lies outside the cursor's WHERE and keeps b = 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT a, b FROM h ORDER BY a")), (QStringList{"1|0", "2|10", "3|20"}));
}

TEST_F(TsqlOnSqlite, UnknownConstructsAreRefusedLoudly)
{
    // Each batch must throw a DbError from the connection. The list includes SELECT INTO a
    // permanent table, a DATEFORMAT other than DMY or MDY, and an unterminated string.
    const char* refused[] = {
        "BEGIN TRAN\nSELECT 1\nEND",
        "EXEC sp_who",
        "SELECT a INTO realtable FROM h",
        "SET DATEFORMAT ydm",
        "SELECT @@ROWCOUNT",
        "SELECT 'unterminated",
        "PRINT 'x'",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(conn.execute("test", QString::fromUtf8(sql), {}), db::DbError);
    }
}

TEST(TsqlTranslation, IsCachedPerDistinctText)
{
    // Translation is reached here without a connection or database.
    const QString text = QStringLiteral("SELECT ISNULL(a, 0) FROM t");
    // Two translations of the same text return the same object, so each distinct text is
    // translated once.
    EXPECT_EQ(tsql::translate(text).get(), tsql::translate(text).get());
    // A single trailing space makes a different cache entry: the key is the exact text, not a
    // normalised form.
    EXPECT_NE(tsql::translate(text).get(), tsql::translate(text + u' ').get());
}

TEST(TsqlTokenizer, KeepsStringsBracketsAndCommentsWhole)
{
    // The input packs traps for a naive tokenizer: a ';' and '--' inside brackets, a doubled quote
    // and '--' inside a string, and a comment holding '+' and an open parenthesis.
    const auto toks = tsql::tokenize(QStringLiteral("SELECT [a;--b], 'x''--y' -- c + RIGHT(\n:[count] #t @v"));
    QStringList kinds;
    for (const auto& t : toks)
        if (!t.is(tsql::TokenKind::Space))
            kinds << t.text;
    // Brackets and quotes stay in their tokens, and the comment runs to the end of its line
    // without the newline. The placeholder :[count] yields just "count", while #t and @v keep
    // their prefixes. Space tokens are filtered out above.
    EXPECT_EQ(kinds, (QStringList{"SELECT", "[a;--b]", ",", "'x''--y'", "-- c + RIGHT(", "count", "#t", "@v"}));
}

TEST(TsqlCollation, ComparesAsCyrillicCaseInsensitive)
{
    struct C { const char* a; const char* b; int sign; };
    // The expected sign is under TSQL_CI. Case and trailing blanks are ignored ("" equals " "),
    // and е sorts before ё, which sorts before ж. "Яблоко" sorts after "абв" because Я follows а
    // whatever the case.
    const C cases[] = {{"абв", "АБВ", 0}, {"abc", "ABC  ", 0}, {"е", "ё", -1}, {"ё", "ж", -1},
                       {"Яблоко", "абв", 1}, {"", " ", 0}, {"a", "b", -1}};
    for (const C& c : cases) {
        const int r = db::sqlite::compareTsqlCi(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // (r > 0) - (r < 0) turns any comparison result into -1, 0 or 1; for example, r = -37
        // becomes -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// T-SQL LIKE by hand: case-insensitive as TSQL_CI (Ё apart from Е), no blank trimming,
// classes with ranges and negation, an unclosed '[' as a plain character, ESCAPE. The
// patterns with many '%' would take hours with a backtracking matcher; here they only
// have to give the right answer.
TEST(TsqlLike, MatchesAsSqlServer)
{
    const QString as40 = QString(40, u'a');
    const QString as5000 = QString(5000, u'a');
    // Ten '%a' runs and then '%b': a match needs at least ten a's followed somewhere by a b.
    const QString manyRuns = QStringLiteral("%a%a%a%a%a%a%a%a%a%a%b");
    // Four groups of a class, a negated class and '_', then '%z'. On 5000 a's without z, every
    // split must still fail.
    const QString classRuns = QStringLiteral("%[a-c]%[^x]%_%[a-c]%[^x]%_%[a-c]%[^x]%_%[a-c]%[^x]%_%z");
    struct Case {
        const char* name;
        QString pattern;
        QString text;
        QChar escape;
        bool expected;
    };
    // A default-constructed QChar {} is passed as the escape in every case without ESCAPE.
    const Case cases[] = {
        {"same text", "abc", "abc", {}, true},
        {"Latin case ignored", "ABC", "abc", {}, true},
        {"Cyrillic case ignored", "ёЛКА", "Ёлка", {}, true},
        {"Ё is not Е", "елка", "Ёлка", {}, false},
        {"trailing blank in the text counts", "abc", "abc ", {}, false},
        {"trailing blank in the pattern counts", "abc ", "abc", {}, false},
        {"empty against empty", "", "", {}, true},
        {"% matches nothing", "%", "", {}, true},
        {"_ needs a character", "_", "", {}, false},
        {"_ takes exactly one", "a_c", "abbc", {}, false},
        {"% inside", "a%c", "abbbc", {}, true},
        {"% needs the tail", "a%c", "abbb", {}, false},
        {"several %", "%b%d%", "abcde", {}, true},
        {"% then the last characters", "%ab", "aabab", {}, true},
        {"backtrack past a partial match", "%aab", "aaab", {}, true},
        {"class range", "[a-c]x", "Bx", {}, true},
        {"class range misses", "[a-c]x", "dx", {}, false},
        {"Cyrillic class range", "[а-я]%", "Приход", {}, true},
        {"negated class", "[^а-я]%", "abc", {}, true},
        {"negated class misses", "[^а-я]%", "Приход", {}, false},
        {"] first in a class", "[]]", "]", {}, true},
        {"] first in a negated class", "[^]]", "a", {}, true},
        {"- before ] is a member", "[a-]", "-", {}, true},
        {"unclosed [ is a character", "[ab", "[ab", {}, true},
        {"unclosed [ misses", "[ab", "ab", {}, false},
        {"escaped %", "a!%", "a%", u'!', true},
        {"escaped % is no wildcard", "a!%", "ab", u'!', false},
        {"escaped _ then %", "!_%", "_x", u'!', true},
        {"escape at the end is a character", "a!", "a!", u'!', true},
        {"many runs, no b", manyRuns, as40, {}, false},
        {"many runs, b at the end", manyRuns, as40 + u'b', {}, true},
        {"many runs, too few a", manyRuns, QStringLiteral("aaaaaaaaab"), {}, false},
        {"many runs, long text", manyRuns, as5000, {}, false},
        {"class runs, no z", classRuns, as5000, {}, false},
        {"class runs, z at the end", classRuns, as5000 + u'z', {}, true},
        {"underscores and runs", "%_%_%_%_%_%_%_%_%_%_%_%_%b", as5000, {}, false},
    };
    // Each case is checked independently, and the case name tags any mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(db::sqlite::tsqlLike(c.pattern, c.text, c.escape), c.expected) << c.name;
}

// Through SQL: one pattern for many rows, and a pattern that changes from row to row.
TEST_F(TsqlOnSqlite, LikeWithConstantAndChangingPatterns)
{
    // The DDL goes through the translator, and rows() returns an empty list for it.
    rows(QStringLiteral("CREATE TABLE pl (id int, p varchar(60), s varchar(200))"));
    const QString as60 = QString(60, u'a');
    const struct {
        int id;
        QString pattern;
        QString text;
    } data[] = {
        {1, "%a%a%a%a%a%a%a%a%a%a%b", as60},
        {2, "%a%a%a%a%a%a%a%a%a%a%b", as60 + u'b'},
        {3, "[^x]%", "ёлка"},
        {4, "%ЁЛ%", "ёлка"},
        {5, "_", ""},
    };
    for (const auto& d : data)
        conn.execute(QStringLiteral("test"), QStringLiteral("INSERT INTO pl VALUES (:id, :p, :s)"),
                     {{"id", d.id}, {"p", d.pattern}, {"s", d.text}});
    // Each row's text is matched against its own pattern. Row 1 has sixty a's and no b, so it
    // fails. Row 3's 'ё' is not x. Row 4's %ЁЛ% matches ёлка regardless of case. Row 5's '_' needs
    // one character but gets '', so it fails.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM pl WHERE s LIKE p ORDER BY id")).join(u';'), QStringLiteral("2;3;4"));
    // With one pattern for all rows, only row 2's text ends in b.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM pl WHERE s LIKE '%a%a%a%a%a%a%a%a%a%a%b' ORDER BY id")).join(u';'),
              QStringLiteral("2"));
    // '%!%%' ESCAPE '!' asks for a literal '%', which no text in s holds. Rows 3 and 4 therefore
    // come only from '[ё]%' on ёлка.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM pl WHERE s LIKE '%!%%' ESCAPE '!' OR s LIKE '[ё]%' ORDER BY id")).join(u';'),
              QStringLiteral("3;4"));
}

} // namespace

namespace {

TEST_F(TsqlOnSqlite, TemporaryDecimalColumnsKeepTheirScale)
{
    // The table is created as #tot without the tempdb.. prefix.
    conn.execute("CreateQ", QStringLiteral("CREATE TABLE #tot\n(\nk int not null,\ntotalCost decimal(18,2),\nn varchar(5) null\n)"), {});
    // The Money value must reach the decimal(18,2) column as the 1.23 expected below.
    conn.execute("InsertQ", QStringLiteral("INSERT INTO #tot VALUES(:k, :c, :n)"),
                 {{"k", 1}, {"c", QVariant::fromValue(Money::fromScaled(12345))}, {"n", "a"}});
    // -0.005 rounds half away from zero to -0.01 at scale 2, not to 0.00.
    conn.execute("InsertQ", QStringLiteral("INSERT INTO #tot VALUES(:k, :c, :n)"), {{"k", 2}, {"c", -0.005}, {"n", "b"}});
    EXPECT_EQ(rows(QStringLiteral("SELECT totalCost FROM #tot ORDER BY k")), (QStringList{"1.23", "-0.01"}));
    conn.execute("CreateQ", QStringLiteral("CREATE TABLE tempdb..#tot2\n(\ntotalVat decimal(18,2)\n)"), {});
    // 2.345 bound as a double is kept at scale 2 as 2.35.
    conn.execute("InsertQ", QStringLiteral("INSERT INTO tempdb..#tot2 VALUES(:c)"), {{"c", 2.345}});
    EXPECT_EQ(rows(QStringLiteral("SELECT totalVat FROM #tot2")), QStringList{"2.35"});
}

} // namespace

namespace {

TEST_F(TsqlOnSqlite, TextsStayTextsAndDatesBindAsDates)
{
    // A text that merely looks like a date stays the text it is, whatever its parameter's name.
    for (const char* name : {"description", "newDate"}) {
        // The same date-like text goes into the varchar column under two parameter names. Either
        // way it must be stored as the text itself, not as a converted date.
        conn.execute("test", QStringLiteral("UPDATE t SET s = :%1 WHERE id = 2").arg(QLatin1String(name)),
                     {{QString::fromLatin1(name), "01.12.2026"}});
        EXPECT_EQ(rows(QStringLiteral("SELECT s FROM t WHERE id = 2")), QStringList{"01.12.2026"}) << name;
    }
    // A date value is stored in the stored form.
    conn.execute("test", QStringLiteral("UPDATE t SET docDate = :newDate WHERE id = 2"), {{"newDate", QDate(2026, 12, 2)}});
    EXPECT_EQ(rows(QStringLiteral("SELECT docDate FROM t WHERE id = 2")), QStringList{"2026-12-02 00:00:00"});
}

} // namespace

// qelGetPrUch keeps one prepared statement per handle across calls, reads the flag afresh
// each time, and lets the handle close once its owner finalizes the statements.
TEST_F(TsqlOnSqlite, QelGetPrUchKeepsOneStatementAndReadsAfresh)
{
    const QByteArray main = dir.filePath("main.db").toUtf8();
    const QByteArray buh = dir.filePath("buh.db").toUtf8();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(main.constData(), &h), SQLITE_OK);
    db::sqlite::registerTsqlExtensions(h);
    // A raw handle with the extensions registered and buh.db attached as Buh, so qelgetpruch can
    // run without the connection.
    execRaw(h, ("ATTACH DATABASE '" + buh + "' AS Buh").constData());
    // Each call prepares, binds, steps and finalizes its own statement. Any statement still open
    // on the handle afterwards therefore belongs to the extension.
    auto flagOf = [&](int idTovOt) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT qelgetpruch(?1)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int(st, 1, idTovOt);
        // -1 marks a step that gave no row. The function returns 1 or 0 here, so -1 can only
        // signal that failure.
        const int r = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return r;
    };
    // sqlite3_next_stmt walks every statement on the handle that has not been finalized.
    auto keptStatements = [&] {
        int n = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
            ++n;
        return n;
    };
    EXPECT_EQ(flagOf(9), 1);
    EXPECT_EQ(flagOf(10), 0);
    // After two calls with different arguments exactly one statement is kept: the extension reuses
    // it instead of preparing a new one per call.
    EXPECT_EQ(keptStatements(), 1);
    execRaw(h, "UPDATE Buh.tbTovOtSh SET PrUch = 0 WHERE IdTovOt = 9");
    // After the flag for 9 is cleared, the kept statement reads 0, so no earlier result is reused.
    EXPECT_EQ(flagOf(9), 0);
    EXPECT_EQ(keptStatements(), 1);
    // sqlite3_close returns SQLITE_BUSY while statements remain unfinalized, so the extension's
    // kept statement must be released first.
    db::sqlite::finalizeStatements(h);
    EXPECT_EQ(sqlite3_close(h), SQLITE_OK);
}
