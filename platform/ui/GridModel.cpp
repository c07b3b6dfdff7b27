/*
 * Presents a dataset as the rows and columns of a grid. Each change of dataset, columns or
 * grouping, and each reload, resets the model and calls buildGroups. buildGroups maps each grid
 * column to a dataset field index in fieldCols_. When grouping is on, it also lays out rows_ as
 * group headers, data rows and group footers, with groups_ for the groups and rowOfPos_ to map a
 * dataset position back to its grid row. When grouping is off, rows_ stays empty and a grid row is
 * the dataset position itself. Texts and edits pass through src_, while sums read typed values
 * straight from the dataset.
 */
#include "GridModel.h"

#include "Guard.h"

#include <QWidget>
#include <algorithm>

namespace ui {

namespace {

// A value counts as null when it is either invalid or holds a null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A null key gets an empty text, so every group of null keys shows a blank header.
QString keyText(const QVariant& v, db::FieldType type)
{
    return isNull(v) ? QString() : db::DatasetModel::displayText(v, type);
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

// Each dataset gets a new DatasetModel, so the read-only marks kept in runTimeReadOnly_ are
// applied again here; otherwise they would be lost with the old src_. With nullptr, src_ is
// cleared and buildGroups leaves no rows.
void GridModel::setDataset(db::Dataset* dataset)
{
    beginResetModel();
    ds_ = dataset;
    src_ = dataset ? std::make_unique<db::DatasetModel>(*dataset) : nullptr;
    if (src_)
        for (const QString& f : runTimeReadOnly_)
            src_->setFieldReadOnly(f, true);
    buildGroups();
    endResetModel();
}

void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    buildGroups();
    endResetModel();
}

// Compares names without regard to case and returns the first match.
int GridModel::columnOfField(const QString& field) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Reads the cache that buildGroups fills, so it is only current after the last reset.
int GridModel::fieldColumn(int column) const
{
    return column >= 0 && column < int(fieldCols_.size()) ? fieldCols_[size_t(column)] : -1;
}

void GridModel::setGrouping(const QStringList& fields)
{
    beginResetModel();
    // Only the first two fields are kept; any further ones are dropped.
    groupFields_ = fields.mid(0, 2);
    collapsed_.clear();   // a new grouping starts expanded
    buildGroups();
    endResetModel();
}

// The field is stored in lower case, at most once, so setDataset can apply it again to a later
// DatasetModel; without src_ it is only remembered for now.
void GridModel::setFieldReadOnly(const QString& field, bool readOnly)
{
    const QString key = field.toLower();
    runTimeReadOnly_.removeAll(key);
    if (readOnly)
        runTimeReadOnly_ << key;
    if (src_)
        src_->setFieldReadOnly(field, readOnly);
}

void GridModel::reload()
{
    beginResetModel();
    buildGroups();
    endResetModel();
}

void GridModel::buildGroups()
{
    // The columns are reset to -1 before the dataset check, so with no dataset every column counts
    // as having no field.
    fieldCols_.assign(columns_.size(), -1);
    rows_.clear();
    groups_.clear();
    rowOfPos_.clear();
    if (!ds_)
        return;
    for (size_t i = 0; i < columns_.size(); ++i)
        fieldCols_[i] = columns_[i].field.isEmpty() ? -1 : ds_->fieldIndex(columns_[i].field);
    const int n = ds_->rowCount();
    // rowOfPos_ gets the dataset's size even when ungrouped, because rowOfPosition checks
    // positions against it.
    rowOfPos_.assign(size_t(n), -1);
    if (!grouped())
        return;

    std::vector<int> keyCols;
    for (const QString& f : groupFields_)
        keyCols.push_back(ds_->fieldIndex(f));
    // A grouping field that is not in the dataset gives every row a null key, so all rows fall
    // into one group at that level.
    auto keyOf = [&](int pos, size_t level) {
        return keyCols[level] < 0 ? QVariant() : ds_->valueAt(pos, keyCols[level]);
    };
    // Groups in key order; inside a group the dataset's own order stays.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // The comparator returns false on a full tie, which keeps the strict ordering that
    // std::stable_sort needs.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t l = 0; l < keyCols.size(); ++l)
            if (const int c = db::compareValues(keyOf(a, l), keyOf(b, l)))
                return c < 0;
        return false;
    });

