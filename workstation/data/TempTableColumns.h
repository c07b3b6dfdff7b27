#pragma once
// The temporary tables of the document lists (#invoices, #invoicesbuh) as their creating
// query declares them: the columns, in order, with type and text width. The list queries
// and the row inserts take their field and parameter types from here, so the table, the
// list and the insert cannot drift apart.

#include "db/Types.h"

#include <QStringList>
#include <vector>

struct TempTableColumn {
    QString name;
    db::FieldType type;
    int size;           // width of a text column; 0 otherwise
};

// The column list of "CREATE TABLE ... ( name type [null|not null], ... )" in `createText`.
// Throws db::DbError naming `component` when the text holds no column list.
std::vector<TempTableColumn> TempTableColumns(const QStringList& createText, const QString& component);
