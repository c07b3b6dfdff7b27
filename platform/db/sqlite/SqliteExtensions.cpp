#include "SqliteExtensions.h"
#include "SqliteFunctionValues.h"

#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace db::sqlite {

namespace {

// Sort weight of one character: case folded, Ё placed right after Е.
inline uint weight(QChar c)
{
    const char16_t f = c.toCaseFolded().unicode();
    if (f == u'ё')
        return (uint(u'е') << 1) | 1u;
    return uint(f) << 1;
}

QStringView trimRightBlanks(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.first(n);
}

// A statement that a function runs itself failed: its text with its code, so that a lock, a
// failing disk or a damaged file reaches the caller as what it is, not as a plain error.
void resultEngineError(sqlite3_context* ctx, sqlite3* db, int rc)
{
    resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_result_error_code(ctx, rc);
}

int collateTsqlCi(void*, int la, const void* a, int lb, const void* b)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    // ASCII fast path: fold A-Z, ignore trailing blanks.
    while (la > 0 && pa[la - 1] == ' ')
        --la;
    while (lb > 0 && pb[lb - 1] == ' ')
        --lb;
    int i = 0;
    for (; i < la && i < lb; ++i) {
        unsigned char ca = pa[i], cb = pb[i];
        if ((ca | cb) & 0x80)
            break;
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i == la || i == lb) {
        if (i == la && i == lb)
            return 0;
        if (i == la && i < lb && !(pb[i] & 0x80))
            return -1;
        if (i == lb && i < la && !(pa[i] & 0x80))
            return 1;
    }
    return compareTsqlCi(QString::fromUtf8(reinterpret_cast<const char*>(pa) + i, la - i),
                         QString::fromUtf8(reinterpret_cast<const char*>(pb) + i, lb - i));
}

// A LIKE pattern compiled into steps. Every step but AnyRun ('%') takes exactly one
// character of the text, which is what lets the matcher keep a single backtrack point.
struct LikeStep {
    enum Kind : quint8 { AnyRun, AnyOne, Weight, Bracket, Set };
    Kind kind;
    bool negate = false;
    uint weight = 0;           // Weight: the character's sort weight
    qsizetype firstRange = 0;  // Set: its ranges of weights in LikePattern::ranges
    qsizetype rangeCount = 0;
};

struct LikePattern {
    QChar escape;
    std::vector<LikeStep> steps;
    std::vector<std::pair<uint, uint>> ranges;
};

// pattern[p] is '['. Adds the class and moves p past its ']'; false (nothing added) when
// there is no closing bracket. A ']' right after '[' or '[^' belongs to the class.
bool compileSet(QStringView pattern, qsizetype& p, LikePattern& out)
{
    qsizetype q = p + 1;
    LikeStep step{LikeStep::Set};
    if (q < pattern.size() && pattern[q] == u'^') {
        step.negate = true;
        ++q;
    }
    step.firstRange = qsizetype(out.ranges.size());
    bool first = true;
    while (q < pattern.size() && (pattern[q] != u']' || first)) {
        first = false;
        const uint lo = weight(pattern[q]);
        if (q + 2 < pattern.size() && pattern[q + 1] == u'-' && pattern[q + 2] != u']') {
            out.ranges.emplace_back(lo, weight(pattern[q + 2]));
            q += 3;
        } else {
            out.ranges.emplace_back(lo, lo);
            ++q;
        }
    }
    if (q >= pattern.size()) {
        out.ranges.resize(size_t(step.firstRange));
        return false;
    }
    step.rangeCount = qsizetype(out.ranges.size()) - step.firstRange;
    out.steps.push_back(step);
    p = q + 1;
    return true;
}

