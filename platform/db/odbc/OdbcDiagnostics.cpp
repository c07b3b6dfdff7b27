// ODBC diagnostic records, and the DbError made of them.
#include "OdbcParts.h"

#include "../DbError.h"

#include <QStringList>

namespace db::odbc {

namespace {

// "[unixODBC][FreeTDS][SQL Server]Login failed" -> "Login failed": the message as the
// server or driver wrote it, as an error box shows it.
QString stripVendorPrefixes(QString s)
{
    while (s.startsWith(u'[')) {
        const qsizetype close = s.indexOf(u']');
        if (close < 0)
            break;
        s.remove(0, close + 1);
    }
    return s.trimmed();
}

// The driver's own words, unchanged: they never hold the connection string.
// The records that are the error: informational ones (SQLSTATE 01xxx: PRINT, "changed
// database context") only when there is nothing else.
std::vector<const Diag*> errorRecords(const std::vector<Diag>& all)
{
    std::vector<const Diag*> errors;
    for (const Diag& d : all)
        if (!d.state.startsWith(QLatin1String("01")))
            errors.push_back(&d);
    if (errors.empty())
        for (const Diag& d : all)
            errors.push_back(&d);
    return errors;
}

} // namespace

std::vector<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE h)
{
    std::vector<Diag> out;
    if (h == SQL_NULL_HANDLE)
        return out;
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> msg(1024, 0);
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        if (rc == SQL_SUCCESS_WITH_INFO && len >= SQLSMALLINT(msg.size())) { // longer message
            msg.assign(size_t(len) + 1, 0);
            rc = SQLGetDiagRecW(type, h, i, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        out.push_back({fromWideZ(state), int(native), stripVendorPrefixes(fromWideZ(msg.data()))});
    }
    return out;
}

[[noreturn]] void throwDiag(SQLSMALLINT type, SQLHANDLE h, const QString& component, const QString& action,
                            const QString& fallback, bool connecting)
{
    const std::vector<Diag> all = diagnostics(type, h);
    const std::vector<const Diag*> errors = errorRecords(all);
    QStringList texts;
    for (const Diag* d : errors)
        if (!d->text.isEmpty() && !texts.contains(d->text))
            texts << d->text;
    const QString message = texts.isEmpty() ? fallback : texts.join(u'\n');
    DbError::Codes codes;
    if (!errors.empty()) {
        codes.native = errors.front()->native;
        codes.sqlState = errors.front()->state;
    }
    codes.connecting = connecting;
    throw DbError(message, component, action, codes);
}

// A failed login. Two of the server's texts quote what the string gave it ("Login failed for
// user 'sa'", "Cannot open database \"trade\""): those name the key instead. The others
// reach the operator as the driver wrote them.
[[noreturn]] void throwLoginFailure(SQLHDBC dbc)
{
    const std::vector<Diag> all = diagnostics(SQL_HANDLE_DBC, dbc);
    const std::vector<const Diag*> errors = errorRecords(all);
    DbError::Codes codes;
    codes.connecting = true;
    if (!errors.empty()) {
        codes.native = errors.front()->native;
        codes.sqlState = errors.front()->state;
    }
    QStringList texts;
    for (const Diag* d : errors) {
        QString text;
        if (d->native == 18456 || d->state == QLatin1String("28000"))
            text = QStringLiteral("Сервер базы данных не принял имя пользователя или пароль (ключи User ID и Password)");
        else if (d->native == 4060)
            text = QStringLiteral("Сервер базы данных не открыл базу данных, указанную в ключе Initial Catalog");
        else
            text = d->text;
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    throw DbError(texts.isEmpty() ? QStringLiteral("Не удалось подключиться к серверу базы данных") : texts.join(u'\n'),
                  {}, QStringLiteral("connect"), codes);
}

} // namespace db::odbc
