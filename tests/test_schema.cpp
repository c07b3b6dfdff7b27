// The embedded schema and the demo generator on real SQLite files: the workstation's tables
// and triggers, the checks that stand in for SQL Server's type limits, the legacy variant,
// determinism, and the demo facts that other tests rely on.

#include "TestSupport.h"

#include "DemoData.h"
#include "DemoInvoices.h"
#include "uDM.h"
#include "Query.h"
#include "db/sqlite/SqliteExtensions.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

using testing_support::makeDemoDb;

namespace {

// A raw handle on the trade file with the accounting file attached as Buh, the way the
// SQLite backend opens them.
class RawDb {
public:
    // Opens the trade file and attaches the accounting file under the schema name Buh. Extensions
    // are registered before any statement runs, because the tables declare the TSQL_CI collation
    // and SQLite refuses to prepare statements on such columns until that collation exists on the
    // connection.
    explicit RawDb(const testing_support::DemoDb& demo)
    {
        // Without SQLITE_OPEN_CREATE, a missing trade file makes the open fail instead of silently
        // creating an empty database that every test would then misread.
        if (sqlite3_open_v2(demo.mainFile.toUtf8().constData(), &h_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        db::sqlite::registerTsqlExtensions(h_);
        sqlite3_stmt* s = nullptr;
        // The accounting file's path is bound as ?1 rather than pasted into the SQL, so quotes or
        // spaces in a temporary directory path cannot break the statement.
        sqlite3_prepare_v2(h_, "ATTACH DATABASE ?1 AS Buh", -1, &s, nullptr);
        const QByteArray buh = demo.buhFile.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the path text at bind time.
        sqlite3_bind_text(s, 1, buh.constData(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        // For ATTACH, only SQLITE_DONE counts as success; any other step result leaves the Buh
        // schema missing, so construction stops here.
        if (rc != SQLITE_DONE)
            throw std::runtime_error("attach failed");
    }
    // sqlite3_close returns SQLITE_BUSY and leaves the connection open while prepared statements
    // are still alive. The statements held by the registered functions are therefore finalized
    // first.
    ~RawDb()
    {
        db::sqlite::finalizeStatements(h_);   // the registered functions keep statements of their own
        sqlite3_close(h_);
    }
    // Copying is disabled because two objects would then own one handle and close it twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Gives direct access for calls the wrapper does not cover, such as
    // sqlite3_table_column_metadata.
    sqlite3* handle() const { return h_; }

    // Runs one statement with bound values; returns the primary result code.
    int run(const std::string& sql, const std::vector<QVariant>& values = {})
    {
        // prepare throws on SQL that fails to compile, so run reports only failures raised while
        // stepping, such as constraint and CHECK violations.
        sqlite3_stmt* s = prepare(sql, values);
        int rc = sqlite3_step(s);
        // Steps through any rows the statement returns, so a statement that yields rows still runs
        // to completion before it is finalized.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(s);
        sqlite3_finalize(s);
        // The connection still carries the failed step's error after finalize. Keeping the
        // extended code lets tests tell a CHECK failure from a PRIMARY KEY or UNIQUE one.
        lastExtended_ = sqlite3_extended_errcode(h_);
        // SQLITE_DONE is reported as SQLITE_OK, and errors are masked down to their primary code.
        // For example, SQLITE_CONSTRAINT_CHECK (275) & 0xff gives SQLITE_CONSTRAINT (19).
        return rc == SQLITE_DONE ? SQLITE_OK : (rc & 0xff);
    }
    int lastExtendedCode() const { return lastExtended_; }
    // Reads the connection's current message, so it is meaningful right after a failed run or rows
    // call.
    QString lastMessage() const { return QString::fromUtf8(sqlite3_errmsg(h_)); }

    // The ASSERT inside this void helper only returns from exec. The failure is recorded, but the
    // calling test keeps running with whatever the failed statement left behind.
    void exec(const std::string& sql, const std::vector<QVariant>& values = {})
    {
        ASSERT_EQ(run(sql, values), SQLITE_OK) << sql << ": " << lastMessage().toStdString();
    }

    // All rows of a query, each column as text ("NULL" for NULL).
    std::vector<std::vector<QString>> rows(const std::string& sql, const std::vector<QVariant>& values = {})
    {
        // Each value is read as text, so numbers come back in SQLite's text rendering. NULL
        // becomes the literal "NULL", which lets expected rows be written as plain string tables.
        sqlite3_stmt* s = prepare(sql, values);
        std::vector<std::vector<QString>> out;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<QString> row;
            // The column count is read from the statement, so a query's shape needs no declaration
            // on the caller's side.
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL
                                  ? QStringLiteral("NULL")
                                  : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))));
            out.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        // A step error is only an expectation failure. The rows collected before the error are
        // still returned to the caller.
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << lastMessage().toStdString();
        return out;
    }
    // Returns the first column of the first row. An empty result gives "<no row>", so a comparison
    // with an expected value fails visibly instead of matching an empty string.
    QString value(const std::string& sql, const std::vector<QVariant>& values = {})
    {
        const auto r = rows(sql, values);
        return r.empty() || r.front().empty() ? QStringLiteral("<no row>") : r.front().front();
    }
    qint64 count(const std::string& sql, const std::vector<QVariant>& values = {})
    {
        // QString::toLongLong yields 0 for text that is not a number, so "<no row>" or a NULL
        // reads as a count of 0.
        return value(sql, values).toLongLong();
    }
    QStringList columns(const char* schema, const char* table)
    {
        QStringList names;
        for (const auto& r : rows(std::string("SELECT name FROM pragma_table_info('") + table +
                                  "', '" + schema + "') ORDER BY cid"))
            names << r.front();
        return names;
    }

private:
    // Values bind by position: values[0] goes to ?1, values[1] to ?2, and so on. A statement may
    // use ?1 several times from one value.
    sqlite3_stmt* prepare(const std::string& sql, const std::vector<QVariant>& values)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(h_));
        // The binding follows the QVariant type: null becomes NULL, QString becomes text, and
        // double becomes real. Every other type goes through toLongLong, so ints, qint64 and bools
        // all arrive as integers.
        for (int i = 0; i < static_cast<int>(values.size()); ++i) {
            const QVariant& v = values[i];
            if (v.isNull())
                sqlite3_bind_null(s, i + 1);
            else if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(s, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(s, i + 1, v.toDouble());
            else
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
        }
        return s;
    }

    sqlite3* h_ = nullptr;
    // Holds the extended code of the most recent run, for lastExtendedCode.
    int lastExtended_ = 0;
};

