#include "DbError.h"

namespace db {

namespace {

// SQLite's primary result codes; the native code of a SQLite error is the extended code,
// whose low byte is the primary one (SQLITE_IOERR_READ is 266 = 10 | 1 << 8).
enum SqlitePrimary : int {
    kReadOnly = 8,
    kBusy = 5,
    kLocked = 6,
    kIoErr = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADb = 26,
};
// SQLITE_READONLY_DBMOVED: the file was renamed or deleted under the connection; it is
// gone, not write-protected.
constexpr int kReadOnlyDbMoved = kReadOnly | (4 << 8);

Unavailability sqliteUnavailability(int extended)
{
    if (extended == kReadOnlyDbMoved)
        return Unavailability::Lost;
    switch (extended & 0xff) {
    case kBusy:
    case kLocked:
        return Unavailability::Busy;
    case kCantOpen:
        return Unavailability::Lost;
    case kIoErr:
        return Unavailability::DiskFailure;
    case kCorrupt:
        return Unavailability::Damaged;
    case kNotADb:
        return Unavailability::NotADatabase;
    case kFull:
        return Unavailability::DiskFull;
    case kReadOnly:
        return Unavailability::ReadOnly;
    default:
        return Unavailability::None;
    }
}

// SQL Server through ODBC: the SQLSTATEs of the connection and of time-outs; the server's
// own error numbers where ODBC has no SQLSTATE for the condition.
Unavailability odbcUnavailability(const DbErrorCodes& c)
{
    const bool timeOut = c.sqlState == QLatin1String("HYT00") || c.sqlState == QLatin1String("HYT01");
    if (c.connecting && timeOut)
        return Unavailability::NoAnswer;
    if (!c.connecting && (timeOut || c.native == 1222 /* lock request time-out */ || c.native == 1205 /* deadlock victim */))
        return Unavailability::Busy;
    if (c.sqlState.startsWith(QLatin1String("08")))
        return Unavailability::Lost;
    switch (c.native) {
    case 823:   // the operating system failed a read or write of a database file
        return Unavailability::DiskFailure;
    case 605:   // a page belongs to another object than the one that reads it
    case 824:   // a page fails its checksum or other consistency check
        return Unavailability::Damaged;
    case 1101:  // no new page: the filegroup's disk is full
    case 1105:  // no space for an object: the filegroup is full
    case 9002:  // the transaction log is full
        return Unavailability::DiskFull;
    case 3906:  // the database is read-only
        return Unavailability::ReadOnly;
    default:
        return Unavailability::None;
    }
}

QString explanation(Unavailability u)
{
    switch (u) {
    case Unavailability::None:
        return {};
    case Unavailability::Busy:
        return QStringLiteral("База данных занята другим пользователем: блокировка не снята вовремя.");
    case Unavailability::NoAnswer:
        return QStringLiteral("Сервер базы данных не ответил.");
    case Unavailability::Lost:
        return QStringLiteral("Нет связи с базой данных.");
    case Unavailability::DiskFailure:
        return QStringLiteral("Нет связи с базой данных: ошибка чтения или записи файла базы данных.");
    case Unavailability::Damaged:
        return QStringLiteral("База данных повреждена.");
    case Unavailability::NotADatabase:
        return QStringLiteral("Файл базы данных повреждён или не является базой данных.");
    case Unavailability::DiskFull:
        return QStringLiteral("Не хватает места на диске для базы данных.");
    case Unavailability::ReadOnly:
        return QStringLiteral("База данных доступна только для чтения.");
    }
    return {};
}

} // namespace

Unavailability unavailabilityOf(const DbErrorCodes& codes)
{
    return codes.sqlState.isEmpty() ? sqliteUnavailability(codes.native) : odbcUnavailability(codes);
}

DbError::DbError(const QString& message, const QString& component, const QString& action, Codes codes)
    : AppError(message),
      component_(component),
      action_(action),
      codes_(std::move(codes)),
      unavailability_(unavailabilityOf(codes_))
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

QString DbError::unavailableText() const
{
    return explanation(unavailability_);
}

QString DbError::startUpText() const
{
    if (unavailability_ == Unavailability::Busy)
        return unavailableText() + QStringLiteral(" Запустите программу позже.");
    if (!codes_.sqlState.isEmpty()) {
        // SQL Server: Data Source names the server.
        if (unavailability_ == Unavailability::Lost)
            return QStringLiteral("Нет связи с сервером базы данных, указанным в ключе Data Source файла MdbConnect.ini.");
        return unavailableText();
    }
    // The embedded database: Data Source names the trade database's file, the only one
    // that start-up reads.
    switch (unavailability_) {
    case Unavailability::Lost:
        return QStringLiteral("Файл базы данных, указанный в ключе Data Source файла MdbConnect.ini, не открывается.");
    case Unavailability::DiskFailure:
        return QStringLiteral("Ошибка чтения или записи файла базы данных, указанного в ключе Data Source файла "
                              "MdbConnect.ini.");
    case Unavailability::Damaged:
        return QStringLiteral("Файл базы данных, указанный в ключе Data Source файла MdbConnect.ini, повреждён.");
    case Unavailability::NotADatabase:
        return QStringLiteral("Файл, указанный в ключе Data Source файла MdbConnect.ini, повреждён или не является "
                              "базой данных.");
    case Unavailability::DiskFull:
        return QStringLiteral("Не хватает места на диске для файла базы данных, указанного в ключе Data Source файла "
                              "MdbConnect.ini.");
    case Unavailability::ReadOnly:
        return QStringLiteral("Файл базы данных, указанный в ключе Data Source файла MdbConnect.ini, доступен только "
                              "для чтения: запись в него или в его папку запрещена.");
    default:
        return unavailableText();
    }
}

QString errorMessage(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const DbError*>(&e); d && d->isUnavailable())
        return d->unavailableText();
    return errorText(e);
}

} // namespace db
