/*
 * Keeps a loaded result as a CellTable of rows with a shared list of field definitions, plus a
 * view: row ids in visible order after filtering and sorting, with positionOfRow_ as its inverse
 * (-1 for hidden rows). cur_ is a position in the view, not a row id; eof_ and bof_ mark the ends
 * as a forward or backward walk meets them. Field is a handle of dataset and column that reads the
 * current row and converts through convertToFieldType. Loading clears, appends calculated fields,
 * lets the calculation handler fill each row while it is current, then rebuilds the view and moves
 * to the first row. compareValues gives the total order used by sorting; sameValue gives the
 * equality used by locate and row identities.
 */
#include "Dataset.h"

#include "DbError.h"
#include "sqlite/SqliteExtensions.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <utility>
#include <cmath>

namespace db {

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Kinds for comparison; rank groups them so all numbers compare with each other and groups order
// as null, numbers, dates, texts, bytes, other.
enum class Kind { Null, Integer, Real, Money, DateTime, Text, Bytes, Other };

Kind kindOf(const QVariant& v)
{
    if (isNullValue(v))
        return Kind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::ULongLong:
        // An unsigned value above INT64_MAX cannot go through toLongLong, so it is compared as a
        // long double instead.
        return v.toULongLong() <= qulonglong(INT64_MAX) ? Kind::Integer : Kind::Real;
    case QMetaType::Double: case QMetaType::Float:
        return Kind::Real;
    case QMetaType::QDateTime: case QMetaType::QDate:
        return Kind::DateTime;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        // Money is a registered custom type with no fixed type id, so it is recognised here rather
        // than in a case.
        return isMoney(v) ? Kind::Money : Kind::Other;
    }
}

int rank(Kind k)
{
    switch (k) {
    case Kind::Null: return 0;
    case Kind::Integer: case Kind::Real: case Kind::Money: return 1;
    case Kind::DateTime: return 2;
    case Kind::Text: return 3;
    case Kind::Bytes: return 4;
    case Kind::Other: return 5;
    }
    return 5;
}

template <typename T>
int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Integers and Money compare exactly in ten-thousandths (128-bit: no overflow); a double
// on either side compares as long double.
int compareNumbers(const QVariant& a, Kind ka, const QVariant& b, Kind kb)
{
    // An integer n becomes n × Money::Scale, the same unit as Money's scaled value, so integer
    // against Money compares exactly.
    auto scaled = [](const QVariant& v, Kind k) -> __int128 {
        return k == Kind::Money ? __int128(v.value<Money>().scaled())
                                : __int128(v.toLongLong()) * Money::Scale;
    };
    auto real = [](const QVariant& v, Kind k) -> long double {
        return k == Kind::Money ? (long double)(v.value<Money>().scaled()) / Money::Scale
             : k == Kind::Integer ? (long double)(v.toLongLong())
             : (long double)(v.toDouble());
    };
    // Only a Real on either side leaves the exact path; Integer against Money stays in 128-bit
    // integers.
    if (ka != Kind::Real && kb != Kind::Real)
        return threeWay(scaled(a, ka), scaled(b, kb));
    const long double x = real(a, ka), y = real(b, kb);
    if (std::isnan(x) || std::isnan(y)) // NaN after every number, so the order stays strict
        return threeWay(std::isnan(x), std::isnan(y));
    return threeWay(x, y);
}

QDateTime asDateTimeValue(const QVariant& v)
{
    // A date becomes midnight of that day, so dates and date-times compare on one scale.
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

} // namespace

