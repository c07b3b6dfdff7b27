/*
 * Turns raw backend values into field-typed values and keeps result rows compactly in memory. A
 * declared column type maps to a FieldType by its first word. convertToFieldType widens a QVariant
 * and hands it to one converter per type, and a value that does not convert is left as it came.
 * CellTable packs each value into an 8-byte Cell plus a kind, with texts in a shared byte store
 * and any other value in a QVariant side list. convertCell and convertCellSlow apply the same
 * conversions to cells in place, and bindValueOf, toRawResult and toResult move values between
 * cells, bind values and QVariants.
 */
#include "Types.h"

#include "Money.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <time.h>

namespace db {

namespace {

// One entry of the lookup table: a lower-case declared type word and the field type it maps to;
// fieldTypeFromDeclared compares against name without regard to case.
struct Declared {
    const char* name;
    FieldType type;
};

// One row per declared type name (SQL Server and the embedded schema's SQLite names).
constexpr Declared kDeclared[] = {
    {"bit", FieldType::Bool},
    {"tinyint", FieldType::Int},
    {"smallint", FieldType::Int},
    {"int", FieldType::Int},
    {"integer", FieldType::Int},
    {"bigint", FieldType::Int},
    {"decimal", FieldType::Money},
    {"numeric", FieldType::Money},
    {"money", FieldType::Money},
    {"smallmoney", FieldType::Money},
    {"float", FieldType::Float},
    {"real", FieldType::Float},
    {"double", FieldType::Float},
    {"datetime", FieldType::DateTime},
    {"date", FieldType::DateTime},
    {"smalldatetime", FieldType::DateTime},
    {"datetime2", FieldType::DateTime},
    {"char", FieldType::Text},
    {"varchar", FieldType::Text},
    {"nchar", FieldType::Text},
    {"nvarchar", FieldType::Text},
    {"text", FieldType::Text},
    {"ntext", FieldType::Text},
};

// An invalid QVariant and a valid but null one both count as null, so a typed null from a backend
// converts to a plain null.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Every signed and unsigned integer width except ULongLong, which callers test separately because
// its values above INT64_MAX do not fit a qlonglong.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Strict C-locale number texts; blanks around are allowed, nothing else.
std::optional<qint64> intFromText(const QString& s)
{
    // toLongLong rejects anything but an optional sign and digits, so "12.0" or "1e3" yields
    // nullopt here and callers then try doubleFromText.
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> doubleFromText(const QString& s)
{
    // Infinity and NaN texts are rejected, so every accepted value is finite and can go on to
    // integralDouble or Money::fromDouble.
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok); // QString::toDouble is C-locale
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// 2^63 as a double: the first value that no longer fits in qint64.
constexpr double kInt64Limit = 9223372036854775808.0;

std::optional<qint64> integralDouble(double d)
{
    // The upper test is >= because 2^63 itself overflows, while -2^63 is exactly INT64_MIN and
    // passes. Example: 3.0 gives 3, 3.5 gives nullopt, 1e19 gives nullopt.
    if (!std::isfinite(d) || d != std::trunc(d) || d >= kInt64Limit || d < -kInt64Limit)
        return std::nullopt;
    return qint64(d);
}

std::optional<Money> moneyFromDouble(double d)
{
    return Money::fromDouble(d);
}

// A decimal text with any number of places ("12.34565" from a decimal(18,5) column);
// exponent forms go through the double.
std::optional<Money> moneyFromText(const QString& raw)
{
    // The exact decimal parse is tried first; only a text it rejects, such as an exponent form,
    // falls back to doubleFromText and the double's rounding.
    if (auto exact = Money::parseRounded(raw))
        return exact;
    if (auto d = doubleFromText(raw.trimmed()))
        return moneyFromDouble(*d);
    return std::nullopt;
}

std::optional<Money> moneyFromUnits(qint64 units)
{
    // Guards units * Money::Scale against qint64 overflow; an amount outside that range yields
    // nullopt, and callers then keep the original value.
    if (units > INT64_MAX / Money::Scale || units < INT64_MIN / Money::Scale)
        return std::nullopt;
    return Money::fromUnits(units);
}

std::optional<bool> toBool(const QVariant& v)
{
    const int id = v.typeId();
    if (id == QMetaType::Bool)
        return v.toBool();
    if (isIntegerType(id) || id == QMetaType::ULongLong)
        return v.toLongLong() != 0 || v.toULongLong() != 0;
    if (id == QMetaType::Double || id == QMetaType::Float)
        return v.toDouble() != 0;
    if (isMoney(v))
        return v.value<Money>().scaled() != 0;
    if (id == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Only "true" and "false" in any case, or a whole integer text, are recognised; "yes" or
        // "1.5" give nullopt and the caller keeps the text.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (auto n = intFromText(s))
            return *n != 0;
    }
    return std::nullopt;
}

QDateTime dateTimeFromText(const QString& raw)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    // Captures: 1-3 date, 4-5 hour and minute, 6 optional seconds, 7 optional fraction of 1 to 9
    // digits. A missing seconds group reads as 0 through toInt on an empty capture.
    const auto m = re.match(raw.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is cut to milliseconds, not rounded: ".5" pads to "500" and gives 500 ms,
    // ".123456" keeps "123" and gives 123 ms.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The regex only checks digit counts, so a month of 13 or a day past the month's end is caught
    // here and gives a null QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time); // local time, as stored; no zone conversion
}

QVariant widened(const QVariant& v)
{
    // Narrows the set of type ids the converters meet: every integer becomes qlonglong and Float
    // becomes Double.
    const int id = v.typeId();
    if (isIntegerType(id))
        return QVariant(v.toLongLong());
    if (id == QMetaType::ULongLong) {
        const qulonglong u = v.toULongLong();
        // An unsigned value above INT64_MAX becomes a double rather than wrapping negative, e.g.
        // 2^63 becomes 9.223372036854775808e18.
        return u <= qulonglong(INT64_MAX) ? QVariant(qlonglong(u)) : QVariant(double(u));
    }
    if (id == QMetaType::Float)
        return QVariant(v.toDouble());
    return v;
}

} // namespace

FieldType fieldTypeFromDeclared(const QString& declaredType)
{
    // "decimal(18,3)", "int identity", "varchar(50) COLLATE TSQL_CI", "double precision":
    // the first word decides.
    const QString s = declaredType.trimmed();
    // The scan stops at the first character that is neither a letter, digit nor underscore:
    // "decimal(18,3)" gives "decimal", "double precision" gives "double", and "datetime2" keeps
    // its digit. A blank text gives an empty word and Unknown.
    qsizetype end = 0;
    while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_'))
        ++end;
    const QStringView word = QStringView(s).left(end);
    for (const Declared& d : kDeclared)
        if (word.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.type;
    return FieldType::Unknown;
}

void settleLocalTimeZone()
{
    static std::once_flag once;
    // call_once makes concurrent first calls wait for one run, so TZ is set and tzset runs before
    // any caller goes on.
    std::call_once(once, [] {
        // ":/etc/localtime" is the file the C library reads for an unset TZ; a TZ that names
        // it is compared by its text and not read again.
        if (!qEnvironmentVariableIsSet("TZ"))
            qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
        // tzset makes the C library take up the TZ value that was just set, or the one already
        // present.
        tzset();
    });
}

namespace {

// The conversions of convertToFieldType, one per field type, of a widened non-null value.
// A value that does not convert is kept as it came, never turned into 0 or "".

QVariant toIntField(const QVariant& raw)
{
    // raw has been through widened, so only LongLong, Bool, Double, QString, Money and other
    // non-numeric kinds reach here.
    const int id = raw.typeId();
    // A non-integral number stays a double rather than being cut.
    if (id == QMetaType::LongLong)
        return raw;
    if (id == QMetaType::Bool)
        return qlonglong(raw.toBool() ? 1 : 0);
    if (id == QMetaType::Double) {
        if (auto n = integralDouble(raw.toDouble()))
            return qlonglong(*n);
        return raw;
    }
    if (isMoney(raw)) {
        const Money m = raw.value<Money>();
        // A whole amount divides exactly by Money::Scale and becomes an integer; an amount with a
        // fraction becomes a double instead of being cut.
        if (m.scaled() % Money::Scale == 0)
            return qlonglong(m.scaled() / Money::Scale);
        return m.toDouble();
    }
    if (id == QMetaType::QString) {
        if (auto n = intFromText(raw.toString()))
            return qlonglong(*n);
        // A text like "12.0" fails the integer parse but gives 12 through the double; "12.5" stays
        // the double 12.5; "abc" fails both and is returned as the text.
        if (auto d = doubleFromText(raw.toString())) {
            if (auto n = integralDouble(*d))
                return qlonglong(*n);
            return *d;
        }
    }
    return raw;
}

QVariant toFloatField(const QVariant& raw)
{
    const int id = raw.typeId();
    if (id == QMetaType::Double)
        return raw;
    // Bool reads as 0.0 or 1.0 and LongLong as its nearest double.
    if (id == QMetaType::LongLong || id == QMetaType::Bool)
        return raw.toDouble();
    if (isMoney(raw))
        return raw.value<Money>().toDouble();
    if (id == QMetaType::QString)
        if (auto d = doubleFromText(raw.toString()))
            return *d;
    return raw;
}

QVariant toMoneyField(const QVariant& raw)
{
    const int id = raw.typeId();
    std::optional<Money> m;
    if (isMoney(raw))
        return raw;
    // An integer is whole units and must pass the overflow check; a Bool is 0 or 1 unit and cannot
    // overflow, so it calls Money::fromUnits directly.
    if (id == QMetaType::LongLong)
        m = moneyFromUnits(raw.toLongLong());
    else if (id == QMetaType::Bool)
        m = Money::fromUnits(raw.toBool() ? 1 : 0);
    else if (id == QMetaType::Double)
        m = moneyFromDouble(raw.toDouble());
    else if (id == QMetaType::QString)
        m = moneyFromText(raw.toString());
    // When m stays empty (overflow, junk text, an unhandled type) the value is kept unchanged,
    // never turned into zero.
    return m ? QVariant::fromValue(*m) : raw;
}

QVariant toTextField(const QVariant& raw)
{
    switch (raw.typeId()) {
    case QMetaType::QString:
        return raw;
    case QMetaType::LongLong:
        return QString::number(raw.toLongLong());
    case QMetaType::Double:
        // Shortest round-trip digits in fixed notation, so 0.1 gives "0.1" rather than a long
        // expansion, and a large value gets no exponent.
        return QString::number(raw.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        // A bool becomes "1" or "0", the same digits an integer would give.
        return QString(raw.toBool() ? u'1' : u'0');
    case QMetaType::QByteArray:
        return QString::fromUtf8(raw.toByteArray());
    case QMetaType::QDateTime:
        // Seconds only: milliseconds of the date-time are dropped from the text.
        return raw.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QDate:
        return raw.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        if (isMoney(raw))
            return raw.value<Money>().toString(4);
        return raw;
    }
}

QVariant toDateTimeField(const QVariant& raw)
{
    const int id = raw.typeId();
    if (id == QMetaType::QDateTime)
        return raw;
    // A date alone becomes its midnight in local time.
    if (id == QMetaType::QDate)
        return QDateTime(raw.toDate(), QTime(0, 0));
    if (id == QMetaType::QString) {
        const QDateTime dt = dateTimeFromText(raw.toString());
        if (dt.isValid())
            return dt;
    }
    return raw;
}

} // namespace

QVariant convertToFieldType(const QVariant& rawIn, FieldType type)
{
    // Null is settled before widening, so no converter ever sees a null value.
    if (isNullValue(rawIn))
        return {};
    const QVariant raw = widened(rawIn);
    switch (type) {
    case FieldType::Unknown:
        return raw;
    case FieldType::Bool:
        if (auto b = toBool(raw))
            return *b;
        return raw;
    case FieldType::Int:
        return toIntField(raw);
    case FieldType::Float:
        return toFloatField(raw);
    case FieldType::Money:
        return toMoneyField(raw);
    case FieldType::Text:
        return toTextField(raw);
    case FieldType::DateTime:
        return toDateTimeField(raw);
    }
    // Reached only for a FieldType value outside the enumerators; the value is kept as it came.
    return raw;
}

} // namespace db

namespace db {

// ---- CellTable ----

Cell* CellTable::appendRow()
{
    // The first block grows with its rows (a small result stays small); every further block
    // is allocated whole, so that no row already read ever moves again.
    const size_t w = size_t(width_);
    // The first kBlockRows rows live in a block that grows by reserve; from then on a new block of
    // full size is added each time the row count is a multiple of kBlockRows.
    if (rows_ < kBlockRows) {
        if (blocks_.empty())
            blocks_.emplace_back();
        std::vector<Cell>& first = blocks_.front();
        if (first.size() + w > first.capacity())
            first.reserve(std::min(std::max<size_t>(8, 2 * rows_), kBlockRows) * w);
        first.resize(first.size() + w);
    } else if (rows_ % kBlockRows == 0) {
        // The vector is built with kBlockRows * w default cells, so row() can index into it at
        // once without a resize.
        blocks_.emplace_back(kBlockRows * w);
    }
    ++rows_;
    // row() finds the block by r / kBlockRows and the offset by (r % kBlockRows) * width, which
    // fits both the growing first block and the whole later ones.
    return row(rows_ - 1);
}

void CellTable::reuse()
{
    // Only the first row block and the first text block survive, emptied; their capacity is reused
    // by the next rows, so a table filled and reused row by row stops allocating.
    rows_ = 0;
    if (!blocks_.empty()) {
        blocks_.resize(1);
        blocks_.front().clear();   // its capacity stays
    }
    if (!texts_.empty()) {
        texts_.resize(1);
        texts_.front().clear();
    }
    // Cells of kind Other index this list, so it is emptied together with the rows that point into
    // it.
    others_.clear();
}

void CellTable::clear()
{
    // Unlike reuse, frees every block, so the next appendRow starts again from an empty first
    // block.
    rows_ = 0;
    blocks_.clear();
    texts_.clear();
    others_.clear();
}

void CellTable::setText(Cell& c, const char* utf8, size_t bytes)
{
    // Each text takes a 4-byte length prefix plus its bytes.
    const size_t need = 4 + bytes;
    // A new block is opened rather than letting the current one outgrow its capacity, because a
    // reallocation would move texts that earlier cells already point into.
    if (texts_.empty() || texts_.back().size() + need > texts_.back().capacity()) {
        // Blocks double from 1 KiB up to their full size; a longer text gets a block of its
        // own size.
        const size_t size = texts_.empty() ? 1024 : std::min(2 * texts_.back().capacity(), kTextBlock);
        texts_.emplace_back().reserve(std::max(need, size));
    }
    std::string& block = texts_.back();
    const size_t at = block.size();
    const quint32 len = quint32(bytes);
    // The length is written in native byte order, and textOf reads it back the same way with
    // memcpy.
    block.append(reinterpret_cast<const char*>(&len), 4);
    block.append(utf8, bytes);
    // Block index in the high 32 bits, byte offset in the low 32: a text at offset 100 in block 2
    // is stored as (2 << 32) | 100.
    c.i = qint64((quint64(texts_.size() - 1) << 32) | quint64(at));
    c.kind = Cell::Kind::Text;
}

void CellTable::setText(Cell& c, QStringView text)
{
    const QByteArray u = text.toUtf8();
    setText(c, u.constData(), size_t(u.size()));
}

std::string_view CellTable::textOf(const Cell& c) const
{
    // Splits the packed position back into block and offset; memcpy avoids an unaligned read of
    // the length prefix.
    const char* at = texts_[size_t(quint64(c.i) >> 32)].data() + (quint64(c.i) & 0xffffffffu);
    quint32 len = 0;
    std::memcpy(&len, at, 4);
    return std::string_view(at + 4, len);
}

QVariant CellTable::value(const Cell& c) const
{
    switch (c.kind) {
    case Cell::Kind::Null: return QVariant();
    case Cell::Kind::Bool: return QVariant(c.i != 0);
    case Cell::Kind::Int: return QVariant(qlonglong(c.i));
    case Cell::Kind::Float: return QVariant(c.d);
    case Cell::Kind::Money: return QVariant::fromValue(Money::fromScaled(c.i));
    case Cell::Kind::DateTime:
        // Unpacks the DateTime encoding: Julian day in the high 32 bits, milliseconds since
        // midnight in the low 32, rebuilt as a local time.
        return QVariant(QDateTime(QDate::fromJulianDay(c.i >> 32), QTime::fromMSecsSinceStartOfDay(int(c.i & 0xffffffff))));
    case Cell::Kind::Text: {
        const std::string_view t = textOf(c);
        return QVariant(QString::fromUtf8(t.data(), qsizetype(t.size())));
    }
    case Cell::Kind::Other: return others_[size_t(c.i)];
    }
    return QVariant();
}

void CellTable::set(Cell& c, const QVariant& v)
{
    // An invalid QVariant becomes a Null cell; a null of a known type goes to the Other list
    // below, so it reads back as the same typed null.
    if (!v.isValid()) {
        c.kind = Cell::Kind::Null;
        c.i = 0;
        return;
    }
    // Only the kinds that widened or converted values take (Bool, LongLong, Double, non-null
    // QString, local QDateTime, Money) are packed in place; an Int, a QDate, a QByteArray or a
    // zoned date-time falls through to Other.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) { // a typed null is kept as it is
    case QMetaType::Bool:
        c.kind = Cell::Kind::Bool;
        c.i = v.toBool() ? 1 : 0;
        return;
    case QMetaType::LongLong:
        c.kind = Cell::Kind::Int;
        c.i = v.toLongLong();
        return;
    case QMetaType::Double:
        c.kind = Cell::Kind::Float;
        c.d = v.toDouble();
        return;
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        // A null QString is kept as Other so it stays distinct from an empty text, which setText
        // would store as a zero-length entry.
        if (!s.isNull()) {
            setText(c, s);
            return;
        }
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        // Only a valid local date-time is packed; a UTC or zoned one keeps its QVariant so its
        // time spec survives.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
            c.kind = Cell::Kind::DateTime;
            c.i = qint64(quint64(dt.date().toJulianDay()) << 32 | quint64(dt.time().msecsSinceStartOfDay()));
            return;
        }
        break;
    }
    default:
        if (v.metaType() == QMetaType::fromType<Money>()) {
            c.kind = Cell::Kind::Money;
            c.i = v.value<Money>().scaled();
            return;
        }
        break;
    }
    c.kind = Cell::Kind::Other;
    // The cell's integer is the index of the stored QVariant in others_.
    c.i = qint64(others_.size());
    others_.push_back(v);
}

namespace {

// Reads exactly n ASCII digits; any other character gives -1, which callers treat as a failure.
int digits(const char* p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// "yyyy-MM-dd hh:mm:ss", the form every stored date-time has; anything else: false.
bool storedDateTime(std::string_view t, qint64& packed)
{
    // The separators sit at fixed places: dashes at 4 and 7, a space at 10, colons at 13 and 16,
    // so any other layout (a 'T', a fraction) fails here and is left to the general parser.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    const char* p = t.data();
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2), h = digits(p + 11, 2),
              mi = digits(p + 14, 2), s = digits(p + 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return false;
    // As QDateTime(date, time) keeps it (a time in a daylight-saving gap is moved).
    const QDateTime dt(date, time);
    // Packed from the QDateTime's own date and time, so a time shifted out of a daylight-saving
    // gap packs as QDateTime keeps it, the same as the QVariant route would give.
    packed = qint64(quint64(dt.date().toJulianDay()) << 32 | quint64(dt.time().msecsSinceStartOfDay()));
    return true;
}

} // namespace

void convertCellSlow(CellTable& table, Cell& c, FieldType type)
{
    // The usual pairs without a QVariant; every other pair as convertToFieldType does it
    // (a value that does not convert stays as it is).
    const auto to = [&c](Cell::Kind kind, qint64 i) {
        c.kind = kind;
        c.i = i;
    };
    // Leaves the cell unchanged when the amount does not convert, as convertToFieldType keeps such
    // a value.
    const auto toMoney = [&to](std::optional<Money> m) {
        if (m)
            to(Cell::Kind::Money, m->scaled());
    };
    switch (c.kind) {
    case Cell::Kind::Null:
        return;
    case Cell::Kind::Int:
        switch (type) {
        // An integer under a DateTime field is kept as an integer, as toDateTimeField returns it
        // unchanged.
        case FieldType::Unknown: case FieldType::Int: case FieldType::DateTime: return;
        case FieldType::Bool: return to(Cell::Kind::Bool, c.i != 0);
        case FieldType::Money: return toMoney(moneyFromUnits(c.i));
        case FieldType::Float:
            c.kind = Cell::Kind::Float;
            c.d = double(c.i);
            return;
        // Int to Text breaks out to the general path, which writes the decimal text into the text
        // store.
        case FieldType::Text: break;
        }
        break;
    case Cell::Kind::Float:
        switch (type) {
        case FieldType::Unknown: case FieldType::Float: case FieldType::DateTime: return;
        case FieldType::Bool: return to(Cell::Kind::Bool, c.d != 0);
        case FieldType::Money: return toMoney(moneyFromDouble(c.d));
        case FieldType::Int:
            // A non-integral or out-of-range double stays a Float cell, never cut.
            if (auto n = integralDouble(c.d))
                to(Cell::Kind::Int, *n);
            return;
        case FieldType::Text: break;
        }
        break;
    case Cell::Kind::Text:
        if (type == FieldType::Unknown || type == FieldType::Text)
            return;
        if (type == FieldType::DateTime) {
            qint64 packed = 0;
            // Only the exact stored form is taken here; other date texts (with 'T' or a fraction)
            // fall through to dateTimeFromText via the general path.
            if (storedDateTime(table.textOf(c), packed)) {
                c.kind = Cell::Kind::DateTime;
                c.i = packed;
                return;
            }
        }
        break;
    // Bool, Money, DateTime and Other cells, and every pair not settled above, take the general
    // path.
    default:
        break;
    }
    // Reads the cell as a QVariant, converts it and stores the result over the same cell; a text
    // result is appended to the store as a new entry.
    table.set(c, convertToFieldType(table.value(c), type));
}

namespace {

QDateTime dateTimeOfCell(qint64 packed)
{
    // The inverse of the packing in CellTable::set: Julian day from the high 32 bits, milliseconds
    // of the day from the low 32.
    return QDateTime(QDate::fromJulianDay(packed >> 32), QTime::fromMSecsSinceStartOfDay(int(packed & 0xffffffff)));
}

BindValue spilled(BindValue::Kind kind, QByteArray bytes, std::vector<QByteArray>& spill)
{
    // The view points at the bytes owned by the QByteArray kept in spill, so spill must outlive
    // the bound statement.
    spill.push_back(std::move(bytes));
    BindValue b;
    b.kind = kind;
    b.bytes = std::string_view(spill.back().constData(), size_t(spill.back().size()));
    return b;
}

// A value as a backend binds its QVariant: integers of every width as integers, floats as
// doubles, a date as its midnight, a date-time of another time spec as the text of its own
// date and time, anything else as its text.
BindValue bindValueOfVariant(const QVariant& v, std::vector<QByteArray>& spill)
{
    BindValue b;
    // Both an invalid and a typed-null QVariant bind as Null.
    if (!v.isValid() || v.isNull())
        return b;
    const auto as = [&b](BindValue::Kind kind, qint64 i) {
        b.kind = kind;
        b.i = i;
        return b;
    };
    switch (v.typeId()) {
    case QMetaType::Bool:
        return as(BindValue::Kind::Bool, v.toBool() ? 1 : 0);
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Long: case QMetaType::ULong:
        return as(BindValue::Kind::Int, v.toLongLong());
    case QMetaType::ULongLong:
        return as(BindValue::Kind::Int, qint64(v.toULongLong()));
    case QMetaType::Double: case QMetaType::Float:
        b.kind = BindValue::Kind::Float;
        b.d = v.toDouble();
        return b;
    case QMetaType::QByteArray:
        return spilled(BindValue::Kind::Blob, v.toByteArray(), spill);
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (d.isValid())
            return as(BindValue::Kind::DateTime, qint64(quint64(d.toJulianDay()) << 32));
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Only a valid local date-time is packed; any other is bound as the text of its own date
        // and time, with no zone conversion.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
            return as(BindValue::Kind::DateTime,
                      qint64(quint64(dt.date().toJulianDay()) << 32 | quint64(dt.time().msecsSinceStartOfDay())));
        return spilled(BindValue::Kind::Text, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(), spill);
    }
    default:
        if (v.metaType() == QMetaType::fromType<Money>())
            return as(BindValue::Kind::Money, v.value<Money>().scaled());
        break;
    }
    // Everything not handled above, an invalid QDate included, binds as its text.
    return spilled(BindValue::Kind::Text, v.toString().toUtf8(), spill);
}

} // namespace

BindValue bindValueOf(const CellTable& table, const Cell& c, FieldType type, std::vector<QByteArray>& spill)
{
    // The pairs a copy meets, without a QVariant; every other one through it.
    BindValue b;
    const auto as = [&b](BindValue::Kind kind, qint64 i) {
        b.kind = kind;
        b.i = i;
        return b;
    };
    switch (c.kind) {
    case Cell::Kind::Null:
        return b;
    case Cell::Kind::Bool:
        if (type == FieldType::Bool || type == FieldType::Unknown)
            return as(BindValue::Kind::Bool, c.i != 0);
        // A bit under an Int field binds as 0 or 1.
        if (type == FieldType::Int)
            return as(BindValue::Kind::Int, c.i != 0);
        break;
    case Cell::Kind::Int:
        if (type == FieldType::Int || type == FieldType::Unknown)
            return as(BindValue::Kind::Int, c.i);
        if (type == FieldType::Bool)
            return as(BindValue::Kind::Bool, c.i != 0);
        // Units become ten-thousandths by multiplying with Money::Scale, only when that cannot
        // overflow; otherwise the QVariant route keeps the integer.
        if (type == FieldType::Money && c.i <= INT64_MAX / Money::Scale && c.i >= INT64_MIN / Money::Scale)
            return as(BindValue::Kind::Money, c.i * Money::Scale);
        break;
    case Cell::Kind::Money:
        if (type == FieldType::Money || type == FieldType::Unknown)
            return as(BindValue::Kind::Money, c.i);
        break;
    case Cell::Kind::Float:
        if (type == FieldType::Float || type == FieldType::Unknown) {
            b.kind = BindValue::Kind::Float;
            b.d = c.d;
            return b;
        }
        if (type == FieldType::Money) {
            if (const std::optional<Money> m = Money::fromDouble(c.d))
                return as(BindValue::Kind::Money, m->scaled());
            // An amount that does not convert binds as the double it was, as convertToFieldType
            // would leave it.
            b.kind = BindValue::Kind::Float;   // kept as it came
            b.d = c.d;
            return b;
        }
        break;
    case Cell::Kind::DateTime:
        if (type == FieldType::DateTime || type == FieldType::Unknown)
            return as(BindValue::Kind::DateTime, c.i);
        break;
    case Cell::Kind::Text:
        if (type == FieldType::Text || type == FieldType::Unknown) {
            b.kind = BindValue::Kind::Text;
            // The view points into the table's text store, so the table must stay unchanged until
            // the statement has run.
            b.bytes = table.textOf(c);
            return b;
        }
        break;
    case Cell::Kind::Other:
        break;
    }
    // Every other pair, including Other cells and text under a non-text field, converts through
    // its QVariant; a result that needs bytes is kept in spill.
    return bindValueOfVariant(convertToFieldType(table.value(c), type), spill);
}

QVariant variantOf(const BindValue& v)
{
    switch (v.kind) {
    case BindValue::Kind::Null: return QVariant();
    case BindValue::Kind::Bool: return QVariant(v.i != 0);
    case BindValue::Kind::Int: return QVariant(qlonglong(v.i));
    case BindValue::Kind::Float: return QVariant(v.d);
    case BindValue::Kind::Money: return QVariant::fromValue(Money::fromScaled(v.i));
    case BindValue::Kind::DateTime: return QVariant(dateTimeOfCell(v.i));
    case BindValue::Kind::Text: return QVariant(QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size())));
    // Text and Blob copy their bytes, so the returned QVariant no longer depends on the table or
    // spill.
    case BindValue::Kind::Blob: return QVariant(QByteArray(v.bytes.data(), qsizetype(v.bytes.size())));
    }
    return QVariant();
}