// ?1 fills both idSender and idProvider, so each written invoice is sent by its own provider. The
// recipient (105), the statuses and the totals are the same for every call.
const std::string kInsertInvoice =
    "INSERT INTO invoices(idSender, compilingYear, number, documentType, idProvider, providerStatus,"
    " specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat, totalCost,"
    " completed) VALUES (?1, ?2, ?3, 1, ?1, 1, 0, 105, 1, 120, 0, 20, 100, 1)";

// Writes an invoice with two lines (one with a mark), consignor, consignee and two documents.
void writeInvoice(RawDb& db, int sender, int year, qint64 number)
{
    // One key vector serves the invoice, consignor and consignee inserts, each of which reads
    // ?1..?3 as sender, year and number.
    const std::vector<QVariant> key = {sender, year, number};
    db.exec(kInsertInvoice, key);
    for (int item = 1; item <= 2; ++item)
        db.exec("INSERT INTO roster(idSender, compilingYear, number, itemNumber, [name], cost, summaVat,"
                " costVat) VALUES (?1, ?2, ?3, ?4, 'Товар', 50, 10, 60)",
                {sender, year, number, item});
    db.exec("INSERT INTO descriptions(idDesc, idStr) VALUES (2, last_insert_rowid())");
    // The positional insert depends on consignors having exactly the four columns (key plus
    // idPredpr) that the shape test fixes.
    db.exec("INSERT INTO consignors VALUES (?1, ?2, ?3, 11)", key);
    db.exec("INSERT INTO consignees VALUES (?1, ?2, ?3, 105)", key);
    // Adds two documents that differ only in docNumber. Together with the two lines, this makes
    // the per-table counts {1, 2, 1, 1, 2, 1} that the trigger tests expect.
    for (const char* docNumber : {"0000501", "0000502"})
        db.exec("INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc,"
                " KodSkl, idPredpr, refund) VALUES (?1, ?2, ?3, 602, '2026-11-02 00:00:00', ?4, 2, 11, 105, 1)",
                {sender, year, number, QString::fromLatin1(docNumber)});
}

// Rows of the invoice's key in each table that the renumbering must carry.
std::vector<qint64> rowsOfKey(RawDb& db, int sender, int year, qint64 number)
{
    // Counts rows with the given key in a fixed table order: invoices, roster, consignors,
    // consignees, documents, history. One written invoice gives {1, 2, 1, 1, 2, 1}, with the
    // history row coming from the insert trigger. descriptions is left out because it carries no
    // invoice key.
    std::vector<qint64> counts;
    for (const char* table : {"invoices", "roster", "consignors", "consignees", "documents", "history"})
        counts.push_back(db.count(std::string("SELECT COUNT(*) FROM ") + table +
                                      " WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3",
                                  {sender, year, number}));
    return counts;
}

// A file that cannot be opened reads as empty. That is why the determinism test also checks that
// the bytes are not empty, since two empty reads would compare equal.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---------------------------------------------------------------- shape

struct TableShape {
    // The schema name as seen on the connection: "main" for the trade file, "Buh" for the attached
    // one.
    const char* schema;
    const char* table;
    QStringList columns;
};

// Column lists compare in cid order, so reordering, renaming or adding a column in any listed
// table fails this test as well as removing one.
TEST(SchemaShape, WorkstationTablesHaveTheirColumnsInOrder)
{
    const auto demo = makeDemoDb();
    RawDb db(*demo);
    const TableShape shapes[] = {
        {"main", "invoices",
         {"idSender", "compilingYear", "number", "documentType", "dateTransaction", "idProvider",
          "providerStatus", "specialDealGoods", "principalId", "principalYear", "principalNumber",
          "principalDate", "pDeclaration", "dateRelease", "dateActualExport", "pTaxesNumber",
          "pTaxesDate", "idRecipient", "recipientStatus", "rDeclaration", "rTaxesNumber", "rTaxesDate",
          "dateImport", "contractNumber", "contractDate", "description", "totalCostVat", "totalExcise",
          "totalVat", "totalCost", "completed", "invoice", "vendorId", "vendorYear", "vendorNumber",
          "vendorDate"}},
        {"main", "roster",
         {"idStr", "idSender", "compilingYear", "number", "pnt", "itemNumber", "name", "code",
          "code_oced", "units", "count", "price", "cost", "summaExcise", "rate", "idRateType",
          "summaVat", "costVat"}},
        {"main", "descriptions", {"idDesc", "idStr"}},
        {"main", "consignors", {"idSender", "compilingYear", "number", "idPredpr"}},
        {"main", "consignees", {"idSender", "compilingYear", "number", "idPredpr"}},
        {"main", "documents",
         {"idSender", "compilingYear", "number", "code", "docDate", "blankCode", "seria", "docNumber",
          "VidDoc", "KodSkl", "idPredpr", "refund", "additionalValue", "idDocument"}},
        {"main", "history", {"idSender", "compilingYear", "number", "invStatus", "StatusDate"}},
        {"main", "docType", {"code", "value"}},
        {"main", "rateType", {"idRateType", "value"}},
        {"main", "descriptionType", {"idDesc", "value"}},
    };
    for (const TableShape& s : shapes)
        EXPECT_EQ(db.columns(s.schema, s.table), s.columns) << s.table;

    // SQL Server types as declared, so the data layer can read field types from them.
    EXPECT_EQ(db.rows("SELECT type FROM pragma_table_info('history') ORDER BY cid"),
              (std::vector<std::vector<QString>>{{"smallint"}, {"smallint"}, {"bigint"}, {"tinyint"}, {"datetime"}}));
    // roster.idStr is the rowid, so last_insert_rowid() is the new line's identity.
    EXPECT_EQ(db.value("SELECT type || ' ' || pk FROM pragma_table_info('roster') WHERE name = 'idStr'"),
              "INTEGER 1");
    // pk gives each column's position within the primary key, so ordering by it shows the
    // composite key is sender, year, number in that order.
    EXPECT_EQ(db.value("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('invoices')"
                       " WHERE pk > 0 ORDER BY pk)"),
              "idSender,compilingYear,number");
}

TEST(SchemaShape, LegacyVariantHasTheOldFlagNameAndNoStatusDate)
{
    // Each case gives the expected history columns for one variant and whether tbGrOper uses the
    // old flag name ESCFPrizn.
    struct Case { bool legacy; QStringList history; bool oldFlag; };
    const Case cases[] = {
        {false, {"idSender", "compilingYear", "number", "invStatus", "StatusDate"}, false},
        {true, {"idSender", "compilingYear", "number", "invStatus"}, true},
    };
    for (const Case& c : cases) {
        // Both variants are built with 40 generated documents, so the operation-group count below
        // compares equal-sized demos.
        const auto demo = makeDemoDb(40, c.legacy);
        RawDb db(*demo);
        EXPECT_EQ(db.columns("main", "history"), c.history) << "legacy " << c.legacy;
        // ESCFPriznakBuh must exist in both variants. Only the name of the other flag column
        // differs.
        const QStringList groups = db.columns("main", "tbGrOper");
        EXPECT_EQ(groups.contains("ESCFPrizn"), c.oldFlag) << "legacy " << c.legacy;
        EXPECT_EQ(groups.contains("ESCFPriznak"), !c.oldFlag) << "legacy " << c.legacy;
        EXPECT_TRUE(groups.contains("ESCFPriznakBuh"));
        // The rest of the demo is the same in both variants.
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM tbGrOper"), std::size(demo::kOperationGroups));
    }
}

