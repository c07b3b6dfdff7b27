#pragma once
// A fully fetched result set with a cursor, like a static client-side recordset:
// field definitions, rows, locate, bookmarks, client-side filter, sort and edits.
// Calculated fields are computed for each row as the rows load.
// Not thread-safe: one thread at a time (the thread that loads it computes its calc fields).

#include "Money.h"
#include "Types.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Dataset;

// Accessor for one field of the current row (null on an empty dataset).
// The typed accessors convert like the field types do; a value that cannot be read as the
// asked type (a text "abc" as money) throws DbError rather than giving 0.
class Field {
public:
    Field(Dataset* ds, int column) : ds_(ds), col_(column) {}
    bool isNull() const;
    QVariant value() const;
    bool asBool() const;         // null: false
    qint64 asInt() const;        // null: 0; fractions rounded half away from zero
    double asFloat() const;      // null: 0
    Money asMoney() const;       // null: 0
    // null: ""; numbers in their shortest decimal text with '.', Money without trailing
    // zeros ("12.5"), dates "dd.MM.yyyy" (with " hh:mm:ss" unless midnight), bits "True"/"False".
    QString asString() const;
    QDateTime asDateTime() const;// null: invalid
    // Client-side edit of the current row, converted to the field's type; kept in memory
    // only. Throws DbError on a read-only data field or when there is no current row.
    // Calculated fields are not recomputed.
    void setValue(const QVariant& v);
    const FieldDef& def() const;
private:
    Dataset* ds_;
    int col_;
};

struct SortKey {
    QString field;
    bool descending = false;
};

// A row told by what it holds rather than where it stands: the values of some fields in
// the row and which of the visible rows with those values it is (0: the first).
struct RowIdentity {
    QStringList fields;
    QVariantList values;
    int occurrence = 0;
    int position = -1;     // where the row stood; -1: there was no current row
};

class Dataset {
public:
    using Row = std::vector<QVariant>;
    using CalcHandler = std::function<void(Dataset&)>;
    using Bookmark = qint64;  // stable for the life of the loaded rows; -1 = none

    Dataset() = default;

    // Loads rows; fields of `calcFields` are appended (marked calculated) and filled by
    // `onCalc` for each row in load order, with the cursor on that row, before the next row
    // is loaded. A short row is padded with nulls; a row wider than the fields throws
    // DbError. The filter and the sort stay set (sort keys naming absent fields are
    // dropped); the cursor goes to the first visible row. If `onCalc` throws, the dataset
    // is left empty and the exception passes on.
    void load(std::vector<FieldDef> fields, std::vector<Row> rows,
              const std::vector<FieldDef>& calcFields = {}, const CalcHandler& onCalc = {});
    // The same for rows already in cells: `fields` holds the data fields, then the
    // calculated ones (marked so); the table is as wide as `fields`. The field list may be
    // shared with other datasets (it is never changed).
    void load(std::shared_ptr<const std::vector<FieldDef>> fields, CellTable rows, const CalcHandler& onCalc = {});
    void clear();   // drops fields and rows; the filter and sort stay set
    // Changes with every load and clear, and no two loads of any datasets share it: a viewer
    // tells a re-read row from the row it showed.
    quint64 loadId() const { return loadId_; }

    // Names the query component in error messages.
    void setComponent(const QString& name) { component_ = name; }
    const QString& component() const { return component_; }

    int fieldCount() const { return int(fields_->size()); }
    const FieldDef& fieldDef(int i) const { return (*fields_)[size_t(i)]; }
    const std::vector<FieldDef>& fieldDefs() const { return *fields_; }
    // The field list object itself: one object for every load of a query while its fields
    // stay the same, so that a caller may resolve columns once for it.
    const std::shared_ptr<const std::vector<FieldDef>>& fieldList() const { return fields_; }
    int fieldIndex(const QString& name) const;   // case-insensitive; -1 when absent
    Field field(const QString& name);             // throws DbError when absent
    Field field(int column) { return Field(this, column); }
    QVariant value(const QString& name) const;

