// cp1251 text, profile files, Vorn.ini (readers, writers, old-form conversion),
// blankCode.xml, and the leftovers of killed saves.

#include "SettingsFiles.h"
#include "ini/IniFile.h"
#include "text/Cp1251.h"
#include "text/FileErrors.h"
#include "text/FileReplace.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a QString from UTF-8 source text. Every Cyrillic literal in this file is UTF-8 in the
// source, so expected texts go through here and are never read as Latin-1.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Writes raw bytes with no text conversion, so each case's file holds exactly the cp1251, UTF-8,
// UTF-16 or binary bytes it spells out. Truncate lets a test reuse one path case after case. A
// failed ASSERT here returns only from this helper; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns a marker instead of throwing when the file cannot be opened. A missing or unreadable
// file then shows up as a readable mismatch against the expected bytes rather than stopping the
// test.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Reads the mode with POSIX stat. Masking with 07777 drops the file-type bits and keeps the
// permission, setuid, setgid and sticky bits, so results compare directly with 0600 or 0640. The
// 0xFFFF returned when stat fails lies outside that mask, so it never equals a real mode.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFF;
    return st.st_mode & 07777;
}

// Runs f and returns what() of the first E it throws. Exceptions of other types propagate and fail
// the test. When nothing is thrown, the marker text makes an expected-message comparison fail with
// a readable value.
template <class E, class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

// Gives each test a fresh QTemporaryDir, which is removed with the fixture. entries() includes
// hidden and system files, so dot-named temporary leftovers are counted. Folders are left out, so
// a folder that happens to bear a leftover's name is not listed.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QTemporaryDir dir;
};

// ---- cp1251 -----------------------------------------------------------------------------

TEST(Cp1251, CyrillicBothWays)
{
    struct Case {
        const char* text;   // UTF-8
        QByteArray bytes;   // cp1251, from the code page table
    };
    // The empty case checks that empty text and an empty byte array map to each other in both
    // directions.
    const Case cases[] = {
        {"", QByteArray()},
        {"Path", QByteArray("Path")},
        {"Привет", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")},
        {"АЯая", QByteArray("\xC0\xDF\xE0\xFF")},
        {"Ёё№", QByteArray("\xA8\xB8\xB9")},
        {"D:\\Счета\\2024", QByteArray("D:\\\xD1\xF7\xE5\xF2\xE0\\2024")},
        {"€«»", QByteArray("\x88\xAB\xBB")},
    };
    // Each case is checked both ways, so an encoder table and a decoder table that disagree on one
    // byte show up as a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(text::toCp1251(u8(c.text)), c.bytes) << c.text;
        EXPECT_EQ(text::fromCp1251(c.bytes), u8(c.text)) << c.text;
    }
}

// A character the code page lacks is never stored as '?': the encoder names the first one,
// and the caller refuses the text.
TEST(Cp1251, CharactersOutsideTheCodePageAreReportedNotReplaced)
{
    struct Case {
        QString text;
        char32_t first;       // the first character cp1251 lacks
        const char* shown;    // as a message names it
    };
    // The surrogate case shows that an unpaired high surrogate is reported as U+FFFD, not as the
    // surrogate unit itself. The last case shows that a combining mark is named by its code point
    // rather than shown inside the guillemets.
    const Case cases[] = {
        {u8("a中b"), U'中', "«中»"},
        {u8("é"), U'é', "«é»"},                           // no transliteration to "e"
        {u8("x😀y"), U'😀', "«😀»"},                      // one character outside the BMP
        {u8("Ω-Ж"), U'Ω', "«Ω»"},
        {u8("/home/Zoë Müller"), U'ë', "«ë»"},           // the first of two
        {u8("a\uFFFDz"), U'\uFFFD', "«\uFFFD»"},        // what a 0x98 byte reads as
        {QString(QChar(0xD800)) + u8("x"), U'\uFFFD', "«\uFFFD»"}, // an unpaired surrogate
        {u8("e\u0301"), U'\u0301', "U+0301"},             // a combining accent shows by its code
    };
    // Each case checks three things: the first unencodable character found, how a message displays
    // it, and that toCp1251 throws an UnencodableError carrying that character and the full
    // Russian message. ADD_FAILURE runs only if encoding returned normally.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(text::firstNonCp1251(c.text), std::optional<char32_t>(c.first));
        EXPECT_EQ(text::characterForMessage(c.first), u8(c.shown));
        try {
            text::toCp1251(c.text);
            ADD_FAILURE() << "encoded";
        } catch (const text::UnencodableError& e) {
            EXPECT_EQ(e.character(), c.first);
            EXPECT_EQ(e.message(), u8("символ ") + u8(c.shown) + u8(" нельзя записать в кодировке Windows-1251"));
        }
    }
    // The empty string is among the storable texts, so firstNonCp1251 returns nullopt, not some
    // character, for no input.
    for (const char* storable : {"", "Path", "D:\\Счета\\2024", "€«»№Ёё"})
        EXPECT_EQ(text::firstNonCp1251(u8(storable)), std::nullopt) << storable;
}

// A file an editor saved in UTF-8 is told from cp1251: cp1251 text with two of the letters
// А-я side by side is never well-formed UTF-8, and what is reads as letters in only one of
// the two.
TEST(Cp1251, TextSavedInUtf8IsToldFromCp1251)
{
    const char* utf8 = "он в кодировке UTF-8";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;   // nullptr: read as cp1251
    };
    // A null reason means notCp1251Reason returns an empty QString. A UTF-8 byte-order mark
    // followed only by ASCII is not reported. Overlong and truncated sequences are not well-formed
    // UTF-8, so those bytes are taken as cp1251.
    const Case cases[] = {
        {"UTF-8 Cyrillic", QByteArray("[Path]\r\nPath=D:\\Счета\r\n"), utf8},
        {"UTF-8 Cyrillic with a byte-order mark", QByteArray("\xEF\xBB\xBF[Path]\r\nPath=D:\\Счета\r\n"), utf8},
        {"UTF-8 letters whose bytes are cp1251 letters too", QByteArray("Path=дом"), utf8},
        {"UTF-8 «И», holding byte 0x98", QByteArray("Path=И"), utf8},
        {"UTF-8 Latin", QByteArray("[Path]\r\nPath=/home/Zoë Müller\r\n"), utf8},
        {"UTF-8 dash only", QByteArray("Path=a — b"), utf8},
        {"cp1251 Cyrillic", QByteArray("[Path]\r\nPath=D:\\\xD1\xF7\xE5\xF2\xE0\r\n"), nullptr},
        {"cp1251 quotes and number sign", QByteArray("Path=\xAB\xC1\xBB \xB9 5"), nullptr},
        {"cp1251 that is well-formed UTF-8 and letters only there", QByteArray("Path=\xC2\xB8"), nullptr}, // "Вё"
        {"ASCII", QByteArray("[Path]\r\nPath=D:\\Export\r\n"), nullptr},
        {"ASCII after a byte-order mark", QByteArray("\xEF\xBB\xBF[Path]\r\n"), nullptr},
        {"an overlong form is no UTF-8", QByteArray("Path=\xC0\xAF"), nullptr},
        {"a cut sequence is no UTF-8", QByteArray("Path=\xD0"), nullptr},
    };
    // A null reason is turned into QString(), so the empty string stands for "read as cp1251".
    for (const Case& c : cases)
        EXPECT_EQ(text::notCp1251Reason(c.bytes), c.reason ? u8(c.reason) : QString()) << c.name;
}

// Builds every byte from 1 to 255 except 0x98. The loop starts at 1, so NUL is never tried. 0x98
// is left out because it decodes to U+FFFD, and U+FFFD cannot be encoded back.
TEST(Cp1251, EveryDefinedByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98)
            all.append(char(b));
    const QString decoded = text::fromCp1251(all);
    // Equal sizes mean each of the 254 bytes decoded to exactly one UTF-16 unit. Had any byte
    // become a surrogate pair or nothing at all, the sizes would differ.
    EXPECT_EQ(decoded.size(), all.size());
    EXPECT_EQ(text::toCp1251(decoded), all);
    // The excluded byte is shown on its own: decoding maps it to U+FFFD, and U+FFFD is one of the
    // characters toCp1251 refuses.
    EXPECT_EQ(text::fromCp1251(QByteArray("a\x98z")), QString::fromUtf16(u"a\uFFFDz"));
}

using FirstLine = TempFolder;

