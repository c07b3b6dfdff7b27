// Money rounding, leading zeros, status and type names, the executable's folder.

#include "UtilUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace {

// One case: an input and the expected output, both in ten-thousandths, so whole kopecks are
// multiples of 100.
struct MoneyCase {
    qint64 in;  // ten-thousandths
    qint64 out; // ten-thousandths
};

// Rounding looks at the last two scaled digits: 26750 leaves 50, which is half, so it goes away
// from zero to 26800, while 10049 leaves 49 and falls to 10000. Negative values mirror positive
// ones.
TEST(UtilUnit, RoundMoneyHalfAwayFromZero)
{
    // The last cases sit at the ends of qint64. INT64_MAX ends in 07 and rounds down, and ...799
    // rounds up to ...800, which still fits, so rounding must not overflow at either end.
    const MoneyCase cases[] = {
        {0, 0},
        {50, 100},          // 0.0050 -> 0.01
        {-50, -100},        // -0.0050 -> -0.01
        {49, 0},            // 0.0049 -> 0
        {-49, 0},           // -0.0049 -> 0
        {99, 100},
        {-99, -100},
        {150, 200},         // 0.0150 -> 0.02
        {-150, -200},
        {10050, 10100},     // 1.0050 -> 1.01
        {-10050, -10100},   // -1.0050 -> -1.01
        {10049, 10000},     // 1.0049 -> 1.00
        {-10049, -10000},
        {26750, 26800},     // 2.6750 -> 2.68
        {-26750, -26800},
        {12300, 12300},     // whole kopecks stay
        {-12300, -12300},
        {12345, 12300},
        {12399, 12400},
        {INT64_MAX, 9223372036854775800},             // ...807: 07 rounds down, no overflow
        {9223372036854775799, 9223372036854775800},   // 99 rounds up to ...800
        {INT64_MIN, -9223372036854775800},
        {-9223372036854775799, -9223372036854775800},
    };
    for (const MoneyCase& c : cases)
        EXPECT_EQ(RoundMoney(Money::fromScaled(c.in)).scaled(), c.out) << "in " << c.in;
}

// The last two scaled digits are dropped toward zero: -12399 becomes -12300, never -12400, and 99
// becomes 0 in either sign.
TEST(UtilUnit, TruncMoneyTowardZero)
{
    const MoneyCase cases[] = {
        {0, 0},
        {99, 0},            // 0.0099 -> 0
        {-99, 0},           // -0.0099 -> 0
        {12399, 12300},     // 1.2399 -> 1.23
        {-12399, -12300},   // -1.2399 -> -1.23
        {10050, 10000},
        {-10050, -10000},
        {12300, 12300},
        {-12300, -12300},
        {100, 100},
        {INT64_MAX, 9223372036854775800},
        {INT64_MIN, -9223372036854775800},
    };
    for (const MoneyCase& c : cases)
        EXPECT_EQ(TruncMoney(Money::fromScaled(c.in)).scaled(), c.out) << "in " << c.in;
}