    const bool footers = hasGroupFooter();
    size_t i = 0;
    // After sorting, equal outer keys are next to each other, so each run [i, j) of
    // compareValues-equal keys forms one outer group.
    while (i < order.size()) {
        // Outer group [i, j).
        size_t j = i;
        const QVariant outerKey = keyOf(order[i], 0);
        while (j < order.size() && db::compareValues(keyOf(order[j], 0), outerKey) == 0)
            ++j;
        const db::FieldType t0 = keyCols[0] < 0 ? db::FieldType::Unknown : ds_->fieldDef(keyCols[0]).type;
        // The path is only the key's text, and collapsed_ is keyed by it, so a group's collapsed
        // state survives reloads and re-sorts as long as its text stays the same.
        Group outer{0, keyText(outerKey, t0), outerKey, {}};
        outer.positions.assign(order.begin() + qsizetype(i), order.begin() + qsizetype(j));
        const int outerIndex = int(groups_.size());
        groups_.push_back(outer);
        rows_.push_back({RowKind::GroupHeader, -1, outerIndex});
        // A collapsed outer group adds only its header row; its inner groups, data rows and
        // footers are not built at all.
        const bool outerOpen = !collapsed_.contains(outer.path);
        if (outerOpen) {
            if (keyCols.size() < 2) {
                for (size_t k = i; k < j; ++k)
                    rows_.push_back({RowKind::Data, order[k], outerIndex});
            } else {
                size_t a = i;
                while (a < j) {
                    size_t b = a;
                    const QVariant innerKey = keyOf(order[a], 1);
                    while (b < j && db::compareValues(keyOf(order[b], 1), innerKey) == 0)
                        ++b;
                    const db::FieldType t1 = keyCols[1] < 0 ? db::FieldType::Unknown : ds_->fieldDef(keyCols[1]).type;
                    // The path of an inner group is the outer path, a 0x1f separator and the inner
                    // key text, so the same inner key under two outer groups can be collapsed
                    // separately.
                    Group inner{1, outer.path + QChar(0x1f) + keyText(innerKey, t1), innerKey, {}};
                    inner.positions.assign(order.begin() + qsizetype(a), order.begin() + qsizetype(b));
                    const int innerIndex = int(groups_.size());
                    // The open state is read before inner is moved into groups_.
                    const bool innerOpen = !collapsed_.contains(inner.path);
                    groups_.push_back(std::move(inner));
                    rows_.push_back({RowKind::GroupHeader, -1, innerIndex});
                    if (innerOpen) {
                        for (size_t k = a; k < b; ++k)
                            rows_.push_back({RowKind::Data, order[k], innerIndex});
                        // For the keys A/x and A/y the rows come out as H(A), H(A/x), its data,
                        // F(A/x), H(A/y), its data, F(A/y), F(A).
                        if (footers)
                            rows_.push_back({RowKind::GroupFooter, -1, innerIndex});
                    }
                    a = b;
                }
            }
            if (footers)
                rows_.push_back({RowKind::GroupFooter, -1, outerIndex});
        }
        i = j;
    }
    // Only shown data rows are entered, so positions inside collapsed groups keep -1.
    for (size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].kind == RowKind::Data)
            rowOfPos_[size_t(rows_[r].position)] = int(r);
}

void GridModel::setGroupExpanded(int row, bool expanded)
{
    if (rowKind(row) != RowKind::GroupHeader)
        return;
    const QString path = groups_[size_t(rows_[size_t(row)].group)].path;
    // Does nothing when the group already has the requested state, which avoids a needless model
    // reset.
    if (expanded == !collapsed_.contains(path))
        return;
    if (expanded)
        collapsed_.remove(path);
    else
        collapsed_.insert(path);
    // reload resets the whole model, so row numbers after this group, and any selection, change.
    reload();
}

