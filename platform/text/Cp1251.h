#pragma once
// The Windows ANSI code page of the settings files (cp1251), through glibc iconv.
// Every function is reentrant (each call opens its own converter) and may be called
// from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include "AppError.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace text {

// A file that is missing or cannot be read; the message is Russian and names the file.
class FileError : public AppError {
public:
    using AppError::AppError;
};

// Decodes cp1251 bytes. The one byte cp1251 leaves undefined (0x98) becomes U+FFFD.
QString fromCp1251(const QByteArray& bytes);

// A character that cp1251 lacks. The message is Russian and names the character.
class UnencodableError : public AppError {
public:
    explicit UnencodableError(char32_t character);
    char32_t character() const noexcept { return character_; }

private:
    char32_t character_;
};

// Encodes to cp1251. Throws UnencodableError for the first character the code page lacks
// (U+FFFD, which a 0x98 byte reads as, included): nothing is ever stored as '?'.
QByteArray toCp1251(const QString& text);

// The first character of `text` that cp1251 lacks (an unpaired surrogate reads as U+FFFD);
// none when the whole text can be stored.
std::optional<char32_t> firstNonCp1251(const QString& text);

// A character as a message shows it: in «», or as its code (U+0301) when it would show as
// nothing (a control, format or combining character, a blank).
QString characterForMessage(char32_t c);

// The first line of a cp1251 text file, up to its first CR or LF (the whole file when it
// has none; empty for an empty file). A byte-order mark is not recognised: it becomes
// part of the text. Throws FileError when the file is missing or unreadable.
QString readFirstLineCp1251(const QString& path);

// One line of a text and the line break that ended it (empty for a last line without one).
struct RawLine {
    QByteArray text;
    QByteArray eol;
};
// Splits bytes at CR LF, LF or a lone CR; a break at the very end opens no further line.
std::vector<RawLine> splitLines(const QByteArray& bytes);

// Why `bytes` cannot be a cp1251 text, in Russian; empty when they can: a UTF-16 or UTF-32
// byte-order mark, a NUL byte, or well-formed UTF-8 holding characters beyond ASCII that do
// not read as cp1251 letters (an editor saved the file in UTF-8). A UTF-8 byte-order mark
// alone is not judged: before ASCII text it reads as text, as it always did.
QString notCp1251Reason(const QByteArray& bytes);

// The Russian message for a file that notCp1251Reason refuses: names the file and says that
// it was left unchanged.
QString notCp1251Message(const QString& path, const QString& reason);

// All lines of a cp1251 text file, split at CR LF, LF or a lone CR; a line break at the
// very end opens no further line, so an empty file has no lines. Throws FileError, also
// for a file that is no cp1251 text (see notCp1251Reason).
QStringList readLinesCp1251(const QString& path);

} // namespace text
