#include "OdbcBackend.h"

#include "../DbError.h"
#include "../Money.h"
#include "../tsql/Error.h"
#include "../tsql/Token.h"

#include <QDateTime>
#include <QLocale>

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 2-byte SQLWCHAR (UTF-16) expected");

namespace db {

namespace {

// ---- handles ----

// Owns an ODBC handle from the moment SQLAllocHandle writes it, before its return code
// is looked at. Never throws.
class Handle {
public:
    explicit Handle(SQLSMALLINT type) : type_(type) {}
    ~Handle()
    {
        if (h_ != SQL_NULL_HANDLE)
            SQLFreeHandle(type_, h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return h_; }
    SQLHANDLE* out() { return &h_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

SQLWCHAR* wide(const QString& s)
{
    // QString's storage is UTF-16 and null-terminated, as the W functions want.
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
}

QString fromWide(const SQLWCHAR* s, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), chars);
}

QString fromWideZ(const SQLWCHAR* s)
{
    qsizetype n = 0;
    while (s[n])
        ++n;
    return fromWide(s, n);
}

// ---- diagnostics ----

struct Diag {
    QString state;
    int native = 0;
    QString text;
};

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

[[noreturn]] void throwDiag(SQLSMALLINT type, SQLHANDLE h, const QString& component, const QString& action,
                            const QString& fallback, bool connecting = false)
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

// ---- connection string ----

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

// ---- parameters ----

struct ParamBuffer {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::vector<char> data = std::vector<char>(8, 0); // operator new storage: aligned for any scalar
    SQLLEN indicator = SQL_NULL_DATA;
};

template <typename T>
void put(ParamBuffer& b, const T& v)
{
    b.data.assign(sizeof(T), 0);
    std::memcpy(b.data.data(), &v, sizeof(T));
    b.indicator = SQLLEN(sizeof(T));
}

void putTimestamp(ParamBuffer& b, const QDateTime& dt)
{
    SQL_TIMESTAMP_STRUCT ts = {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    ts.year = SQLSMALLINT(d.year());
    ts.month = SQLUSMALLINT(d.month());
    ts.day = SQLUSMALLINT(d.day());
    ts.hour = SQLUSMALLINT(t.hour());
    ts.minute = SQLUSMALLINT(t.minute());
    ts.second = SQLUSMALLINT(t.second());
    ts.fraction = SQLUINTEGER(t.msec()) * 1000000u; // nanoseconds
    b.cType = SQL_C_TYPE_TIMESTAMP;
    b.sqlType = SQL_TYPE_TIMESTAMP;
    b.columnSize = 23;
    b.digits = 3;
    put(b, ts);
}

ParamBuffer makeParam(const QString& name, const QVariant& v, const QString& component)
{
    ParamBuffer b;
    if (!v.isValid() || v.isNull())
        return b; // SQL_C_DEFAULT, SQL_NULL_DATA
    switch (v.typeId()) {
    case QMetaType::Bool:
        b.cType = SQL_C_BIT;
        b.sqlType = SQL_BIT;
        put(b, static_cast<unsigned char>(v.toBool() ? 1 : 0));
        return b;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        put(b, static_cast<SQLBIGINT>(v.toLongLong()));
        return b;
    case QMetaType::ULongLong:
        if (v.toULongLong() > qulonglong(INT64_MAX))
            break;
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        put(b, static_cast<SQLBIGINT>(v.toULongLong()));
        return b;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw DbError(QStringLiteral("Параметр :%1: число %2 нельзя передать серверу").arg(name).arg(d),
                          component, QStringLiteral("bind"));
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_DOUBLE;
        b.columnSize = 15;
        put(b, d);
        return b;
    }
    case QMetaType::QString: {
        const QString s = v.toString();
        b.cType = SQL_C_WCHAR;
        b.sqlType = s.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        b.columnSize = SQLULEN(std::max<qsizetype>(s.size(), 1));
        b.data.assign(size_t(s.size() + 1) * sizeof(char16_t), 0);
        std::memcpy(b.data.data(), s.utf16(), size_t(s.size()) * sizeof(char16_t));
        b.indicator = SQLLEN(s.size() * sizeof(char16_t));
        return b;
    }
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        b.cType = SQL_C_BINARY;
        b.sqlType = a.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.columnSize = SQLULEN(std::max<qsizetype>(a.size(), 1));
        b.data.assign(a.begin(), a.end());
        b.data.push_back(0);
        b.indicator = SQLLEN(a.size());
        return b;
    }
    case QMetaType::QDateTime:
        // An invalid QDateTime is Qt's null date (what Field::asDateTime gives for NULL).
        if (!v.toDateTime().isValid())
            return b;
        putTimestamp(b, v.toDateTime());
        return b;
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return b;
        putTimestamp(b, QDateTime(v.toDate(), QTime(0, 0)));
        return b;
    default:
        if (v.metaType() == QMetaType::fromType<Money>()) {
            // As exact decimal text: a double would not carry every ten-thousandth.
            const QByteArray text = v.value<Money>().toString(4).toLatin1();
            b.cType = SQL_C_CHAR;
            b.sqlType = SQL_DECIMAL;
            b.columnSize = 19;
            b.digits = 4;
            b.data.assign(text.begin(), text.end());
            b.data.push_back(0);
            b.indicator = SQLLEN(text.size());
            return b;
        }
        break;
    }
    throw DbError(QStringLiteral("Параметр :%1: значение типа %2 не передаётся серверу")
                      .arg(name, QLatin1String(v.metaType().name())),
                  component, QStringLiteral("bind"));
}

QString bareName(QString n)
{
    if (n.startsWith(u':'))
        n.remove(0, 1);
    if (n.startsWith(u'[') && n.endsWith(u']'))
        n = n.mid(1, n.size() - 2);
    return n;
}

const QVariant* findParam(const Params& params, const QString& name)
{
    for (const auto& [k, v] : params)
        if (bareName(k).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// ---- results ----

enum class Fetch { Integer, Real, DecimalText, Timestamp, Binary, WideText };

Fetch fetchKind(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
        return Fetch::Integer;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
        return Fetch::Real;
    case SQL_DECIMAL: case SQL_NUMERIC:
        return Fetch::DecimalText;
    case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: case SQL_TIMESTAMP:
        return Fetch::Timestamp;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
        return Fetch::Binary;
    default:
        return Fetch::WideText;
    }
}

// For a type name that fieldTypeFromDeclared does not know ("sysname", a driver's own).
FieldType typeFromSql(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT: return FieldType::Bool;
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: return FieldType::Int;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return FieldType::Float;
    case SQL_DECIMAL: case SQL_NUMERIC: return FieldType::Money;
    case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return FieldType::Text;
    default: return FieldType::Unknown;
    }
}

struct Column {
    Fetch fetch;
};

class Fetcher {
public:
    Fetcher(SQLHSTMT stmt, const QString& component) : stmt_(stmt), component_(component) {}