bool GridModel::isGroupExpanded(int row) const
{
    return rowKind(row) == RowKind::GroupHeader
        && !collapsed_.contains(groups_[size_t(rows_[size_t(row)].group)].path);
}

void GridModel::setAllGroupsExpanded(bool expanded)
{
    collapsed_.clear();
    // groups_ holds only the groups built by the last buildGroups, so inner groups of collapsed
    // outer groups are not listed here and keep their earlier state.
    if (!expanded)
        for (const Group& g : groups_)
            collapsed_.insert(g.path);
    reload();
}

RowKind GridModel::rowKind(int row) const
{
    // When ungrouped, or for an out-of-range row, every row is reported as a data row.
    if (!grouped() || row < 0 || row >= int(rows_.size()))
        return RowKind::Data;
    return rows_[size_t(row)].kind;
}

int GridModel::positionOfRow(int row) const
{
    // Ungrouped, the row is the position; grouped, only data rows carry a position.
    if (!ds_ || row < 0 || row >= rowCount())
        return -1;
    if (!grouped())
        return row;
    return rows_[size_t(row)].kind == RowKind::Data ? rows_[size_t(row)].position : -1;
}

int GridModel::rowOfPosition(int position) const
{
    if (!ds_ || position < 0 || position >= int(rowOfPos_.size()))
        return -1;
    return grouped() ? rowOfPos_[size_t(position)] : position;
}

// Returns -1 for data rows, 0 for outer group rows and 1 for inner group rows.
int GridModel::groupLevel(int row) const
{
    if (rowKind(row) == RowKind::Data)
        return -1;
    return groups_[size_t(rows_[size_t(row)].group)].level;
}

bool GridModel::isCheckColumn(int column) const
{
    if (column < 0 || column >= int(columns_.size()))
        return false;
    if (columns_[size_t(column)].checkBox)
        return true;
    const int fc = fieldColumn(column);
    // A column with no checkBox flag is still a check column when its field is of type Bool.
    return fc >= 0 && ds_ && ds_->fieldDef(fc).type == db::FieldType::Bool;
}

QVariant GridModel::cellValue(int row, int column) const
{
    const int pos = positionOfRow(row);
    const int fc = fieldColumn(column);
    if (pos < 0 || fc < 0 || pos >= ds_->rowCount())
        return {};
    return ds_->valueAt(pos, fc);
}

QString GridModel::cellText(int row, int column) const
{
    // Goes through data(), so check columns give an empty text and a group header gives its key
    // text in every column.
    return data(index(row, column), Qt::DisplayRole).toString();
}