// The step is ten to the power of four minus the decimals. At three decimals the step is 10, so
// 12345 leaves 5 and becomes 12350 rounding half away, or 12340 toward zero. At no decimals the
// step is 10000, so 15000 becomes 20000.
TEST(UtilUnit, MoneyRoundsToAScaleInTheNamedMode)
{
    const struct {
        qint64 in;
        int decimals;
        Rounding mode;
        qint64 out;
    } cases[] = {
        {12345, 3, Rounding::HalfAwayFromZero, 12350},   // 1.2345 -> 1.235
        {-12345, 3, Rounding::HalfAwayFromZero, -12350},
        {12344, 3, Rounding::HalfAwayFromZero, 12340},
        {12345, 3, Rounding::TowardZero, 12340},
        {-12345, 3, Rounding::TowardZero, -12340},
        {15000, 0, Rounding::HalfAwayFromZero, 20000},   // 1.5 -> 2
        {-15000, 0, Rounding::HalfAwayFromZero, -20000},
        {14999, 0, Rounding::HalfAwayFromZero, 10000},
        {19999, 0, Rounding::TowardZero, 10000},
        {12345, 4, Rounding::HalfAwayFromZero, 12345},   // nothing to round
        {5, 3, Rounding::HalfAwayFromZero, 10},          // 0.0005 -> 0.001
        {-5, 3, Rounding::HalfAwayFromZero, -10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromScaled(c.in).rounded(c.decimals, c.mode).scaled(), c.out)
            << c.in << " to " << c.decimals;
    // Texts of any length round once, exactly: never through binary floating point.
    EXPECT_EQ(Money::parseRounded(u"12.34565")->scaled(), 123457);
    // At the fifth digit and beyond, -0.00005 is exactly half and goes away from zero to -1, while
    // 0.000049999 stays below half and gives 0.
    EXPECT_EQ(Money::parseRounded(u"-0.00005")->scaled(), -1);
    EXPECT_EQ(Money::parseRounded(u"0.000049999")->scaled(), 0);
    EXPECT_FALSE(Money::parseRounded(u"1.2345x"));
}

// The text of an amount at each width, the extremes included (the most negative amount has
// no positive counterpart to take the digits of).
TEST(UtilUnit, MoneyTextAtTheExtremes)
{
    // Decimals are cut rather than rounded: INT64_MIN at two decimals ends in .58 although its
    // scaled digits end in 5808.
    const struct {
        qint64 scaled;
        int decimals;
        const char* text;
    } cases[] = {
        {INT64_MAX, 4, "922337203685477.5807"},
        {INT64_MIN, 4, "-922337203685477.5808"},
        {INT64_MIN, 2, "-922337203685477.58"},
        {INT64_MIN, 0, "-922337203685477"},
        {-49, 2, "0.00"},   // cut to nothing: no sign
        {-12345, 2, "-1.23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromScaled(c.scaled).toString(c.decimals).toStdString(), c.text) << c.scaled;
}

// These assertions compile only if both routines can be evaluated at compile time, so nothing is
// left to check at run time.
TEST(UtilUnit, MoneyRoutinesAreConstantExpressions)
{
    static_assert(RoundMoney(Money::fromScaled(26750)).scaled() == 26800);
    static_assert(TruncMoney(Money::fromScaled(-12399)).scaled() == -12300);
}

// The width is a minimum: shorter texts get leading zeros, longer ones come back whole, and width
// 0 leaves every value as its plain text.
TEST(UtilUnit, ZeroPad)
{
    struct Case {
        quint8 width;
        qint64 value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0"},
        {0, 123, "123"},
        {4, 7, "0007"},
        {4, 1234, "1234"},
        {4, 12345, "12345"},           // never cut
        {7, 42, "0000042"},
        {7, 1234567, "1234567"},
        {7, 12345678, "12345678"},
        {10, 0, "0000000000"},
        {10, 1, "0000000001"},
        {10, 1000000001, "1000000001"},
        {10, 12345678901, "12345678901"},
        {10, INT64_MAX, "9223372036854775807"},
        {4, -5, "00-5"},               // zeros go in front of the text as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZeroPad(c.width, c.value), QString::fromLatin1(c.text))
            << "width " << int(c.width) << " value " << c.value;

    // 255 is the largest quint8 width, so the result is 254 zeros and then the digit.
    const QString wide = ZeroPad(255, 1);
    EXPECT_EQ(wide.size(), 255);
    EXPECT_EQ(wide, QString(254, u'0') + u'1');
}

// Codes 0 to 9 have their own names; 10, 128 and 255 show that any other code gets the
// unknown-status name.
TEST(UtilUnit, InvoiceStatusName)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Нет данных"},
        {1, "В разработке"},
        {2, "В разработке.Ошибка"},
        {3, "Выставлен"},
        {4, "На согласовании"},
        {5, "Выставлен.Подписан"},
        {6, "Аннулирован"},
        {7, "Выставлен.Аннулирован"},
        {8, "Не найдено"},
        {9, "Ошибка"},
        {10, "Неизвестный статус"},
        {128, "Неизвестный статус"},
        {255, "Неизвестный статус"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InvoiceStatusName(quint8(code)), QString::fromUtf8(name)) << "status " << code;
}

// Only types 1 to 4 are named; 0 and any value above 4 share the unknown-type name.
TEST(UtilUnit, InvoiceTypeName)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Неизвестный тип ЭСЧФ"},
        {1, "Исходный"},
        {2, "Дополнительный"},
        {3, "Исправленный"},
        {4, "Доп. без ссылки"},
        {5, "Неизвестный тип ЭСЧФ"},
        {255, "Неизвестный тип ЭСЧФ"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InvoiceTypeName(quint8(code)), QString::fromUtf8(name)) << "type " << code;
}

// The folder holds this very test program, whatever the current directory is.
void expectExecutableFolder()
{
    // The folder must be absolute, have no trailing slash, and contain the running program, found
    // by the short name glibc records for it. FileBesideExecutable must join the file name with
    // exactly one slash.
    const QString dir = ExecutableDir();
    EXPECT_TRUE(QFileInfo(dir).isAbsolute()) << dir.toStdString();
    EXPECT_FALSE(dir.endsWith(u'/')) << dir.toStdString();
    const QString self = QString::fromLocal8Bit(program_invocation_short_name);
    EXPECT_TRUE(QFileInfo(dir + u'/' + self).isFile()) << dir.toStdString();
    EXPECT_EQ(FileBesideExecutable(QStringLiteral("Vorn.ini")), dir + QStringLiteral("/Vorn.ini"));
}

TEST(UtilUnit, ExecutableDirIgnoresCurrentDirectory)
{
    // The current directory moves into a fresh temporary folder, so an answer taken from it would
    // not match the executable's folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    expectExecutableFolder(); // without an application object
    {
        // argv[0] is the full invocation name, and the list is null-terminated as QCoreApplication
        // needs. The block destroys the application before the checks that follow.
        int argc = 1;
        char* argv[] = {program_invocation_name, nullptr};
        QCoreApplication app(argc, argv);
        expectExecutableFolder();
    }
    EXPECT_NE(ExecutableDir(), QDir(elsewhere.path()).canonicalPath());
    // Restores the starting directory so later tests run where they began.
    QDir::setCurrent(before);
}

} // namespace
