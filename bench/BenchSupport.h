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

// The rows of a list, independent of their order: their count and the sum of a hash of
// each row. A row's hash covers every value of the row in column order, each in a form both
// sides agree on (RowHash).
struct Checksum {
    qint64 rows = 0;
    quint64 sum = 0;
    void add(std::initializer_list<qint64> values);
    void add(quint64 rowHash);
    bool operator==(const Checksum&) const = default;
    QString text() const;
};

// One row's hash, value by value: null; an integer (bits too); an amount in
// ten-thousandths; a double; a text as its UTF-8 bytes (a date-time as its stored text,
// "yyyy-MM-dd hh:mm:ss").
class RowHash {
public:
    void null();
    void integer(qint64 v);
    void money(Money m);
    void real(double d);
    void text(std::string_view utf8);
    void text(const QString& s);   // a null QString is null
    quint64 value() const { return h_; }

private:
    void mixIn(quint64 tag, quint64 v);
    quint64 h_ = 0;
};

Money moneyOf(const QVariant& v);
// Every value of every visible row of a data set (a document query with its totals, a
// document list, the invoice list with its calculated texts).
Checksum datasetChecksum(const db::Dataset& rows);
// The field types of a data set, in column order: how the bare side reads its raw values
// for the checksum, as the layer's conversion to the field types does.
std::vector<db::FieldType> fieldTypes(const db::Dataset& rows);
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
// (translated once per process, outside any timed work: the first call is made untimed).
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

// Rows of a result kept once: rows of fixed cells in blocks and their texts in chunks, both
// allocated once and kept for the next fill (clear()), so that no row or text ever moves.
class FlatTable {
public:
    // A cell's type: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_NULL, or kMoney (an
    // amount in ten-thousandths in i).
    static constexpr int kMoney = 100;
    struct Cell {
        union {
            qint64 i;
            double d;
            const char* text;
        };
        quint32 size;
        int type;
    };
    explicit FlatTable(int width = 0) : width_(width) {}
    FlatTable(const FlatTable&) = delete;
    FlatTable& operator=(const FlatTable&) = delete;
    int width() const { return width_; }
    int rows() const { return int(rows_); }
    // No rows; the storage stays for the next fill. A new width drops it.
    void clear(int width);
    // Appends the statement's current row into the first `count` cells of a new row; the
    // rest stay NULL until set. The new row.
    Cell* append(sqlite3_stmt* st, int count);
    Cell* row(int r) { return blocks_[size_t(r) / kBlockRows].get() + (size_t(r) % kBlockRows) * size_t(width_); }
    const Cell* row(int r) const { return blocks_[size_t(r) / kBlockRows].get() + (size_t(r) % kBlockRows) * size_t(width_); }
    const Cell& at(int r, int col) const { return row(r)[col]; }
    static std::string_view text(const Cell& c) { return {c.text, c.size}; }
    static void setMoney(Cell& c, Money m)
    {
        c.type = kMoney;
        c.i = m.scaled();
    }
    qint64 intAt(int row, int col) const;
    Money moneyAt(int row, int col) const;
    // Binds a cell to a parameter of a statement (the text stays where it is).
    static void bind(sqlite3_stmt* st, int param, const Cell& c);
    // Every value of every row, read as the layer reads a column of that field type.
    Checksum checksum(const std::vector<db::FieldType>& types) const;

private:
    static constexpr size_t kBlockRows = 4096;
    static constexpr size_t kChunk = 1 << 20;
    const char* keep(const char* text, size_t size);

    int width_;
    size_t rows_ = 0;
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunk_ = 0;        // the chunk being filled
    size_t chunkUsed_ = 0;    // its bytes used
    std::vector<std::unique_ptr<char[]>> large_;   // texts longer than a chunk
};

// The canonical hash value of one raw SQLite value read as a field of `type`.
void hashRaw(RowHash& h, const FlatTable::Cell& c, db::FieldType type);

// ---------------------------------------------------------------- alternated timing

struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);

// Seconds of one run: wall-clock, and CPU time of the whole process (CLOCK_PROCESS_CPUTIME_ID:
// the other programs of a busy machine do not count in it).
struct Timing {
    double wall = 0, cpu = 0;
};
Timing timed(const std::function<void()>& work);
double seconds(const std::function<void()>& work);   // wall-clock

// One side of a comparison: its set-up before each run (not timed), the timed work, and the
// checksum of what it left (not timed).
struct Side {
    std::function<void()> run;
    std::function<Checksum()> checksum;
    std::function<void()> setup = {};
};

// Runs pairs of a layer run and a bare run after one untimed pair, either side first by
// turns (layer first in even pairs); every run's checksum must equal the first layer run's.
// The ratios are those of each pair, of CPU time and of wall-clock time.
struct Alternated {
    std::vector<Timing> layer, bare;
    Spread ratio;       // CPU time
    Spread wallRatio;
    Checksum checksum;
};
Alternated alternate(const QString& what, int pairs, const Side& layer, const Side& bare, bool warmUp = true);

// A ratio figure: the CPU-time median as `key`, its spread as `key_min` and `key_max`; the
// wall-clock ones as `key_wall`, `key_wall_min`, `key_wall_max`.
void ratioFigure(const QString& key, const Alternated& a);
// A figure with its spread: `key`, `key_min`, `key_max`.
void spreadFigure(const QString& key, const Spread& s);
void figure(const QString& key, double value);

} // namespace bench
