#pragma once
// What the benches at scale share: demo folders, the data module opened on them, the layer's
// refresh path as the list worker runs it, the checksum that both sides must agree on, the
// bare side's handle, statements and rows on the SQLite C API, and the alternated timing of
// a layer run against a bare run.

#include "DemoFacts.h"
#include "Money.h"
#include "uDM.h"

#include <QDate>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// Prints FAIL and ends the program with exit code 1.
[[noreturn]] void failRun(const QString& what);

// The demo month that the document lists and the invoice lists read.
inline const QDate kFirst(demo::kDemoYear, demo::kDemoMonth, 1);
inline const QDate kSecond(demo::kDemoYear, demo::kDemoMonth, demo::kDemoDays);

// A demo in a folder of its own, with the files the program reads beside it.
struct Demo {
    QTemporaryDir dir;
    QString main() const;
    QString buh() const;
    // `documents` a side in the demo month, 10 lines each on average.
    explicit Demo(int documents);
    // A copy of another demo's files.
    Demo(const Demo& from);
    Demo& operator=(const Demo&) = delete;

private:
    void writeSettings();
};

// The document filter of the demo month, every subdivision and counterparty.
DocumentFilter monthFilter();

// The data module on a demo, connected.
std::unique_ptr<TDM> openDm(const Demo& d);

// The refresh of a document list as the list worker runs it: the temporary table made again,
// the documents with their totals, each row copied, the offered list opened. Its row count.
int layerRefreshPath(TDM& dm, DocSide side);

// Prepares the listed rows [from, to) of the trade list, no other row picked (with `dm` as
// the program's data module meanwhile); the invoices made.
int prepareListedRows(TDM& dm, int from, int to);

// The rows of a list, independent of their order: their count and a hash of each row's key
// and totals.
struct Checksum {
    qint64 rows = 0;
    quint64 sum = 0;
    void add(std::initializer_list<qint64> values);
    bool operator==(const Checksum&) const = default;
    QString text() const;
};
Money moneyOf(const QVariant& v);
// IdDoc and the four totals of every row of a document query or a document list.
Checksum documentChecksum(const db::Dataset& rows);
void checkEqual(const QString& what, const Checksum& layer, const Checksum& bare);

// ---------------------------------------------------------------- the bare side

// A handle of its own on a demo's files, with the T-SQL functions and Buh attached.
class BareDb {
public:
    explicit BareDb(const QString& mainFile, const QString& buhFile = {});
    ~BareDb();
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;
    sqlite3* handle() const { return h_; }
    void exec(const char* sql);
    void exec(const QString& sql) { exec(sql.toUtf8().constData()); }

private:
    sqlite3* h_ = nullptr;
};

// The SQL statements of a built-in T-SQL text as the layer's translator gives them for SQLite
// (translated once, outside any timed work).
struct Translated {
    std::vector<QString> sql;        // every plain statement, in order
    QString selectInto;              // the SELECT of a SELECT ... INTO, if any
    // T-SQL variables that the text sets from a parameter ("@var" from ":param"), lowercase.
    std::vector<std::pair<std::string, std::string>> varParams;
};
Translated translated(BareDb& db, const QString& component);

// A statement prepared once on a bare handle, with its columns and parameters found by name.
class BareStatement {
public:
    BareStatement(BareDb& db, const QString& sql, const Translated* from = nullptr);
    ~BareStatement();
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    sqlite3_stmt* get() const { return st_; }
    int columns() const { return columns_; }
    int column(const char* name) const;   // case-insensitive; -1 when absent
    // The indexes a parameter of the T-SQL text reaches: ":name" itself and every variable
    // the text sets from it.
    std::vector<int> indexesOf(const char* param) const;
    void bindInt(const std::vector<int>& at, qint64 v);
    void bindText(const std::vector<int>& at, const QByteArray& v);
    bool step();   // true: a row; false: done; fails the run on an error
    void reset();

private:
    BareDb& db_;
    sqlite3_stmt* st_ = nullptr;
    int columns_ = 0;
    std::vector<std::pair<std::string, std::string>> varParams_;
};

// Rows of a result kept once: one array of fixed cells and one buffer of their texts.
class FlatTable {
public:
    struct Cell {
        union {
            qint64 i;
            double d;
        };
        quint32 offset;
        quint32 size;
        int type;   // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_NULL
    };
    explicit FlatTable(int width) : width_(width) {}
    int width() const { return width_; }
    int rows() const { return width_ ? int(cells_.size() / size_t(width_)) : 0; }
    // Appends the statement's current row into the first `count` cells of a new row; the
    // rest stay NULL until set.
    void append(sqlite3_stmt* st, int count);
    void setDouble(int row, int col, double v);
    const Cell& at(int row, int col) const { return cells_[size_t(row) * size_t(width_) + size_t(col)]; }
    std::string_view text(const Cell& c) const { return {texts_.data() + c.offset, c.size}; }
    qint64 intAt(int row, int col) const;
    Money moneyAt(int row, int col) const;
    // Binds a cell to a parameter of a statement (the text stays where it is).
    void bind(sqlite3_stmt* st, int param, int row, int col) const;

private:
    int width_;
    std::vector<Cell> cells_;
    std::string texts_;
};

// ---------------------------------------------------------------- alternated timing

struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);

// One side of a comparison: the timed work, and the checksum of what it left (not timed).
struct Side {
    std::function<void()> run;
    std::function<Checksum()> checksum;
};

// Runs layer, bare, layer, bare ... after one untimed pair; every run's checksum must equal
// the first layer run's. The ratios are those of each pair.
struct Alternated {
    std::vector<double> layerS, bareS;
    Spread ratio;
    Checksum checksum;
};
Alternated alternate(const QString& what, int pairs, const Side& layer, const Side& bare);

// A ratio figure: the median as `key`, the spread as `key_min` and `key_max`.
void ratioFigure(const QString& key, const Spread& s);
void figure(const QString& key, double value);

double seconds(const std::function<void()>& work);

} // namespace bench