TEST_F(FirstLine, UpToTheFirstLineBreak)
{
    // The read stops at the first CR or LF, whichever comes first. The line is returned untrimmed.
    // An empty file, or one that starts with a break, gives an empty string. A leading UTF-8 mark
    // is not stripped; it is decoded as three cp1251 characters.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray("Provider=SQLOLEDB.1;Data Source=\xF1\xE5\xF0\xE2\xE5\xF0\r\nsecond\r\n"),
         "Provider=SQLOLEDB.1;Data Source=сервер"},
        {QByteArray("abc\nxyz"), "abc"},
        {QByteArray("abc\rxyz"), "abc"},
        {QByteArray("  spaced  \r\n"), "  spaced  "},   // verbatim, not trimmed
        {QByteArray("no break"), "no break"},
        {QByteArray(""), ""},
        {QByteArray("\r\nsecond"), ""},
        {QByteArray("\xEF\xBB\xBF" "abc\r\n"), "п»їabc"},  // a BOM is text: 0xEF 0xBB 0xBF are "п»ї"
    };
    // One path serves every case; writeBytes truncates it, so no case sees bytes left over from
    // the one before.
    const QString path = file("MdbConnect.ini");
    for (const auto& [bytes, expected] : cases) {
        writeBytes(path, bytes);
        EXPECT_EQ(text::readFirstLineCp1251(path), u8(expected)) << expected;
    }
}