// Every text column is compared as SQL Server would (TSQL_CI) and cannot outgrow its width;
// every smallint and tinyint column keeps its range. Checked on each column's declaration.
TEST(SchemaShape, EveryColumnCarriesItsCollationAndLimit)
{
    // Zero generated documents keeps the files small while still creating every table, which is
    // all this schema walk needs.
    const auto demo = makeDemoDb(0);
    RawDb db(*demo);
    int textColumns = 0;
    // Walks both files, since the attached accounting tables carry the same collation and limit
    // rules.
    for (const char* schema : {"main", "Buh"}) {
        const auto tables = db.rows(std::string("SELECT name, sql FROM ") + schema +
                                    ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
        // An empty table list would make the walk vacuous, so that stops the test at once.
        ASSERT_FALSE(tables.empty()) << schema;
        for (const auto& t : tables) {
            const QString table = t[0];
            // Brackets are stripped from the DDL so the expected CHECK texts match whether or not
            // the declaration quoted its names as [name].
            const QString ddl = QString(t[1]).remove('[').remove(']');
            for (const auto& col : db.rows(std::string("SELECT name, type FROM pragma_table_info('") +
                                           table.toStdString() + "', '" + schema + "')")) {
                const QString name = col[0];
                const QString type = col[1].toLower();
                const std::string where = table.toStdString() + "." + name.toStdString();
                // Matches a lower-cased type of char(n) or varchar(n) and captures n. For example,
                // "varchar(20)" on contractNumber requires the text "CHECK(length(contractNumber)
                // <= 20)" in the table's DDL. The ^ anchor means a type such as nchar(n) does not
                // match.
                const QRegularExpression width(QStringLiteral("^(?:var)?char\\((\\d+)\\)$"));
                const auto m = width.match(type);
                if (m.hasMatch()) {
                    ++textColumns;
                    const char* declType = nullptr;
                    const char* collation = nullptr;
                    // The collation comes from the column's declaration metadata, not from parsing
                    // the DDL, so it reflects how SQLite itself will compare the column.
                    ASSERT_EQ(sqlite3_table_column_metadata(db.handle(), schema, table.toUtf8().constData(),
                                                            name.toUtf8().constData(), &declType, &collation,
                                                            nullptr, nullptr, nullptr),
                              SQLITE_OK) << where;
                    EXPECT_STREQ(collation, "TSQL_CI") << where;
                    // The CHECK is matched as exact text, so a spacing or spelling difference in
                    // the schema fails here even if the limit is the same.
                    EXPECT_TRUE(ddl.contains(QStringLiteral("CHECK(length(%1) <= %2)").arg(name, m.captured(1))))
                        << where;
                } else if (type == "smallint") {
                    EXPECT_TRUE(ddl.contains(QStringLiteral("CHECK(%1 BETWEEN -32768 AND 32767)").arg(name))) << where;
                } else if (type == "tinyint") {
                    EXPECT_TRUE(ddl.contains(QStringLiteral("CHECK(%1 BETWEEN 0 AND 255)").arg(name))) << where;
                }
            }
        }
    }
    // Confirms the walk actually reached char and varchar columns; a count of 0 would otherwise
    // pass every expectation above.
    EXPECT_GT(textColumns, 40); // the walk saw the tables at all
}

// The document queries name blankCode and socRound unqualified: among the tables each one
// joins, exactly one may hold them.
TEST(SchemaShape, UnqualifiedColumnsOfTheDocumentQueriesLiveInOneJoinedTable)
{
    const auto demo = makeDemoDb(0);
    RawDb db(*demo);
    // Each case names one document query, the tables it joins with their schemas, and the one
    // table expected to hold blankCode and socRound.
    struct Case { const char* query; std::vector<std::pair<const char*, const char*>> tables; const char* home; };
    const Case cases[] = {
        {"DataQ",
         {{"main", "DocCaption"}, {"main", "tbPredpr"}, {"main", "tbGrOper"}, {"main", "invoices"},
          {"main", "tbGrPredpr"}, {"main", "PrintCaption"}, {"main", "tbOsnNastr"}, {"main", "tbPrintNastr"}},
         "PrintCaption"},
        {"DataQBuh",
         {{"Buh", "tbTovOt"}, {"Buh", "tbTovOtSh"}, {"main", "tbPredpr"}, {"main", "tbGrOper"},
          {"main", "invoices"}, {"main", "tbGrPredpr"}, {"main", "tbOsnNastr"}},
         "tbTovOtSh"},
    };
    // For each query and column, collects every joined table holding that name, compared
    // case-insensitively as SQLite resolves names. No holder would give "no such column", and two
    // holders would give an ambiguous column name.
    for (const Case& c : cases)
        for (const char* column : {"blankCode", "socRound"}) {
            QStringList holders;
            for (const auto& [schema, table] : c.tables)
                if (db.columns(schema, table).contains(QLatin1String(column), Qt::CaseInsensitive))
                    holders << table;
            EXPECT_EQ(holders, QStringList{c.home}) << c.query << " " << column;
        }
    // tbNastrPredpr, tbTown and tbPredpr are joined by the own-enterprise query.
    EXPECT_EQ(db.columns("main", "tbNastrPredpr"), QStringList{"idPredpr"});
    EXPECT_EQ(db.columns("main", "tbTown"), (QStringList{"idTown", "nameTown"}));
}

// ---------------------------------------------------------------- triggers and keys

TEST(WorkstationTriggers, NewInvoiceGetsItsHistoryRowOnce)
{
    // Runs on the current and the legacy schema, whose triggers treat a reused key differently.
    for (const bool legacy : {false, true}) {
        const auto demo = makeDemoDb(0, legacy);
        RawDb db(*demo);
        // The number lies outside the demo's one invoice (1000000001), so the history row checked
        // below can only come from this insert's trigger.
        const std::vector<QVariant> key = {1, 2026, 1000000000LL};
        db.exec(kInsertInvoice, key);
        // The trigger adds the history row with a NULL status, and exactly one row.
        EXPECT_EQ(db.rows("SELECT invStatus FROM history WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3", key),
                  (std::vector<std::vector<QString>>{{"NULL"}})) << "legacy " << legacy;

        // The invoice is deleted, its history row stays; taking the key again raises nothing and
        // keeps that one row. An own invoice rebuilt there starts without the old status; an
        // invoice another enterprise sent keeps the status it came with. (The old shape's
        // trigger keeps every status.)
        const std::vector<QVariant> foreign = {101, 2026, 1000000000LL};
        // The foreign sender's history row is written directly with status 3, before any invoice
        // with that key exists.
        db.exec("INSERT INTO history(idSender, compilingYear, number, invStatus) VALUES (?1, ?2, ?3, 3)", foreign);
        // Gives the own invoice a status (9) before deletion, so the reinsert below shows whether
        // that status survives.
        db.exec("UPDATE history SET invStatus = 9 WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3", key);
        db.exec("DELETE FROM invoices WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3", key);
        // The reinsert must succeed even though the history row for the key already exists.
        EXPECT_EQ(db.run(kInsertInvoice, key), SQLITE_OK) << db.lastMessage().toStdString();
        EXPECT_EQ(db.rows("SELECT count(*), ifnull(invStatus, 'NULL') FROM history WHERE idSender = ?1 AND compilingYear = ?2 "
                          "AND number = ?3", key),
                  (std::vector<std::vector<QString>>{{"1", legacy ? "9" : "NULL"}})) << "legacy " << legacy;
        // Inserting the foreign invoice must keep the status 3 written beforehand, in both
        // variants.
        EXPECT_EQ(db.run(kInsertInvoice, foreign), SQLITE_OK) << db.lastMessage().toStdString();
        EXPECT_EQ(db.rows("SELECT invStatus FROM history WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3", foreign),
                  (std::vector<std::vector<QString>>{{"3"}})) << "legacy " << legacy;
    }
}

TEST(WorkstationTriggers, RenumberingInHistoryIsCarriedToTheInvoiceRows)
{
    // update holds the statement; newYear and newNumber give the key the invoice should end up
    // with.
    struct Case { const char* what; const char* update; int newYear; qint64 newNumber; };
    const Case cases[] = {
        {"number", "UPDATE history SET number = ?4 WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3",
         2026, 1000000050},
        {"year and number", "UPDATE history SET compilingYear = ?4, number = ?5"
                            " WHERE idSender = ?1 AND compilingYear = ?2 AND number = ?3",
         2027, 1000000001},
    };
    // Per-table counts for one written invoice, in rowsOfKey's order: one invoice, two lines, one
    // consignor, one consignee, two documents, one history row.
    const std::vector<qint64> allRows = {1, 2, 1, 1, 2, 1};
    const std::vector<qint64> noRows = {0, 0, 0, 0, 0, 0};
    for (const bool legacy : {false, true})
        for (const Case& c : cases) {
            const auto demo = makeDemoDb(0, legacy);
            RawDb db(*demo);
            writeInvoice(db, 1, 2026, 1000000007);
            writeInvoice(db, 1, 2026, 1000000008); // a neighbour that must stay as it is
            // Parameters follow the statement's placeholders. When the year stays at 2026, ?4 is
            // the new number (1000000050). When the year changes, ?4 is 2027 and ?5 is 1000000001.
            std::vector<QVariant> args = {1, 2026, 1000000007LL};
            if (c.newYear != 2026)
                args.push_back(c.newYear);
            args.push_back(c.newNumber);
            // Only history is updated. Every other table must follow through the triggers.
            db.exec(c.update, args);

            const std::string label = std::string(c.what) + (legacy ? ", legacy" : "");
            // The full set of rows must be under the new key, none may remain under the old one,
            // and the neighbour must be untouched.
            EXPECT_EQ(rowsOfKey(db, 1, c.newYear, c.newNumber), allRows) << label;
            EXPECT_EQ(rowsOfKey(db, 1, 2026, 1000000007), noRows) << label;
            EXPECT_EQ(rowsOfKey(db, 1, 2026, 1000000008), allRows) << label;
            // The line's mark hangs on idStr and still reaches the renumbered line.
            EXPECT_EQ(db.count("SELECT COUNT(*) FROM descriptions d JOIN roster r ON r.idStr = d.idStr"
                               " WHERE r.compilingYear = ?1 AND r.number = ?2", {c.newYear, c.newNumber}), 1) << label;
        }
}

TEST(WorkstationTriggers, DuplicateKeysAreRejected)
{
    // No generated documents are needed, because the test writes its own invoices.
    const auto demo = makeDemoDb(0);
    RawDb db(*demo);
    // Two invoices make the renumbering case collide with a number that is really taken.
    writeInvoice(db, 1, 2026, 1000000001);
    writeInvoice(db, 1, 2026, 1000000002);

    struct Case { const char* what; std::string sql; std::vector<QVariant> args; };
    // Covers four ways to duplicate a key: a direct history insert, a repeated invoice insert,
    // renumbering history onto 1000000002, and a second consignor for the same invoice.
    const Case cases[] = {
        {"second history row", "INSERT INTO history(idSender, compilingYear, number) VALUES (?1, ?2, ?3)",
         {1, 2026, 1000000001LL}},
        {"second invoice", kInsertInvoice, {1, 2026, 1000000001LL}},
        {"renumbering into a taken number",
         "UPDATE history SET number = 1000000002 WHERE idSender = 1 AND compilingYear = 2026 AND number = 1000000001", {}},
        {"second consignor row", "INSERT INTO consignors VALUES (1, 2026, 1000000001, 11)", {}},
    };
    for (const Case& c : cases) {
        // run reduces the result to the primary code, so every case must come back as
        // SQLITE_CONSTRAINT.
        EXPECT_EQ(db.run(c.sql, c.args), SQLITE_CONSTRAINT) << c.what;
        // The extended code may be PRIMARY KEY or UNIQUE, so each table may declare its key either
        // way, but a CHECK or trigger error would fail here.
        EXPECT_TRUE(db.lastExtendedCode() == SQLITE_CONSTRAINT_PRIMARYKEY ||
                    db.lastExtendedCode() == SQLITE_CONSTRAINT_UNIQUE) << c.what << ": " << db.lastExtendedCode();
    }
    // The refused renumbering changed nothing anywhere.
    EXPECT_EQ(rowsOfKey(db, 1, 2026, 1000000001), (std::vector<qint64>{1, 2, 1, 1, 2, 1}));
    // The collision target 1000000002 must also keep all its rows, not only the source invoice.
    EXPECT_EQ(rowsOfKey(db, 1, 2026, 1000000002), (std::vector<qint64>{1, 2, 1, 1, 2, 1}));
}

// Values SQL Server would refuse fail here too; values at the limit pass. Lengths count
// characters, not UTF-8 bytes.
TEST(SchemaChecks, WidthsAndRangesAreEnforced)
{
    const auto demo = makeDemoDb(0);
    RawDb db(*demo);
    writeInvoice(db, 1, 2026, 1000000001);
    // Appended to each invoice-keyed update, so the statement hits the invoice written above and
    // the constraint really runs. An update matching no row would succeed without ever checking.
    const std::string inv = " WHERE idSender = 1 AND compilingYear = 2026 AND number = 1000000001";
    struct Case { std::string sql; QVariant value; bool accepted; };
    // Most limits are tested in pairs, at the limit and one past it. contractNumber takes 20
    // Cyrillic letters, 40 UTF-8 bytes, yet 21 letters fail, so the limit counts characters.
    const Case cases[] = {
        {"UPDATE invoices SET contractNumber = ?1" + inv, QString(20, QChar(u'Д')), true},
        {"UPDATE invoices SET contractNumber = ?1" + inv, QString(21, QChar(u'Д')), false},
        {"UPDATE invoices SET description = ?1" + inv, QString(512, QChar(u'я')), true},
        {"UPDATE invoices SET description = ?1" + inv, QString(513, QChar(u'я')), false},
        {"UPDATE invoices SET invoice = ?1" + inv, QStringLiteral("190542189-2026-10000000011"), false},
        {"UPDATE invoices SET vendorYear = ?1" + inv, 32767, true},
        {"UPDATE invoices SET vendorYear = ?1" + inv, 32768, false},
        {"UPDATE invoices SET vendorId = ?1" + inv, -32768, true},
        {"UPDATE invoices SET vendorId = ?1" + inv, -32769, false},
        {"UPDATE invoices SET documentType = ?1" + inv, 256, false},
        {"UPDATE history SET invStatus = ?1" + inv, 255, true},
        {"UPDATE history SET invStatus = ?1" + inv, 256, false},
        {"UPDATE history SET invStatus = ?1" + inv, -1, false},
        {"UPDATE history SET invStatus = NULL" + inv, QVariant(), true},
        {"UPDATE documents SET additionalValue = ?1" + inv, QString(31, QChar(u'ж')), false},
        {"UPDATE roster SET code = ?1" + inv, QStringLiteral("04012011001"), false},
        {"UPDATE tbPredpr SET UNN = ?1 WHERE idPredpr = 1", QString(21, QChar(u'1')), false},
        {"UPDATE tbPredpr SET idPlat = ?1 WHERE idPredpr = 1", 40000, false},
        {"UPDATE tbGrOper SET NameGrOper = ?1 WHERE idGrOper = 1", QString(51, QChar(u'о')), false},
        {"UPDATE SprVid SET Tarnum = ?1 WHERE KodGr = 10 AND KodPGr = 1 AND KodVid = 1", QStringLiteral("04012011001"), false},
        {"UPDATE SprVid SET Tarnum = ?1 WHERE KodGr = 10 AND KodPGr = 1 AND KodVid = 1", QStringLiteral("0401201100"), true},
        {"UPDATE Buh.tbTovOt SET NumDocTov = ?1 WHERE IdDoc = 1", QStringLiteral("12345678901"), false},
        {"UPDATE Buh.tbDocTovOt SET idColor = ?1 WHERE IdDoc = 1", 300, false},
    };
    for (const Case& c : cases) {
        // Every case binds its value as ?1. The NULL case's statement has no placeholder, so its
        // bound value plays no part.
        const int rc = db.run(c.sql, {c.value});
        EXPECT_EQ(rc == SQLITE_OK, c.accepted) << c.sql << " with " << c.value.toString().toStdString()
                                               << ": " << db.lastMessage().toStdString();
        // A refused value must fail on a CHECK, so an unrelated constraint such as a key clash
        // cannot pass as a width or range refusal.
        if (!c.accepted) {
            EXPECT_EQ(db.lastExtendedCode(), SQLITE_CONSTRAINT_CHECK) << c.sql;
        }
    }
}

// ---------------------------------------------------------------- generator

TEST(DemoGenerator, SameOptionsGiveIdenticalFiles)
{
    // Two builds with the same options, both at 120 documents, must produce byte-identical trade
    // and accounting files.
    const auto first = makeDemoDb(120);
    const auto second = makeDemoDb(120);
    EXPECT_EQ(fileBytes(first->mainFile), fileBytes(second->mainFile));
    EXPECT_EQ(fileBytes(first->buhFile), fileBytes(second->buhFile));
    // Guards the comparison above, since fileBytes returns empty for unreadable files.
    EXPECT_FALSE(fileBytes(first->mainFile).isEmpty());

    // The seed drives the generated part; the fixed documents stay the same.
    const auto reseeded = std::make_unique<testing_support::DemoDb>();
    reseeded->mainFile = reseeded->dir.filePath("sarvik.db");
    reseeded->buhFile = reseeded->dir.filePath("sarvik-buh.db");
    demo::Options options;
    options.documents = 120;
    options.seed = 7;
    options.today = demo::pinnedToday();
    demo::createDemoDatabases(reseeded->mainFile, reseeded->buhFile, options);
    // A different seed must change both files.
    EXPECT_NE(fileBytes(first->mainFile), fileBytes(reseeded->mainFile));
    EXPECT_NE(fileBytes(first->buhFile), fileBytes(reseeded->buhFile));

    // Creating again over existing files replaces them.
    demo::createDemoDatabases(reseeded->mainFile, reseeded->buhFile,
                              demo::Options{.documents = 120, .today = demo::pinnedToday()});
    // Rebuilding at the same path with default options and the pinned day reproduces makeDemoDb's
    // trade file. This shows the old file is replaced, and that makeDemoDb's files match those
    // options.
    EXPECT_EQ(fileBytes(first->mainFile), fileBytes(reseeded->mainFile));
}

TEST(DemoGenerator, RefusesBadOptionsAndUnwritableFiles)
{
    // The temporary directory exists, so only the options or the missing subdirectory can cause
    // the failures below.
    QTemporaryDir dir;
    EXPECT_THROW(demo::createDemoDatabases(dir.filePath("a.db"), dir.filePath("b.db"),
                                           demo::Options{.documents = -1}), std::runtime_error);
    EXPECT_THROW(demo::createDemoDatabases(dir.filePath("a.db"), dir.filePath("b.db"),
                                           demo::Options{.linesPerDocument = 0}), std::runtime_error);
    // A target in a directory that does not exist must throw rather than have the directory
    // created.
    EXPECT_THROW(demo::createDemoDatabases(dir.filePath("missing/a.db"), dir.filePath("b.db"), demo::Options{}),
                 std::runtime_error);
}

TEST(DemoGenerator, DocumentCountsFollowTheOptions)
{
    // `documents` per side in November 2026; December up to the 13th adds documents × 13 / 30
    // (at least 3) per side.
    struct Case { int documents; qint64 trade; qint64 buh; };
    // December adds documents × 13 / 30 in integer division, at least 3. For 40: 520 / 30 is 17.
    // For 500: 6500 / 30 is 216. For 0 it is 0, raised to 3. With 0 documents November holds only
    // the fixed ones.
    const Case cases[] = {
        {0, demo::kFixedTradeDocuments + 3, demo::kFixedBuhDocuments + 3},
        {40, 40 + 17, 40 + 17},
        {500, 500 + 216, 500 + 216},
    };
    for (const Case& c : cases) {
        const auto demo = makeDemoDb(c.documents);
        RawDb db(*demo);
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM DocCaption"), c.trade) << c.documents;
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM Buh.tbTovOt"), c.buh) << c.documents;
        // The fixed documents count toward November's total, so November holds max(documents,
        // fixed) rather than their sum.
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM DocCaption WHERE DateDoc < '2026-12-01'"),
                  std::max(c.documents, demo::kFixedTradeDocuments)) << c.documents;
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM Buh.tbTovOt WHERE DateDoc < '2026-12-01'"),
                  std::max(c.documents, demo::kFixedBuhDocuments)) << c.documents;
        // Every document has lines, dated from 1 November to 13 December 2026, at midnight.
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM DocCaption WHERE NOT EXISTS"
                           " (SELECT 1 FROM DocString WHERE DocString.IdDoc = DocCaption.IdDoc)"), 0);
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM Buh.tbTovOt WHERE NOT EXISTS"
                           " (SELECT 1 FROM Buh.tbDocTovOt l WHERE l.IdDoc = tbTovOt.IdDoc)"), 0);
        // Each table must give exactly one row {1, 1, 0}: the earliest date on or after 1
        // November, the latest exactly 13 December, and no date with a time other than midnight.
        for (const char* table : {"DocCaption", "Buh.tbTovOt"}) {
            EXPECT_EQ(db.rows(std::string("SELECT MIN(DateDoc) >= '2026-11-01 00:00:00', MAX(DateDoc) = "
                                          "'2026-12-13 00:00:00', SUM(DateDoc NOT LIKE '% 00:00:00') FROM ") + table),
                      (std::vector<std::vector<QString>>{{"1", "1", "0"}})) << table << " " << c.documents;
        }
    }
    // About ten lines per generated document of November on average.
    const auto demo = makeDemoDb(1000);
    RawDb db(*demo);
    // Ids above the fixed ones and up to 1000 are taken to be November's generated documents, so
    // their lines divided by their number is the average per document.
    const double perDoc = db.count("SELECT COUNT(*) FROM DocString WHERE IdDoc > ?1 AND IdDoc <= 1000",
                                   {demo::kFixedTradeDocuments}) /
                          double(1000 - demo::kFixedTradeDocuments);
    EXPECT_NEAR(perDoc, 10.0, 1.0);
}