    void describe(SQLSMALLINT count, std::vector<FieldDef>& fields)
    {
        fields.clear();
        cols_.clear();
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            check(SQLDescribeColW(stmt_, c, name, SQLSMALLINT(std::size(name) - 1), &nameLen, &sqlType,
                                  &size, &digits, &nullable));
            SQLWCHAR typeName[256] = {};
            SQLSMALLINT typeLen = 0;
            check(SQLColAttributeW(stmt_, c, SQL_DESC_TYPE_NAME, typeName, SQLSMALLINT(sizeof(typeName) - sizeof(SQLWCHAR)),
                                   &typeLen, nullptr));
            FieldDef f;
            f.name = fromWideZ(name);
            f.type = fieldTypeFromDeclared(fromWideZ(typeName));
            if (f.type == FieldType::Unknown)
                f.type = typeFromSql(sqlType);
            if (f.type == FieldType::Text && size > 0 && size < SQLULEN(INT32_MAX))
                f.size = int(size);
            fields.push_back(f);
            cols_.push_back({fetchKind(sqlType)});
        }
    }

    // Fetches every row of the current result.
    void fetchAll(std::vector<std::vector<QVariant>>& rows)
    {
        rows.clear();
        for (;;) {
            const SQLRETURN rc = SQLFetch(stmt_);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            std::vector<QVariant> row;
            row.reserve(cols_.size());
            for (size_t c = 0; c < cols_.size(); ++c)
                row.push_back(read(SQLUSMALLINT(c + 1), cols_[c].fetch));
            rows.push_back(std::move(row));
        }
    }

private:
    void check(SQLRETURN rc)
    {
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt_, component_, QStringLiteral("fetch"),
                      QStringLiteral("Ошибка чтения результата"));
    }

