#pragma once
// A table model over a Dataset for grids. Rows are the dataset's visible rows (after its
// filter and sort); columns its fields. Main thread only; call reset() after the dataset
// reloads, filters or sorts.
//   Qt::DisplayRole   text: dates "dd.MM.yyyy", Money with 2 decimals (half away from
//                     zero) and '.', bits none (see Qt::CheckStateRole)
//   Qt::EditRole      the typed value (Money as QVariant::fromValue<Money>)
//   Qt::CheckStateRole  bit fields
//   RowIdRole         the row's bookmark
// setData (EditRole, CheckStateRole) makes a client-side edit of a field that is not
// read-only; nothing is written to the database.
// setFieldReadOnly makes a field read-only at run time (as a program toggles a field's
// ReadOnly while the data set is open); clearing it restores the field's own definition.

#include "Dataset.h"

#include <QAbstractTableModel>

namespace db {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RowIdRole = Qt::UserRole + 1;

    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return *ds_; }
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The display text of a typed value of a field type.
    static QString displayText(const QVariant& value, FieldType type);

    // Run-time read-only flag of a field by name (case-insensitive); kept across reloads.
    void setFieldReadOnly(const QString& field, bool readOnly);
    // The field's own read-only flag or the run-time one.
    bool isReadOnly(int column) const;

private:
    Dataset* ds_;
    QStringList readOnlyAtRunTime_;   // lower-case field names
};

} // namespace db