// The missing-file message is compared whole. The folder message is compared only as a prefix
// (rfind at position 0), because its reason after the colon is checked in the FileErrors tests.
TEST_F(FirstLine, MissingOrUnreadableFileIsAClearError)
{
    const QString missing = file("MdbConnect.ini");
    const std::string m1 = messageOf<text::FileError>([&] { text::readFirstLineCp1251(missing); });
    EXPECT_EQ(m1, ("Файл не найден: " + missing).toStdString());

    // A folder cannot be read as a file (file modes do not stop root, a folder does).
    const QString folder = file("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const std::string m2 = messageOf<text::FileError>([&] { text::readFirstLineCp1251(folder); });
    EXPECT_EQ(m2.rfind(("Ошибка чтения файла " + folder + ": ").toStdString(), 0), 0u) << m2;
}

TEST_F(FirstLine, AllLines)
{
    // A final line break adds no empty line ("one\r\n" gives one line), but each break between
    // breaks does ("\r\n\r\n" gives two empty lines). CR LF counts as a single break, while a lone
    // CR or a lone LF each count as one. For example, "a\r\n\r\nb" gives three lines.
    const std::pair<QByteArray, QStringList> cases[] = {
        {QByteArray(""), {}},
        {QByteArray("one"), {"one"}},
        {QByteArray("one\r\n"), {"one"}},
        {QByteArray("one\r\ntwo\nthree\rfour"), {"one", "two", "three", "four"}},
        {QByteArray("\r\n\r\n"), {"", ""}},
        {QByteArray("a\r\n\r\nb"), {"a", "", "b"}},
    };
    const QString path = file("lines.txt");
    for (const auto& [bytes, lines] : cases) {
        writeBytes(path, bytes);
        EXPECT_EQ(text::readLinesCp1251(path), lines) << bytes.toStdString();
    }
}

// ---- profile files ------------------------------------------------------------------------

using Ini = TempFolder;

// The sample covers a comment line, blanks around both key and value, two keys differing only in
// case, tabs around a value, an empty value, a Cyrillic section and key in cp1251, and a later
// "[Proxy]" that repeats "[proxy]" in other letters.
const QByteArray SampleIni = QByteArray(
    "; settings\r\n"
    "[Path]\r\n"
    "  Path =  D:\\\xD1\xF7\xE5\xF2\xE0  \r\n"   // "D:\Счета" with blanks around
    "\r\n"
    "[proxy]\r\n"
    "IP=10.0.0.1\r\n"
    "ip=second\r\n"
    "Tabbed=\tx y\t\r\n"
    "Empty=\r\n"
    "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n"              // "[Раздел]"
    "\xCA\xEB\xFE\xF7=\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n"  // "Ключ=значение"
    "[Proxy]\r\n"
    "Socket=99\r\n");

TEST_F(Ini, ReadsWithProfileSemantics)
{
    const QString path = file("a.ini");
    writeBytes(path, SampleIni);
    const ini::IniFile f(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Sections and keys match regardless of case, and values lose their surrounding spaces and
    // tabs. Of two equal keys the first wins. A second section with an equal name is never
    // searched, so Socket, which only that section holds, falls back to "dflt".
    const Case cases[] = {
        {"Path", "Path", "D:\\Счета"},
        {"PATH", "path", "D:\\Счета"},
        {"Proxy", "Ip", "10.0.0.1"},        // first of duplicate keys
        {"proxy", "TABBED", "x y"},
        {"Proxy", "Empty", ""},
        {"Proxy", "Socket", "dflt"},        // only the first section of a name is read
        {"Proxy", "Missing", "dflt"},
        {"Nowhere", "Path", "dflt"},
        {"раздел", "КЛЮЧ", "значение"},     // Cyrillic names match regardless of case
        {"Path", "; settings", "dflt"},     // a comment is no key
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.readString(u8(c.section), u8(c.key), QStringLiteral("dflt")), u8(c.expected))
            << c.section << "/" << c.key;

    // For a file that does not exist, each reader returns its default: string, integer and boolean
    // alike.
    const ini::IniFile missing(file("none.ini"));
    EXPECT_EQ(missing.readString(u"Path", u"Path", QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(missing.readInteger(u"Visible", u"Value", 7), 7);
    EXPECT_TRUE(missing.readBool(u"Status", u"Remote", true));
    EXPECT_FALSE(QFileInfo::exists(file("none.ini"))); // reading creates nothing
}

TEST_F(Ini, LongValuesAreCutTo2047Characters)
{
    const QString path = file("a.ini");
    // A 3000-character value is cut to 2047, and a value of exactly 2047 is kept whole, so both
    // sides of the limit are checked.
    writeBytes(path, "[S]\r\nK=" + QByteArray(3000, 'x') + "\r\nL=" + QByteArray(2047, 'y') + "\r\n");
    const ini::IniFile f(path);
    EXPECT_EQ(f.readString(u"S", u"K"), QString(2047, u'x'));
    EXPECT_EQ(f.readString(u"S", u"L"), QString(2047, u'y'));
}

TEST_F(Ini, IntegerReadings)
{
    // Only a whole decimal number that fits in 32 bits is taken. Blanks around it and a leading
    // '+' are allowed. Any other text — hex, a decimal point, an inner blank, trailing letters,
    // nothing at all — returns the default 55. INT32_MAX and INT32_MIN are taken, and one step
    // past either is not.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},      {" -3 ", -3},    {"+7", 7},          {"0", 0},
        {"abc", 55},     {"12abc", 55},   {"", 55},           {"1.5", 55},
        {"0x10", 55},    {"1 2", 55},     {"2147483647", 2147483647},
        {"2147483648", 55},               {"-2147483648", INT32_MIN},
        {"-2147483649", 55},              {"99999999999999999999", 55},
    };
    const QString path = file("a.ini");
    for (const auto& [value, expected] : cases) {
        // Each case rewrites the file and builds a new IniFile, so no value read in one case can
        // carry into the next.
        writeBytes(path, QByteArray("[Visible]\r\nValue=") + value + "\r\n");
        EXPECT_EQ(ini::IniFile(path).readInteger(u"Visible", u"Value", 55), expected) << "'" << value << "'";
    }
}

TEST_F(Ini, BooleanReadings)
{
    // Numbers are judged by their numeric value: every spelling of zero ("00", "0.0", "-0") is
    // false, and any nonzero value ("0.5", ".5", "1e3") is true. The words true and false match in
    // any case and with blanks around them.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},      {"-1", true},     {"2", true},       {"0", false},
        {"00", false},    {"0.0", false},   {"0.5", true},     {".5", true},
        {"1e3", true},    {"-0", false},    {"True", true},    {"TRUE", true},
        {"true", true},   {"False", false}, {"FALSE", false},  {"fAlSe", false},
        {" False ", false},
    };
    const QString path = file("a.ini");
    for (const auto& [value, expected] : cases) {
        writeBytes(path, QByteArray("[DopUNN]\r\nValue=") + value + "\r\n");
        const ini::IniFile f(path);
        // The default passed is the opposite of the expected value, so a reading that silently
        // fell back to the default would fail.
        EXPECT_EQ(f.readBool(u"DopUNN", u"Value", !expected), expected) << "'" << value << "'";
    }

    // Any other text, including an empty value, throws ConversionError instead of returning the
    // default. The message must hold both the Russian phrase and the file path. Contrast the
    // DopUNN reading below, where none of these throw.
    for (const char* bad : {"abc", "", "yes", "1 2", "Truee", "1,5", "e5", "."}) {
        writeBytes(path, QByteArray("[DopUNN]\r\nValue=") + bad + "\r\n");
        const ini::IniFile f(path);
        const std::string m = messageOf<ini::ConversionError>([&] { f.readBool(u"DopUNN", u"Value", false); });
        EXPECT_NE(m.find("не является допустимым логическим значением"), std::string::npos) << bad << ": " << m;
        EXPECT_NE(m.find(path.toStdString()), std::string::npos) << m;
    }
}

TEST_F(Ini, WritingAKeyChangesOnlyItsLine)
{
    const QString path = file("a.ini");
    // The starting file mixes an LF-only section line, a key with blanks around it, a blank line
    // and a last line with no break, so the write has to leave each of them as it was.
    const QByteArray before = QByteArray(
        "; keep me\r\n"
        "[Path]\n"                  // LF only: stays LF only
        "  Path = old  \r\n"
        "Other=1\r\n"
        "\r\n"
        "[Proxy]\r\n"
        "Ip=1.1.1.1");              // no line break at the end
    writeBytes(path, before);
    ini::IniFile f(path);

    // Section and key are written in other letters than the file's, yet the existing line is
    // updated: the key keeps its spelling and leading blanks, the text after '=' is replaced by
    // the cp1251 value, and the line keeps its own CR LF. Every other byte stays the same.
    f.writeString(u8("path"), u8("PATH"), u8("E:\\Выгрузка"));
    EXPECT_EQ(readBytes(path), QByteArray(
        "; keep me\r\n"
        "[Path]\n"
        "  Path =E:\\\xC2\xFB\xE3\xF0\xF3\xE7\xEA\xE0\r\n"   // key as spelt in the file, cp1251 value
        "Other=1\r\n"
        "\r\n"
        "[Proxy]\r\n"
        "Ip=1.1.1.1"));

    // The new key lands after "Other=1", before the blank line that closes the section. Socket
    // goes after the last line of [Proxy], which first gains a CR LF. Sections not yet in the file
    // are appended in call order, each line ending in CR LF.
    f.writeString(u8("Path"), u8("New"), u8("n"));       // after the section's last non-blank line
    f.writeString(u8("Proxy"), u8("Socket"), u8("8080")); // last line gains its CR LF
    f.writeInteger(u8("Visible"), u8("Value"), -2);       // new section at the end
    // writeBool stores true as -1 and false as 0. readBool takes -1 back as true because it is
    // nonzero.
    f.writeBool(u8("Status"), u8("Remote"), true);
    f.writeBool(u8("DopUNN"), u8("Value"), false);
    EXPECT_EQ(readBytes(path), QByteArray(
        "; keep me\r\n"
        "[Path]\n"
        "  Path =E:\\\xC2\xFB\xE3\xF0\xF3\xE7\xEA\xE0\r\n"
        "Other=1\r\n"
        "New=n\r\n"
        "\r\n"
        "[Proxy]\r\n"
        "Ip=1.1.1.1\r\n"
        "Socket=8080\r\n"
        "[Visible]\r\n"
        "Value=-2\r\n"
        "[Status]\r\n"
        "Remote=-1\r\n"
        "[DopUNN]\r\n"
        "Value=0\r\n"));
    // The same IniFile object reads back the values it just wrote.
    EXPECT_EQ(f.readString(u"Path", u"Path"), u8("E:\\Выгрузка"));
    EXPECT_TRUE(f.readBool(u"Status", u"Remote", false));
    EXPECT_EQ(f.readInteger(u"Visible", u"Value", 0), -2);
    // The folder holds only a.ini, so any temporary file the writes used is gone.
    EXPECT_EQ(entries(), QStringList{"a.ini"}); // no temporary file left behind
}

TEST_F(Ini, WritingCreatesTheFile)
{
    const QString path = file("new.ini");
    ini::IniFile f(path);
    f.writeString(u8("Раздел"), u8("Ключ"), u8("значение"));
    // Creating a file writes the section line and then the key line, both in cp1251 and both
    // ending in CR LF.
    EXPECT_EQ(readBytes(path), QByteArray("[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n"));
}

TEST_F(Ini, FileModes)
{
    const QString created = file("owner.ini");
    // With ownerOnly, a new file gets mode 0600, and an existing 0644 file is narrowed to 0600
    // when it is rewritten. Without the option, an existing 0640 file keeps 0640.
    ini::IniFile owner(created, ini::Options{.ownerOnly = true});
    owner.writeString(u8("Proxy"), u8("Password"), u8("secret"));
    EXPECT_EQ(modeOf(created), 0600u);

    const QString existing = file("wide.ini");
    writeBytes(existing, "[S]\r\nK=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ini::IniFile(existing, ini::Options{.ownerOnly = true}).writeString(u8("S"), u8("K"), u8("2"));
    EXPECT_EQ(modeOf(existing), 0600u);

    const QString plain = file("plain.ini");
    writeBytes(plain, "[S]\r\nK=1\r\n");
    ::chmod(QFile::encodeName(plain).constData(), 0640);
    ini::IniFile(plain).writeString(u8("S"), u8("K"), u8("2"));
    EXPECT_EQ(modeOf(plain), 0640u); // an ordinary write keeps the file's mode
}

TEST_F(Ini, WriteErrorsNameTheFileAndLoseNothing)
{
    const QString inMissingFolder = file("no/such/folder/a.ini");
    ini::IniFile f(inMissingFolder);
    // A write into a folder that does not exist throws IniError. Only the message prefix with the
    // path is fixed here.
    const std::string m = messageOf<ini::IniError>([&] { f.writeString(u8("S"), u8("K"), u8("v")); });
    EXPECT_EQ(m.rfind(("Ошибка записи файла " + inMissingFolder + ": ").toStdString(), 0), 0u) << m;

    // A line break would turn part of the value into a section or key of its own.
    const QString path = file("a.ini");
    writeBytes(path, "[Path]\r\nPath=x\r\n");
    ini::IniFile g(path);
    // Each bad case would give the file a section or key line of its own, or a name that cannot be
    // read back: a value with CR or LF, a ']' in a section, an empty section or key, '=' in a key,
    // a key in brackets, a key with LF. Every case must throw naming the file, and the file must
    // be byte-identical after all eight tries.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"Path", "Path", "x\r\n[Proxy]\r\nPassword=p"},
        {"Path", "Path", "x\ny"},
        {"Pa]th", "Path", "x"},
        {"", "Path", "x"},
        {"Path", "", "x"},
        {"Path", "K=ey", "x"},
        {"Path", "[K]", "x"},
        {"Path", "K\n", "x"},
    };
    for (const auto& c : bad) {
        const std::string e = messageOf<ini::IniError>([&] { g.writeString(u8(c.section), u8(c.key), u8(c.value)); });
        EXPECT_NE(e.find(path.toStdString()), std::string::npos) << e;
    }
    EXPECT_EQ(readBytes(path), QByteArray("[Path]\r\nPath=x\r\n"));
}

// What cp1251 cannot hold would come back as '?': a section, key or value holding such a
// character is refused with the character named, and the file keeps every byte.
TEST_F(Ini, TextsThatCp1251CannotHoldAreRefused)
{
    const QString path = file("a.ini");
    const QByteArray before("[Path]\r\nPath=x\r\n");
    writeBytes(path, before);
    // This suffix is shared by every refusal message below; only the part naming the key or
    // section and the character changes.
    const QString lacks = u8(", которого нет в кодировке Windows-1251");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        QString reason;
    };
    // The message says which part held the character — the value of a key in a section, a key
    // name, or a section name — and quotes the character. U+FFFD, which an undecodable byte reads
    // as, is refused like any other unencodable character.
    const Case cases[] = {
        {"Path", "Path", "/home/Zoë Müller", u8("значение ключа Path раздела Path содержит символ «ë»") + lacks},
        {"Path", "Path", "D:\\\uFFFD", u8("значение ключа Path раздела Path содержит символ «\uFFFD»") + lacks},
        {"Proxy", "Zoë", "1", u8("имя ключа Zoë содержит символ «ë»") + lacks},
        {"Zoë", "Path", "1", u8("имя раздела Zoë содержит символ «ë»") + lacks},
    };
    // A new IniFile is built for each attempt, and the file's bytes are checked after every
    // refusal, not only after the last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString expected = u8("Ошибка записи файла ") + path + u8(": ") + c.reason;
        EXPECT_EQ(messageOf<ini::IniError>([&] { ini::IniFile(path).writeString(u8(c.section), u8(c.key), u8(c.value)); }),
                  expected.toStdString());
        EXPECT_EQ(readBytes(path), before);
    }
    // The dialog's save writes every key or none.
    VornSettings settings;
    // exportPath can be stored, and only the start number holds a character cp1251 lacks. Yet the
    // file keeps every byte, so the path is not written before the refusal. The message names
    // StartNumber in section Number.
    settings.exportPath = u8("/srv/export");
    settings.startNumber = u8("1０");
    writeBytes(file("Vorn.ini"), before);
    EXPECT_EQ(messageOf<ini::IniError>([&] { VornIni(dir.path()).saveSettings(settings); }),
              (u8("Ошибка записи файла ") + file("Vorn.ini")
               + u8(": значение ключа StartNumber раздела Number содержит символ «０»") + lacks)
                  .toStdString());
    EXPECT_EQ(readBytes(file("Vorn.ini")), before);
    // Exactly the two files remain, so the refused save leaves no temporary file behind.
    EXPECT_EQ(entries(), QStringList({u8("a.ini"), u8("Vorn.ini")}));
}