    QVariant read(SQLUSMALLINT col, Fetch how)
    {
        SQLLEN ind = 0;
        switch (how) {
        case Fetch::Integer: {
            SQLBIGINT v = 0;
            check(SQLGetData(stmt_, col, SQL_C_SBIGINT, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(v));
        }
        case Fetch::Real: {
            double v = 0;
            check(SQLGetData(stmt_, col, SQL_C_DOUBLE, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case Fetch::DecimalText: {
            // Text keeps every digit; convertToFieldType makes the Money exactly.
            char buf[128] = {};
            check(SQLGetData(stmt_, col, SQL_C_CHAR, buf, sizeof buf, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(QString::fromLatin1(buf).trimmed());
        }
        case Fetch::Timestamp: {
            SQL_TIMESTAMP_STRUCT ts = {};
            check(SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
            if (ind == SQL_NULL_DATA)
                return {};
            QString s = QStringLiteral("%1-%2-%3 %4:%5:%6")
                            .arg(ts.year, 4, 10, QLatin1Char('0'))
                            .arg(ts.month, 2, 10, QLatin1Char('0'))
                            .arg(ts.day, 2, 10, QLatin1Char('0'))
                            .arg(ts.hour, 2, 10, QLatin1Char('0'))
                            .arg(ts.minute, 2, 10, QLatin1Char('0'))
                            .arg(ts.second, 2, 10, QLatin1Char('0'));
            // Milliseconds are kept when present, so that a value read back into a
            // parameter still equals the stored one.
            if (const SQLUINTEGER ms = ts.fraction / 1000000u)
                s += u'.' + QString::number(ms).rightJustified(3, u'0');
            return s;
        }
        case Fetch::Binary:
            return readBinary(col);
        case Fetch::WideText:
            return readWide(col);
        }
        return {};
    }

    // Long values come in pieces: each SQLGetData continues where the last one stopped.
    QVariant readWide(SQLUSMALLINT col)
    {
        QString out;
        const SQLLEN bytes = SQLLEN(buf_.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt_, col, SQL_C_WCHAR, buf_.data(), bytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            if (ind == SQL_NULL_DATA)
                return {};
            const bool truncated = ind == SQL_NO_TOTAL || ind > bytes - SQLLEN(sizeof(SQLWCHAR));
            const qsizetype chars = truncated ? qsizetype(buf_.size()) - 1 : qsizetype(ind / SQLLEN(sizeof(SQLWCHAR)));
            out.append(fromWide(buf_.data(), chars));
            if (!truncated)
                break;
        }
        return out;
    }

    QVariant readBinary(SQLUSMALLINT col)
    {
        QByteArray out;
        const SQLLEN bytes = SQLLEN(buf_.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(stmt_, col, SQL_C_BINARY, buf_.data(), bytes, &ind);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            if (ind == SQL_NULL_DATA)
                return {};
            const bool truncated = ind == SQL_NO_TOTAL || ind > bytes;
            out.append(reinterpret_cast<const char*>(buf_.data()), truncated ? bytes : ind);
            if (!truncated)
                break;
        }
        return out;
    }

    SQLHSTMT stmt_;
    const QString& component_;
    std::vector<Column> cols_;
    std::vector<SQLWCHAR> buf_ = std::vector<SQLWCHAR>(4096);
};

} // namespace

// ---- free functions ----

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
    parts << QStringLiteral("Driver={%1}").arg(driverName(ado).replace(QLatin1String("}"), QLatin1String("}}")));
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

OdbcStatementText rewriteParameters(const QString& tsql, const QString& component)
{
    std::vector<tsql::Token> tokens;
    try {
        tokens = tsql::tokenize(tsql);
    } catch (const tsql::Error& e) {
        throw DbError(e.message(), component, QStringLiteral("prepare"));
    }
    OdbcStatementText out;
    out.text.reserve(tsql.size());
    for (const tsql::Token& t : tokens) {
        if (t.kind == tsql::TokenKind::Param) {
            out.text += u'?';
            out.names << t.text;
        } else {
            out.text += t.text;
        }
    }
    return out;
}

// ---- backend ----

struct OdbcBackend::Handles {
    // Declared in this order so that the connection goes before its environment.
    Handle env{SQL_HANDLE_ENV};
    Handle dbc{SQL_HANDLE_DBC};
    bool connected = false;
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc.get());
    }
};

namespace {
std::atomic<int> attemptCount{0};
std::atomic<int> lastLoginTimeout{-1};
} // namespace

OdbcBackend::Attempts OdbcBackend::attempts()
{
    return {attemptCount.load(), lastLoginTimeout.load()};
}

OdbcBackend::OdbcBackend(const ConnectionString& ado, int loginTimeoutSeconds)
    : h_(std::make_unique<Handles>())
{
    const QString action = QStringLiteral("connect");
    const QString driver = driverName(ado);
    // A name from the string is shown only once the driver manager knows it; a path or an
    // unknown name may be a fragment of a mistyped string.
    const bool driverFromString = !ado.value(QStringLiteral("Driver")).trimmed().isEmpty();
    QString odbc = odbcConnectionString(ado);

    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, h_->env.out());
    if (!SQL_SUCCEEDED(rc))
        throw DbError(QStringLiteral("Не удалось создать окружение ODBC"), {}, action, {0, {}, true});
    rc = SQLSetEnvAttr(h_->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_ENV, h_->env.get(), {}, action, QStringLiteral("ODBC 3 не поддерживается"), true);
    rc = SQLAllocHandle(SQL_HANDLE_DBC, h_->env.get(), h_->dbc.out());
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_ENV, h_->env.get(), {}, action, QStringLiteral("Не удалось создать подключение ODBC"), true);
    rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginTimeoutSeconds)), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action, QStringLiteral("Не удалось задать время ожидания подключения"), true);

    const bool byPath = driver.contains(u'/');
    if (!byPath && !driverRegistered(h_->env.get(), driver))
        throw DbError(driverFromString ? QStringLiteral("ODBC-драйвер, указанный в ключе Driver, не установлен")
                                       : QStringLiteral("ODBC-драйвер «%1» не установлен").arg(driver),
                      {}, action, {0, QStringLiteral("IM002"), true});

    SQLUINTEGER timeoutHeld = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, &timeoutHeld, SQL_IS_UINTEGER, nullptr)))
        timeoutHeld = 0;
    lastLoginTimeout = int(timeoutHeld);
    ++attemptCount;
    rc = SQLDriverConnectW(h_->dbc.get(), nullptr, wide(odbc), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    odbc.fill(u' '); // the password does not outlive the call in this copy
    if (!SQL_SUCCEEDED(rc)) {
        const std::vector<Diag> d = diagnostics(SQL_HANDLE_DBC, h_->dbc.get());
        bool loadFailed = false;
        for (const Diag& x : d)
            loadFailed = loadFailed || x.state == QLatin1String("IM002") || x.state == QLatin1String("IM003")
                || x.text.startsWith(QLatin1String("Can't open lib"));
        if (loadFailed) {
            // The driver manager's text names the library it tried: for a driver given by
            // path that is the string's own value, so then the text is left out.
            if (byPath)
                throw DbError(QStringLiteral("ODBC-драйвер, указанный в ключе Driver, не загружается"), {}, action,
                              {0, QStringLiteral("IM003"), true});
            QStringList texts;
            for (const Diag& x : d)
                texts << x.text;
            const QString which = driverFromString ? QStringLiteral("ODBC-драйвер, указанный в ключе Driver,")
                                                   : QStringLiteral("ODBC-драйвер «%1»").arg(driver);
            throw DbError(QStringLiteral("%1 не загружается: %2").arg(which, texts.join(u'\n')), {}, action,
                          {0, QStringLiteral("IM003"), true});
        }
        throwLoginFailure(h_->dbc.get());
    }
    h_->connected = true;
}

