#pragma once
// The workstation's settings files in the executable's folder: Vorn.ini (operator
// settings, read at the moment of use, never cached) and blankCode.xml (the blank form
// code of each subdivision). Main thread only.

#include "AppError.h"
#include "UtilUnit.h"
#include "ini/IniFile.h"

#include <QDomDocument>
#include <QString>
#include <QStringView>
#include <array>
#include <stdexcept>

// ---- Vorn.ini -------------------------------------------------------------------------

// The keys the settings dialog edits (every key but Login and Password).
struct VornSettings {
    QString exportPath;
    QString proxyIp;
    QString proxySocket;
    bool dopUnn = false;
    int visible = 0;
    QString startNumber;
    bool remoteStatus = false;
};

// Readers throw ini::IniError when the file exists but cannot be read; remoteStatus() also
// ini::ConversionError for a value that is neither a number nor "True"/"False".
// Writers throw ini::IniError naming the file; each writes one key atomically, so the keys
// written before a failing one stay written. Written files are readable by the owner only
// (the file may hold the proxy password).
class VornIni {
public:
    static constexpr QStringView FileName = u"Vorn.ini";
    static constexpr QStringView DefaultStartNumber = u"1000000000";

    // `folder`: where the file lies; the program passes nothing and gets its own folder.
    explicit VornIni(const QString& folder = ExecutableDir());

    const QString& path() const { return file_.path(); }

    QString exportPath() const;      // Path/Path, default empty
    QString proxyIp() const;         // Proxy/Ip, default empty
    QString proxySocket() const;     // Proxy/Socket, default empty
    QString proxyLogin() const;      // Proxy/Login, default empty; nothing writes it
    QString proxyPassword() const;   // Proxy/Password, default empty; nothing writes it
    // DopUNN/Value, the one reading for every user: off when the trimmed value is empty (or
    // missing), "0" or "false" in any case, on for anything else ("-1", "1", "True", "yes").
    bool dopUnn() const;
    int visible() const;             // Visible/Value: 0 all, 1 trade, 2 accounting; default 0
    QString startNumberText() const; // Number/StartNumber, default "1000000000"
    // Number/StartNumber as the first invoice number of a year: a whole number from 1 to
    // 9 999 990 000 (room for the numbers that follow); else AppError naming file, section, key.
    qint64 startNumber() const;
    bool remoteStatus() const;       // Status/Remote, default false

    void setExportPath(const QString& value);
    void setProxyIp(const QString& value);
    void setProxySocket(const QString& value);
    void setDopUnn(bool value);
    void setVisible(int value);
    void setStartNumberText(const QString& value);
    void setRemoteStatus(bool value);
    // Writes the dialog's keys in the order Path, Proxy/Ip, Proxy/Socket, DopUNN, Visible,
    // Number, Status, all in one atomic replacement of the file: either every key is
    // written or the file stays as it was. Login, Password and the rest stay untouched.
    // Throws ini::IniError naming the file.
    void saveSettings(const VornSettings& settings);

    // Start-up test for the old sectionless form (line 1 export folder, line 2 proxy
    // address, line 3 proxy port). Only a file without any section line (a line whose
    // trimmed text starts with "[" and ends with "]") is old; it is replaced, in one
    // atomic step, by the current form holding those three values and the fixed defaults.
    // Any other file is left as it is. Returns whether it converted.
    // Throws text::FileError when the file is missing, unreadable or no cp1251 text (UTF-16,
    // NUL bytes: never rewritten), ini::IniError when the new file cannot be written (the
    // old one then stays).
    bool convertLegacyIfNeeded();

private:
    void write(const QString& section, const QString& key, const QString& value);

    ini::IniFile file_;
};

// ---- blankCode.xml --------------------------------------------------------------------

struct FormCode {
    QStringView code; // the blank code written into invoices
    QStringView text; // the settings dialog's item
};

// Index = the `item` stored in blankCode.xml. Index 0 is the default.
inline constexpr std::array<FormCode, 9> FormCodes{{
    {u"402861", u"402861 - ТТН-1 ПЭВМ (книж.) а4"},
    {u"402862", u"402862 - ТТН-1 ПЭВМ (альб.) а4"},
    {u"402860", u"402860 - ТТН-1 (ручн. заполнен.) а4"},
    {u"401850", u"401850 - ТН-2 (ручн. заполнен.) а4"},
    {u"402961", u"402961 - ТТН-1 ПЭВМ (книж.) а4"},
    {u"402962", u"402962 - ТТН-1 ПЭВМ (альб.) а4"},
    {u"402960", u"402960 - ТТН-1 (ручн. заполнен.) а4"},
    {u"401950", u"401950 - ТН-2 (ручн. заполнен.) а4"},
    {u"401951", u"401951 - ТН-2 ПЭВМ а4"},
}};

// A missing, unreadable, malformed or unwritable blankCode.xml, or an `item` that is no
// whole number. The message is Russian and meant for the user as it stands.
class BlankCodeError : public AppError {
public:
    using AppError::AppError;
};

// blankCode.xml: document element (any name) > divisionList > division* > kodSkl, item.
// Entries are matched by the exact text of kodSkl against the subdivision id in decimal;
// the first match in file order is the one read and updated. The file is never created:
// load() needs it; save() writes the loaded copy back.
class BlankCodes {
public:
    static constexpr QStringView FileName = u"blankCode.xml";

    explicit BlankCodes(const QString& folder = ExecutableDir());

    const QString& path() const { return path_; }
    bool exists() const;

    // Throws BlankCodeError: "Нет файла blankCode.xml." when missing, else a read or XML error.
    void load();

    // Index into FormCodes for the subdivision: its entry's item, 0 without an entry and
    // for an item outside 0..8. Throws BlankCodeError when the item is no whole number.
    // Requires load().
    int itemFor(qint64 kodSkl) const;
    QString blankCodeFor(qint64 kodSkl) const;

    // Stores `index` (any value, -1 for "no choice") in the subdivision's first entry, or
    // appends an entry. In memory only until save(). Requires load().
    void setItem(qint64 kodSkl, int index);

    // Drops entries whose item is "0" or "-1", then replaces the file atomically.
    // Throws BlankCodeError. Requires load().
    void save();

private:
    void requireLoaded() const;

    QString path_;
    QDomDocument doc_;
    bool loaded_ = false;
};

// ---- temporary files ------------------------------------------------------------------

// Removes what killed saves of Vorn.ini and blankCode.xml left in `folder`: the temporary
// files of their replacement (text::removeStaleTemporaryFiles), which may hold the proxy
// password; nothing else. Every save does the same for its own file. Never throws.
void RemoveStaleSaveFiles(const QString& folder = ExecutableDir());