// Returns -1, 0 or 1. Values of different ranks compare by rank alone, e.g. any number before any
// text and null before everything.
int compareValues(const QVariant& a, const QVariant& b)
{
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (rank(ka) != rank(kb))
        return threeWay(rank(ka), rank(kb));
    switch (ka) {
    case Kind::Null:
        return 0;
    case Kind::Integer: case Kind::Real: case Kind::Money:
        return compareNumbers(a, ka, b, kb);
    case Kind::DateTime:
        return threeWay(asDateTimeValue(a), asDateTimeValue(b));
    case Kind::Text: {
        const QString x = a.toString(), y = b.toString();
        // Texts are ordered by sqlite::compareTsqlCi first; only when it reports a tie does the
        // exact case-sensitive comparison decide, so the order stays total.
        if (const int c = sqlite::compareTsqlCi(x, y))
            return c;
        // threeWay against 0 reduces QString::compare's arbitrary sign to -1, 0 or 1.
        return threeWay(QString::compare(x, y, Qt::CaseSensitive), 0);
    }
    case Kind::Bytes:
        return threeWay(a.toByteArray(), b.toByteArray());
    case Kind::Other:
        // Values of other types compare by their string form.
        return threeWay(QString::compare(a.toString(), b.toString()), 0);
    }
    return 0;
}

namespace {

// Equality of a cell and a value as locate sees it: texts exactly or ignoring case, other
// values by compareValues within one rank (a number never equals a text).
bool sameValue(const QVariant& cell, const QVariant& key, bool caseInsensitive)
{
    const Kind kc = kindOf(cell), kk = kindOf(key);
    if (kc == Kind::Text && kk == Kind::Text)
        return QString::compare(cell.toString(), key.toString(),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    // Within one rank, numbers of different kinds can be equal, e.g. Integer 5 and Money 5; a
    // number and a text never are, because their ranks differ.
    return rank(kc) == rank(kk) && compareValues(cell, key) == 0;
}

} // namespace

// ---- Field ----

bool Field::isNull() const { return isNullValue(value()); }

QVariant Field::value() const
{
    // The column is checked even when there is no current row, so a bad column throws rather than
    // reading as null.
    const int row = ds_->currentRowId();
    if (col_ < 0 || col_ >= ds_->fieldCount())
        throw DbError(QStringLiteral("Нет поля с номером %1").arg(col_), ds_->component_);
    return row < 0 ? QVariant() : ds_->rows_.value(size_t(row), col_);
}

const FieldDef& Field::def() const
{
    if (col_ < 0 || col_ >= ds_->fieldCount())
        throw DbError(QStringLiteral("Нет поля с номером %1").arg(col_), ds_->component_);
    return (*ds_->fields_)[size_t(col_)];
}

namespace {

[[noreturn]] void cannotRead(const Field& f, const QVariant& v, const char* as)
{
    throw DbError(QStringLiteral("Значение «%1» поля %2 не читается как %3")
                      .arg(v.toString(), f.def().name, QString::fromUtf8(as)));
}

} // namespace

bool Field::asBool() const
{
    const QVariant v = value();
    // A null value reads as false; the other as-methods give 0, an empty Money, an empty string or
    // an invalid date in the same case.
    if (isNullValue(v))
        return false;
    const QVariant b = convertToFieldType(v, FieldType::Bool);
    // A value that converts to something other than the requested type throws, naming the value
    // and the field.
    if (b.typeId() != QMetaType::Bool)
        cannotRead(*this, v, "логическое значение");
    return b.toBool();
}

qint64 Field::asInt() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    const QVariant n = convertToFieldType(v, FieldType::Int);
    if (n.typeId() == QMetaType::LongLong)
        return n.toLongLong();
    if (isMoney(n)) // only when not integral
        return n.value<Money>().rounded(0, Rounding::HalfAwayFromZero).scaled() / Money::Scale;
    if (n.typeId() == QMetaType::Double) {
        const double d = std::round(n.toDouble());
        // 9223372036854775808.0 is 2^63, the first double past qint64's range; NaN, infinities and
        // values at or past it fall through to the error.
        if (std::isfinite(d) && std::fabs(d) < 9223372036854775808.0)
            return qint64(d);
    }
    cannotRead(*this, v, "целое число");
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    const QVariant d = convertToFieldType(v, FieldType::Float);
    if (d.typeId() != QMetaType::Double)
        cannotRead(*this, v, "число");
    return d.toDouble();
}