// ---- Vorn.ini -----------------------------------------------------------------------------

using Vorn = TempFolder;

// The expected result of converting a one-line old-form file: that line becomes Path, Ip and
// Socket stay empty, and DopUNN, Visible, Number and Status get their defaults, with the sections
// in this order and every line ending in CR LF.
const QByteArray ConvertedOneLine = QByteArray(
    "[Path]\r\n"
    "Path=D:\\Export\r\n"
    "[Proxy]\r\n"
    "Ip=\r\n"
    "Socket=\r\n"
    "[DopUNN]\r\n"
    "Value=0\r\n"
    "[Visible]\r\n"
    "Value=0\r\n"
    "[Number]\r\n"
    "StartNumber=1000000000\r\n"
    "[Status]\r\n"
    "Remote=0\r\n");

TEST_F(Vorn, LegacyConversion)
{
    struct Case {
        const char* name;
        QByteArray before;
        bool converts;
        QByteArray after;
    };
    const QByteArray current = "[Path]\r\nPath=C:\\out\r\n[Proxy]\r\nIp=1.2.3.4\r\n";
    const QByteArray proxyFirst = "[Proxy]\r\nIp=1.2.3.4\r\nSocket=3128\r\n[Path]\r\nPath=C:\\out\r\n";
    const QByteArray lowerCase = "[path]\r\nPath=C:\\out\r\n";
    const QByteArray sectionLater = "junk\r\n\r\n  [Status]  \r\nRemote=0\r\n";
    const QByteArray onlySection = "[Proxy]";
    // A file counts as current form, and is left byte-identical, when any of its lines is a
    // section line once trimmed: lower case, Proxy first, after junk and blanks, or with no break
    // at all. Otherwise line one becomes Path, line two Ip and line three Socket. Further lines,
    // including an unclosed bracket, are dropped. An empty file converts with an empty path.
    const Case cases[] = {
        {"current form", current, false, current},
        {"Proxy first (kept)", proxyFirst, false, proxyFirst},
        {"lower-case section", lowerCase, false, lowerCase},
        {"section line further down", sectionLater, false, sectionLater},
        {"section line only", onlySection, false, onlySection},
        {"one line", "D:\\Export", true, ConvertedOneLine},
        {"one line with break", "D:\\Export\r\n", true, ConvertedOneLine},
        {"empty", "", true, QByteArray(ConvertedOneLine).replace("D:\\Export", "")},
        {"three lines and more, LF only, cp1251",
         "D:\\\xD1\xF7\xE5\xF2\xE0\n192.168.0.1\n3128\nignored\n[no section: unclosed\n",
         true,
         "[Path]\r\nPath=D:\\\xD1\xF7\xE5\xF2\xE0\r\n[Proxy]\r\nIp=192.168.0.1\r\nSocket=3128\r\n"
         "[DopUNN]\r\nValue=0\r\n[Visible]\r\nValue=0\r\n[Number]\r\nStartNumber=1000000000\r\n"
         "[Status]\r\nRemote=0\r\n"},
    };
    // Each case gets a folder of its own, so the conversions never share a Vorn.ini.
    for (const Case& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("Vorn.ini");
        writeBytes(path, c.before);
        VornIni vorn(folder.path());
        EXPECT_EQ(vorn.convertLegacyIfNeeded(), c.converts) << c.name;
        EXPECT_EQ(readBytes(path), c.after) << c.name;
        // Only converted files are checked for 0600. Files left unchanged keep whatever mode
        // writeBytes gave them.
        if (c.converts) {
            EXPECT_EQ(modeOf(path), 0600u) << c.name;
        }
        // The converted output starts with "[Path]", so a second call sees current form and
        // returns false.
        EXPECT_FALSE(vorn.convertLegacyIfNeeded()) << c.name << ": a second start changes nothing";
    }
}

// A Vorn.ini saved as UTF-16 (with or without byte-order mark), as UTF-8, or holding binary bytes
// would read as garbage: it is refused, never converted or written.
TEST_F(Vorn, FilesThatAreNoCp1251TextAreNeverRewritten)
{
    // Encodes UTF-8 text as UTF-16 by hand, one QChar at a time, with an optional byte-order mark.
    // Big-endian puts the high byte first. Only BMP characters are used, so every QChar is one
    // code unit.
    const auto utf16 = [](const char* text, bool bigEndian, bool mark) {
        QByteArray out = mark ? QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE") : QByteArray();
        for (const QChar c : QString::fromUtf8(text)) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    };
    const char* settings = "[Path]\r\nPath=D:\\Счета\r\n[DopUNN]\r\nValue=-1\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // UTF-16 with a mark is named as such. Without a mark it is caught only by its zero bytes. The
    // UTF-32 LE mark begins with the UTF-16 LE mark but is still named UTF-32. The cases holding
    // NUL bytes pass an explicit length, because a C string would end at the first zero.
    const Case cases[] = {
        {"UTF-16 LE with mark", utf16(settings, false, true), "он в кодировке UTF-16"},
        {"UTF-16 BE with mark", utf16(settings, true, true), "он в кодировке UTF-16"},
        {"UTF-16 LE without mark", utf16(settings, false, false), "в нём есть нулевые байты"},
        {"UTF-16 LE, old form", utf16("D:\\Export\r\n10.0.0.1\r\n", false, true), "он в кодировке UTF-16"},
        {"UTF-32 LE with mark", QByteArray("\xFF\xFE\x00\x00[\x00\x00\x00", 8), "он в кодировке UTF-32"},
        {"binary", QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10), "в нём есть нулевые байты"},
        {"one NUL in a current file", QByteArray("[Path]\r\nPath=x\x00y\r\n", 16), "в нём есть нулевые байты"},
        // Read as cp1251 it would be mojibake, and the next save would store it for good.
        {"UTF-8", QByteArray(settings), "он в кодировке UTF-8"},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + settings, "он в кодировке UTF-8"},
        {"UTF-8 holding byte 0x98", QByteArray("[Path]\r\nPath=D:\\ИТОГИ\r\n"), "он в кодировке UTF-8"},
        {"UTF-8, old form", QByteArray("/home/Zoë Müller\r\n10.0.0.1\r\n"), "он в кодировке UTF-8"},
    };
    // Every entry point — conversion, two writers and a reader — must refuse with the same
    // message. Afterwards the file keeps its bytes and no extra file appears. Conversion throws
    // text::FileError, while the others are caught as ini::IniError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("Vorn.ini");
        writeBytes(path, c.bytes);
        const std::string expected = ("Файл " + path + " не прочитан: " + u8(c.reason)
                                      + ", а ожидается текст в кодировке Windows-1251. Файл оставлен без изменений.")
                                         .toStdString();
        VornIni vorn(dir.path());
        EXPECT_EQ(messageOf<text::FileError>([&] { vorn.convertLegacyIfNeeded(); }), expected);
        EXPECT_EQ(messageOf<ini::IniError>([&] { vorn.setProxyIp(u8("1.2.3.4")); }), expected);
        EXPECT_EQ(messageOf<ini::IniError>([&] { vorn.setDopUnn(false); }), expected);
        EXPECT_EQ(messageOf<ini::IniError>([&] { vorn.exportPath(); }), expected);
        EXPECT_EQ(readBytes(path), c.bytes);
        EXPECT_EQ(entries(), QStringList{"Vorn.ini"}); // no temporary file left behind
    }
    // A UTF-8 byte-order mark is no reason to refuse: such a file reads as today.
    writeBytes(file("Vorn.ini"), "\xEF\xBB\xBF; comment\r\n[Path]\r\nPath=x\r\n");
    EXPECT_EQ(VornIni(dir.path()).exportPath(), u8("x"));
}

TEST_F(Vorn, ConvertedValuesReadBack)
{
    // A three-line cp1251 old-form file converts, and the typed readers then give the moved
    // values. Login and Password, which the old form never had, read as empty. The other keys read
    // as the defaults conversion wrote.
    writeBytes(file("Vorn.ini"), "D:\\\xD1\xF7\xE5\xF2\xE0\r\n192.168.0.1\r\n3128\r\n");
    VornIni vorn(dir.path());
    ASSERT_TRUE(vorn.convertLegacyIfNeeded());
    EXPECT_EQ(vorn.exportPath(), u8("D:\\Счета"));
    EXPECT_EQ(vorn.proxyIp(), u8("192.168.0.1"));
    EXPECT_EQ(vorn.proxySocket(), u8("3128"));
    EXPECT_EQ(vorn.proxyLogin(), QString());
    EXPECT_EQ(vorn.proxyPassword(), QString());
    EXPECT_FALSE(vorn.dopUnn());
    EXPECT_EQ(vorn.visible(), 0);
    EXPECT_EQ(vorn.startNumberText(), u8("1000000000"));
    EXPECT_FALSE(vorn.remoteStatus());
}