    // Visible rows (after filter and sort) and the cursor over them, as a Delphi TDataSet:
    // first() sets bof, last() sets eof; next() on the last row sets eof and stays there,
    // prior() on the first sets bof; an empty set has both. moveTo, locate and
    // gotoBookmark clear both. Loop with: first(); while (!eof()) { ...; next(); }
    int rowCount() const { return int(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    int recNo() const { return cur_; }            // 0-based position in the view; -1 when empty
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int position);

    // Throw DbError when out of range; setValueAt as Field::setValue.
    QVariant valueAt(int position, int column) const;
    void setValueAt(int position, int column, const QVariant& v);

    // Moves to the first visible row whose fields equal the values (texts compared
    // case-insensitively when asked); stays put and returns false when none. The values
    // are converted to the fields' types first; null matches null. Unknown field names
    // or a count mismatch throw DbError.
    bool locate(const QStringList& fields, const QVariantList& values, bool caseInsensitive = false);

    // The identity of the current row by `fields` (no position on an empty dataset). Unknown
    // field names throw DbError.
    RowIdentity identity(const QStringList& fields) const;
    // Moves to the visible row of that identity: the row with its values at its occurrence,
    // the last row with them when fewer are left. When no row holds them, moves to the row
    // nearest the old position and returns false; an identity without a row moves nothing.
    // Values compare as locate compares them (texts case-sensitively).
    bool locateIdentity(const RowIdentity& id);

    // A bookmark is the row's id, valid across filter and sort until the next load.
    // gotoBookmark fails (and stays put) when the row is filtered out.
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    // The cursor goes to the first visible row. If `keep` throws, the old filter stays.
    void setFilter(std::function<bool(const Dataset&, int rowId)> keep);
    void clearFilter();
    // Stable, by compareValues per key; the cursor stays on its row. Unknown field names
    // throw DbError (before the first load the keys are kept for it).
    void setSort(const std::vector<SortKey>& keys);  // empty = load order
    const std::vector<SortKey>& sort() const { return sort_; }

    // Value of a row by its id (load order index), for filters and models.
    QVariant rowValue(int rowId, int column) const { return rows_.value(size_t(rowId), column); }
    int rowIdAt(int position) const { return view_[size_t(position)]; }
    int totalRowCount() const { return loaded_; }   // while loading: the rows loaded so far

    // The stored cell of a visible row, for readers that must not allocate (a text cell
    // is read with cellText). Unchecked: the caller keeps to rowCount() and fieldCount().
    const Cell& cellAt(int position, int column) const { return rows_.row(size_t(view_[size_t(position)]))[column]; }
    std::string_view cellText(const Cell& c) const { return rows_.textOf(c); }
    // The value of a visible row's column converted to `type` for binding (db::bindValueOf);
    // a text stays in the data set. Unchecked as cellAt.
    BindValue bindValueAt(int position, int column, FieldType type, std::vector<QByteArray>& spill) const
    {
        return bindValueOf(rows_, cellAt(position, column), type, spill);
    }

private:
    friend class Field;
    void rebuildView();
    void setCursor(int position);
    void firstVisible();
    int currentRowId() const { return cur_ < 0 ? -1 : view_[size_t(cur_)]; }
    int columnOf(const QString& name) const;   // throws DbError when absent
    void storeValue(int rowId, int column, const QVariant& v);

    void beginLoad(std::shared_ptr<const std::vector<FieldDef>> fields, CellTable rows, size_t calcCount,
                   const CalcHandler& onCalc);

    static const std::shared_ptr<const std::vector<FieldDef>>& noFields();

    QString component_;
    std::shared_ptr<const std::vector<FieldDef>> fields_ = noFields();
    CellTable rows_;
    int loaded_ = 0;
    std::vector<int> view_;
    std::vector<int> positionOfRow_;   // row id -> position in view_, -1 when filtered out
    std::function<bool(const Dataset&, int)> filter_;
    std::vector<SortKey> sort_;
    quint64 loadId_ = 0;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
};

// Compares two values of one field type for sorting: <0, 0, >0. Null first; texts
// case-insensitively with Cyrillic order (the T-SQL collation's comparison), then
// case-sensitively as a tie-break; numbers (bool, integers, doubles, Money) by value;
// dates by value. Values of different kinds order null < number < date < text < other.
int compareValues(const QVariant& a, const QVariant& b);

} // namespace db
