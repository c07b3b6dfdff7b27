/*
 * Reads and rewrites INI files stored in Windows-1251, keeping each line's bytes and line ending
 * as found. IniDocument holds the raw lines and parses each one afresh on every lookup, so
 * sections and keys are found by a case-insensitive linear scan, and untouched lines are written
 * back byte for byte. IniFile works on a path: each read call loads the whole file anew. Each
 * write loads the file, changes one value with setValue and replaces the file through
 * text::replaceFile. A missing file loads as an empty document, so the first write creates it.
 */
#include "ini/IniFile.h"

#include "text/Cp1251.h"
#include "text/FileErrors.h"
#include "text/FileReplace.h"

#include <QFile>
#include <QFileInfo>

namespace ini {

namespace {

// Values read are cut to this many characters; numbers and booleans are parsed from the cut text.
constexpr qsizetype MaxValueLength = 2047;
const QByteArray Crlf = QByteArrayLiteral("\r\n");

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed
};

Parsed parseLine(const QByteArray& raw)
{
    // Lines are judged after decoding and trimming blanks and tabs, so indented entries count too.
    const QString t = trimBlanks(text::fromCp1251(raw));
    Parsed p;
    if (t.startsWith(u'[')) {
        // A header without ']' takes the rest of the line as its name; text after ']' is ignored.
        const qsizetype close = t.indexOf(u']', 1);
        p.kind = Kind::Section;
        p.name = trimBlanks(close < 0 ? QStringView(t).mid(1) : QStringView(t).mid(1, close - 1));
        return p;
    }
    if (t.startsWith(u';'))
        return p;
    const qsizetype eq = t.indexOf(u'=');
    // A line with no '=' or starting with '=' is neither key nor section, and lookups pass over
    // it.
    if (eq <= 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(QStringView(t).left(eq));
    p.value = trimBlanks(QStringView(t).mid(eq + 1));
    return p;
}

[[noreturn]] void throwWriteError(const QString& path, const QString& reason)
{
    throw IniError(text::FileWriteError(path, reason).message());
}

} // namespace

namespace {

// Decimal number in the forms "12", "-1", "1.5", ".5", "2e3"; nullopt for anything else,
// otherwise whether it is non-zero.
std::optional<bool> numberIsNonZero(QStringView s)
{
    // For "-0.0e5" every digit is zero, so the result is false; "." and "1e" lack digits where
    // needed and give nullopt.
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool digits = false;
    bool nonZero = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        digits = true;
        nonZero = nonZero || s[i] != u'0';
    }
    if (i < s.size() && s[i] == u'.') {
        for (++i; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
            digits = true;
            nonZero = nonZero || s[i] != u'0';
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            ++i;
        if (i == expStart)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return nonZero;
}

std::optional<int> parseInt32(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return std::nullopt;
        v = v * 10 + (s[i].unicode() - u'0');
        // Checking against INT32_MAX + 1 inside the loop stops overflow on long inputs yet lets
        // -2147483648 through; the range check below then refuses +2147483648.
        if (v > qint64(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return int(v);
}

} // namespace

// ---- IniDocument ----------------------------------------------------------------------

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    // splitLines yields each line's text with its own ending, so toBytes rebuilds the file
    // exactly.
    for (text::RawLine& l : text::splitLines(bytes))
        doc.lines_.push_back({std::move(l.text), std::move(l.eol)});
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out;
    for (const Line& l : lines_)
        out += l.text + l.eol;
    return out;
}

qsizetype IniDocument::findSection(QStringView section) const
{
    // The first header with a matching name wins; a later duplicate section is never read or
    // written.
    for (qsizetype i = 0; i < qsizetype(lines_.size()); ++i) {
        const Parsed p = parseLine(lines_[size_t(i)].text);
        if (p.kind == Kind::Section && sameName(p.name, section))
            return i;
    }
    return -1;
}

bool IniDocument::hasSection(QStringView section) const
{
    return findSection(section) >= 0;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return std::nullopt;
    // Only lines up to the next header belong to the section; the first matching key among them is
    // returned.
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Parsed p = parseLine(lines_[i].text);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key && sameName(p.name, key))
            return p.value;
    }
    return std::nullopt;
}

namespace {

bool hasBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

// What cp1251 cannot hold would be stored as something else ('?'): it is refused instead.
QString unencodableReason(const QString& what, const QString& text)
{
    if (const std::optional<char32_t> c = text::firstNonCp1251(text))
        return QStringLiteral("%1 содержит символ %2, которого нет в кодировке Windows-1251")
            .arg(what, text::characterForMessage(*c));
    return {};
}

QString invalidSectionReason(const QString& section)
{
    // A name that is blank, holds ']' or a line break would not read back as the same header.
    if (trimBlanks(section).isEmpty() || section.contains(u']') || hasBreak(section))
        return QStringLiteral("недопустимое имя раздела \"%1\"").arg(section);
    return unencodableReason(QStringLiteral("имя раздела %1").arg(section), section);
}

} // namespace

QString IniDocument::invalidReason(const QString& section, const QString& key, const QString& value)
{
    if (QString reason = invalidSectionReason(section); !reason.isEmpty())
        return reason;
    const QString k = trimBlanks(key);
    // A key holding '=' would split at the wrong place, and one starting with '[' or ';' would
    // read back as a header or a comment.
    if (k.isEmpty() || key.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') || hasBreak(key))
        return QStringLiteral("недопустимое имя ключа \"%1\"").arg(key);
    if (QString reason = unencodableReason(QStringLiteral("имя ключа %1").arg(key), key); !reason.isEmpty())
        return reason;
    if (hasBreak(value))
        return QStringLiteral("значение ключа %1 раздела %2 содержит перевод строки").arg(key, section);
    return unencodableReason(QStringLiteral("значение ключа %1 раздела %2").arg(key, section), value);
}

void IniDocument::appendLine(const QByteArray& text)
{
    // A last line without an ending gets CRLF first, so the new line does not join it.
    if (!lines_.empty() && lines_.back().eol.isEmpty())
        lines_.back().eol = Crlf;
    lines_.push_back({text, Crlf});
}

void IniDocument::ensureSection(const QString& section)
{
    // An existing section is left as is; a new header goes at the end of the file.
    if (const QString reason = invalidSectionReason(section); !reason.isEmpty())
        throw IniError(reason.toStdString());
    if (findSection(section) < 0)
        appendLine(text::toCp1251(u'[' + section + u']'));
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    if (const QString reason = invalidReason(section, key, value); !reason.isEmpty())
        throw IniError(reason.toStdString());

    const qsizetype s = findSection(section);
    if (s < 0) {
        appendLine(text::toCp1251(u'[' + section + u']'));
        appendLine(text::toCp1251(key + u'=' + value));
        return;
    }
    // New keys go after the section's last non-blank line, so blank lines before the next header
    // stay below: in "[A]", "x=1", "", "[B]" a new y=2 lands between x=1 and the blank line.
    size_t lastContent = size_t(s);
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Parsed p = parseLine(lines_[i].text);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            // Keep the bytes up to '=' (the key as spelt in the file); '=' is 0x3D in cp1251.
            QByteArray& raw = lines_[i].text;
            // The new value follows '=' directly, without any blank the old line had after it.
            raw = raw.left(raw.indexOf('=') + 1) + text::toCp1251(value);
            return;
        }
        if (!trimBlanks(text::fromCp1251(lines_[i].text)).isEmpty())
            lastContent = i;
    }
    // The last content line may be the file's final line without an ending; it gets CRLF so the
    // inserted key starts its own line.
    if (lines_[lastContent].eol.isEmpty())
        lines_[lastContent].eol = Crlf;
    lines_.insert(lines_.begin() + qsizetype(lastContent) + 1, Line{text::toCp1251(key + u'=' + value), Crlf});
}