TEST_F(Vorn, MissingFileFailsTheStartUpTest)
{
    // Start-up conversion needs the file: when it is missing, the call throws the exact "not
    // found" message and creates nothing.
    VornIni vorn(dir.path());
    const std::string m = messageOf<text::FileError>([&] { vorn.convertLegacyIfNeeded(); });
    EXPECT_EQ(m, ("Файл не найден: " + file("Vorn.ini")).toStdString());
    EXPECT_FALSE(QFileInfo::exists(file("Vorn.ini")));
}

TEST_F(Vorn, DefaultsWithoutAFile)
{
    // Without a file, path() is Vorn.ini inside the given folder, and every reader returns its
    // default. The start number is the text "1000000000", not an integer.
    const VornIni vorn(dir.path());
    EXPECT_EQ(vorn.path(), file("Vorn.ini"));
    EXPECT_EQ(vorn.exportPath(), QString());
    EXPECT_EQ(vorn.proxyIp(), QString());
    EXPECT_EQ(vorn.proxySocket(), QString());
    EXPECT_EQ(vorn.proxyLogin(), QString());
    EXPECT_EQ(vorn.proxyPassword(), QString());
    EXPECT_FALSE(vorn.dopUnn());
    EXPECT_EQ(vorn.visible(), 0);
    EXPECT_EQ(vorn.startNumberText(), u8("1000000000"));
    EXPECT_FALSE(vorn.remoteStatus());
}

TEST_F(Vorn, OneBooleanReadingOfDopUnn)
{
    // Off only for nothing, "0" and "false"; every other text is on and none aborts.
    const std::pair<const char*, bool> cases[] = {
        {"-1", true}, {"1", true}, {"True", true}, {"yes", true}, {"on", true}, {"2", true},
        {"00", true}, {"no", true}, {"Да", true},
        {"0", false}, {"False", false}, {"false", false}, {"FALSE", false}, {" fAlSe\t", false},
        {"", false}, {"   ", false}, {" 0 ", false},
    };
    for (const auto& [value, expected] : cases) {
        // The value is encoded to cp1251 so the Cyrillic case is stored as such a file would store
        // it. The leading "[Path]" keeps the file in current form.
        writeBytes(file("Vorn.ini"), QByteArray("[Path]\r\n[DopUNN]\r\nValue=") + text::toCp1251(u8(value)) + "\r\n");
        EXPECT_EQ(VornIni(dir.path()).dopUnn(), expected) << "'" << value << "'";
    }
    writeBytes(file("Vorn.ini"), "[Path]\r\n[DopUNN]\r\n");
    EXPECT_FALSE(VornIni(dir.path()).dopUnn()) << "no key";
    // The status flag keeps the strict Boolean reading.
    writeBytes(file("Vorn.ini"), "[Path]\r\n[DopUNN]\r\nValue=on\r\n[Status]\r\nRemote=maybe\r\n");
    const VornIni vorn(dir.path());
    EXPECT_TRUE(vorn.dopUnn());
    EXPECT_THROW(vorn.remoteStatus(), ini::ConversionError);
}

TEST_F(Vorn, VisibleAndProxyAsStored)
{
    // Visible is read as an integer, with no range limit, so -1 comes back as -1. A non-number
    // gives 0. Login is trimmed, and the password keeps its inner blank.
    writeBytes(file("Vorn.ini"),
               "[Path]\r\n[Visible]\r\nValue=3\r\n[Proxy]\r\nLogin= user \r\nPassword=p@ss word\r\n");
    const VornIni vorn(dir.path());
    EXPECT_EQ(vorn.visible(), 3);
    EXPECT_EQ(vorn.proxyLogin(), u8("user"));
    EXPECT_EQ(vorn.proxyPassword(), u8("p@ss word"));
    writeBytes(file("Vorn.ini"), "[Visible]\r\nValue=x\r\n");
    EXPECT_EQ(VornIni(dir.path()).visible(), 0);
    writeBytes(file("Vorn.ini"), "[Visible]\r\nValue=-1\r\n");
    EXPECT_EQ(VornIni(dir.path()).visible(), -1);
}

TEST_F(Vorn, WritersCreateTheFileWithPathFirstAndOwnerOnly)
{
    // Though only Ip is written, the new file starts with an empty [Path] section. That section
    // line makes the file current form, so conversion then returns false. A new file gets mode
    // 0600.
    VornIni vorn(dir.path());
    vorn.setProxyIp(u8("10.1.2.3"));
    EXPECT_EQ(readBytes(file("Vorn.ini")), QByteArray("[Path]\r\n[Proxy]\r\nIp=10.1.2.3\r\n"));
    EXPECT_EQ(modeOf(file("Vorn.ini")), 0600u);
    EXPECT_FALSE(vorn.convertLegacyIfNeeded());
}

TEST_F(Vorn, SettingsDialogOrderOfWrites)
{
    // Starts from a 0644 file holding Login and Password, which the setters never touch, and
    // checks how the successive setters lay out the file.
    writeBytes(file("Vorn.ini"), "[Path]\r\nPath=old\r\n[Proxy]\r\nLogin=u\r\nPassword=p\r\n");
    ::chmod(QFile::encodeName(file("Vorn.ini")).constData(), 0644);
    VornIni vorn(dir.path());
    vorn.setExportPath(u8("/srv/выгрузка"));
    vorn.setProxyIp(u8("1.2.3.4"));
    vorn.setProxySocket(u8("3128"));
    vorn.setDopUnn(true);
    vorn.setVisible(2);
    vorn.setStartNumberText(u8("0000000001"));
    vorn.setRemoteStatus(false);
    // Keys already present stay in place, and Ip and Socket are appended to [Proxy] after them.
    // New sections follow in the order the setters were called. true is stored as -1, and the
    // start number keeps its leading zeros because it is written as text.
    EXPECT_EQ(readBytes(file("Vorn.ini")), QByteArray(
        "[Path]\r\nPath=/srv/\xE2\xFB\xE3\xF0\xF3\xE7\xEA\xE0\r\n"
        "[Proxy]\r\nLogin=u\r\nPassword=p\r\nIp=1.2.3.4\r\nSocket=3128\r\n"
        "[DopUNN]\r\nValue=-1\r\n"
        "[Visible]\r\nValue=2\r\n"
        "[Number]\r\nStartNumber=0000000001\r\n"
        "[Status]\r\nRemote=0\r\n"));
    // Unlike a plain IniFile write, which keeps a 0640 mode, a VornIni write narrows the existing
    // 0644 file to 0600.
    EXPECT_EQ(modeOf(file("Vorn.ini")), 0600u);
    EXPECT_TRUE(vorn.dopUnn());
    EXPECT_EQ(vorn.visible(), 2);
    EXPECT_EQ(vorn.startNumberText(), u8("0000000001"));
    EXPECT_EQ(vorn.proxyLogin(), u8("u"));
}

