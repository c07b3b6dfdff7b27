/*
 * Fills an in-memory table from a provider query and writes each edited row back through an update
 * query, finding the row by key fields. fill() copies the provider's rows as they stand. post()
 * binds the key values and the editable fields, executes the update, then brings the provider's
 * row and the table's row back into agreement.
 */
#include "DataSetDriver.h"

#include "db/DbError.h"

namespace tarnum {

DataSetDriver::DataSetDriver(db::Query& provider, db::Query& update, QStringList keyFields)
    : provider_(provider), update_(update), keys_(std::move(keyFields))
{
}

// Copies cell by cell through valueAt, up to rowCount(); the reserve uses totalRowCount() only as
// a size hint.
void DataSetDriver::fill(db::Dataset& table) const
{
    const db::Dataset& src = provider_.data();
    std::vector<db::Dataset::Row> rows;
    rows.reserve(size_t(src.totalRowCount()));
    for (int pos = 0; pos < src.rowCount(); ++pos) {
        db::Dataset::Row row;
        row.reserve(size_t(src.fieldCount()));
        for (int c = 0; c < src.fieldCount(); ++c)
            row.push_back(src.valueAt(pos, c));
        rows.push_back(std::move(row));
    }
    // Filter and sort are dropped before loading, so the table's positions follow the provider's
    // row order.
    table.clearFilter();
    table.setSort({});
    table.setComponent(provider_.component());
    table.load(src.fieldDefs(), std::move(rows));
}

void DataSetDriver::post(db::Dataset& table, int position) const
{
    QVariantList keyValues;
    for (const QString& k : keys_)
        keyValues << table.valueAt(position, table.fieldIndex(k));

    db::Dataset& src = provider_.data();
    // The current provider row is read after this through recNo(), so the rest relies on locate
    // leaving the found row current.
    if (!src.locate(keys_, keyValues))
        throw db::DbError(QStringLiteral("Строка для обновления не найдена"), provider_.component(),
                          QStringLiteral("post"));

    // Cleared so no parameter from an earlier post carries over into this update.
    update_.clearParams();
    for (qsizetype i = 0; i < keys_.size(); ++i)
        update_.setParam(keys_[i], keyValues[i]);
    std::vector<int> editable;
    for (int c = 0; c < table.fieldCount(); ++c) {
        const db::FieldDef& f = table.fieldDef(c);
        if (f.readOnly || f.calculated)
            continue;
        editable.push_back(c);
        update_.setParam(f.name, table.valueAt(position, c));
    }
    // Fewer than one affected row means the keyed row is gone from the database; the provider and
    // the table are left untouched.
    if (update_.exec() < 1)
        throw db::DbError(QStringLiteral("Строка для обновления не найдена в базе данных: возможно, она удалена"),
                          update_.component(), QStringLiteral("post"));

    // The database took the row: the provider's row gets the values, and the table's row
    // gets back what the provider now holds.
    const int srcPos = src.recNo();
    for (int c : editable) {
        const int sc = src.fieldIndex(table.fieldDef(c).name);
        if (sc >= 0 && !src.fieldDef(sc).readOnly)
            src.setValueAt(srcPos, sc, table.valueAt(position, c));
    }
    // A second pass, so the table shows the provider's value even for fields the first pass could
    // not write.
    for (int c : editable) {
        const int sc = src.fieldIndex(table.fieldDef(c).name);
        if (sc >= 0)
            table.setValueAt(position, c, src.valueAt(srcPos, sc));
    }
}

} // namespace tarnum