// ---- IniFile --------------------------------------------------------------------------

IniFile::IniFile(QString path, Options options) : path_(std::move(path)), options_(options) {}

IniDocument IniFile::load() const
{
    // A missing file is an empty document, not an error.
    if (!QFileInfo::exists(path_))
        return {};
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path_, text::fileErrorText(file)).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IniError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path_, text::fileErrorText(file)).toStdString());
    // A UTF-16 or binary file read as cp1251 would be garbage, and a write would replace it.
    if (const QString reason = text::notCp1251Reason(bytes); !reason.isEmpty())
        throw IniError(text::notCp1251Message(path_, reason).toStdString());
    return IniDocument::fromBytes(bytes);
}

void IniFile::save(const IniDocument& document)
{
    try {
        // Write errors from replaceFile are rethrown as IniError with the same message.
        text::replaceFile(path_, document.toBytes(), {.ownerOnly = options_.ownerOnly, .removeStale = true});
    } catch (const text::FileWriteError& e) {
        throw IniError(e.message());
    }
}

QString IniFile::readString(QStringView section, QStringView key, const QString& defaultValue) const
{
    const std::optional<QString> v = load().value(section, key);
    return v ? v->left(MaxValueLength) : defaultValue;
}

int IniFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    const std::optional<QString> v = load().value(section, key);
    if (!v)
        return defaultValue;
    // A value that is not a plain decimal 32-bit integer, such as "1.5" or "0x10", gives the
    // default rather than an error.
    return parseInt32(QStringView(*v).left(MaxValueLength)).value_or(defaultValue);
}

bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    const std::optional<QString> v = load().value(section, key);
    if (!v)
        return defaultValue;
    const QString s = v->left(MaxValueLength);
    // Numbers come first, so "-1", "2" and "0.0" read as true, true and false; then True and False
    // in any case; anything else throws ConversionError.
    if (const std::optional<bool> n = numberIsNonZero(s))
        return *n;
    if (sameName(s, u"True"))
        return true;
    if (sameName(s, u"False"))
        return false;
    throw ConversionError(QStringLiteral("'%1' не является допустимым логическим значением "
                                         "(раздел %2, ключ %3, файл %4)")
                              .arg(s, section, key, path_)
                              .toStdString());
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Checked before loading, so a bad name or value fails as a write error for this path without
    // the file being read; setValue repeats the check.
    if (const QString reason = IniDocument::invalidReason(section, key, value); !reason.isEmpty())
        throwWriteError(path_, reason);
    IniDocument doc = load();
    doc.setValue(section, key, value);
    save(doc);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    // True is stored as -1, which readBool reads back as true through its numeric path.
    writeString(section, key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

} // namespace ini