Money Field::asMoney() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return Money();
    const QVariant m = convertToFieldType(v, FieldType::Money);
    if (!isMoney(m))
        cannotRead(*this, v, "сумму");
    return m.value<Money>();
}

QString Field::asString() const
{
    const QVariant v = value();
    switch (kindOf(v)) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return QString::number(v.toLongLong());
    case Kind::Real:
        // The shortest digits that read back to the same double, never in exponent form, e.g. 0.1
        // gives "0.1".
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case Kind::Money:
        return v.value<Money>().toShortestString();
    case Kind::DateTime: {
        const QDateTime dt = asDateTimeValue(v);
        // A value at exactly midnight prints as a date only.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case Kind::Bytes:
        return QString::fromUtf8(v.toByteArray());
    case Kind::Text: case Kind::Other:
        return v.toString();
    }
    return v.toString();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return {};
    const QVariant d = convertToFieldType(v, FieldType::DateTime);
    if (d.typeId() != QMetaType::QDateTime)
        cannotRead(*this, v, "дату");
    return d.toDateTime();
}

void Field::setValue(const QVariant& v)
{
    if (ds_->cur_ < 0)
        throw DbError(QStringLiteral("Нет текущей строки для изменения поля %1").arg(def().name),
                      ds_->component_);
    // cur_ is a view position; setValueAt maps it to the row id.
    ds_->setValueAt(ds_->cur_, col_, v);
}

// ---- Dataset ----

const std::shared_ptr<const std::vector<FieldDef>>& Dataset::noFields()
{
    // One shared empty list, so fields_ is never null and readers dereference it without checking.
    static const std::shared_ptr<const std::vector<FieldDef>> none = std::make_shared<const std::vector<FieldDef>>();
    return none;
}

void Dataset::load(std::vector<FieldDef> fields, std::vector<Row> rows,
                   const std::vector<FieldDef>& calcFields, const CalcHandler& onCalc)
{
    // Cleared first, so a load that throws leaves an empty dataset with a new load id.
    clear();
    const size_t dataCount = fields.size();
    // Calculated fields go after the data fields; their cells, and those past the end of a short
    // row, are left as appendRow made them.
    for (FieldDef f : calcFields) {
        f.calculated = true;
        fields.push_back(std::move(f));
    }
    // Checked before any cell is built, e.g. a row with 4 values against 3 data fields throws
    // naming row 1.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() > dataCount)
            throw DbError(QStringLiteral("Строка %1 результата содержит %2 значений при %3 полях")
                              .arg(i + 1).arg(rows[i].size()).arg(dataCount),
                          component_);
    CellTable table(int(fields.size()));
    for (const Row& r : rows) {
        Cell* cells = table.appendRow();
        for (size_t c = 0; c < r.size(); ++c)
            table.set(cells[c], r[c]);
    }
    rows.clear();
    beginLoad(std::make_shared<const std::vector<FieldDef>>(std::move(fields)), std::move(table), calcFields.size(),
              onCalc);
}

void Dataset::load(std::shared_ptr<const std::vector<FieldDef>> fields, CellTable rows, const CalcHandler& onCalc)
{
    clear();
    if (!fields || rows.width() != int(fields->size()))
        throw DbError(QStringLiteral("Ширина строк результата не совпадает с числом полей"), component_);
    // This path's list already holds the calculated fields, so their count is taken from the
    // flags.
    const size_t calcCount = size_t(std::count_if(fields->begin(), fields->end(), [](const FieldDef& f) { return f.calculated; }));
    beginLoad(std::move(fields), std::move(rows), calcCount, onCalc);
}

