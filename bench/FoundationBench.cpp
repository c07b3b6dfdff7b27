// Translation per distinct text (first and cached) and the document query over demo
// databases of growing size.

#include "Benches.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "Query.h"
#include "tsql/Translator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void translationBench()
{
    const QStringList components = db::SqlText::allComponents();
    QElapsedTimer t;
    qint64 firstNs = 0, cachedNs = 0;
    for (const QString& c : components) {
        const QString text = db::SqlText::lines(c).join(u'\n');
        t.start();
        tsql::translateUncached(text);
        firstNs += t.nsecsElapsed();
        tsql::translate(text);
        t.start();
        for (int i = 0; i < 1000; ++i)
            tsql::translate(text);
        cachedNs += t.nsecsElapsed() / 1000;
    }
    std::printf("translation: %lld texts, first %.1f us/text, cached %.2f us/text\n", qlonglong(components.size()),
                firstNs / 1000.0 / components.size(), cachedNs / 1000.0 / components.size());
}

void dataQBench(int documents)
{
    QTemporaryDir dir;
    const QString main = dir.filePath("sarvik.db"), buh = dir.filePath("sarvik-buh.db");
    QElapsedTimer t;
    t.start();
    demo::Options o;
    o.documents = documents;
    demo::createDemoDatabases(main, buh, o);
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
    std::printf("DataQ without totals: %6d documents in the database, %6d rows in %.3f s (%.0f rows/s); generated in %.2f s\n",
                documents, rows, s, rows / (s > 0 ? s : 1e-9), genS);
}

} // namespace

void runFoundationBench(bool smoke)
{
    translationBench();
    const int sizes[] = {1000, 10000, 50000};
    for (int n : sizes) {
        dataQBench(smoke ? n / 100 : n);
        if (smoke)
            break;
    }
}
