/*
 * Adapts a Dataset to Qt's table model by reading counts and values from the dataset on every
 * call; the model caches only the run-time read-only names. data converts each value per role,
 * with displayText producing the grid text. setData and flags both go through isReadOnly, so a
 * field blocked by its definition or by setFieldReadOnly is neither editable nor checkable.
 */
#include "DatasetModel.h"

#include "DbError.h"

#include <QLocale>

namespace db {

namespace {

bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Display rounds to cents half away from zero, as the grids' "0.00" masks did;
// Money::toString alone would cut.
QString centsText(Money m)
{
    // Rounding before toString(2) turns 12.345 into 12.35 and -12.345 into -12.35.
    return m.rounded(2, Rounding::HalfAwayFromZero).toString(2);
}

} // namespace

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), ds_(&dataset)
{
}

void DatasetModel::reset()
{
    // Nothing happens between begin and end because the dataset has already changed; the pair only
    // makes views drop their indexes and re-query counts and data.
    beginResetModel();
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for children, and a flat table has none.
    return parent.isValid() ? 0 : ds_->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ds_->fieldCount();
}

QString DatasetModel::displayText(const QVariant& v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isMoney(v))
        return centsText(v.value<Money>());
    switch (v.typeId()) {
    // Bits show no text; CheckStateRole draws them as a check box.
    case QMetaType::Bool:
        return {};
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        if (type == FieldType::Money) // kept as double only when it did not fit
            return QString::number(v.toDouble(), 'f', 2);
        // Shortest form keeps 0.1 as "0.1" rather than padding it with zeros.
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::LongLong:
        // A bit field held as an integer also shows no text, like Bool.
        if (type == FieldType::Bool)
            return {};
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Checking against the dataset's current counts keeps an index from before a reload from
    // reaching valueAt, which throws when out of range.
    if (!index.isValid() || index.row() >= ds_->rowCount() || index.column() >= ds_->fieldCount())
        return {};
    const FieldDef& f = ds_->fieldDef(index.column());
    const QVariant v = ds_->valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v, f.type);
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (f.type != FieldType::Bool)
            return {};
        // A null bit reads as false, so it shows unchecked.
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (f.type == FieldType::Int || f.type == FieldType::Float || f.type == FieldType::Money)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case RowIdRole:
        // Gives the load-order row id, which stays the same when the filter or sort changes.
        return ds_->rowIdAt(index.row());
    default:
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= ds_->rowCount() || index.column() >= ds_->fieldCount())
        return false;
    const FieldDef& f = ds_->fieldDef(index.column());
    if (isReadOnly(index.column()))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (f.type != FieldType::Bool)
            return false;
        // Qt::Checked becomes true; Unchecked and PartiallyChecked become false.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    try {
        ds_->setValueAt(index.row(), index.column(), v);
    } catch (const DbError&) {
        return false;
    }
    // All three roles are named because one edit changes the text, the typed value and the check
    // state.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ds_->fieldCount() ? ds_->fieldDef(section).name : QVariant();
    // Vertical headers number rows from 1.
    return section + 1;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= ds_->fieldCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const FieldDef& f = ds_->fieldDef(index.column());
    if (!isReadOnly(index.column()))
        fl |= f.type == FieldType::Bool ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

void DatasetModel::setFieldReadOnly(const QString& field, bool readOnly)
{
    // Lower-casing makes lookups case-insensitive and keeps each name in the list only once.
    const QString key = field.toLower();
    if (readOnly && !readOnlyAtRunTime_.contains(key))
        readOnlyAtRunTime_ << key;
    else if (!readOnly)
        readOnlyAtRunTime_.removeAll(key);
}

bool DatasetModel::isReadOnly(int column) const
{
    // Out-of-range columns count as read-only, so flags and setData refuse them.
    if (column < 0 || column >= ds_->fieldCount())
        return true;
    const FieldDef& f = ds_->fieldDef(column);
    return f.readOnly || readOnlyAtRunTime_.contains(f.name.toLower());
}

} // namespace db