LikePattern compileLike(QStringView pat, QChar esc)
{
    LikePattern out;
    out.escape = esc;
    qsizetype p = 0;
    while (p < pat.size()) {
        const QChar pc = pat[p];
        if (!esc.isNull() && pc == esc && p + 1 < pat.size()) {
            out.steps.push_back({LikeStep::Weight, false, weight(pat[p + 1])});
            p += 2;
        } else if (pc == u'%') {
            if (out.steps.empty() || out.steps.back().kind != LikeStep::AnyRun)
                out.steps.push_back({LikeStep::AnyRun});
            ++p;
        } else if (pc == u'_') {
            out.steps.push_back({LikeStep::AnyOne});
            ++p;
        } else if (pc == u'[') {
            if (!compileSet(pat, p, out)) {
                out.steps.push_back({LikeStep::Bracket}); // unclosed: a plain '['
                ++p;
            }
        } else {
            out.steps.push_back({LikeStep::Weight, false, weight(pc)});
            ++p;
        }
    }
    return out;
}

bool stepTakes(const LikePattern& pat, const LikeStep& step, QChar c)
{
    switch (step.kind) {
    case LikeStep::AnyOne:
        return true;
    case LikeStep::Weight:
        return weight(c) == step.weight;
    case LikeStep::Bracket:
        return c == u'[';
    case LikeStep::Set: {
        const uint w = weight(c);
        bool hit = false;
        for (qsizetype r = step.firstRange; r < step.firstRange + step.rangeCount && !hit; ++r)
            hit = w >= pat.ranges[size_t(r)].first && w <= pat.ranges[size_t(r)].second;
        return hit != step.negate;
    }
    case LikeStep::AnyRun:
        break;
    }
    return false;
}

// Wildcard matching with one backtrack point: on a mismatch only the latest '%' takes one
// more character. Earlier '%'s never need to grow, since every other step takes exactly one
// character; so the work is at most text length × steps, never exponential.
bool matchLike(const LikePattern& pat, QStringView s)
{
    const auto& steps = pat.steps;
    const qsizetype m = qsizetype(steps.size());
    qsizetype i = 0;
    qsizetype k = 0;
    qsizetype runStep = -1; // the latest '%' seen
    qsizetype runText = 0;  // where the text after it resumes
    while (i < s.size()) {
        if (k < m && steps[size_t(k)].kind == LikeStep::AnyRun) {
            runStep = k++;
            runText = i;
        } else if (k < m && stepTakes(pat, steps[size_t(k)], s[i])) {
            ++k;
            ++i;
        } else if (runStep >= 0) {
            k = runStep + 1;
            i = ++runText;
        } else {
            return false;
        }
    }
    while (k < m && steps[size_t(k)].kind == LikeStep::AnyRun)
        ++k;
    return k == m;
}

void deleteLikePattern(void* p) { delete static_cast<LikePattern*>(p); }

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            resultError(ctx, QStringLiteral("ESCAPE должен быть одним символом"));
            return;
        }
        esc = e[0];
    }
    // A constant pattern is compiled once per statement: SQLite keeps it as auxiliary data
    // of argument 0 for as long as that argument stays the same.
    std::unique_ptr<LikePattern> fresh;
    const auto* pattern = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern || pattern->escape != esc) {
        fresh = std::make_unique<LikePattern>(compileLike(textArg(argv[0]), esc));
        pattern = fresh.get();
    }
    sqlite3_result_int(ctx, matchLike(*pattern, textArg(argv[1])) ? 1 : 0);
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deleteLikePattern);
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, trimRightBlanks(textArg(argv[0])).size());
}

void fnSide(sqlite3_context* ctx, sqlite3_value** argv, bool right)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return resultError(ctx, QStringLiteral("Недопустимая длина в функции %1").arg(right ? "RIGHT" : "LEFT"));
    const QString s = textArg(argv[0]);
    resultText(ctx, right ? s.right(n) : s.left(n));
}
void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) { fnSide(ctx, argv, true); }
void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) { fnSide(ctx, argv, false); }