// The demo follows its reference date: the fixed and the `documents` generated documents
// lie in the previous month (a fixed document's day cut to a shorter month), more up to the
// date in its own month, and the document queries offer documents dated that very day on
// both sides, so that the window's default period (today .. today) lists some.
TEST(DemoGenerator, FollowsTheCalendar)
{
    struct Case {
        QDate today;
        QDate previousStart;
        QDate previousEnd;
        int current; // documents per side in the current month
    };
    // The last case uses the real date, so this test covers whatever day it runs on.
    const QDate now = QDate::currentDate();
    // The first day of the previous month. The last case's end date is one month on, less a day.
    const QDate nowPrevious = QDate(now.year(), now.month(), 1).addMonths(-1);
    // The divisor is the length of the previous month, not of the reference month. For 31 March
    // 2025: 40 × 31 / 28 = 1240 / 28, which truncates to 44. For 1 January 2027: 40 / 31 truncates
    // to 1, raised to the minimum of 3.
    const Case cases[] = {
        {QDate(2026, 12, 13), QDate(2026, 11, 1), QDate(2026, 11, 30), 17}, // 40 × 13 / 30
        {QDate(2027, 1, 1), QDate(2026, 12, 1), QDate(2026, 12, 31), 3},    // 40 × 1 / 31 is 1: at least 3
        {QDate(2025, 3, 31), QDate(2025, 2, 1), QDate(2025, 2, 28), 44},    // 40 × 31 / 28
        {QDate(2024, 3, 15), QDate(2024, 2, 1), QDate(2024, 2, 29), 20},    // 40 × 15 / 29
        {now, nowPrevious, nowPrevious.addMonths(1).addDays(-1), std::max(3, 40 * now.day() / nowPrevious.daysInMonth())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        const auto demo = std::make_unique<testing_support::DemoDb>();
        demo->mainFile = demo->dir.filePath("sarvik.db");
        demo->buhFile = demo->dir.filePath("sarvik-buh.db");
        // Builds with the case's reference date instead of the pinned day that makeDemoDb uses.
        demo::createDemoDatabases(demo->mainFile, demo->buhFile, demo::Options{.documents = 40, .today = c.today});
        EXPECT_EQ(demo::demoMonthStart(c.today), c.previousStart);
        RawDb db(*demo);
        const QString start = c.previousStart.toString(Qt::ISODate), end = c.previousEnd.toString(Qt::ISODate);
        const QString monthStart = QDate(c.today.year(), c.today.month(), 1).toString(Qt::ISODate);
        const QString today = c.today.toString(Qt::ISODate);
        for (const char* table : {"DocCaption", "Buh.tbTovOt"}) {
            const std::string from = std::string(" FROM ") + table;
            // Dates are stored with a time, so the end bound gets " 23:59:59" appended to include
            // the whole last day.
            EXPECT_EQ(db.value("SELECT COUNT(*)" + from + " WHERE DateDoc BETWEEN ?1 AND ?2 || ' 23:59:59'", {start, end}),
                      "40") << table;
            EXPECT_EQ(db.value("SELECT COUNT(*)" + from + " WHERE DateDoc BETWEEN ?1 AND ?2 || ' 23:59:59'", {monthStart, today}),
                      QString::number(c.current)) << table;
            // Nothing may lie before the previous month's start or after the reference day.
            EXPECT_EQ(db.value("SELECT COUNT(*)" + from + " WHERE DateDoc < ?1 OR DateDoc > ?2 || ' 23:59:59'", {start, today}),
                      "0") << table;
            // At least three documents on each side must be dated exactly midnight of the
            // reference day.
            EXPECT_EQ(db.value("SELECT COUNT(*) >= 3" + from + " WHERE DateDoc = ?1 || ' 00:00:00'", {today}), "1") << table;
        }
        // Trade document 20 is dated the 30th, in a February its last day.
        EXPECT_EQ(db.value("SELECT substr(DateDoc, 1, 10) FROM DocCaption WHERE IdDoc = 20"),
                  c.previousStart.addDays(std::min(30, c.previousStart.daysInMonth()) - 1).toString(Qt::ISODate));

        // Opens the demo through the data layer, so the document queries run with their own SQL
        // and parameters.
        auto connection = testing_support::openDemo(*demo);
        for (const char* component : {"workstation/DataQ", "workstation/DataQBuh"}) {
            db::Query q = db::Query::fromSql(*connection, component);
            // Using the reference day for both bounds mirrors the window's default period.
            q.setParam("First", c.today);
            q.setParam("Second", c.today);
            q.setParam("idPlat", demo::kOwnPayerId);
            // The expected minimum is the count of documents the generator dates on the reference
            // day.
            EXPECT_GE(q.open().rowCount(), demo::kDocumentsDatedToday) << component;
        }
    }
}

// ---------------------------------------------------------------- demo facts

TEST(DemoFacts, OwnEnterpriseIsTheOnlyRowAndItsOwnPayer)
{
    // Default demo size. Only the enterprise and lookup rows are checked here.
    const auto demo = makeDemoDb();
    RawDb db(*demo);
    EXPECT_EQ(db.rows("SELECT idPredpr FROM tbNastrPredpr"),
              (std::vector<std::vector<QString>>{{QString::number(demo::kOwnEnterpriseId)}}));
    // A NULL idPlat means the enterprise pays for itself, so ifnull returns its own id. The own
    // enterprise must resolve to payer 1.
    EXPECT_EQ(db.rows("SELECT ifnull(P.idPlat, P.idPredpr), P.UNN, P.namePredpr, T.nameTown || ', ' || P.StHoFl,"
                      " C.KodCountry FROM tbNastrPredpr N JOIN tbPredpr P ON P.idPredpr = N.idPredpr"
                      " JOIN tbTown T ON T.idTown = P.idTown JOIN tbCountry C ON C.idCountry = P.idCountry"),
              (std::vector<std::vector<QString>>{{"1", "190542189", "ОАО «Неман-Торг»",
                                                  "Минск, ул. Притыцкого, 62", "112"}}));
    // Subdivisions are paid by the own enterprise; every counterparty's payer has a country.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM tbPredpr WHERE idGrPredpr IN (25, 39, 41, 40) AND idPlat = 1"),
              std::size(demo::kSubdivisions));
    // Resolves each enterprise's payer the same way and requires that payer to have a country.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM tbPredpr P JOIN tbPredpr Plat ON Plat.idPredpr = ifnull(P.idPlat, P.idPredpr)"
                       " WHERE Plat.idCountry IS NULL"), 0);
}

