#pragma once
// What the registered SQL functions share: an argument read as text, a result or an error
// handed back as text. Private to the SQLite backend.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace db::sqlite {

inline QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

inline void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

inline void resultError(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

} // namespace db::sqlite
