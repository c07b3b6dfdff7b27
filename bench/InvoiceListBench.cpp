// The invoice list's refresh (the list batch, the open of the list and the counting pass)
// over 1k, 10k and 50k invoices of a month, against the same translated SELECT run through
// the SQLite C API into a temporary table and read back, with none of our layer.

#include "Benches.h"
#include "DemoData.h"
#include "DemoFacts.h"
#include "sqlite/SqliteExtensions.h"
#include "tsql/Translator.h"
#include "uDM.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <algorithm>
#include <vector>

namespace {

const QDate kFirst(demo::kDemoYear, demo::kDemoMonth, 1);
const QDate kSecond(demo::kDemoYear, demo::kDemoMonth, demo::kDemoDays);

[[noreturn]] void fail(const QString& what)
{
    std::printf("FAIL: invoice list: %s\n", what.toUtf8().constData());
    std::fflush(stdout);
    std::exit(1);
}

void exec(sqlite3* h, const QByteArray& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
        fail(QString::fromUtf8(err ? err : "?"));
}

// `count` invoices of the own enterprise in the demo month, each with one document of the
// month (every tenth with a second one), statuses 0 to 9 in turn.
void writeInvoices(const QString& mainFile, int count)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("open"));
    db::sqlite::registerTsqlExtensions(h);
    const QString month = kFirst.toString(QStringLiteral("yyyy-MM-"));
    exec(h, "BEGIN");
    exec(h, QStringLiteral(
                "CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                " SELECT i FROM k;"
                "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider,"
                " providerStatus, specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat,"
                " totalCost, completed)"
                " SELECT %2, %3, 1000000000 + i, 1 + (i % 3 = 0), '%4' || printf('%02d', 1 + i % 28) || ' 00:00:00', %2,"
                " 1, 0, 101 + i % 10, 1, 120, 0, 20, 100, 1 FROM n;"
                "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
                " SELECT %2, %3, 1000000000 + i, 602, '%4' || printf('%02d', 1 + i % 28) || ' 00:00:00',"
                " printf('%07d', i), 2, 11, 101 + i % 10, 0 FROM n;"
                "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
                " SELECT %2, %3, 1000000000 + i, 602, '%4' || '05 00:00:00', printf('8%06d', i), 2, 11, 101, 0"
                " FROM n WHERE i % 10 = 0;"
                "UPDATE history SET invStatus = number % 10 WHERE idSender = %2 AND number % 10 NOT IN (6, 7);"
                "DROP TABLE n;")
                .arg(count)
                .arg(demo::kOwnPayerId)
                .arg(kFirst.year())
                .arg(month)
                .toUtf8());
    exec(h, "COMMIT");
    sqlite3_close_v2(h);
}

struct Counts {
    int invoices = 0;
    qint64 issuedCents = 0;
};

// The refresh's counting pass: per distinct invoice, the status counters and the issued sums.
Counts countLayer(db::Dataset& rows)
{
    Counts c;
    std::set<InvoiceKey> seen;
    const int status = rows.fieldIndex(QStringLiteral("invStatus"));
    const int cost = rows.fieldIndex(QStringLiteral("totalCost"));
    for (rows.first(); !rows.eof(); rows.next()) {
        if (!seen.insert(InvoiceListKey(rows)).second)
            continue;
        ++c.invoices;
        const qint64 s = rows.valueAt(rows.recNo(), status).toLongLong();
        if (s == 3 || s == 5)
            c.issuedCents += rows.valueAt(rows.recNo(), cost).value<Money>().scaled() / 100;
    }
    return c;
}