TEST(DemoFacts, LookupRowsAndTheIncompleteInvoice)
{
    const auto demo = makeDemoDb();
    RawDb db(*demo);
    // group_concat runs over an ordered subquery, so the codes come out sorted and compare as one
    // string.
    EXPECT_EQ(db.value("SELECT group_concat(code) FROM (SELECT code FROM docType ORDER BY code)"), "601,602,603,606");
    EXPECT_EQ(db.value("SELECT group_concat(idRateType || '=' || value) FROM (SELECT * FROM rateType ORDER BY 1)"),
              "1=DECIMAL,3=ZERO,4=CALCULATED");
    EXPECT_EQ(db.value("SELECT group_concat(idDesc || '=' || value) FROM descriptionType"), "2=VAT_EXEMPTION");

    // Exactly one invoice, a foreign one, with completed still NULL.
    EXPECT_EQ(db.rows("SELECT idSender, compilingYear, number, completed FROM invoices"),
              (std::vector<std::vector<QString>>{{"101", "2026", "1000000001", "NULL"}}));
    // Its history row exists through the trigger, with no status yet.
    EXPECT_EQ(db.rows("SELECT idSender, compilingYear, number, invStatus FROM history"),
              (std::vector<std::vector<QString>>{{"101", "2026", "1000000001", "NULL"}}));
    // The incomplete invoice has no lines, marks, consignor, consignee or documents.
    for (const char* table : {"roster", "descriptions", "consignors", "consignees", "documents"})
        EXPECT_EQ(db.count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

// The fixed documents stand in the files as DemoFacts.h lists them.
TEST(DemoFacts, FixedDocumentsAreStoredAsListed)
{
    const auto demo = makeDemoDb();
    RawDb db(*demo);
    for (const demo::TradeDocument& d : demo::kTradeDocuments) {
        // substr(DateDoc, 9, 2) takes the day from "YYYY-MM-DD ..." and + 0 turns text such as
        // "05" into 5, so it matches QString::number(d.day).
        EXPECT_EQ(db.rows("SELECT NumDoc, VidDoc, KodSkl, IdPredpr, idGrOper, substr(DateDoc, 9, 2) + 0 FROM DocCaption"
                          " WHERE IdDoc = ?1", {d.idDoc}),
                  (std::vector<std::vector<QString>>{{QString::number(d.numDoc), QString::number(d.vidDoc),
                                                      QString::number(d.kodSkl), QString::number(d.idPredpr),
                                                      QString::number(d.idGrOper), QString::number(d.day)}}))
            << "trade " << d.idDoc;
        // The line count must equal the number of lines listed for the document.
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM DocString WHERE IdDoc = ?1", {d.idDoc}),
                  static_cast<qint64>(d.lines.size())) << "trade " << d.idDoc;
    }
    // Accounting documents are checked only by line count.
    for (const demo::BuhDocument& d : demo::kBuhDocuments)
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM Buh.tbDocTovOt WHERE IdDoc = ?1", {d.idDoc}),
                  static_cast<qint64>(d.lines.size())) << "accounting " << d.idDoc;

    // A few values by hand: the rounding edge of trade document 3 and the cut edge of
    // accounting document 5.
    EXPECT_EQ(db.rows("SELECT CenO, NacPosr, KolF FROM DocString WHERE IdDoc = 3 ORDER BY idStr LIMIT 1"),
              (std::vector<std::vector<QString>>{{"0.995", "1", "20"}}));
    // Both lines of accounting document 5 in group 10 with idPrizLog 5 share the price 1.005 and
    // differ only in idColor.
    EXPECT_EQ(db.rows("SELECT CenO, idColor FROM Buh.tbDocTovOt WHERE IdDoc = 5 AND idPrizLog = 5 AND KodGr = 10"
                      " ORDER BY idStr"),
              (std::vector<std::vector<QString>>{{"1.005", "1"}, {"1.005", "0"}}));
    // Derived VAT sums: 100 × 1.20 at 10 % is 12.00; 24 × 2.59 contains 10.36 at 20 %.
    EXPECT_EQ(db.rows("SELECT SumNDS, SumNDSR FROM DocString WHERE IdDoc = 1 ORDER BY idStr LIMIT 2"),
              (std::vector<std::vector<QString>>{{"12", "15"}, {"8.64", "10.36"}}));
    // Pairs for the cross-withdrawal rule: same number, subdivision and counterparty, kinds 1/9 and 2/10.
    EXPECT_EQ(db.rows("SELECT DC.NumDoc, DC.VidDoc, T.IdTipDoc FROM DocCaption DC"
                      " JOIN Buh.tbTovOt T ON T.NumDocTov = CAST(DC.NumDoc AS TEXT) AND T.IdPredprPar = DC.IdPredpr"
                      " JOIN Buh.tbTovOtSh Sh ON Sh.IdTovOt = T.IdTovOt AND Sh.IdPredprOb = DC.KodSkl"
                      " ORDER BY DC.NumDoc"),
              (std::vector<std::vector<QString>>{{"7001", "1", "9"}, {"7002", "2", "10"}}));
}