// Adds up typed values rather than texts: Int values go into a qint64 unless the conversion gives
// something other than LongLong, which then goes into a double; Float values go into the double;
// every other type is converted to Money, and values that do not convert are left out. Null values
// are skipped. With no non-null value at all, the result is null.
QVariant GridModel::sumOf(int column, const std::vector<int>* positions) const
{
    const int fc = fieldColumn(column);
    if (fc < 0)
        return {};
    const db::FieldType type = ds_->fieldDef(fc).type;
    Money money;
    qint64 integer = 0;
    double real = 0;
    bool any = false;
    std::vector<int> keyColumns;
    // Key fields that are not in the dataset are ignored; if none remain, every row counts.
    for (const QString& f : sumKeyFields_)
        if (const int k = ds_->fieldIndex(f); k >= 0)
            keyColumns.push_back(k);
    QSet<QString> counted;
    auto add = [&](int pos) {
        // The key is each key field's text followed by 0x1f, with a fixed marker for a null value.
        // A row whose key was already seen in this same call adds nothing: invoice rows 7, 7, 8
        // with amounts 10, 10, 5 sum to 15.
        if (!keyColumns.empty()) {
            QString key;
            for (int k : keyColumns) {
                const QVariant kv = ds_->valueAt(pos, k);
                key += (isNull(kv) ? QStringLiteral("\x01") : kv.toString()) + QChar(0x1f);
            }
            if (counted.contains(key))
                return;
            counted.insert(key);
        }
        const QVariant v = ds_->valueAt(pos, fc);
        if (isNull(v))
            return;
        any = true;
        switch (type) {
        case db::FieldType::Int: {
            const QVariant i = db::convertToFieldType(v, db::FieldType::Int);
            if (i.typeId() == QMetaType::LongLong)
                integer += i.toLongLong();
            else
                real += i.toDouble();
            break;
        }
        case db::FieldType::Float:
            real += db::convertToFieldType(v, db::FieldType::Float).toDouble();
            break;
        default: {
            const QVariant m = db::convertToFieldType(v, db::FieldType::Money);
            if (m.metaType() == QMetaType::fromType<Money>())
                money += m.value<Money>();
            break;
        }
        }
    };
    if (positions)
        for (int pos : *positions)
            add(pos);
    else
        for (int pos = 0; pos < ds_->rowCount(); ++pos)
            add(pos);
    if (!any)
        return {};
    switch (type) {
    case db::FieldType::Int:
        // If some value went into the double, the result is the double plus the integer part. For
        // example, 3 and 4 give the qint64 value 7.
        return real == 0 ? QVariant(integer) : QVariant(real + double(integer));
    case db::FieldType::Float:
        return real;
    default:
        return QVariant::fromValue(money);
    }
}

QString GridModel::sumText(int column, const std::vector<int>* positions) const
{
    const QVariant sum = sumOf(column, positions);
    if (isNull(sum))
        return {};
    const int fc = fieldColumn(column);
    return db::DatasetModel::displayText(sum, ds_->fieldDef(fc).type);
}

// A Sum footer adds over every dataset row, whatever the grouping or collapse state; an empty
// dataset gives an empty text.
QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= int(columns_.size()))
        return {};
    const GridColumn& c = columns_[size_t(column)];
    switch (c.footer) {
    case FooterKind::None: return {};
    case FooterKind::Text: return c.footerText;
    case FooterKind::Sum: return ds_ && ds_->rowCount() > 0 ? sumText(column, nullptr) : QString();
    }
    return {};
}

// Turns a column with no footer into a Text footer. A Sum footer stays a sum, and footerText then
// shows the sum, not this text.
void GridModel::setFooterText(int column, const QString& text)
{
    if (column < 0 || column >= int(columns_.size()))
        return;
    columns_[size_t(column)].footerText = text;
    if (columns_[size_t(column)].footer == FooterKind::None)
        columns_[size_t(column)].footer = FooterKind::Text;
}

bool GridModel::hasFooter() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const GridColumn& c) { return c.footer != FooterKind::None; });
}

bool GridModel::numberColumn(int column) const
{
    const int fc = fieldColumn(column);
    if (!ds_ || fc < 0 || fc >= ds_->fieldCount())
        return false;
    const db::FieldType type = ds_->fieldDef(fc).type;
    return type == db::FieldType::Int || type == db::FieldType::Float || type == db::FieldType::Money;
}