// A save killed between writing its temporary file and renaming it leaves that file behind,
// with the proxy password in it. Start-up (RemoveStaleSaveFiles) and every save remove the
// leftovers of that naming beside Vorn.ini and blankCode.xml, and nothing else.
TEST_F(Vorn, LeftoversOfKilledSavesAreRemovedAndNothingElse)
{
    // A leftover is a hidden name made of a dot, the real file's name, ".tmp", and lowercase
    // base-36 digits. "1z141z3" is 4294967295, the largest unsigned 32-bit value, which is seven
    // digits. Eight digits, capitals, a sign, an extra suffix, no dot, or another base name is not
    // matched.
    const QStringList leftoversVorn = {".Vorn.ini.tmp1", ".Vorn.ini.tmp1z141z3", ".Vorn.ini.tmpk0"};
    const QStringList leftoversBlank = {".blankCode.xml.tmp0", ".blankCode.xml.tmpabc"};
    const QStringList others = {
        ".Vorn.ini.tmp",          // no number
        ".Vorn.ini.tmpABC",       // capitals
        ".Vorn.ini.tmp12345678",  // longer than a 32-bit number in base 36
        ".Vorn.ini.tmp1.bak",
        ".Vorn.ini.tmp-1",
        "Vorn.ini.tmp1",          // not hidden
        ".vorn.ini.tmp1",         // another name
        ".Other.ini.tmp1",
        "blankCode.xml.Ab12Cd",
        "blankCode.xml.bak",
        "notes.txt",
    };
    // Plants every name again before each step, each holding a password line, so each remover
    // starts with all leftovers present.
    const auto plant = [&] {
        for (const QStringList* names : {&leftoversVorn, &leftoversBlank, &others})
            for (const QString& name : *names)
                writeBytes(dir.filePath(name), "[Proxy]\r\nPassword=secret\r\n");
    };
    // Leaves out the two real files and sorts the rest, so the comparison does not depend on
    // directory order.
    const auto remaining = [&] {
        QStringList names = entries();
        names.removeAll(QStringLiteral("Vorn.ini"));
        names.removeAll(QStringLiteral("blankCode.xml"));
        names.sort();
        return names;
    };
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    writeBytes(file("Vorn.ini"), "[Path]\r\nPath=x\r\n[Proxy]\r\nPassword=secret\r\n");
    writeBytes(file("blankCode.xml"), "<root><divisionList/></root>");
    // A folder bearing a leftover's name is not removed; only files are.
    QDir(dir.path()).mkdir(QStringLiteral(".Vorn.ini.tmp2")); // a folder of that name stays

    plant();
    // Removes the leftovers of both files at once, and only those.
    RemoveStaleSaveFiles(dir.path());
    EXPECT_EQ(remaining(), sorted(others));
    EXPECT_TRUE(QFileInfo(file(".Vorn.ini.tmp2")).isDir());

    plant();
    // A save of Vorn.ini removes only Vorn.ini's leftovers; blankCode.xml's stay. The dialog's
    // save below behaves the same way.
    VornIni(dir.path()).setProxyIp(u8("10.0.0.1"));
    EXPECT_EQ(remaining(), sorted(others + leftoversBlank)) << "a save of Vorn.ini";

    plant();
    VornIni settings(dir.path());
    settings.saveSettings(VornSettings{});
    EXPECT_EQ(remaining(), sorted(others + leftoversBlank)) << "the settings dialog's save";

    plant();
    // A save of blankCode.xml removes only its own leftovers. The real Vorn.ini still holds its
    // password, so the removal did not touch it.
    BlankCodes codes(dir.path());
    codes.load();
    codes.setItem(12, 3);
    codes.save();
    EXPECT_EQ(remaining(), sorted(others + leftoversVorn)) << "a save of blankCode.xml";
    EXPECT_TRUE(readBytes(file("Vorn.ini")).contains("Password=secret"));
}

// ---- blankCode.xml ------------------------------------------------------------------------

using Blank = TempFolder;

// The sample covers an unrelated element kept on save, kodSkl 20 listed twice, item 12 past the
// table, a non-number item, a missing item, "-1", the kodSkl text "070", item 0, and item 8, the
// last index.
const QByteArray SampleBlankCodes = QByteArray(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<blanks>\n"
    "  <other>keep</other>\n"
    "  <divisionList>\n"
    "    <division><kodSkl>10</kodSkl><item>3</item></division>\n"
    "    <division><kodSkl>20</kodSkl><item>5</item></division>\n"
    "    <division><kodSkl>20</kodSkl><item>7</item></division>\n"
    "    <division><kodSkl>30</kodSkl><item>12</item></division>\n"
    "    <division><kodSkl>40</kodSkl><item>abc</item></division>\n"
    "    <division><kodSkl>50</kodSkl></division>\n"
    "    <division><kodSkl>60</kodSkl><item>-1</item></division>\n"
    "    <division><kodSkl>070</kodSkl><item>2</item></division>\n"
    "    <division><kodSkl>80</kodSkl><item>0</item></division>\n"
    "    <division><kodSkl>90</kodSkl><item>8</item></division>\n"
    "  </divisionList>\n"
    "</blanks>\n");

// (kodSkl, item) of every division in file order, read independently of the class.
std::vector<std::pair<QString, QString>> divisionsIn(const QString& path, QString* rootName = nullptr)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(readBytes(path)));
    if (rootName)
        *rootName = doc.documentElement().tagName();
    std::vector<std::pair<QString, QString>> out;
    const QDomElement list = doc.documentElement().firstChildElement("divisionList");
    for (QDomElement d = list.firstChildElement("division"); !d.isNull(); d = d.nextSiblingElement("division"))
        out.emplace_back(d.firstChildElement("kodSkl").text(),
                         d.firstChildElement("item").isNull() ? QStringLiteral("<none>") : d.firstChildElement("item").text());
    return out;
}

TEST(FormCodesTable, CodesAndTexts)
{
    // The table order matters because an item is an index into it. For example, item 3 gives
    // 401850 and item 8 gives 401951, while index 0, 402861, is the default.
    const std::pair<const char*, const char*> expected[9] = {
        {"402861", "402861 - ТТН-1 ПЭВМ (книж.) а4"},
        {"402862", "402862 - ТТН-1 ПЭВМ (альб.) а4"},
        {"402860", "402860 - ТТН-1 (ручн. заполнен.) а4"},
        {"401850", "401850 - ТН-2 (ручн. заполнен.) а4"},
        {"402961", "402961 - ТТН-1 ПЭВМ (книж.) а4"},
        {"402962", "402962 - ТТН-1 ПЭВМ (альб.) а4"},
        {"402960", "402960 - ТТН-1 (ручн. заполнен.) а4"},
        {"401950", "401950 - ТН-2 (ручн. заполнен.) а4"},
        {"401951", "401951 - ТН-2 ПЭВМ а4"},
    };
    ASSERT_EQ(FormCodes.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(FormCodes[i].code.toString(), u8(expected[i].first)) << i;
        EXPECT_EQ(FormCodes[i].text.toString(), u8(expected[i].second)) << i;
        // right(2) is compared with U+0430 and '4', so a Latin 'a' in any text would fail.
        EXPECT_EQ(FormCodes[i].text.right(2), QStringView(u"\u0430" "4")) << i; // Cyrillic а, digit 4
    }
}

TEST_F(Blank, Lookup)
{
    writeBytes(file("blankCode.xml"), SampleBlankCodes);
    BlankCodes codes(dir.path());
    ASSERT_TRUE(codes.exists());
    codes.load();
    // kodSkl is matched as the text of the number: 70 finds no "070". The first equal entry wins.
    // Item 12 and item -1 are no index, so they give index 0. itemFor gives 0 both for a missing
    // entry and for item 12.
    const std::pair<qint64, const char*> cases[] = {
        {99, "402861"},  // no entry
        {10, "401850"},  // item 3
        {20, "402962"},  // first of two entries (5), not 7
        {30, "402861"},  // item 12 is no index: the default
        {60, "402861"},  // "-1", no choice
        {70, "402861"},  // "070" is another text than "70"
        {80, "402861"},
        {90, "401951"},
    };
    for (const auto& [kodSkl, code] : cases)
        EXPECT_EQ(codes.blankCodeFor(kodSkl), u8(code)) << kodSkl;
    EXPECT_EQ(codes.itemFor(20), 5);
    EXPECT_EQ(codes.itemFor(30), 0);
    EXPECT_EQ(codes.itemFor(99), 0);

    // For a non-integer item or a missing item, itemFor throws instead of returning 0.
    for (qint64 bad : {40, 50}) { // "abc", and an entry without item
        const std::string m = messageOf<BlankCodeError>([&] { codes.itemFor(bad); });
        EXPECT_NE(m.find("не является целым числом"), std::string::npos) << bad << ": " << m;
    }
}

TEST_F(Blank, MissingAndMalformedFiles)
{
    BlankCodes codes(dir.path());
    EXPECT_FALSE(codes.exists());
    // exists() only checks for the file. load() on a missing file throws this exact text.
    EXPECT_EQ(messageOf<BlankCodeError>([&] { codes.load(); }), "Нет файла blankCode.xml.");

    // An empty file, an unclosed element, plain text and mismatched tags all fail with a message
    // that starts with the XML error and the path.
    for (const char* bad : {"", "<blanks><divisionList></blanks>", "not xml at all", "<a></b>"}) {
        writeBytes(file("blankCode.xml"), bad);
        const std::string m = messageOf<BlankCodeError>([&] { codes.load(); });
        EXPECT_EQ(m.rfind(("Ошибка XML в файле " + file("blankCode.xml")).toStdString(), 0), 0u) << bad << ": " << m;
    }
}

