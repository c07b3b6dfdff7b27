#pragma once
// What the translator asks of an embedded database: the declared columns of its tables,
// read from the handle once per table. Used under the connection's lock, like the handle.

#include "Types.h"
#include "tsql/Environment.h"

#include <QHash>

struct sqlite3;

namespace db::sqlite {

class Catalogue {
public:
    explicit Catalogue(sqlite3* handle) : h_(handle) {}
    // Columns of `name` in `schema` ("" for SQLite's search order), as declared.
    const std::vector<tsql::CatalogueColumn>& columns(const QString& schema, const QString& name) const;
    // A statement changed some table's columns: every table is read again when next asked.
    void forget();
    // Counts forget(): a translation checked against one generation holds while it lasts.
    quint64 generation() const { return generation_; }

private:
    sqlite3* h_;
    mutable QHash<QString, std::vector<tsql::CatalogueColumn>> tables_;
    quint64 generation_ = 0;
};

} // namespace db::sqlite