OdbcBackend::~OdbcBackend()
{
    // SQLDisconnect refuses while a manual transaction is open.
    if (inTransaction_ && h_->connected)
        SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
}

RawResult OdbcBackend::execute(const QString& component, const QString& tsql, const Params& params)
{
    const OdbcStatementText st = rewriteParameters(tsql, component);
    const QString run = QStringLiteral("execute");

    Handle stmt(SQL_HANDLE_STMT);
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc.get(), stmt.out());
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), component, run, QStringLiteral("Не удалось создать оператор ODBC"));

    // Bound buffers must stay put until every result has been read.
    std::vector<ParamBuffer> buffers;
    buffers.reserve(size_t(st.names.size()));
    for (const QString& name : st.names) {
        const QVariant* v = findParam(params, name);
        if (!v)
            throw DbError(QStringLiteral("Не задан параметр :%1").arg(name), component, QStringLiteral("bind"));
        buffers.push_back(makeParam(name, *v, component));
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
        ParamBuffer& b = buffers[i];
        rc = SQLBindParameter(stmt.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType, b.columnSize,
                              b.digits, b.data.data(), SQLLEN(b.data.size()), &b.indicator);
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt.get(), component, QStringLiteral("bind"),
                      QStringLiteral("Не удалось передать параметр :%1").arg(st.names[qsizetype(i)]));
    }

    QString text = st.names.isEmpty() ? tsql : st.text;
    rc = SQLExecDirectW(stmt.get(), wide(text), SQL_NTS);
    RawResult result;
    Fetcher fetcher(stmt.get(), component);
    for (;;) {
        if (rc == SQL_NO_DATA) {
            // A searched UPDATE or DELETE that touched no row.
            result.rowsAffected = 0;
        } else {
            if (!SQL_SUCCEEDED(rc))
                throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
            SQLSMALLINT columns = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &columns)))
                throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
            if (columns > 0) {
                // Only the last result set with columns is kept, as the dataset shows one.
                fetcher.describe(columns, result.fields);
                fetcher.fetchAll(result.rows);
                result.hasResultSet = true;
            } else {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count)) && count >= 0)
                    result.rowsAffected = count;
            }
        }
        rc = SQLMoreResults(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throwDiag(SQL_HANDLE_STMT, stmt.get(), component, run, QStringLiteral("Ошибка выполнения запроса"));
    }
    return result;
}

void OdbcBackend::beginTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("Транзакция уже начата"), {}, QStringLiteral("begin"));
    const SQLRETURN rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, QStringLiteral("begin"),
                  QStringLiteral("Не удалось начать транзакцию"));
    inTransaction_ = true;
}

void OdbcBackend::commit() { endTransaction(true); }
void OdbcBackend::rollback() { endTransaction(false); }

void OdbcBackend::endTransaction(bool commit)
{
    const QString action = commit ? QStringLiteral("commit") : QStringLiteral("rollback");
    if (!inTransaction_)
        throw DbError(QStringLiteral("Транзакция не начата"), {}, action);
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
    // On failure autocommit stays off: switching it on would commit what is still open.
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action,
                  commit ? QStringLiteral("Не удалось зафиксировать транзакцию")
                         : QStringLiteral("Не удалось откатить транзакцию"));
    inTransaction_ = false;
    rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                           SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throwDiag(SQL_HANDLE_DBC, h_->dbc.get(), {}, action,
                  QStringLiteral("Не удалось вернуть автоматическую фиксацию"));
}

} // namespace db
