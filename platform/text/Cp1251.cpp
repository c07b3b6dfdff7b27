#include "text/Cp1251.h"

#include "text/FileErrors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace text {

namespace {

// Owns one iconv descriptor; iconv_t may not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv: нет преобразования ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of [in, in+inLeft). On an unconvertible input unit of `unitSize`
    // bytes, writes `replacement` and skips the unit.
    void run(const char* in, size_t inLeft, size_t unitSize, const char* replacement,
             size_t replacementSize, QByteArray& out)
    {
        auto* src = const_cast<char*>(in);
        char buf[4096];
        while (inLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t rc = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
            out.append(buf, qsizetype(dst - buf));
            if (rc != size_t(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a truncated unit at the end: replace and skip it.
            const size_t skip = std::min(unitSize, inLeft);
            src += skip;
            inLeft -= skip;
            out.append(replacement, qsizetype(replacementSize));
        }
    }

private:
    iconv_t cd_;
};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* Utf16Host = "UTF-16LE";
constexpr const char* Ucs4Host = "UTF-32LE";
#else
constexpr const char* Utf16Host = "UTF-16BE";
constexpr const char* Ucs4Host = "UTF-32BE";
#endif

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw FileError(QStringLiteral("Файл не найден: %1").arg(path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Ошибка чтения файла %1: %2")
                            .arg(path, fileErrorText(file))
                            .toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Ошибка чтения файла %1: %2")
                            .arg(path, fileErrorText(file))
                            .toStdString());
    return bytes;
}

} // namespace

QString fromCp1251(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    Converter conv(Utf16Host, "CP1251");
    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    const char16_t replacement = u'\uFFFD';
    conv.run(bytes.constData(), size_t(bytes.size()), 1,
             reinterpret_cast<const char*>(&replacement), sizeof replacement, utf16);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray toCp1251(const QString& text)
{
    if (text.isEmpty())
        return {};
    // UTF-32 input gives every character a fixed size, so an unconvertible one is
    // skipped whole; toUcs4() already turns unpaired surrogates into U+FFFD.
    const QList<uint> ucs4 = text.toUcs4();
    Converter conv("CP1251", Ucs4Host);
    QByteArray out;
    out.reserve(ucs4.size());
    conv.run(reinterpret_cast<const char*>(ucs4.constData()), size_t(ucs4.size()) * 4, 4,
             "?", 1, out);
    return out;
}

QString readFirstLineCp1251(const QString& path)
{
    const QByteArray bytes = readAll(path);
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return fromCp1251(bytes.left(end));
}

std::vector<RawLine> splitLines(const QByteArray& bytes)
{
    std::vector<RawLine> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        const qsizetype eolLen = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        lines.push_back({bytes.mid(start, i - start), bytes.mid(i, eolLen)});
        i += eolLen;
        start = i;
    }
    if (start < bytes.size())
        lines.push_back({bytes.mid(start), QByteArray()});
    return lines;
}

QString notCp1251Reason(const QByteArray& bytes)
{
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")) || bytes.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return QStringLiteral("он в кодировке UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("он в кодировке UTF-16");
    if (bytes.contains('\0'))
        return QStringLiteral("в нём есть нулевые байты");
    return {};
}

QString notCp1251Message(const QString& path, const QString& reason)
{
    return QStringLiteral("Файл %1 не прочитан: %2, а ожидается текст в кодировке Windows-1251. "
                          "Файл оставлен без изменений.")
        .arg(path, reason);
}

QStringList readLinesCp1251(const QString& path)
{
    const QByteArray bytes = readAll(path);
    if (const QString reason = notCp1251Reason(bytes); !reason.isEmpty())
        throw FileError(notCp1251Message(path, reason).toStdString());
    QStringList lines;
    for (const RawLine& l : splitLines(bytes))
        lines << fromCp1251(l.text);
    return lines;
}

} // namespace text