// Date part of a stored or typed date text; null when the value is no date.
QDateTime dateArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    const QString norm = normaliseDateText(textArg(v));
    return norm.isEmpty() ? QDateTime() : QDateTime::fromString(norm, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void fnDatePart(sqlite3_context* ctx, sqlite3_value** argv, int part)
{
    const QDateTime d = dateArg(argv[0]);
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, part == 0 ? d.date().year() : part == 1 ? d.date().month() : d.date().day());
}
void fnYear(sqlite3_context* ctx, int, sqlite3_value** argv) { fnDatePart(ctx, argv, 0); }
void fnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) { fnDatePart(ctx, argv, 1); }
void fnDay(sqlite3_context* ctx, int, sqlite3_value** argv) { fnDatePart(ctx, argv, 2); }

// round(x, s) of a decimal value as SQL Server stores it in a decimal(p, s) column: the
// exact four-decimal amount, rounded half away from zero (binary rounding of a REAL such as
// 1.2345 would give 1.234).
void fnRoundDecimal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (t == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const int scale = std::clamp(sqlite3_value_int(argv[1]), 0, 4);
    std::optional<Money> m;
    if (t == SQLITE_TEXT) {
        const QString text = textArg(argv[0]);
        m = Money::parseRounded(text);
        bool ok = false;
        if (const double d = text.toDouble(&ok); !m && ok)
            m = Money::fromDouble(d);
    } else {
        m = Money::fromDouble(sqlite3_value_double(argv[0]));
    }
    if (!m)
        return sqlite3_result_value(ctx, argv[0]);
    const qint64 v = m->rounded(scale, Rounding::HalfAwayFromZero).scaled();
    if (v % 10000 == 0)
        sqlite3_result_int64(ctx, v / 10000);
    else
        sqlite3_result_double(ctx, double(v) / 10000.0);
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // GETDATE is the server's local time (SQLite's 'now' would be UTC).
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool isNumericText(const QString& raw)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\$?[+-]?(\\d[\\d,]*)?(\\.\\d*)?([eE][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    bool digit = false;
    for (QChar c : s)
        digit = digit || c.isDigit();
    // A lone sign, currency sign or point is numeric for T-SQL; "e5" alone is not.
    return digit || s.size() == 1;
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_int(ctx, 0);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 1);
    default: return sqlite3_result_int(ctx, isNumericText(textArg(argv[0])) ? 1 : 0);
    }
}

void fnBit(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, sqlite3_value_int64(argv[0]) != 0);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0.0);
    default: {
        const QString s = textArg(argv[0]).trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 1);
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return sqlite3_result_int(ctx, 0);
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            return resultError(ctx, QStringLiteral("Ошибка преобразования значения '%1' в тип bit").arg(s));
        return sqlite3_result_int(ctx, d != 0.0);
    }
    }
}

void fnDateTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* session = static_cast<Session*>(sqlite3_user_data(ctx));
    const QString text = textArg(argv[0]);
    const QString norm = sessionDateText(text, session);
    if (norm.isEmpty())
        return resultError(ctx, QStringLiteral("Ошибка преобразования текста '%1' в дату").arg(text));
    resultText(ctx, norm);
}

// SUBSTRING(s, start, length): positions before 1 count towards the length.
void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (length < 0)
        return resultError(ctx, QStringLiteral("Недопустимая длина в функции SUBSTRING"));
    const QString s = textArg(argv[0]);
    const qint64 first = std::max<qint64>(start, 1);
    const qint64 last = std::min<qint64>(start > std::numeric_limits<qint64>::max() - length ? s.size() : start + length - 1,
                                         s.size());
    resultText(ctx, last < first ? QString() : s.mid(first - 1, last - first + 1));
}

// UPPER and LOWER map each character to one (simple case mapping, as SQL Server does: "ß"
// stays "ß"), over all of Unicode.
void fnCase(sqlite3_context* ctx, sqlite3_value** argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString s = textArg(argv[0]);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            const char32_t m = upper ? QChar::toUpper(c) : QChar::toLower(c);
            if (QChar::requiresSurrogates(m)) {
                s[i] = QChar(QChar::highSurrogate(m));
                s[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        s[i] = upper ? s[i].toUpper() : s[i].toLower();
    }
    resultText(ctx, s);
}
void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) { fnCase(ctx, argv, true); }
void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) { fnCase(ctx, argv, false); }

