#include "text/Cp1251.h"

#include "text/FileErrors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>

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

    // Converts all of [in, in+inLeft). On an unconvertible input unit of `unitSize` bytes,
    // writes `replacement` and skips the unit; without a replacement, stops there and returns
    // the unit's offset in the input. Returns -1 when everything was converted.
    qsizetype run(const char* in, size_t inLeft, size_t unitSize, const char* replacement,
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
            // EILSEQ, or EINVAL for a truncated unit at the end.
            if (!replacement)
                return qsizetype(src - in);
            const size_t skip = std::min(unitSize, inLeft);
            src += skip;
            inLeft -= skip;
            out.append(replacement, qsizetype(replacementSize));
        }
        return -1;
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
    conv.run(bytes.constData(), size_t(bytes.size()), 1, reinterpret_cast<const char*>(&replacement),
             sizeof replacement, utf16);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

namespace {

struct Encoded {
    QByteArray bytes;
    std::optional<char32_t> unencodable;
};

Encoded encode(const QString& text)
{
    if (text.isEmpty())
        return {};
    // UTF-32 input gives every character a fixed size, so the one that fails is found whole;
    // toUcs4() turns unpaired surrogates into U+FFFD, which cp1251 lacks too.
    const QList<uint> ucs4 = text.toUcs4();
    Converter conv("CP1251", Ucs4Host);
    Encoded e;
    e.bytes.reserve(ucs4.size());
    const qsizetype failed = conv.run(reinterpret_cast<const char*>(ucs4.constData()), size_t(ucs4.size()) * 4, 4,
                                      nullptr, 0, e.bytes);
    if (failed >= 0)
        e.unencodable = char32_t(ucs4[failed / 4]);
    return e;
}

} // namespace

UnencodableError::UnencodableError(char32_t character)
    : AppError(QStringLiteral("символ %1 нельзя записать в кодировке Windows-1251").arg(characterForMessage(character))),
      character_(character)
{
}

QByteArray toCp1251(const QString& text)
{
    Encoded e = encode(text);
    if (e.unencodable)
        throw UnencodableError(*e.unencodable);
    return std::move(e.bytes);
}

std::optional<char32_t> firstNonCp1251(const QString& text)
{
    return encode(text).unencodable;
}

QString characterForMessage(char32_t c)
{
    const QString shown = QString::fromUcs4(&c, 1);
    // A character that shows as nothing, or as a box, is named by its code.
    const QChar::Category category = QChar::category(c);
    const bool invisible = category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned
        || category == QChar::Other_PrivateUse || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || QChar::isMark(c) || QChar::isSpace(c);
    const QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return invisible ? code : QStringLiteral("«") + shown + QStringLiteral("»");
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

namespace {

// The length of the well-formed UTF-8 sequence at `i` (2 to 4), or 0 when there is none:
// no overlong forms, no surrogates, nothing past U+10FFFF.
int utf8SequenceAt(const QByteArray& bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0u; };
    const uint lead = at(i);
    int length = 0;
    uint low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

bool allLetters(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Whether the bytes are text an editor saved in UTF-8 rather than cp1251. A cp1251 text is
// hardly ever well-formed UTF-8: each of the letters А-я (0xC0-0xFF) would have to be
// followed by one to three bytes of 0x80-0xBF, so no two of them could stand side by side.
// Well-formed UTF-8 counts as cp1251 only when each of its sequences reads as letters in
// cp1251 and as no letter in UTF-8 ("Вё", U+00B8 in UTF-8). "дом" in UTF-8 reads as the
// letters "РґРѕРј" in cp1251, but it is letters in UTF-8 too: UTF-8.
bool isUtf8Text(const QByteArray& bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    bool utf8 = false;
    while (i < bytes.size()) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceAt(bytes, i);
        if (length == 0)
            return false;
        if (!utf8) {
            const QByteArray sequence = bytes.mid(i, length);
            utf8 = !allLetters(fromCp1251(sequence)) || allLetters(QString::fromUtf8(sequence));
        }
        i += length;
    }
    return utf8;
}

} // namespace

QString notCp1251Reason(const QByteArray& bytes)
{
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")) || bytes.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return QStringLiteral("он в кодировке UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("он в кодировке UTF-16");
    if (bytes.contains('\0'))
        return QStringLiteral("в нём есть нулевые байты");
    if (isUtf8Text(bytes))
        return QStringLiteral("он в кодировке UTF-8");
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
