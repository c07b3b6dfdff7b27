#include "ini/IniFile.h"

#include "text/Cp1251.h"
#include "text/FileErrors.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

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
    const QString t = trimBlanks(text::fromCp1251(raw));
    Parsed p;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']', 1);
        p.kind = Kind::Section;
        p.name = trimBlanks(close < 0 ? QStringView(t).mid(1) : QStringView(t).mid(1, close - 1));
        return p;
    }
    if (t.startsWith(u';'))
        return p;
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(QStringView(t).left(eq));
    p.value = trimBlanks(QStringView(t).mid(eq + 1));
    return p;
}

QString osError(int code) { return text::systemErrorText(code); }

[[noreturn]] void throwWriteError(const QString& path, const QString& reason)
{
    throw IniError(QStringLiteral("Ошибка записи файла %1: %2").arg(path, reason).toStdString());
}

// The temporary file of a replacement: ".<name>.tmp" and a random number in base 36,
// hidden beside the file it replaces.
QString temporaryPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp");
}

// One attempt: writes `data` to a new file beside `path` and renames it over `path`, so
// that readers see either the old or the new file, never a half-written one. Returns false
// when the temporary file vanished before its rename (another program's clean-up took it).
bool writeAndRename(const QString& path, const QByteArray& data, bool ownerOnly)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(info.absolutePath() + u'/' + temporaryPrefix(info)
                                 + QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 lets the umask decide the mode of a new file, as for any file created.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throwWriteError(path, osError(errno));
    }
    if (fd < 0)
        throwWriteError(path, osError(EEXIST));

    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        throwWriteError(path, osError(code));
    };

    if (ownerOnly) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            fail(errno);
    } else if (existed) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            fail(errno);
    }

    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        throwWriteError(path, osError(code));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        if (code == ENOENT && QFileInfo(info.absolutePath()).isDir())
            return false;
        ::unlink(temp.constData());
        throwWriteError(path, osError(code));
    }
    return true;
}

} // namespace

void removeStaleTemporaryFiles(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = temporaryPrefix(info);
    const QDir folder = info.absoluteDir();
    // Only names of exactly this form: the prefix and 1 to 7 base-36 digits (a 32-bit number).
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView rest = QStringView(name).mid(prefix.size());
        const bool ours = name.startsWith(prefix) && !rest.isEmpty() && rest.size() <= 7
            && std::all_of(rest.begin(), rest.end(),
                           [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
        if (ours)
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

void replaceFile(const QString& path, const QByteArray& data, Options options)
{
    removeStaleTemporaryFiles(path);
    // Another instance of the program cleaning up beside the same file may take this one's
    // temporary file between its writing and its rename: then it is written again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (writeAndRename(path, data, options.ownerOnly))
            return;
    throwWriteError(path, osError(ENOENT));
}

namespace {

// Decimal number in the forms "12", "-1", "1.5", ".5", "2e3"; nullopt for anything else,
// otherwise whether it is non-zero.
std::optional<bool> numberIsNonZero(QStringView s)
{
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

QString invalidSectionReason(const QString& section)
{
    if (trimBlanks(section).isEmpty() || section.contains(u']') || hasBreak(section))
        return QStringLiteral("недопустимое имя раздела \"%1\"").arg(section);
    return {};
}

} // namespace

QString IniDocument::invalidReason(const QString& section, const QString& key, const QString& value)
{
    if (QString reason = invalidSectionReason(section); !reason.isEmpty())
        return reason;
    const QString k = trimBlanks(key);
    if (k.isEmpty() || key.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') || hasBreak(key))
        return QStringLiteral("недопустимое имя ключа \"%1\"").arg(key);
    if (hasBreak(value))
        return QStringLiteral("значение ключа %1 раздела %2 содержит перевод строки").arg(key, section);
    return {};
}

void IniDocument::appendLine(const QByteArray& text)
{
    if (!lines_.empty() && lines_.back().eol.isEmpty())
        lines_.back().eol = Crlf;
    lines_.push_back({text, Crlf});
}

void IniDocument::ensureSection(const QString& section)
{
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
    size_t lastContent = size_t(s);
    for (size_t i = size_t(s) + 1; i < lines_.size(); ++i) {
        const Parsed p = parseLine(lines_[i].text);
        if (p.kind == Kind::Section)
            break;
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            // Keep the bytes up to '=' (the key as spelt in the file); '=' is 0x3D in cp1251.
            QByteArray& raw = lines_[i].text;
            raw = raw.left(raw.indexOf('=') + 1) + text::toCp1251(value);
            return;
        }
        if (!trimBlanks(text::fromCp1251(lines_[i].text)).isEmpty())
            lastContent = i;
    }
    if (lines_[lastContent].eol.isEmpty())
        lines_[lastContent].eol = Crlf;
    lines_.insert(lines_.begin() + qsizetype(lastContent) + 1, Line{text::toCp1251(key + u'=' + value), Crlf});
}

// ---- IniFile --------------------------------------------------------------------------

IniFile::IniFile(QString path, Options options) : path_(std::move(path)), options_(options) {}

IniDocument IniFile::load() const
{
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
    replaceFile(path_, document.toBytes(), options_);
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
    return parseInt32(QStringView(*v).left(MaxValueLength)).value_or(defaultValue);
}

bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    const std::optional<QString> v = load().value(section, key);
    if (!v)
        return defaultValue;
    const QString s = v->left(MaxValueLength);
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
    writeString(section, key, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

} // namespace ini
