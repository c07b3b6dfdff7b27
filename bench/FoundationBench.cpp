// Translation per distinct text (first and cached) and the document query over demo
// databases of growing size.

#include "Benches.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "Query.h"
#include "sqlite/SqliteCatalogue.h"
#include "sqlite/SqliteExtensions.h"
#include "tsql/Translator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The demo database's columns, and every parameter a text: what the texts are translated
// against here.
class BenchEnvironment : public tsql::Environment {
public:
    // Keeps only a reference to the catalogue, so the catalogue must outlive the environment;
    // translationBench builds both inside one block that closes before the handle does.
    explicit BenchEnvironment(const db::sqlite::Catalogue& c) : catalogue_(c) {}
    const std::vector<tsql::CatalogueColumn>& columns(const QString& schema, const QString& name) const override
    {
        return catalogue_.columns(schema, name);
    }
    // Every parameter gets the same type whatever its name: NVarChar of 4000.
    tsql::SqlType parameterType(const QString&) const override
    {
        return tsql::SqlType::character(tsql::SqlType::Base::NVarChar, 4000);
    }

private:
    const db::sqlite::Catalogue& catalogue_;
};

void translationBench()
{
    QTemporaryDir dir;
    const QString main = dir.filePath("sarvik.db"), buh = dir.filePath("sarvik-buh.db");
    demo::Options o;
    o.today = demo::pinnedToday();
    // No documents: translation reads only the schema through the catalogue, so an empty demo is
    // enough.
    o.documents = 0;
    demo::createDemoDatabases(main, buh, o);
    sqlite3* h = nullptr;
    sqlite3_open_v2(main.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    db::sqlite::registerTsqlExtensions(h);
    // Attaching the second file as Buh lets the catalogue answer for columns of Buh tables that
    // the texts name.
    sqlite3_exec(h, ("ATTACH DATABASE '" + buh.toUtf8() + "' AS Buh").constData(), nullptr, nullptr, nullptr);
    {
        const db::sqlite::Catalogue catalogue(h);
        const BenchEnvironment env(catalogue);
        const QStringList components = db::SqlText::allComponents();
        QElapsedTimer t;
        qint64 firstNs = 0, cachedNs = 0;
        for (const QString& c : components) {
            // The text as it runs on SQLite, each slot with its first variant written.
            QStringList lines = db::SqlText::sqliteLines(c);
            // A slot with variants gets its first variant with every "{}" written as 1; a slot
            // without variants keeps its line as sqliteLines gave it.
            for (const db::QuerySlot& slot : *db::SqlText::slotsOf(c))
                if (!slot.variants.empty())
                    lines[slot.index] = QString(slot.variants.front().second).replace(QLatin1String("{}"), QLatin1String("1"));
            const QString text = lines.join(u'\n');
            t.start();
            tsql::translateUncached(text, &env);
            firstNs += t.nsecsElapsed();
            // One untimed translate before the loop, so the 1000 timed calls that follow all
            // measure the repeated translation of a text already seen.
            tsql::translate(text, &env);
            t.start();
            for (int i = 0; i < 1000; ++i)
                tsql::translate(text, &env);
            // Adds this component's average per call; the total is divided by the component count
            // when printed.
            cachedNs += t.nsecsElapsed() / 1000;
        }
        // Nanoseconds divided by 1000 give microseconds, then by the component count: for example
        // 40 texts and 8,000,000 ns first give 200.0 us/text.
        std::printf("translation: %lld texts, first %.1f us/text, cached %.2f us/text\n", qlonglong(components.size()),
                    firstNs / 1000.0 / components.size(), cachedNs / 1000.0 / components.size());
    }
    db::sqlite::finalizeStatements(h);
    sqlite3_close(h);
}

void dataQBench(int documents)
{
    QTemporaryDir dir;
    const QString main = dir.filePath("sarvik.db"), buh = dir.filePath("sarvik-buh.db");
    QElapsedTimer t;
    t.start();
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = documents;
    demo::createDemoDatabases(main, buh, o);
    // Generation is timed apart so that the query's own time below excludes building the
    // databases.
    const double genS = t.nsecsElapsed() / 1e9;

    db::Connection conn;
    conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;Buh=%2").arg(main, buh));
    conn.open();
    db::Query q = db::Query::fromSql(conn, QStringLiteral("workstation/DataQ"));
    q.setParam("First", QDate(2026, 11, 1));
    q.setParam("Second", QDate(2026, 11, 30));
    q.setParam("idPlat", demo::kOwnPayerId);
    t.start();
    const int rows = q.open().rowCount();
    const double s = t.nsecsElapsed() / 1e9;
    // A measured time of 0 is replaced by 1e-9 s so the rate never divides by zero.
    std::printf("DataQ without totals: %6d documents in the month, %6d rows in %.3f s (%.0f rows/s); generated in %.2f s\n",
                documents, rows, s, rows / (s > 0 ? s : 1e-9), genS);
}

// A LIKE pattern with many '%' over texts that almost match: our like() against SQLite's own
// GLOB with the same pattern, both on a bare in-memory handle.
void likeBench(int rows)
{
    sqlite3* h = nullptr;
    sqlite3_open(":memory:", &h);
    db::sqlite::registerTsqlExtensions(h);
    // Fills 100000 rows of 40 'a' characters; no row holds a 'b', so both patterns fail on every
    // row after trying the '%' splits, and both hit counts come out 0.
    sqlite3_exec(h, "CREATE TABLE t (s text);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                    " INSERT INTO t SELECT substr('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 1, 40) FROM n",
                 nullptr, nullptr, nullptr);
    const auto countOf = [&](const char* sql, double& seconds) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        // ?1 limits the rows read; a value above 100000 still reads only the 100000 rows in the
        // table.
        sqlite3_bind_int(st, 1, rows);
        QElapsedTimer t;
        t.start();
        // count(*) gives one row, so a single step runs the whole scan and is all that is timed.
        sqlite3_step(st);
        seconds = t.nsecsElapsed() / 1e9;
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    double likeS = 0, globS = 0;
    const int likeHits = countOf("SELECT count(*) FROM (SELECT s FROM t LIMIT ?1)"
                                 " WHERE s LIKE '%a%a%a%a%a%a%a%a%a%a%b'", likeS);
    const int globHits = countOf("SELECT count(*) FROM (SELECT s FROM t LIMIT ?1)"
                                 " WHERE s GLOB '*a*a*a*a*a*a*a*a*a*a*b'", globS);
    sqlite3_close(h);
    std::printf("LIKE '%%a%%a%%a%%a%%a%%a%%a%%a%%a%%a%%b' on 40 characters: %d rows in %.3f s (%.0f rows/s, %d hits);"
                " GLOB baseline %.3f s (%d hits), ratio %.1f\n",
                rows, likeS, rows / (likeS > 0 ? likeS : 1e-9), likeHits, globS, globHits,
                likeS / (globS > 0 ? globS : 1e-9));
}

} // namespace

void runFoundationBench(bool smoke)
{
    translationBench();
    likeBench(smoke ? 1000 : 100000);
    // In smoke mode only the first size runs, at a hundredth: 1000 gives 10 documents, then the
    // loop breaks.
    const int sizes[] = {1000, 10000, 50000};
    for (int n : sizes) {
        dataQBench(smoke ? n / 100 : n);
        if (smoke)
            break;
    }
}