TEST(DemoFacts, RetailFlagOfTheReportsReachesQelGetPrUch)
{
    // Zero generated documents: only the fixed reports are needed.
    const auto demo = makeDemoDb(0);
    RawDb db(*demo);
    struct Case { int idTovOt; const char* expected; };
    // Four reports for the first argument 11, with second arguments 0 to 3. Only 1 and 2 are
    // expected to give "1".
    const Case cases[] = {
        {demo::reportId(11, 0), "0"}, {demo::reportId(11, 1), "1"},
        {demo::reportId(11, 2), "1"}, {demo::reportId(11, 3), "0"},
    };
    // qelgetpruch is resolved through the functions registered in RawDb's constructor, and its
    // result is read as text.
    for (const Case& c : cases)
        EXPECT_EQ(db.value("SELECT qelgetpruch(?1)", {c.idTovOt}), c.expected) << c.idTovOt;
}

// The demo through the data layer: the connection string of the test support opens both
// files, and the document queries offer exactly the fixed documents marked as offered.
TEST(DemoFacts, DocumentQueriesOfferTheListedFixedDocuments)
{
    // Default demo size, so generated documents also fall in November. The loop below keeps only
    // ids up to the fixed count.
    const auto demo = makeDemoDb();
    auto connection = testing_support::openDemo(*demo);

    struct Case { const char* component; std::set<int> expected; int fixed; };
    // The expected sets hold exactly the fixed documents flagged offered.
    std::set<int> trade, buh;
    for (const demo::TradeDocument& d : demo::kTradeDocuments)
        if (d.offered)
            trade.insert(d.idDoc);
    for (const demo::BuhDocument& d : demo::kBuhDocuments)
        if (d.offered)
            buh.insert(d.idDoc);
    const Case cases[] = {
        {"workstation/DataQ", trade, demo::kFixedTradeDocuments},
        {"workstation/DataQBuh", buh, demo::kFixedBuhDocuments},
    };
    // Both queries run over the whole of November for the own payer.
    for (const Case& c : cases) {
        db::Query q = db::Query::fromSql(*connection, c.component);
        q.setParam("First", QDate(2026, 11, 1));
        q.setParam("Second", QDate(2026, 11, 30));
        q.setParam("idPlat", demo::kOwnPayerId);
        db::Dataset& rows = q.open();
        std::set<int> offered;
        // Reads the whole result. Ids above the fixed count belong to generated documents, whose
        // presence depends on the seed, so they are ignored.
        for (rows.first(); !rows.eof(); rows.next()) {
            const int id = static_cast<int>(rows.field("IdDoc").asInt());
            if (id <= c.fixed)
                offered.insert(id);
        }
        // Set equality: an offered document that is missing fails, and so does an extra fixed one.
        EXPECT_EQ(offered, c.expected) << c.component;
    }
}

