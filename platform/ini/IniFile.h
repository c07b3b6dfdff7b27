#pragma once
// Profile files with the semantics of the Windows private-profile functions: section
// and key names match regardless of letter case (Cyrillic too), the first of duplicate
// sections or keys is the one read and written, values are read without surrounding
// blanks (spaces, tabs) and cut to 2047 characters, a missing file, section or key gives
// the caller's default. Text on disk is cp1251; new lines end in CR LF.
//
// Writes change only the line of the key (or add the section and/or key line) and leave
// every other byte of the file as it was. Each write replaces the file atomically: the
// new text goes to a temporary file in the same folder, which is renamed over the old one
// (text::replaceFile, which first removes what killed writes of the file left).
//
// Nothing is cached: every call reads the file anew. An IniFile may be used from any
// thread, but two writers of one file at the same time lose each other's changes.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <stdexcept>
#include "AppError.h"

#include <vector>

namespace ini {

// A profile file that cannot be read or written, or a name or value that cannot be
// stored; the message is Russian and names the file.
class IniError : public AppError {
public:
    using AppError::AppError;
};

// A value that the reader cannot take in the form it asks for.
class ConversionError : public IniError {
public:
    using IniError::IniError;
};

struct Options {
    // Files written get mode 0600 (the file may hold a password).
    bool ownerOnly = false;
};

// The text of a profile file in memory. Lines are kept as their raw bytes with their own
// line ends, so that lines nobody changes are written back byte for byte.
class IniDocument {
public:
    static IniDocument fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    bool hasSection(QStringView section) const;
    // The value trimmed of surrounding blanks, not cut; nullopt when section or key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;

    // Changes the first matching key of the first matching section, else adds the key
    // after the last non-blank line of that section, else appends section and key.
    // Throws IniError for an unstorable name or value (see invalidReason).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Appends an empty section when there is none of that name.
    void ensureSection(const QString& section);

    // Why the triple cannot be stored (empty when it can): empty names, a section name
    // with ']', a key name with '=' or starting with '[' or ';', a line break anywhere
    // would change the structure of the file on the next read; a character that cp1251
    // lacks could not be read back.
    static QString invalidReason(const QString& section, const QString& key, const QString& value);

private:
    struct Line {
        QByteArray text; // without the line end
        QByteArray eol;  // "\r\n", "\n", "\r", or empty for a last line without one
    };
    qsizetype findSection(QStringView section) const;
    void appendLine(const QByteArray& text);

    std::vector<Line> lines_;
};

class IniFile {
public:
    explicit IniFile(QString path, Options options = {});

    const QString& path() const { return path_; }

    // All readers throw IniError when the file exists but cannot be read, or is no cp1251
    // text (UTF-16 or UTF-32 with a byte-order mark, NUL bytes); writers then leave it as is.
    QString readString(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    // A decimal 32-bit integer with optional sign; anything else reads as the default.
    int readInteger(QStringView section, QStringView key, int defaultValue) const;
    // Any decimal number (non-zero is true, '.' as separator) or "True"/"False" in any
    // letter case; any other value, the empty one included, throws ConversionError.
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;

    // Creates file, section and key as needed. Throw IniError naming the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "-1" / "0"

    // The whole file; a missing file gives an empty document. Throws IniError, also for a
    // file that is no cp1251 text.
    IniDocument load() const;
    // Replaces the whole file atomically with the document. Throws IniError.
    void save(const IniDocument& document);

private:
    QString path_;
    Options options_;
};

} // namespace ini