void Dataset::beginLoad(std::shared_ptr<const std::vector<FieldDef>> fields, CellTable rows, size_t calcCount,
                        const CalcHandler& onCalc)
{
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    const size_t count = rows_.rowCount();
    view_.reserve(count);
    positionOfRow_.reserve(count);
    try {
        for (size_t i = 0; i < count; ++i) {
            // While loading, the view is every row loaded so far in load order; the new row
            // is current.
            view_.push_back(int(i));
            positionOfRow_.push_back(int(i));
            loaded_ = int(i) + 1;
            cur_ = int(i);
            eof_ = bof_ = false;
            // The handler runs with the row just added as current, so it reads and sets that row
            // through Field and setValue; it never sees later rows.
            if (onCalc && calcCount > 0)
                onCalc(*this);
        }
    } catch (...) {
        // A throwing handler leaves the dataset empty rather than partly calculated.
        clear();
        throw;
    }
    loaded_ = int(count);
    // Sort keys that name no field of the new result are dropped so rebuildView's columnOf does
    // not throw; the filter is kept as it is.
    std::erase_if(sort_, [this](const SortKey& k) { return fieldIndex(k.field) < 0; });
    rebuildView();
    firstVisible();
}

void Dataset::clear()
{
    // One counter for all datasets, atomic across threads, so each clear of any dataset gets its
    // own load id.
    static std::atomic<quint64> loads{0};
    loadId_ = ++loads;
    loaded_ = 0;
    fields_ = noFields();
    rows_ = CellTable();
    view_.clear();
    positionOfRow_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
}