TEST_F(Blank, SmallestFileAndAnotherEncoding)
{
    // The smallest file the loader takes: any root name and an empty divisionList, where every
    // kodSkl gets the default.
    writeBytes(file("blankCode.xml"), "<x><divisionList/></x>");
    BlankCodes small(dir.path());
    small.load();
    EXPECT_EQ(small.blankCodeFor(1), u8("402861"));

    // The windows-1251 declaration is honoured on load. After save, the file is UTF-8 with a UTF-8
    // declaration, keeps its Cyrillic root name, and has the new division appended.
    writeBytes(file("blankCode.xml"),
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
               "<\xEA\xEE\xE4\xFB><divisionList><division><kodSkl>5</kodSkl><item>1</item></division>"
               "</divisionList></\xEA\xEE\xE4\xFB>");
    BlankCodes cp(dir.path());
    cp.load();
    EXPECT_EQ(cp.blankCodeFor(5), u8("402862"));
    cp.setItem(6, 2);
    cp.save();
    QString root;
    EXPECT_EQ(divisionsIn(file("blankCode.xml"), &root),
              (std::vector<std::pair<QString, QString>>{{"5", "1"}, {"6", "2"}}));
    EXPECT_EQ(root, u8("коды"));
    EXPECT_TRUE(readBytes(file("blankCode.xml")).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST_F(Blank, EditAndSave)
{
    writeBytes(file("blankCode.xml"), SampleBlankCodes);
    BlankCodes codes(dir.path());
    codes.load();
    // At save, entries whose item is 0 or -1 are dropped. That includes 60 and 80, which came from
    // the file, so the expected list lacks 10, 60, 80 and 101. Entries holding "abc" or no item
    // are written back unchanged.
    codes.setItem(10, 0);   // back to the default: dropped at saving
    codes.setItem(20, 8);   // the first entry of 20 changes
    codes.setItem(100, 4);  // new entry at the end
    codes.setItem(101, -1); // no choice: stored, dropped at saving
    codes.setItem(30, 6);
    // The changes are visible before save: 20 now gives index 8, and 100 gives index 4.
    EXPECT_EQ(codes.blankCodeFor(20), u8("401951"));
    EXPECT_EQ(codes.blankCodeFor(100), u8("402961"));
    codes.save();

    QString root;
    const std::vector<std::pair<QString, QString>> expected = {
        {"20", "8"}, {"20", "7"}, {"30", "6"}, {"40", "abc"}, {"50", "<none>"},
        {"070", "2"}, {"90", "8"}, {"100", "4"},
    };
    EXPECT_EQ(divisionsIn(file("blankCode.xml"), &root), expected);
    EXPECT_EQ(root, u8("blanks"));
    EXPECT_TRUE(readBytes(file("blankCode.xml")).contains("<other>keep</other>"));

    // A fresh load of the saved file gives the same answers. 10 and 101 are gone from the file, so
    // they fall back to the default.
    BlankCodes again(dir.path());
    again.load();
    EXPECT_EQ(again.blankCodeFor(10), u8("402861"));
    EXPECT_EQ(again.blankCodeFor(20), u8("401951"));
    EXPECT_EQ(again.blankCodeFor(30), u8("402960"));
    EXPECT_EQ(again.blankCodeFor(100), u8("402961"));
    EXPECT_EQ(again.blankCodeFor(101), u8("402861"));
}

// Whatever the loader takes, the saver writes back in a form the loader takes again, with
// the same entries: processing instructions, comments, document types and declarations of
// every kind stay readable.
TEST_F(Blank, EveryLoadableFileSavesIntoALoadableOne)
{
    // Like utf16 above, but always little-endian with a mark, and it takes a QString.
    const auto utf16le = [](const QString& text) {
        QByteArray out("\xFF\xFE");
        for (const QChar c : text) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        return out;
    };
    const QByteArray list = "<divisionList><division><kodSkl>10</kodSkl><item>3</item></division>"
                            "<division><kodSkl>20</kodSkl><item>5</item></division></divisionList>";
    struct Case {
        const char* name;
        QByteArray bytes;
        // Entries a case adds after 10 and 20. Every case then gains 30 → 7 from setItem.
        std::vector<std::pair<QString, QString>> more = {}; // entries after 10 and 20
    };
    // The entity case only reads 10 through "&ten;". A processing instruction splitting "2" and
    // "0" still reads as "20". The CR written as a reference must come back as "4\r0" after two
    // saves. CDATA must read as "5".
    const Case cases[] = {
        {"stylesheet instruction and comment", "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>\n"
                                               "<!-- codes -->\n<blanks>" + list + "</blanks>\n"},
        {"instruction without declaration", "<?editor version=\"2\"?><blanks>" + list + "</blanks>"},
        {"instruction without data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?mark?><blanks>" + list + "</blanks>"},
        {"instruction named like xml", "<?xml version=\"1.0\"?><?xml-model href=\"b.rng\"?><?XMLfoo a?><blanks>" + list + "</blanks>"},
        {"windows-1251 with Cyrillic comment and instruction",
         "<?xml version='1.0' encoding='windows-1251' standalone='yes'?>\n<!-- \xea\xee\xe4\xfb -->\n"
         "<?\xef\xf0\xee\xe3 \xe4\xe0\xed\xed\xfb\xe5?>\n<\xea\xee\xe4\xfb>" + list + "</\xea\xee\xe4\xfb>"},
        {"declaration with blanks and single quotes", "<?xml   version = '1.0'   encoding = 'utf-8'  ?><blanks>" + list + "</blanks>"},
        {"UTF-16 with declaration", utf16le(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><?pi данные?><коды>")
                                            + QString::fromLatin1(list) + QStringLiteral("</коды>"))},
        {"document type with entity", "<?xml version=\"1.0\"?><!DOCTYPE blanks [<!ENTITY ten \"10\"><?pi in-dtd?><!-- in dtd -->]>"
                                      "<blanks><divisionList><division><kodSkl>&ten;</kodSkl><item>3</item></division>"
                                      "<division><kodSkl>20</kodSkl><item>5</item></division></divisionList></blanks>"},
        {"document type with external ids", "<!DOCTYPE blanks PUBLIC \"-//X//codes 'v1'//EN\" \"codes.dtd\"><blanks>" + list + "</blanks>"},
        {"instruction and comment before the text of an entry",
         "<blanks><divisionList><division><kodSkl><?p q?>10</kodSkl><item><!-- c -->3</item></division>"
         "<division><kodSkl>2<?p q?>0</kodSkl><item>5<?p q?></item></division></divisionList></blanks>"},
        {"carriage return written as a reference",
         "<blanks><divisionList><division><kodSkl>10</kodSkl><item>3</item></division>"
         "<division><kodSkl>20</kodSkl><item>5</item></division><division><kodSkl>4&#13;0</kodSkl><item>1</item></division>"
         "</divisionList></blanks>",
         {{"4\r0", "1"}}},
        {"instructions and comments inside the entries",
         "<blanks><divisionList><?a b?><!-- c --><division><kodSkl>10</kodSkl><?p q?><item>3</item><!-- e --></division>"
         "<division><kodSkl>20</kodSkl><item><![CDATA[5]]></item></division></divisionList><?tail x?></blanks><!-- end --><?end y?>"},
    };
    // Each case loads, adds 30, saves, checks the file with the separate parser, loads the saved
    // file again, looks up items 3 and 7, and saves once more. The entries must stay the same
    // after both saves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, QString>> expected = {{"10", "3"}, {"20", "5"}};
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        expected.emplace_back("30", "7");
        writeBytes(file("blankCode.xml"), c.bytes);
        BlankCodes first(dir.path());
        ASSERT_NO_THROW(first.load());
        first.setItem(30, 7);
        first.save();
        EXPECT_EQ(divisionsIn(file("blankCode.xml")), expected) << readBytes(file("blankCode.xml")).toStdString();
        BlankCodes second(dir.path());
        ASSERT_NO_THROW(second.load()) << readBytes(file("blankCode.xml")).toStdString();
        EXPECT_EQ(second.blankCodeFor(10), u8("401850"));
        EXPECT_EQ(second.blankCodeFor(30), u8("401950"));
        second.save();
        EXPECT_EQ(divisionsIn(file("blankCode.xml")), expected);
    }
}

TEST_F(Blank, SetItemCreatesTheListWhenMissing)
{
    // A root with no divisionList: setItem creates the list and the division, and save writes
    // them.
    writeBytes(file("blankCode.xml"), "<root/>");
    BlankCodes codes(dir.path());
    codes.load();
    codes.setItem(7, 5);
    codes.save();
    EXPECT_EQ(divisionsIn(file("blankCode.xml")), (std::vector<std::pair<QString, QString>>{{"7", "5"}}));
}

TEST_F(Blank, UsingWithoutLoadingIsAProgrammingError)
{
    // Before load(), itemFor and save throw std::logic_error, and save creates no file.
    BlankCodes codes(dir.path());
    EXPECT_THROW(codes.itemFor(1), std::logic_error);
    EXPECT_THROW(codes.save(), std::logic_error);
    EXPECT_FALSE(QFileInfo::exists(file("blankCode.xml")));
}

// ---- file errors ----------------------------------------------------------------------------

using FileErrors = TempFolder;

// Qt's own reasons ("file to open is a directory", "No such file or directory") are English:
// every message about a settings file gives its reason in Russian. A folder where a file is
// expected, or a path in a missing folder, fails reliably even for root.
TEST_F(FileErrors, ReasonsAreRussian)
{
    const QString folder = file("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString inMissing = file("missing/x.ini");
    const QString missing = file("missing.ini");
    {
        QFile f(folder);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(text::fileErrorText(f), u8("это папка, а не файл"));
        QFile g(missing);
        EXPECT_FALSE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(text::fileErrorText(g), u8("файл не найден"));
        QFile h(inMissing);
        EXPECT_FALSE(h.open(QIODevice::WriteOnly));
        EXPECT_EQ(text::fileErrorText(h), u8("нет такой папки"));
        // commit() is called only if open() succeeded. Whichever of them fails, fileErrorText
        // names the folder reason.
        QSaveFile k(folder);
        EXPECT_FALSE(k.open(QIODevice::WriteOnly) && k.commit());
        EXPECT_EQ(text::fileErrorText(k), u8("это папка, а не файл"));
    }
    // Root ignores a mode of 0, so the permission case runs only for another user.
    if (::geteuid() != 0) { // file modes do not stop root
        const QString locked = file("locked.ini");
        writeBytes(locked, "[Path]\r\n");
        ::chmod(QFile::encodeName(locked).constData(), 0);
        QFile f(locked);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(text::fileErrorText(f), u8("нет прав доступа"));
        const std::string m = messageOf<ini::IniError>([&] { ini::IniFile(locked).readString(u"Path", u"Path"); });
        EXPECT_EQ(m, ("Ошибка чтения файла " + locked + ": нет прав доступа").toStdString());
    }

    // Each case returns its message from a function, so the set-up steps inside it run when the
    // loop calls it. The "vorn" folder made just before the loop is therefore already there when
    // the nested Vorn.ini folder is created, since QDir::mkdir makes no parent folders.
    struct Case {
        const char* name;
        std::function<std::string()> run;
        QString expected;
    };
    writeBytes(file("blankCode.xml"), "<x><divisionList/></x>");
    BlankCodes codes(dir.path());
    codes.load();
    // Writing over a folder fails while reading it first, so it gives the read message. The
    // missing-folder write names "нет такого файла или папки", not fileErrorText's "нет такой
    // папки". codes was loaded from a real file before the lambda turns that file into a folder.
    const Case cases[] = {
        {"cp1251 lines of a folder",
         [&] { return messageOf<text::FileError>([&] { text::readLinesCp1251(folder); }); },
         "Ошибка чтения файла " + folder + ": это папка, а не файл"},
        {"first line of a folder",
         [&] { return messageOf<text::FileError>([&] { text::readFirstLineCp1251(folder); }); },
         "Ошибка чтения файла " + folder + ": это папка, а не файл"},
        {"profile read from a folder",
         [&] { return messageOf<ini::IniError>([&] { ini::IniFile(folder).readString(u"Path", u"Path"); }); },
         "Ошибка чтения файла " + folder + ": это папка, а не файл"},
        {"profile written over a folder (read first)",
         [&] { return messageOf<ini::IniError>([&] { ini::IniFile(folder).writeString("Path", "Path", "x"); }); },
         "Ошибка чтения файла " + folder + ": это папка, а не файл"},
        {"profile written into a missing folder",
         [&] { return messageOf<ini::IniError>([&] { ini::IniFile(inMissing).writeString("Path", "Path", "x"); }); },
         "Ошибка записи файла " + inMissing + ": нет такого файла или папки"},
        {"Vorn.ini that is a folder, at start-up",
         [&] {
             QDir().mkdir(file("vorn/Vorn.ini"));
             return messageOf<text::FileError>([&] { VornIni(file("vorn")).convertLegacyIfNeeded(); });
         },
         "Ошибка чтения файла " + file("vorn/Vorn.ini") + ": это папка, а не файл"},
        {"blankCode.xml saved over a folder",
         [&] {
             QFile::remove(file("blankCode.xml"));
             QDir().mkdir(file("blankCode.xml"));
             return messageOf<BlankCodeError>([&] { codes.save(); });
         },
         "Ошибка записи файла " + file("blankCode.xml") + ": это папка, а не файл"},
    };
    QDir().mkdir(file("vorn"));
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected.toStdString()) << c.name;
}

// The causes a failed write names, for the system's error codes a failing disk gives; never
// the system's English text.
TEST_F(FileErrors, WriteCausesAreRussian)
{
    // EACCES and EPERM share one text. A code with no text of its own is shown by its number, so
    // the 75 here holds only where EOVERFLOW is 75, as on Linux.
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "нет места на диске"},
        {EDQUOT, "превышена дисковая квота"},
        {EFBIG, "файл больше допустимого размера"},
        {EIO, "ошибка ввода-вывода"},
        {EROFS, "файловая система доступна только для чтения"},
        {EACCES, "нет прав доступа"},
        {EPERM, "нет прав доступа"},
        {ENOENT, "нет такого файла или папки"},
        {EOVERFLOW, "системная ошибка 75"},
    };
    for (const auto& [code, cause] : cases) {
        EXPECT_EQ(text::systemErrorText(code), u8(cause)) << code;
        // FileWriteError prefixes the path to the same cause text and keeps the code.
        EXPECT_EQ(text::FileWriteError(u8("/srv/Vorn.ini"), code).message(), u8("Ошибка записи файла /srv/Vorn.ini: ") + u8(cause));
        EXPECT_EQ(text::FileWriteError(u8("/srv/Vorn.ini"), code).code(), code);
    }
}

