// The ODBC connection string made of an ADO one, and the lookup of its driver.
#include "OdbcParts.h"

#include "../DbError.h"

#include <QStringList>

namespace db {

namespace {

// ODBC values holding ; { } (or blanks at an end) must be braced, with } doubled.
QString odbcValue(const QString& v)
{
    const bool plain = !v.contains(u';') && !v.contains(u'{') && !v.contains(u'}')
        && v == v.trimmed();
    if (plain)
        return v;
    QString s = v;
    s.replace(QLatin1String("}"), QLatin1String("}}"));
    return u'{' + s + u'}';
}

QString firstValue(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (cs.has(QLatin1String(k)))
            return cs.value(QLatin1String(k));
    return {};
}

bool isTrueWord(const QString& v)
{
    for (const char* w : {"sspi", "true", "yes"})
        if (v.trimmed().compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace odbc {

QString driverName(const ConnectionString& ado)
{
    QString d = ado.value(QStringLiteral("Driver")).trimmed();
    if (d.startsWith(u'{') && d.endsWith(u'}'))
        d = d.mid(1, d.size() - 2);
    return d.isEmpty() ? QStringLiteral("FreeTDS") : d;
}

// Whether the driver manager knows a driver of that name (odbcinst.ini). unixODBC, given
// an unknown name, tries to load it as a library and reports only a warning record.
bool driverRegistered(SQLHENV env, const QString& name)
{
    SQLWCHAR desc[512];
    SQLWCHAR attrs[2048];
    SQLSMALLINT descLen = 0, attrsLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc = SQLDriversW(env, direction, desc, SQLSMALLINT(std::size(desc)), &descLen, attrs,
                                         SQLSMALLINT(std::size(attrs)), &attrsLen);
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (fromWideZ(desc).compare(name, Qt::CaseInsensitive) == 0)
            return true;
        direction = SQL_FETCH_NEXT;
    }
}

} // namespace odbc

QString odbcConnectionString(const ConnectionString& ado)
{
    QString server = firstValue(ado, {"Data Source", "Server", "Address", "Addr"}).trimmed();
    if (server.isEmpty())
        throw DbError(QStringLiteral("В строке подключения не указан сервер (Data Source)"), {},
                      QStringLiteral("connect"));
    // "(local)" and "." name the local machine to SQL Server clients; FreeTDS needs a host name.
    for (const char* local : {"(local)", "."}) {
        const QString l = QLatin1String(local);
        if (server.compare(l, Qt::CaseInsensitive) == 0 || server.startsWith(l + u'\\', Qt::CaseInsensitive)
            || server.startsWith(l + u',', Qt::CaseInsensitive))
            server = QStringLiteral("localhost") + server.mid(l.size());
    }
    QStringList parts;
    parts << QStringLiteral("Driver={%1}").arg(odbc::driverName(ado).replace(QLatin1String("}"), QLatin1String("}}")));
    parts << QStringLiteral("Server=") + odbcValue(server);
    const QString database = firstValue(ado, {"Initial Catalog", "Database"});
    if (!database.isEmpty())
        parts << QStringLiteral("Database=") + odbcValue(database);
    if (isTrueWord(firstValue(ado, {"Integrated Security", "Trusted_Connection"}))) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        const QString user = firstValue(ado, {"User ID", "UID", "User"});
        if (!user.isEmpty())
            parts << QStringLiteral("UID=") + odbcValue(user);
        if (ado.has(QStringLiteral("Password")) || ado.has(QStringLiteral("PWD")))
            parts << QStringLiteral("PWD=") + odbcValue(firstValue(ado, {"Password", "PWD"}));
    }
    const QString app = ado.value(QStringLiteral("Application Name"));
    if (!app.isEmpty())
        parts << QStringLiteral("APP=") + odbcValue(app);
    const QString wsid = ado.value(QStringLiteral("Workstation ID"));
    if (!wsid.isEmpty())
        parts << QStringLiteral("WSID=") + odbcValue(wsid);
    parts << QStringLiteral("TDS_Version=7.4");
    return parts.join(u';');
}

} // namespace db