// The same work with the SQLite C API: the translated SELECT of the list batch into a
// temporary table, read back in the list's order into plain cells, then the counting pass.
Counts bareRefresh(sqlite3* h, const QString& select, int idPlat)
{
    exec(h, "DROP TABLE IF EXISTS temp.bare_out");
    const QByteArray create = ("CREATE TEMP TABLE bare_out AS " + select).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, create.constData(), -1, &st, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(h)));
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).toLower();
        if (name == u"@idplat")
            sqlite3_bind_int(st, i, idPlat);
        else if (name == u"@first")
            sqlite3_bind_text(st, i, kFirst.toString("yyyy-MM-dd 00:00:00").toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else if (name == u"@second")
            sqlite3_bind_text(st, i, kSecond.toString("yyyy-MM-dd 00:00:00").toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(h)));
    sqlite3_finalize(st);

    struct Cell {
        qint64 i = 0;
        double d = 0;
        std::string s;
    };
    std::vector<std::vector<Cell>> rows;
    if (sqlite3_prepare_v2(h, "SELECT * FROM bare_out ORDER BY compilingYear, number", -1, &st, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(h)));
    const int columns = sqlite3_column_count(st);
    int idSender = -1, year = -1, number = -1, status = -1, cost = -1;
    for (int c = 0; c < columns; ++c) {
        const std::string n = sqlite3_column_name(st, c);
        idSender = n == "idSender" ? c : idSender;
        year = n == "compilingYear" ? c : year;
        number = n == "number" ? c : number;
        status = n == "invStatus" ? c : status;
        cost = n == "totalCost" ? c : cost;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<Cell> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row[size_t(c)].i = sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: row[size_t(c)].d = sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: row[size_t(c)].s = reinterpret_cast<const char*>(sqlite3_column_text(st, c)); break;
            default: break;
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    Counts out;
    std::set<std::tuple<qint64, qint64, qint64>> seen;
    for (const auto& r : rows) {
        if (!seen.insert({r[size_t(idSender)].i, r[size_t(year)].i, r[size_t(number)].i}).second)
            continue;
        ++out.invoices;
        const qint64 s = r[size_t(status)].i;
        const Cell& c = r[size_t(cost)];
        if (s == 3 || s == 5)
            out.issuedCents += c.i ? c.i * 100 : qint64(c.d * 100 + (c.d < 0 ? -0.5 : 0.5));
    }
    return out;
}

} // namespace

void runInvoiceListBench(bool smoke)
{
    const std::vector<int> sizes = smoke ? std::vector<int>{300} : std::vector<int>{1000, 10000, 50000};
    // The SELECT of the list batch as the translator gives it for SQLite.
    const tsql::Program program = tsql::translateUncached(db::SqlText::lines(QStringLiteral("workstation/Data2Q")).join(u'\n'));
    QString select;
    for (const tsql::Node& n : program.nodes)
        if (n.kind == tsql::Node::Kind::SelectInto)
            select = n.sql;
    if (select.isEmpty())
        fail(QStringLiteral("no SELECT INTO in the list batch"));

    for (int size : sizes) {
        QTemporaryDir dir;
        demo::Options o;
        o.today = demo::pinnedToday();
        o.documents = 0;
        const QString mainFile = dir.filePath(QStringLiteral("sarvik.db"));
        const QString buhFile = dir.filePath(QStringLiteral("sarvik-buh.db"));
        demo::createDemoDatabases(mainFile, buhFile, o);
        writeInvoices(mainFile, size);

        TDM dm(dir.path());
        dm.MDBConnect.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db"));
        dm.MDBConnect.open();
        dm.LoadOwnEnterprise();
        Counts layer;
        double layerS = 1e9;
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer t;
            t.start();
            layer = countLayer(dm.BuildInvoiceList(dm.OwnPayerId(), kFirst, kSecond));
            layerS = std::min(layerS, t.nsecsElapsed() / 1e9);
        }

        sqlite3* h = nullptr;
        if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail(QStringLiteral("bare open"));
        db::sqlite::registerTsqlExtensions(h);
        Counts bare;
        double bareS = 1e9;
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer t;
            t.start();
            bare = bareRefresh(h, select, demo::kOwnPayerId);
            bareS = std::min(bareS, t.nsecsElapsed() / 1e9);
        }
        db::sqlite::finalizeStatements(h);
        sqlite3_close_v2(h);

        if (layer.invoices != bare.invoices || layer.issuedCents != bare.issuedCents)
            fail(QStringLiteral("layer %1 invoices / %2, bare %3 / %4")
                     .arg(layer.invoices).arg(layer.issuedCents).arg(bare.invoices).arg(bare.issuedCents));
        const double ratio = layerS / (bareS > 0 ? bareS : 1e-9);
        std::printf("invoice list: %6d invoices listed in %.3f s, the bare batch %.3f s (x%.2f)\n", layer.invoices,
                    layerS, bareS, ratio);
        if (!smoke && size == 50000)
            bench::figure("invoice_list_50k_ratio", ratio);
        if (smoke)
            bench::figure("invoice_list_smoke_ratio", ratio);
    }
}
