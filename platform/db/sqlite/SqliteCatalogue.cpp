// The embedded database's declared columns for the translator, read once per table.
#include "SqliteCatalogue.h"

#include "DbError.h"

#include <sqlite3.h>

namespace db::sqlite {

const std::vector<tsql::CatalogueColumn>& Catalogue::columns(const QString& schema, const QString& name) const
{
    const QString key = schema.toLower() + u'|' + name.toLower();
    if (const auto it = tables_.constFind(key); it != tables_.cend())
        return it.value();
    std::vector<tsql::CatalogueColumn> out;
    sqlite3_stmt* st = nullptr;
    const char* sql = schema.isEmpty() ? "SELECT name, type FROM pragma_table_info(?1)"
                                       : "SELECT name, type FROM pragma_table_info(?1, ?2)";
    struct Finalize {
        sqlite3_stmt*& st;
        ~Finalize() { sqlite3_finalize(st); }
    } finalize{st};
    if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h_)), {}, QStringLiteral("catalogue"), {sqlite3_extended_errcode(h_), {}});
    const QByteArray n = name.toUtf8(), s = schema.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    if (!schema.isEmpty())
        sqlite3_bind_text(st, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* colName = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* colType = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out.push_back({QString::fromUtf8(colName ? colName : ""), QString::fromUtf8(colType ? colType : "")});
    }
    // A schema that is not attached has no tables; a lock or a damaged file is an error of
    // the database, reported as any statement's.
    if (rc != SQLITE_DONE && !(rc == SQLITE_ERROR && !schema.isEmpty()))
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h_)), {}, QStringLiteral("catalogue"), {sqlite3_extended_errcode(h_), {}});
    return tables_.insert(key, std::move(out)).value();
}

void Catalogue::forget()
{
    tables_.clear();
    ++generation_;
}

} // namespace db::sqlite
