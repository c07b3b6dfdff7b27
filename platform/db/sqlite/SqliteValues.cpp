// Values as SQLite stores them: bound parameters and T-SQL variables of a declared type.
#include "SqliteBackend.h"

#include "SqliteBackendParts.h"

#include "DbError.h"
#include "Money.h"

#include <QDate>
#include <QDateTime>

namespace db {

namespace sqlite {

// Converts a value to the form its declared type asks for, matching the type name in any case: bit
// and the integer types give a checked qlonglong, date types give normalised text, char and text
// types give a string, and any other type passes the value through unchanged. A null or invalid
// value gives a null QVariant.
QVariant convertForType(const QString& type, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const auto is = [&type](const char* name) { return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("bit")) {
        // For bit, the strings "true" and "false" (trimmed, any case) map to 1 and 0. Anything
        // else must read as a number, and every non-zero number, e.g. "2.5", becomes 1.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(u"true", Qt::CaseInsensitive) == 0) return qlonglong(1);
            if (s.compare(u"false", Qt::CaseInsensitive) == 0) return qlonglong(0);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("Ошибка преобразования значения '%1' в тип bit").arg(v.toString()));
        return qlonglong(d != 0.0);
    }
    struct Range { const char* name; qint64 lo, hi; };
    static const Range ranges[] = {{"tinyint", 0, 255}, {"smallint", -32768, 32767},
                                   {"int", INT32_MIN, INT32_MAX}, {"bigint", INT64_MIN, INT64_MAX}};
    for (const Range& r : ranges) {
        if (!is(r.name))
            continue;
        bool ok = false;
        // An integer reading is tried first. Text such as "12.9" fails it, is read as a double and
        // truncated toward zero to 12, and only then range-checked, so 300 for tinyint throws the
        // overflow error.
        qint64 x = v.toLongLong(&ok);
        if (!ok) {
            const double d = v.toDouble(&ok);
            x = qint64(d);
        }
        if (!ok)
            throw DbError(QStringLiteral("Ошибка преобразования значения '%1' в тип %2").arg(v.toString(), type.toLower()));
        if (x < r.lo || x > r.hi)
            throw DbError(QStringLiteral("Арифметическое переполнение при преобразовании %1 в тип %2").arg(x).arg(type.toLower()));
        return qlonglong(x);
    }
    // Any type name beginning with "datetime" matches here. Text the date normaliser cannot read
    // comes back empty and is refused.
    if (type.startsWith(QLatin1String("datetime"), Qt::CaseInsensitive) || is("date") || is("smalldatetime")) {
        const QString norm = sqlite::normaliseDateText(v.toString());
        if (norm.isEmpty())
            throw DbError(QStringLiteral("Ошибка преобразования текста '%1' в дату").arg(v.toString()));
        return norm;
    }
    if (type.contains(QLatin1String("char"), Qt::CaseInsensitive) || is("text"))
        return v.toString();
    return v;
}

} // namespace sqlite

// Maps a Qt value to what SQLite stores: bool becomes 0 or 1, every integer type becomes
// qlonglong, floats become double, and dates become "yyyy-MM-dd HH:mm:ss" text. A QDate is written
// as midnight, so it compares equal to a datetime on the same day.
QVariant toSqliteValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool: return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: return qlonglong(v.toLongLong());
    case QMetaType::ULongLong: return qlonglong(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::QString: return v.toString();
    default:
        // Only a variant that holds exactly Money is stored as its double; every other type is
        // returned unchanged.
        if (v.canConvert<Money>() && v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toDouble();
        return v;
    }
}

} // namespace db
