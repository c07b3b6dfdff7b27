// ODBC parameters: the "?" markers of a T-SQL text, and a value's buffer bound to one.
#include "OdbcParts.h"

#include "../DbError.h"
#include "Money.h"
#include "../tsql/Error.h"
#include "../tsql/Token.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace db {

namespace odbc {

namespace {

// Copies v's raw bytes into the buffer and sets the indicator to the byte length. It is used only
// for fixed-size values.
template <typename T>
void put(ParamBuffer& b, const T& v)
{
    b.data.assign(sizeof(T), 0);
    std::memcpy(b.data.data(), &v, sizeof(T));
    b.indicator = SQLLEN(sizeof(T));
}

// Fields are copied as the QDateTime holds them, with no time-zone conversion. 250 ms becomes
// 250000000 ns. Size 23 with 3 digits matches "yyyy-mm-dd hh:mm:ss.fff".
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

// ":[Order Id]" gives "Order Id", and "id" is returned unchanged.
QString bareName(QString n)
{
    if (n.startsWith(u':'))
        n.remove(0, 1);
    if (n.startsWith(u'[') && n.endsWith(u']'))
        n = n.mid(1, n.size() - 2);
    return n;
}

} // namespace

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
    // Every integer kind is sent as BIGINT with 19 digits.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        put(b, static_cast<SQLBIGINT>(v.toLongLong()));
        return b;
    case QMetaType::ULongLong:
        // Values above INT64_MAX fall through to the final throw.
        if (v.toULongLong() > qulonglong(INT64_MAX))
            break;
        b.cType = SQL_C_SBIGINT;
        b.sqlType = SQL_BIGINT;
        b.columnSize = 19;
        put(b, static_cast<SQLBIGINT>(v.toULongLong()));
        return b;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and infinities are refused here.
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
        // Over 4000 characters the string is sent as the long type, and an empty string still
        // declares size 1. For "abc", data is 8 bytes (UTF-16 plus a terminator), the indicator is
        // 6 and the column size is 3.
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
        // The binary threshold is 8000 bytes. The trailing zero byte is not counted in the
        // indicator.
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
        // A date is sent as that day at midnight.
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
    // Every other type, and an oversized ULongLong, is refused with the type's name.
    throw DbError(QStringLiteral("Параметр :%1: значение типа %2 не передаётся серверу")
                      .arg(name, QLatin1String(v.metaType().name())),
                  component, QStringLiteral("bind"));
}

// The first key whose bare form matches, ignoring case, wins.
const QVariant* findParam(const Params& params, const QString& name)
{
    for (const auto& [k, v] : params)
        if (bareName(k).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

} // namespace odbc

// Param tokens become "?" and their text is appended to names in order, duplicates included. Every
// other token is copied verbatim.
OdbcStatementText rewriteParameters(const QString& tsql, const QString& component)
{
    std::vector<tsql::Token> tokens;
    try {
        tokens = tsql::tokenize(tsql);
    } catch (const tsql::Error& e) {
        // A tokenizer error becomes a DbError with the action "prepare".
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

} // namespace db