RawResult toRawResult(Result&& r)
{
    RawResult out;
    out.hasResultSet = r.hasResultSet;
    // A Result without a field list gives an empty field vector.
    if (r.fields)
        out.fields = *r.fields;
    out.rowsAffected = r.rowsAffected;
    out.rows.reserve(r.rows.rowCount());
    for (size_t i = 0; i < r.rows.rowCount(); ++i) {
        std::vector<QVariant> row;
        row.reserve(size_t(r.rows.width()));
        // width() includes any extra cells past the fields, so each row has that many values.
        for (int c = 0; c < r.rows.width(); ++c)
            row.push_back(r.rows.value(i, c));
        out.rows.push_back(std::move(row));
    }
    return out;
}

Result toResult(RawResult&& r, int extra)
{
    Result out;
    out.hasResultSet = r.hasResultSet;
    out.fields = std::make_shared<const std::vector<FieldDef>>(std::move(r.fields));
    out.rowsAffected = r.rowsAffected;
    // Each row is extra cells wider than the field list, and those cells stay null here.
    out.rows = CellTable(int(out.fields->size()) + extra);
    for (const auto& row : r.rows) {
        Cell* cells = out.rows.appendRow();
        // A short raw row leaves its remaining cells null; values past the field count are
        // dropped.
        for (size_t c = 0; c < row.size() && c < out.fields->size(); ++c)
            out.rows.set(cells[c], row[c]);
    }
    return out;
}

} // namespace db