// ---- a disk that fails --------------------------------------------------------------------

// Every writer of the settings files checks each write, the flush to disk and the rename:
// when the disk fails, the old file stays whole (a new one is not made), no temporary file is
// left, and the message names the file and the cause.
TEST_F(TempFolder, WritersOfSettingsFilesLoseNothingOnAFailingDisk)
{
    const QByteArray vorn("[Path]\r\nPath=D:\\Export\r\n[Proxy]\r\nIp=10.0.0.1\r\nPassword=secret\r\n");
    const QByteArray blank("<root><divisionList><division><kodSkl>12</kodSkl><item>3</item></division>"
                           "</divisionList></root>");
    struct Writer {
        const char* name;
        const char* file;
        QByteArray before;   // empty: the file does not exist
        std::function<void(const QString& folder)> write;
    };
    // An empty before means the write has to create the file. The other writers start from an
    // existing file that must come through whole.
    const Writer writers[] = {
        {"the settings dialog's save", "Vorn.ini", vorn,
         [](const QString& folder) {
             VornSettings settings;
             settings.exportPath = u8("/srv/new");
             VornIni(folder).saveSettings(settings);
         }},
        {"one key", "Vorn.ini", vorn, [](const QString& folder) { VornIni(folder).setProxyIp(u8("10.0.0.2")); }},
        {"one key of a new file", "Vorn.ini", QByteArray(),
         [](const QString& folder) { VornIni(folder).setExportPath(u8("/srv/new")); }},
        {"the old form converted", "Vorn.ini", QByteArray("D:\\Export\r\n10.0.0.1\r\n3128\r\n"),
         [](const QString& folder) { VornIni(folder).convertLegacyIfNeeded(); }},
        {"blank codes", "blankCode.xml", blank,
         [](const QString& folder) {
             BlankCodes codes(folder);
             codes.load();
             codes.setItem(14, 5);
             codes.save();
         }},
        {"a profile file", "other.ini", QByteArray("[Section]\r\nKey=1\r\n"),
         [](const QString& folder) {
             ini::IniFile(folder + u8("/other.ini")).writeString(u8("Section"), u8("Key"), u8("2"));
         }},
    };
    // When disk.available() is false, the break skips every remaining writer for that fault kind.
    for (const testing_support::FailingDisk::Kind kind : testing_support::kDiskFaults) {
        for (const Writer& w : writers) {
            const QString folder = file("disk");
            testing_support::FailingDisk disk(kind, folder);
            SCOPED_TRACE(std::string(disk.name()) + ", " + w.file + ", " + w.name);
            if (!disk.available())
                break;
            const QString path = folder + u8("/") + u8(w.file);
            if (!w.before.isEmpty())
                writeBytes(path, w.before);
            // The file list is taken before the fault, so the check after the fault can show that
            // no temporary file was added.
            const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            std::string message;
            // heal() runs even when the write throws, because the exception is caught first. If
            // nothing is thrown, message stays empty and the message check fails.
            disk.fail();
            try {
                w.write(folder);
            } catch (const std::exception& e) {
                message = e.what();
            }
            disk.heal();
            EXPECT_EQ(message, (u8("Ошибка записи файла ") + path + u8(": ") + disk.cause()).toStdString());
            if (w.before.isEmpty())
                EXPECT_FALSE(QFileInfo::exists(path));
            else
                EXPECT_EQ(readBytes(path), w.before);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files) << "no temporary file is left";
            // Once the disk is well again the same write goes through.
            EXPECT_NO_THROW(w.write(folder));
            EXPECT_NE(readBytes(path), w.before);
        }
    }
}

} // namespace
