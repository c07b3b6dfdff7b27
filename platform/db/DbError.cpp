#include "DbError.h"

namespace db {

DbError::DbError(const QString& message, const QString& component, const QString& action, Codes codes)
    : AppError(message),
      component_(component),
      action_(action),
      codes_(std::move(codes))
{
}

bool DbError::isDuplicateKey() const
{
    // An empty SQLSTATE marks a SQLite error: there the native code is the extended result
    // code. The SQLite codes 1555/2067 mean other things as SQL Server native errors.
    if (codes_.sqlState.isEmpty())
        return codes_.native == 1555 /* SQLITE_CONSTRAINT_PRIMARYKEY */
            || codes_.native == 2067 /* SQLITE_CONSTRAINT_UNIQUE */;
    return codes_.sqlState == QLatin1String("23000")
        && (codes_.native == 2627 /* PRIMARY KEY or UNIQUE constraint */
            || codes_.native == 2601 /* unique index */);
}

bool DbError::isBusy() const
{
    if (codes_.sqlState.isEmpty()) {
        const int primary = codes_.native & 0xff;
        return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
    }
    if (codes_.connecting)
        return false;
    return codes_.sqlState == QLatin1String("HYT00") || codes_.sqlState == QLatin1String("HYT01")
        || codes_.native == 1222 /* lock request time-out */ || codes_.native == 1205 /* deadlock victim */;
}

bool DbError::isConnectionLost() const
{
    if (codes_.sqlState.isEmpty())
        return (codes_.native & 0xff) == 14 /* SQLITE_CANTOPEN */ || (codes_.native & 0xff) == 10 /* SQLITE_IOERR */;
    return codes_.sqlState.startsWith(QLatin1String("08"));
}

bool DbError::isNoAnswer() const
{
    return codes_.connecting
        && (codes_.sqlState == QLatin1String("HYT00") || codes_.sqlState == QLatin1String("HYT01"));
}

QString DbError::unavailableText() const
{
    if (isNoAnswer())
        return QStringLiteral("Сервер базы данных не ответил.");
    if (isBusy())
        return QStringLiteral("База данных занята другим пользователем: блокировка не снята вовремя.");
    if (isConnectionLost())
        return QStringLiteral("Нет связи с базой данных.");
    return {};
}

} // namespace db