// The demo's invoices as the generator writes them after the databases: no portal status is
// dated after the day the demo is made, whatever that day (the invoices of the day itself
// carry a status of that day).
TEST(DemoGenerator, NoInvoiceStatusIsDatedAfterTheDayTheDemoIsMade)
{
    const QDate now = QDate::currentDate();
    // The days include a year's end, a leap February, a non-leap month end and the real date,
    // besides the pinned day.
    const QDate days[] = {demo::pinnedToday(), QDate(2027, 1, 1), QDate(2024, 3, 1), QDate(2025, 2, 28),
                          QDate(2024, 12, 31), now};
    for (const QDate& today : days) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        std::unique_ptr<testing_support::DemoDb> demo;
        // The pinned day reuses makeDemoDb(0). Other days build the files by hand with zero
        // generated documents.
        if (today == demo::pinnedToday()) {
            demo = makeDemoDb(0);
        } else {
            demo = std::make_unique<testing_support::DemoDb>();
            demo->mainFile = demo->dir.filePath("sarvik.db");
            demo->buhFile = demo->dir.filePath("sarvik-buh.db");
            demo::createDemoDatabases(demo->mainFile, demo->buhFile, demo::Options{.documents = 0, .today = today});
        }
        {
            // The block ends dm, and with it its connection, before the raw handle opens the same
            // files.
            TDM dm(demo->dir.path());
            dm.MDBConnect.setConnectionString(demo->connectionString());
            dm.MDBConnect.open();
            dm.LoadOwnEnterprise();
            // Invoices are written through the data layer for the own payer. Exactly 13 are
            // expected, and a different count stops this day's checks.
            ASSERT_EQ(WriteDemoInvoices(dm, dm.OwnPayerId(), today), 13);
        }
        RawDb db(*demo);
        // next is the day after. StatusDate carries a time, so anything at or after next lies
        // beyond the reference day.
        const QString day = today.toString(Qt::ISODate), next = today.addDays(1).toString(Qt::ISODate);
        EXPECT_GT(db.count("SELECT COUNT(*) FROM history WHERE invStatus IS NOT NULL"), 0);
        // A status without a date would slip past the date checks below, so none may exist.
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM history WHERE invStatus IS NOT NULL AND StatusDate IS NULL"), 0);
        // Lists any offending number and date, so a failure names the invoices rather than just
        // giving a count.
        EXPECT_EQ(db.value("SELECT ifnull(group_concat(number || ' ' || StatusDate, ', '), '') FROM history"
                           " WHERE StatusDate >= ?1", {next}).toStdString(), "");
        // At least one status must fall within the reference day itself; with the check above,
        // only the day's own times remain.
        EXPECT_GT(db.count("SELECT COUNT(*) FROM history WHERE StatusDate BETWEEN ?1 AND ?2", {day, next}), 0);
    }
}

} // namespace