// REPLACE(s, find, with): occurrences of `find` as TSQL_CI compares characters (case
// folded, Ё apart from Е), left to right, none overlapping; an empty `find` changes nothing.
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    const QString find = textArg(argv[1]);
    const QString with = textArg(argv[2]);
    if (find.isEmpty())
        return resultText(ctx, s);
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        bool hit = i + find.size() <= s.size();
        for (qsizetype k = 0; hit && k < find.size(); ++k)
            hit = weight(s[i + k]) == weight(find[k]);
        if (hit) {
            out += with;
            i += find.size();
        } else {
            out += s[i++];
        }
    }
    resultText(ctx, out);
}

// A text's values stop at 8000 characters, as varchar's do.
constexpr qint64 kTextLimit = 8000;

// REPLICATE(s, n): s n times; a negative n gives NULL.
void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]);
    QString out;
    for (qint64 k = 0; k < n && out.size() < kTextLimit && !s.isEmpty(); ++k)
        out += s;
    out.truncate(kTextLimit);
    resultText(ctx, out);
}

// SPACE(n): n blanks; a negative n gives NULL.
void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    resultText(ctx, QString(std::min(n, kTextLimit), u' '));
}

// OBJECT_ID('name'[, 'U']): the rowid of the table in sqlite_master ("#x" and
// "tempdb..#x" in the connection's temp schema), NULL when absent.
void fnObjectId(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString name = textArg(argv[0]).trimmed();
    if (name.startsWith(u"tempdb..", Qt::CaseInsensitive))
        name = name.mid(8);
    QStringList parts = name.split(u'.');
    name = parts.last();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    const bool temp = name.startsWith(u'#');
    const char* sql = temp ? "SELECT rowid FROM temp.sqlite_master WHERE type IN ('table','view') AND name = ?1"
                           : "SELECT rowid FROM main.sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE";
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr); rc != SQLITE_OK)
        return resultEngineError(ctx, db, rc);
    const QByteArray u = name.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        sqlite3_result_int64(ctx, sqlite3_column_int64(st, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    else
        resultEngineError(ctx, db, rc);
    sqlite3_finalize(st);
}

// Buh.dbo.qelGetPrUch(IdTovOt): retail-price accounting flag of the document's
// subdivision record; 0 when it holds none. The document lists call it twice per row: its
// statement is prepared once per handle and kept in the function's data (finalized by the
// handle's owner with the handle's other statements; the data only forgets it).
struct PrUchStatement {
    sqlite3_stmt* st = nullptr;
};

void fnQelGetPrUch(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto* cached = static_cast<PrUchStatement*>(sqlite3_user_data(ctx));
    if (!cached->st) {
        if (const int rc = sqlite3_prepare_v3(db, "SELECT ifnull(PrUch, 0) FROM Buh.tbTovOtSh WHERE IdTovOt = ?1", -1,
                                              SQLITE_PREPARE_PERSISTENT, &cached->st, nullptr);
            rc != SQLITE_OK) {
            sqlite3_finalize(cached->st);
            cached->st = nullptr;
            return resultEngineError(ctx, db, rc);
        }
    }
    sqlite3_stmt* q = cached->st;
    sqlite3_bind_value(q, 1, argv[0]);
    // No row: the flag is 0. A failed read is no 0: the document's prices would be wrong.
    const int rc = sqlite3_step(q);
    const int r = rc == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        resultEngineError(ctx, db, rc);
    else
        sqlite3_result_int(ctx, r != 0);
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
}

void forgetPrUch(void* p) { delete static_cast<PrUchStatement*>(p); }

void check(sqlite3* h, int rc)
{
    if (rc != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
}

} // namespace

int compareTsqlCi(QStringView a, QStringView b)
{
    a = trimRightBlanks(a);
    b = trimRightBlanks(b);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint wa = weight(a[i]), wb = weight(b[i]);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool tsqlLike(QStringView pattern, QStringView text, QChar escape)
{
    return matchLike(compileLike(pattern, escape), text);
}

QString sessionDateText(const QString& text, const Session* session)
{
    // Month first (MDY) for dotted texts when the session has not asked for DMY: the parts
    // are swapped before reading, since "12.31.49" is no date read day first.
    static const QRegularExpression dotted(QStringLiteral("^\\s*(\\d{1,2})([./-])(\\d{1,2})\\2(.*)$"));
    const auto m = session && !session->dayFirst ? dotted.match(text) : QRegularExpressionMatch();
    if (m.hasMatch())
        return normaliseDateText(m.captured(3) + m.captured(2) + m.captured(1) + m.captured(2) + m.captured(4));
    return normaliseDateText(text);
}

QString normaliseDateText(const QString& raw)
{
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*$"));
    static const QRegularExpression dmy(QStringLiteral(
        "^\\s*(\\d{1,2})([./-])(\\d{1,2})\\2(\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?\\s*$"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (const auto m = iso.match(raw); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        se = m.captured(6).toInt();
    } else if (const auto m2 = dmy.match(raw); m2.hasMatch()) {
        d = m2.captured(1).toInt();
        mo = m2.captured(3).toInt();
        y = m2.captured(4).toInt();
        if (m2.captured(4).size() == 2)
            y += y < 50 ? 2000 : 1900; // SQL Server's two-digit year cutoff 2049
        h = m2.captured(5).toInt();
        mi = m2.captured(6).toInt();
        se = m2.captured(7).toInt();
    } else {
        return {};
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || se > 59)
        return {};
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(y, 4, 10, QChar(u'0')).arg(mo, 2, 10, QChar(u'0')).arg(d, 2, 10, QChar(u'0'))
        .arg(h, 2, 10, QChar(u'0')).arg(mi, 2, 10, QChar(u'0')).arg(se, 2, 10, QChar(u'0'));
}

void finalizeStatements(sqlite3* h)
{
    while (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr))
        sqlite3_finalize(st);
}

void registerTsqlExtensions(sqlite3* h, Session* session)
{
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(h, sqlite3_create_collation_v2(h, "TSQL_CI", SQLITE_UTF8, nullptr, collateTsqlCi, nullptr));
    check(h, sqlite3_create_function_v2(h, "like", 2, det, nullptr, fnLike, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "like", 3, det, nullptr, fnLike, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_len", 1, det, nullptr, fnLen, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_right", 2, det, nullptr, fnRight, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_left", 2, det, nullptr, fnLeft, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_substring", 3, det, nullptr, fnSubstring, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_upper", 1, det, nullptr, fnUpper, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_lower", 1, det, nullptr, fnLower, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_replace", 3, det, nullptr, fnReplace, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_replicate", 2, det, nullptr, fnReplicate, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_space", 1, det, nullptr, fnSpace, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_year", 1, det, nullptr, fnYear, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_month", 1, det, nullptr, fnMonth, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_day", 1, det, nullptr, fnDay, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_round", 2, det, nullptr, fnRoundDecimal, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_getdate", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_isnumeric", 1, det, nullptr, fnIsNumeric, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_bit", 1, det, nullptr, fnBit, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_datetime", 1, SQLITE_UTF8, session, fnDateTime, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_object_id", 1, SQLITE_UTF8, nullptr, fnObjectId, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "tsql_object_id", 2, SQLITE_UTF8, nullptr, fnObjectId, nullptr, nullptr, nullptr));
    check(h, sqlite3_create_function_v2(h, "qelgetpruch", 1, SQLITE_UTF8, new PrUchStatement, fnQelGetPrUch, nullptr,
                                       nullptr, forgetPrUch));
    registerTsqlConversions(h, session);
}

} // namespace db::sqlite
