#pragma once
// The data driver between a provider query and an in-memory table: it fills the table with
// a copy of the provider's rows and writes each posted row back at once. The database row
// is found by the key fields, which the provider selects and the grid does not show: the
// shown values cannot tell apart two rows that agree in all of them.
// GUI thread only (the provider, the update query and the table belong to one window).

#include "db/Query.h"

#include <QStringList>

namespace tarnum {

class DataSetDriver {
public:
    // `update` writes one row: its parameters are the key fields and the table's editable
    // fields, named as the fields.
    DataSetDriver(db::Query& provider, db::Query& update, QStringList keyFields);

    // Copies the fields and rows of the open provider into `table`, in the provider's
    // order; the table's own sort and filter are dropped.
    void fill(db::Dataset& table) const;

    // Writes the editable fields of `table`'s row at `position` (a view position) through
    // the update query, then copies the provider's row back into it. Throws db::DbError
    // when the database refuses the update or holds no row with the key; then nothing is
    // stored in the provider's row.
    void post(db::Dataset& table, int position) const;

private:
    db::Query& provider_;
    db::Query& update_;
    QStringList keys_;
};

} // namespace tarnum
