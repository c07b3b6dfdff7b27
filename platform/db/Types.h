#pragma once
// Field definitions, parameter lists and raw results shared by the backends and datasets.

#include "Money.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace db {

// Values travel as QVariant: null QVariant, bool, qlonglong, double, Money, QString,
// QDateTime (QDate is accepted as a parameter and means midnight).
enum class FieldType { Unknown, Bool, Int, Float, Money, Text, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;            // text width where known
    bool readOnly = false;
    bool calculated = false;
};

// Maps a declared column type ("decimal(18,3)", "smallint", "int identity", "datetime",
// "bit", ...) to a field type; case-insensitive, the first word decides; Unknown otherwise.
FieldType fieldTypeFromDeclared(const QString& declaredType);

// Converts a raw backend value (null, qlonglong, double, QString, QByteArray) to the
// field's type. Null stays null. Money: integers exact, doubles to the nearest
// ten-thousandth (ties away from zero), decimal texts exactly (more places rounded the
// same way). DateTime from "yyyy-MM-dd[( |T)hh:mm[:ss[.fff]]]" as local time. Int from a
// non-integral number keeps the double (never cut). Text from numbers: their decimal text.
// A value that does not convert (junk text, out of range) is returned unchanged: nothing
// is silently turned into 0. Unknown keeps the value (integers widened to qlonglong).
QVariant convertToFieldType(const QVariant& raw, FieldType type);

// Local date-times are made through the C library, which re-reads the time-zone file on
// every conversion while TZ is unset (a system call per date value). Names the default zone
// in TZ once, when TZ is unset, so that it is read once; the zone stays the same. Called by
// the first connection (before any worker runs); later calls do nothing.
void settleLocalTimeZone();

// Named parameters; names are compared without regard to case.
using Params = std::vector<std::pair<QString, QVariant>>;

// What a backend returns for one batch: the last result set it produced (fully fetched,
// the statement already reset) and the rows affected by the last data statement.
struct RawResult {
    bool hasResultSet = false;
    std::vector<FieldDef> fields;
    std::vector<std::vector<QVariant>> rows;
    qint64 rowsAffected = -1;
};

// One value of a result without a heap object of its own: a kind and 8 bytes. Integers,
// bits, doubles, Money (its ten-thousandths) and local date-times (Julian day and
// milliseconds of the day) are held in place; a text is a position in its table's text
// store; any other value (a null text, a blob, a date, a zoned date-time, an int) keeps its
// QVariant in the table, so that a value reads back exactly as it was stored.
struct Cell {
    enum class Kind : quint8 { Null, Bool, Int, Float, Money, DateTime, Text, Other };
    union {
        qint64 i;
        double d;
    };
    Kind kind = Kind::Null;
    Cell() : i(0) {}
};

// Rows of cells, allocated in blocks (no reallocation of what is already read, so a large
// result never needs twice its size while it grows), with the texts in one store.
// Not thread-safe.
class CellTable {
public:
    explicit CellTable(int width = 0) : width_(width) {}

    int width() const { return width_; }
    size_t rowCount() const { return rows_; }
    bool empty() const { return rows_ == 0; }

    // A new row of nulls at the end.
    Cell* appendRow();
    // No rows, and no texts; the storage of the first rows and texts stays for the next
    // ones (a row read again and again, without allocating).
    void reuse();
    Cell* row(size_t r) { return blocks_[r / kBlockRows].data() + (r % kBlockRows) * size_t(width_); }
    const Cell* row(size_t r) const { return blocks_[r / kBlockRows].data() + (r % kBlockRows) * size_t(width_); }

    QVariant value(size_t r, int column) const { return value(row(r)[column]); }
    QVariant value(const Cell& c) const;
    void set(size_t r, int column, const QVariant& v) { set(row(r)[column], v); }
    void set(Cell& c, const QVariant& v);
    void setText(Cell& c, const char* utf8, size_t bytes);
    void setText(Cell& c, QStringView text);
    // The UTF-8 bytes of a text cell.
    std::string_view textOf(const Cell& c) const;

    void clear();

private:
    static constexpr size_t kBlockRows = 256;
    static constexpr size_t kTextBlock = 64 * 1024;

    int width_;
    size_t rows_ = 0;
    std::vector<std::vector<Cell>> blocks_;
    // Texts: a 4-byte length, then the bytes; a cell holds (block << 32 | offset). A block
    // is filled up to its capacity, never beyond (it would move).
    std::vector<std::string> texts_;
    std::vector<QVariant> others_;
};

// Converts a cell to the field's type in place, as convertToFieldType does to its value.
void convertCellSlow(CellTable& table, Cell& cell, FieldType type);
inline void convertCell(CellTable& table, Cell& cell, FieldType type)
{
    // A value already of the type (or of a kind the type keeps) is left as it is, in place.
    switch (cell.kind) {
    case Cell::Kind::Null:
        return;
    case Cell::Kind::Int:
        if (type == FieldType::Int || type == FieldType::Unknown || type == FieldType::DateTime)
            return;
        if (type == FieldType::Money) {
            // An amount out of range stays as it is, as convertToFieldType leaves it.
            if (cell.i <= INT64_MAX / Money::Scale && cell.i >= INT64_MIN / Money::Scale) {
                cell.kind = Cell::Kind::Money;
                cell.i *= Money::Scale;
            }
            return;
        }
        break;
    case Cell::Kind::Float:
        if (type == FieldType::Float || type == FieldType::Unknown || type == FieldType::DateTime)
            return;
        if (type == FieldType::Money) {
            if (const std::optional<Money> m = Money::fromDouble(cell.d)) {
                cell.kind = Cell::Kind::Money;
                cell.i = m->scaled();
            }
            return;
        }
        break;
    case Cell::Kind::Text:
        if (type == FieldType::Text || type == FieldType::Unknown)
            return;
        break;
    default:
        break;
    }
    convertCellSlow(table, cell, type);
}

// What a backend gives a query: the last result set in cells (each row `extra` cells wider
// than the fields, for the calculated fields) and the rows affected by the last data
// statement. The same field list object is given for every run of one prepared statement.
struct Result {
    bool hasResultSet = false;
    std::shared_ptr<const std::vector<FieldDef>> fields;
    CellTable rows;
    qint64 rowsAffected = -1;
};

// A parameter's value bound without a QVariant: a statement run for many rows (the copy of a
// list into its temporary table) takes its values from cells. The kinds are those of Cell; a
// text (and a blob) is UTF-8 bytes that stay where they are until the statement has run. It
// binds as the QVariant of the same value binds.
struct BindValue {
    enum class Kind : quint8 { Null, Bool, Int, Float, Money, DateTime, Text, Blob };
    Kind kind = Kind::Null;
    union {
        qint64 i = 0;   // Bool, Int, Money (ten-thousandths), DateTime (as Cell holds it)
        double d;
    };
    std::string_view bytes;   // Text, Blob
};

// The value of `cell` converted to `type` as convertToFieldType converts its QVariant, for
// binding. A text stays in the table; a value that only the QVariant route converts is made
// that way, its text kept in `spill` (which must outlive the binding).
BindValue bindValueOf(const CellTable& table, const Cell& cell, FieldType type, std::vector<QByteArray>& spill);
// The QVariant of a bound value (for a backend that binds QVariants).
QVariant variantOf(const BindValue& v);

RawResult toRawResult(Result&& r);
Result toResult(RawResult&& r, int extra);

} // namespace db