Qt::Alignment GridModel::footerAlignment(int column) const
{
    if (column < 0 || column >= int(columns_.size()))
        return Qt::AlignLeft | Qt::AlignVCenter;
    const bool right = columns_[size_t(column)].footer == FooterKind::Sum || numberColumn(column);
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

bool GridModel::hasGroupFooter() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const GridColumn& c) { return c.groupFooter != FooterKind::None; });
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !ds_)
        return 0;
    // Grouped, the count is the number of built rows, including header and footer rows.
    return grouped() ? int(rows_.size()) : ds_->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !ds_ || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const RowKind kind = rowKind(row);
    // The custom roles are answered for every kind of row, before the cases below.
    if (role == RowKindRole)
        return int(kind);
    if (role == PositionRole)
        return positionOfRow(row);
    if (role == GroupLevelRole)
        return groupLevel(row);

    if (kind == RowKind::GroupHeader) {
        if (role != Qt::DisplayRole)
            return {};
        const Group& g = groups_[size_t(rows_[size_t(row)].group)];
        // The last part of the path, which is this group's own key text.
        return g.path.section(QChar(0x1f), -1);
    }
    if (kind == RowKind::GroupFooter) {
        const GridColumn& c = columns_[size_t(column)];
        const Group& g = groups_[size_t(rows_[size_t(row)].group)];
        if (role == Qt::DisplayRole) {
            if (c.groupFooter == FooterKind::Text)
                return c.groupFooterText;
            if (c.groupFooter == FooterKind::Sum)
                return sumText(column, &g.positions);
            return {};
        }
        if (role == Qt::TextAlignmentRole && (c.groupFooter == FooterKind::Sum || numberColumn(column)))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    const int pos = positionOfRow(row);
    const int fc = fieldColumn(column);
    if (fc < 0 || pos < 0 || pos >= ds_->rowCount())
        return {};
    const QModelIndex si = src_->index(pos, fc);
    const bool check = isCheckColumn(column);
    switch (role) {
    case Qt::DisplayRole:
        if (check)
            return {};
        return src_->data(si, Qt::DisplayRole);
    case Qt::CheckStateRole:
        // A null value gives no check state at all, neither checked nor unchecked.
        if (!check || isNull(ds_->valueAt(pos, fc)))
            return {};
        return db::convertToFieldType(ds_->valueAt(pos, fc), db::FieldType::Bool).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::EditRole:
        return src_->data(si, Qt::EditRole);
    case Qt::TextAlignmentRole:
        return src_->data(si, Qt::TextAlignmentRole);
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The cell must be editable or checkable, so group rows and read-only cells are refused here.
    if (!index.isValid() || !ds_ || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int row = index.row();
    const int pos = positionOfRow(row);
    const int fc = fieldColumn(index.column());
    if (pos < 0 || fc < 0)
        return false;
    const QVariant old = ds_->valueAt(pos, fc);
    QVariant v = value;
    int srcRole = role;
    if (role == Qt::CheckStateRole) {
        // A check state is stored as a bool through EditRole.
        v = value.toInt() == Qt::Checked;
        srcRole = Qt::EditRole;
    } else if (role != Qt::EditRole) {
        return false;
    }
    if (!src_->setData(src_->index(pos, fc), v, srcRole))
        return false;
    // The whole row is reported as changed, not just the edited cell.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    if (post_) {
        const int column = index.column();
        // The post handler runs inside guarded with the parent widget. A false result means it
        // failed.
        const bool ok = guarded(qobject_cast<QWidget*>(QObject::parent()), [&] { post_(pos, column, old); });
        if (!ok) {
            try {
                // The old value is written straight to the dataset, not through src_. An exception
                // from doing so is swallowed, and the row is reported changed again either way.
                ds_->setValueAt(pos, fc, old);
            } catch (const std::exception&) {
            }
            emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
            return false;
        }
    }
    // edited is emitted only after the value was stored and the post handler, if any, succeeded.
    emit edited(pos, index.column());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < int(columns_.size()))
            return columns_[size_t(section)].title;
        return {};
    }
    // Vertical headers get an empty text, so no row numbers are shown.
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !ds_ || index.row() >= rowCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Group rows can be selected but never edited.
    if (rowKind(index.row()) != RowKind::Data)
        return fl;
    const int column = index.column();
    const int fc = fieldColumn(column);
    // A cell is read-only when the whole grid, the column or the field in src_ is read-only, or
    // when the column has no field.
    if (readOnly_ || fc < 0 || columns_[size_t(column)].readOnly || src_->isReadOnly(fc))
        return fl;
    // Check columns become checkable instead of text-editable.
    return fl | (isCheckColumn(column) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

} // namespace ui