int Dataset::fieldIndex(const QString& name) const
{
    // Names are mostly asked as they are spelled: an exact pass first.
    const std::vector<FieldDef>& fields = *fields_;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return int(i);
    for (size_t i = 0; i < fields.size(); ++i)
        if (QString::compare(fields[i].name, name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Dataset::columnOf(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено").arg(name), component_);
    return i;
}

Field Dataset::field(const QString& name) { return Field(this, columnOf(name)); }

QVariant Dataset::value(const QString& name) const
{
    const int col = columnOf(name);
    const int row = currentRowId();
    return row < 0 ? QVariant() : rows_.value(size_t(row), col);
}

void Dataset::setCursor(int position)
{
    cur_ = position;
    // Both flags are cleared on every move; first and last set one again afterwards.
    eof_ = bof_ = false;
}

void Dataset::firstVisible()
{
    if (view_.empty()) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else {
        setCursor(0);
        // On the first row bof_ is set and eof_ is not; an empty view sets both and has no current
        // row.
        bof_ = true;
    }
}

void Dataset::first() { firstVisible(); }

void Dataset::last()
{
    if (view_.empty()) {
        cur_ = -1;
        eof_ = bof_ = true;
        return;
    }
    setCursor(int(view_.size()) - 1);
    eof_ = true;
}

void Dataset::next()
{
    if (view_.empty())
        return;
    if (cur_ + 1 < int(view_.size()))
        setCursor(cur_ + 1);
    else
        eof_ = true;
}

void Dataset::prior()
{
    if (view_.empty())
        return;
    if (cur_ > 0)
        setCursor(cur_ - 1);
    else
        bof_ = true;
}

bool Dataset::moveTo(int position)
{
    // An out-of-range position returns false and leaves the cursor and flags untouched.
    if (position < 0 || position >= int(view_.size()))
        return false;
    setCursor(position);
    return true;
}

QVariant Dataset::valueAt(int position, int column) const
{
    if (position < 0 || position >= int(view_.size()) || column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("Нет строки %1 или поля %2").arg(position).arg(column), component_);
    return rows_.value(size_t(view_[size_t(position)]), column);
}

void Dataset::setValueAt(int position, int column, const QVariant& v)
{
    if (position < 0 || position >= int(view_.size()) || column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("Нет строки %1 или поля %2").arg(position).arg(column), component_);
    storeValue(view_[size_t(position)], column, v);
}

void Dataset::storeValue(int rowId, int column, const QVariant& v)
{
    const FieldDef& f = (*fields_)[size_t(column)];
    // Read-only stops only data fields; calculated fields are set by the program even when
    // read-only.
    if (f.readOnly && !f.calculated) // calculated fields are the program's own to set
        throw DbError(QStringLiteral("Поле %1 только для чтения").arg(f.name), component_);
    // A value already of the field's type is stored as it is (convertToFieldType would
    // return it unchanged): the calculated fields are set so for every row.
    const int id = v.typeId();
    const bool asIs = (f.type == FieldType::Money && v.metaType() == QMetaType::fromType<Money>())
        || (f.type == FieldType::Bool && id == QMetaType::Bool) || (f.type == FieldType::Int && id == QMetaType::LongLong)
        || (f.type == FieldType::Float && id == QMetaType::Double);
    // A null value of the field's own type still goes through convertToFieldType.
    rows_.set(size_t(rowId), column, asIs && !v.isNull() ? v : convertToFieldType(v, f.type));
}

bool Dataset::locate(const QStringList& names, const QVariantList& values, bool caseInsensitive)
{
    if (names.size() != values.size() || names.isEmpty())
        throw DbError(QStringLiteral("Поиск: %1 полей и %2 значений").arg(names.size()).arg(values.size()),
                      component_);
    std::vector<int> cols;
    std::vector<QVariant> keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int c = columnOf(names[i]);
        cols.push_back(c);
        // Each search value is converted once to its field's type before the scan.
        keys.push_back(convertToFieldType(values[i], (*fields_)[size_t(c)].type));
    }
    auto equal = [caseInsensitive](const QVariant& cell, const QVariant& key) {
        return sameValue(cell, key, caseInsensitive);
    };
    // Rows are tried in view order; the first full match becomes current, and with none the cursor
    // stays where it was.
    for (size_t pos = 0; pos < view_.size(); ++pos) {
        const size_t r = size_t(view_[pos]);
        bool all = true;
        for (size_t i = 0; i < cols.size() && all; ++i)
            all = equal(rows_.value(r, cols[i]), keys[i]);
        if (all) {
            setCursor(int(pos));
            return true;
        }
    }
    return false;
}

// Records the current row's values of the given fields and how many earlier visible rows hold the
// same values: with matches at positions 1, 4 and 6 and the cursor at 4, occurrence is 1 and
// position 4.
RowIdentity Dataset::identity(const QStringList& fields) const
{
    RowIdentity id;
    id.fields = fields;
    std::vector<int> cols;
    for (const QString& name : fields)
        cols.push_back(columnOf(name));
    const int row = currentRowId();
    // Without a current row the identity carries no values.
    if (row < 0)
        return id;
    for (int c : cols)
        id.values << rows_.value(size_t(row), c);
    const auto holds = [&](int position) {
        const size_t r = size_t(view_[size_t(position)]);
        for (size_t i = 0; i < cols.size(); ++i)
            if (!sameValue(rows_.value(r, cols[i]), id.values[qsizetype(i)], false))
                return false;
        return true;
    };
    for (int p = 0; p < cur_; ++p)
        if (holds(p))
            ++id.occurrence;
    id.position = cur_;
    return id;
}

bool Dataset::locateIdentity(const RowIdentity& id)
{
    if (id.position < 0 || view_.empty())
        return false;
    std::vector<int> cols;
    std::vector<QVariant> keys;
    for (qsizetype i = 0; i < id.fields.size(); ++i) {
        const int c = columnOf(id.fields[i]);
        cols.push_back(c);
        keys.push_back(i < id.values.size() ? convertToFieldType(id.values[i], (*fields_)[size_t(c)].type) : QVariant());
    }
    int found = -1;
    int seen = 0;
    // The scan stops once the match after the recorded occurrence is passed, so found is that
    // match, or the last match when there are fewer: occurrence 1 with matches at 0, 3 and 5 gives
    // 3.
    for (size_t pos = 0; pos < view_.size() && seen <= id.occurrence; ++pos) {
        const size_t r = size_t(view_[pos]);
        bool all = true;
        for (size_t i = 0; i < cols.size() && all; ++i)
            all = sameValue(rows_.value(r, cols[i]), keys[i], false);
        if (all) {
            found = int(pos);
            ++seen;
        }
    }
    if (found >= 0) {
        setCursor(found);
        return true;
    }
    // With no match the cursor goes to the old position, clamped to the last row, and the call
    // reports failure.
    setCursor(std::min(id.position, int(view_.size()) - 1));
    return false;
}

// A bookmark is a row id, so it survives sorting and filtering but belongs to the current load
// only.
Dataset::Bookmark Dataset::bookmark() const { return currentRowId(); }

bool Dataset::gotoBookmark(Bookmark b)
{
    // Fails for a row id outside the table or for a row the filter hides.
    if (b < 0 || b >= Bookmark(positionOfRow_.size()) || positionOfRow_[size_t(b)] < 0)
        return false;
    setCursor(positionOfRow_[size_t(b)]);
    return true;
}

void Dataset::setFilter(std::function<bool(const Dataset&, int rowId)> keep)
{
    // Swapped so the previous filter can be restored if rebuildView throws; the view itself is
    // then unchanged.
    std::swap(filter_, keep);
    try {
        rebuildView();
    } catch (...) {
        std::swap(filter_, keep);
        throw;
    }
    // A new filter always moves to the first visible row.
    firstVisible();
}

void Dataset::clearFilter()
{
    filter_ = {};
    rebuildView();
    firstVisible();
}

void Dataset::setSort(const std::vector<SortKey>& keys)
{
    // Before the first load there are no fields to check the keys against; load drops
    // the keys that name no field then.
    if (!fields_->empty())
        for (const SortKey& k : keys)
            columnOf(k.field);
    // The current row id is kept so that row stays current after sorting; eof_ and bof_ stay set
    // only if it is still at that end.
    const int row = currentRowId();
    std::vector<SortKey> old = std::exchange(sort_, keys);
    try {
        rebuildView();
    } catch (...) {
        sort_ = std::move(old);
        throw;
    }
    if (row >= 0 && positionOfRow_[size_t(row)] >= 0) {
        const bool eof = eof_, bof = bof_;
        cur_ = positionOfRow_[size_t(row)];
        eof_ = eof && cur_ == int(view_.size()) - 1;
        bof_ = bof && cur_ == 0;
    } else {
        firstVisible();
    }
}

void Dataset::rebuildView()
{
    // Built aside and swapped in, so that a throwing filter leaves the view as it was.
    std::vector<int> view;
    view.reserve(rows_.rowCount());
    // Rows are offered to the filter in load order, by row id.
    for (int id = 0; id < int(rows_.rowCount()); ++id)
        if (!filter_ || filter_(*this, id))
            view.push_back(id);
    if (!sort_.empty() && !fields_->empty()) {
        // The keys' values are read out of the cells once, not twice per comparison.
        struct Key {
            // Sized to every row and indexed by row id; only the cells of rows in the view are
            // read.
            std::vector<QVariant> values; // by row id
            bool descending;
        };
        std::vector<Key> keys;
        for (const SortKey& k : sort_) {
            const int col = columnOf(k.field);
            Key& key = keys.emplace_back(Key{std::vector<QVariant>(rows_.rowCount()), k.descending});
            for (int id : view)
                key.values[size_t(id)] = rows_.value(size_t(id), col);
        }
        // A stable sort keeps load order for rows equal on every key; each key can be descending
        // independently.
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            for (const Key& k : keys) {
                const int c = compareValues(k.values[size_t(a)], k.values[size_t(b)]);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Rows left out by the filter keep -1.
    std::vector<int> positions(rows_.rowCount(), -1);
    for (size_t p = 0; p < view.size(); ++p)
        positions[size_t(view[p])] = int(p);
    view_ = std::move(view);
    positionOfRow_ = std::move(positions);
    // A shrunken view clamps the cursor to its last position; otherwise cur_ is left for the
    // caller to set.
    if (cur_ >= int(view_.size()))
        cur_ = view_.empty() ? -1 : int(view_.size()) - 1;
}

} // namespace db
