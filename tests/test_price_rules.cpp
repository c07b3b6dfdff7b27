// The line price rules and the document totals.
//
// Expected values come from outside the code under test: the rule tables below were computed
// by an independent exact-arithmetic script (Python fractions, every long double operation
// rounded to a 64-bit significand with ties to even, storing with ties to even, RoundMoney /
// TruncMoney on the scaled integers), written from the rules, and pasted here; the demo
// totals likewise from the values of DemoFacts.h. Where a naive double computation gives
// another result, the table says so and a test checks that it does.

#include "BoxOperator.h"
#include "DemoFacts.h"
#include "PriceRules.h"
#include "TestSupport.h"
#include "UtilUnit.h"
#include "db/Dataset.h"
#include "ui/MessageBoxes.h"
#include "uDM.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

using prices::Rule;

namespace {

// Picks which of the two rule sets a case goes through; every table row and sequence carries one,
// so a single loop can check trade and accounting lines alike.
enum class Side { Trade, Buh };

// Dispatches to the trade or the accounting rules with the same context; ctx is taken by reference
// because a rule may set or clear PriceIncludesVat in it, and the next line of the same document
// must see that change.
prices::LineResult price(Side side, const prices::LineInput& in, prices::PriceContext& ctx)
{
    return side == Side::Trade ? prices::priceTradeLine(in, ctx) : prices::priceBuhLine(in, ctx);
}

// Compares amounts as text: the actual and the expected value both pass through toString(4), so a
// failing EXPECT prints two readable amounts instead of two scaled integers.
std::string str(Money m) { return m.toString(4).toStdString(); }

// ---------------------------------------------------------------- the numeric model

TEST(PriceNumericModel, StoringRoundsToNearestTiesToEven)
{
    // One rounding check: `in` is a value already scaled by 10,000, as the 80-bit model holds it
    // before storing, and `out` is the integer that must be stored.
    struct Case {
        long double in;
        qint64 out;
    };
    // Ties go to the even neighbour with either sign (2.5 to 2, -2.5 to -2, 10049.5 to 10050),
    // non-ties to the nearest (-2.6 to -3), and values a hair either side of 0.5 must not be taken
    // for ties; beyond the 64-bit range the result saturates at INT64_MAX or INT64_MIN, and NaN
    // stores 0.
    const Case cases[] = {
        {0.5L, 0},   {1.5L, 2},   {2.5L, 2},   {3.5L, 4},   {-0.5L, 0}, {-1.5L, -2},
        {-2.5L, -2}, {10049.5L, 10050}, {10050.5L, 10050}, {-10049.5L, -10050},
        {0.49999999999999999L, 0}, {0.5000000000000001L, 1}, {2.4L, 2}, {-2.6L, -3},
        {9007199254740993.5L, 9007199254740994}, // 2^53 + 1.5: exact in 80 bits
        {1e30L, INT64_MAX}, {-1e30L, INT64_MIN}, {NAN, 0},
    };
    // The input is streamed as a double on failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(prices::num::storeScaled(c.in), c.out) << double(c.in);
}

TEST(PriceNumericModel, ChainsFactorsAndPrices)
{
    using namespace prices::num;
    // plus and minus return a percentage factor as an unstored scaled long double: plus(10) is 1 +
    // 10/100 = 1.1, held as 11000; minus(2.5) is 0.975, held as 9750; a negative percentage
    // through plus lowers the factor, plus(-5) being 0.95, held as 9500.
    EXPECT_EQ(plus(10_m), 11000.0L);
    EXPECT_EQ(minus(2.5_m), 9750.0L);
    EXPECT_EQ(plus(-5_m), 9500.0L);
    // 0.995 x 1.01 = 1.00495: a tie at the fourth decimal, stored 1.0050 (even).
    EXPECT_EQ(chain(0.995_m, plus(1_m)).scaled(), 10050);
    // 1.0049 x 1.0005 = 1.00540245 -> 1.0054
    EXPECT_EQ(chain(1.0049_m, plus(0.05_m)).scaled(), 10054);
    // 10.00 x 1.02 x 1.10 x 0.98 = 10.9956
    EXPECT_EQ(chain(10_m, plus(2_m), plus(10_m), minus(2_m)).scaled(), 109956);
    // Four decimals times four decimals: 0.0001 x 0.5 = 0.00005 -> 0.0000 (even), x 1.5 -> 0.0002
    EXPECT_EQ(mul(0.0001_m, 0.5_m).scaled(), 0);
    // 0.0003 x 0.5 = 0.00015, which is 1.5 ten-thousandths, a tie that goes to the even 2; the
    // negative product gives -2, so ties are settled by magnitude the same way for both signs.
    EXPECT_EQ(mul(0.0003_m, 0.5_m).scaled(), 2);
    EXPECT_EQ(mul(-0.0003_m, 0.5_m).scaled(), -2);
    // The price divides first, then multiplies by 10,000: 10.00 / 3 = 3.3333.
    EXPECT_EQ(unitPrice(10_m, 3_m).scaled(), 33333);
    // The sign of either operand carries into the price: -10 / 3 stores -33333, and 10 / -0.333 =
    // -30.03003... stores -300300, that is -30.0300.
    EXPECT_EQ(unitPrice(-10_m, 3_m).scaled(), -33333);
    EXPECT_EQ(unitPrice(10_m, -0.333_m).scaled(), -300300);
    // Mended: no division by a zero quantity.
    EXPECT_EQ(unitPrice(10_m, 0_m).scaled(), 0);
    // Zero over zero also yields 0, so the zero-quantity check comes before the division and does
    // not depend on the cost.
    EXPECT_EQ(unitPrice(0_m, 0_m).scaled(), 0);
}

// Where the 80-bit model and a naive double computation part. The 80-bit results are the
// independent script's; the naive ones are computed here in double and must differ.
TEST(PriceNumericModel, EightyBitProductsDifferFromNaiveDouble)
{
    // 1. Rule A4, CenO 0.995, NacPosr 1: PM is 1.01. A naive double on the decimal values
    //    (0.995 * 1.01 = 1.00494999...) rounds to 1.00.
    {
        // Each block builds its own default context, so a flag set by one case cannot reach the
        // next.
        prices::PriceContext ctx;
        // A part-A line (VidDoc 1) without Pr_SrCen or Pr_SkidOv; the scaled integers 9950 x 10100
        // give 100495000, exactly 10049.5 after scaling, a tie stored as the even 10050, which
        // rounds to the 1.01 that the cost of one unit takes.
        const auto r = prices::priceTradeLine({.vidDoc = 1, .cenO = 0.995_m, .kolF = 1_m, .nacPosr = 1_m}, ctx);
        EXPECT_EQ(r.cost, 1.01_m);
        // volatile keeps the compiler from folding the expression at compile time, so `naive` is
        // what double arithmetic gives at run time, where 0.995 and 1.01 are not exact and the
        // product falls just below 1.005.
        volatile double cenO = 0.995, nacPosr = 1.0;
        const double naive = std::round(cenO * (1 + nacPosr / 100) * 100) / 100;
        EXPECT_EQ(naive, 1.00);
    }
    // 2. Accounting B2.2, CenO 1.005, idColor 0: PX 1.01; naive double round(1.005 * 100) is 100.
    {
        prices::PriceContext ctx;
        // Accounting part B (VidDoc 10) with Pr_ONds and kind 5 lands in B2.2, where PX is CenO;
        // with idColor 0 the stored 1.0050 is rounded to 1.01 rather than cut to 1.00, as the
        // table's idColor rows also show.
        const auto r = prices::priceBuhLine(
            {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .cenO = 1.005_m, .kolF = 1_m}, ctx);
        EXPECT_EQ(r.cost, 1.01_m);
        // In double, 1.005 lies just under the decimal value, so 1.005 x 100 rounds to 100 and the
        // naive price is 1.00.
        volatile double cenO = 1.005;
        EXPECT_EQ(std::round(cenO * 100) / 100, 1.00);
    }
    // 3. Rule A4, CenO 39273.57, KolF 85894.035: the product of the scaled integers
    //    392735700 x 858940350 = 337336539615495000 is exact in 80 bits, a tie stored as
    //    ...1550 -> R: 3373365396.16. In double the product loses its last bits: ...1549 -> .15.
    {
        // Both scaled integers fit easily, but their product, about 3.4e17, is beyond the 2^53 up
        // to which a double holds every integer exactly, while a 64-bit significand still holds
        // it.
        prices::PriceContext ctx;
        const auto r = prices::priceTradeLine({.vidDoc = 1, .cenO = 39273.57_m, .kolF = 85894.035_m}, ctx);
        EXPECT_EQ(r.cost, 3373365396.16_m);
        volatile double a = 392735700.0, b = 858940350.0;
        // The product of two scaled values is scaled by 10^8, so dividing by 1e4 brings it back to
        // the stored scale; llrint then rounds the inexact double quotient, landing on ...1549
        // instead of the even ...1550 of the exact tie.
        const qint64 naiveStored = std::llrint(a * b / 1e4);
        EXPECT_EQ(naiveStored, 33733653961549);
        // Rounding to cents shows that one ten-thousandth matters: 3373365396.1549 goes down to
        // .15, where the exact tie, stored as 3373365396.1550, gives .16.
        EXPECT_EQ(RoundMoney(Money::fromScaled(naiveStored)), 3373365396.15_m);
    }
    // 4. Prices: the scaled cost divided by the scaled KolF, times 10,000. The exact values
    //    are ties (112.5, 107.5, 1.5 ten-thousandths); 80 bits and double land on either side.
    struct PriceCase {
        // Both stored prices expected of one division: the 80-bit one that unitPrice must give,
        // and the double one it must differ from.
        Money cost, kolF;
        qint64 eightyBit, naiveDouble;
    };
    // Exact quotients: 0.45/40 = 0.01125, 0.43/40 = 0.01075, 0.0009/6 = 0.00015, i.e. 112.5, 107.5
    // and 1.5 ten-thousandths; the 80-bit 113 is odd, so the stored value follows the side of the
    // tie on which the inexact quotient falls, not ties-to-even.
    const PriceCase prices[] = {
        {0.45_m, 40_m, 113, 112},
        {0.43_m, 40_m, 108, 107},
        {0.0009_m, 6_m, 2, 1},
    };
    for (const PriceCase& c : prices) {
        EXPECT_EQ(prices::num::unitPrice(c.cost, c.kolF).scaled(), c.eightyBit) << str(c.cost) << " / " << str(c.kolF);
        // The naive path mirrors unitPrice's order, scaled cost over scaled KolF and then times
        // 10,000, so only the floating format differs between the two results.
        volatile double cost = double(c.cost.scaled()), kolF = double(c.kolF.scaled());
        EXPECT_EQ(std::llrint(cost / kolF * 10000.0), c.naiveDouble) << str(c.cost) << " / " << str(c.kolF);
    }
}

// ---------------------------------------------------------------- the rule tables

struct RuleCase {
    // Shown in SCOPED_TRACE with the side in front, so every failing assertion names its row.
    const char* name;
    Side side;
    // The line as the query would supply it; fields a row's designated initializer leaves out keep
    // the defaults of LineInput.
    prices::LineInput in;
    bool flagBefore;                 // PriceIncludesVat before the line
    // The rule the line must be priced by; each row's name text starts with the same rule label.
    Rule rule;
    std::optional<Money> cost;       // nullopt: left Null
    // The stored unit price; for a line without cost it is 0 with the flag clear and SumNDS / KolF
    // with it set, as the B2.6 and B4.9 rows show (6.00 / 4 = 1.50).
    Money price;
    // PriceIncludesVat after the line: some part-B rules set it (trade B2.4, accounting kind 41
    // under several rules), some accounting rules clear it on kinds 6 or 7, and the rest leave it
    // as it was.
    bool flagAfter;
    // Expected true for the trade B2.11 and accounting B2.8 zero-quantity rows; the part-A
    // zero-quantity rows of both sides expect no warning.
    bool warning;
    // One-line document: excise (the query's SumExcise), VAT, cost with VAT, totalCost.
    Money excise, vat, costVat, totalCost;
};

// Trade lines: VidDoc 1 is part A; the others part B (VidDoc 2). Accounting: 9 part A, 10 B.
const RuleCase kRuleCases[] = {
    {"A1 Pr_SrCen, Pr_SkidOv: R(Qh x CenRoz) - SumNDS2", Side::Trade, {.vidDoc = 1, .prSrCen = true, .prSkidOv = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.2_m, .cenRoz = 1.65_m, .kolF = 20.0_m, .nds = 10.0_m, .sumNDS = 2.4_m, .sumNDS2 = 2.4_m, .kolOv = 1.0_m}, false,
     Rule::TradeA1, 28.95_m, 1.4475_m, false, false, 0.0_m, 2.4_m, 31.35_m, 28.95_m},
    {"A1 kind 41, no Pr_SrCen, Pr_SkidOv: (KolF-KolOv) x CenO, NacPosr ignored", Side::Trade, {.vidDoc = 1, .prSkidOv = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 4.5_m, .kolF = 10.0_m, .sumNDS = 8.55_m, .sumNDS2 = 8.55_m, .nacPosr = 10.0_m, .kolOv = 0.5_m}, false,
     Rule::TradeA1, 34.2_m, 3.42_m, false, false, 0.0_m, 8.55_m, 42.75_m, 34.2_m},
    {"A2 Pr_SrCen: R(Qh x CenRoz) - SumNDS", Side::Trade, {.vidDoc = 1, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 2.5_m, .sumNDS = 6.9_m, .sumNDS2 = 6.0_m}, false,
     Rule::TradeA2, 34.5_m, 13.8_m, false, false, 0.0_m, 6.9_m, 41.4_m, 34.5_m},
    {"A3 Pr_SkidOv: R((KolF-KolOv) x CenO)", Side::Trade, {.vidDoc = 1, .prSkidOv = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.55_m, .kolF = 200.0_m, .nds = 10.0_m, .sumNDS = 11.0_m, .sumNDS2 = 11.0_m, .kolOv = 5.0_m}, false,
     Rule::TradeA3, 107.25_m, 0.5362_m, false, false, 0.0_m, 11.0_m, 118.25_m, 107.25_m},
    {"A4 tie: 0.995 x 1.01 = 1.00495 stored 1.0050, PM 1.01", Side::Trade, {.vidDoc = 1, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.995_m, .kolF = 20.0_m, .nds = 10.0_m, .sumNDS = 2.02_m, .nacPosr = 1.0_m}, false,
     Rule::TradeA4, 20.2_m, 1.01_m, false, false, 0.0_m, 2.02_m, 22.22_m, 20.2_m},
    {"A4 negative tie: -0.995 x 1.01 stored -1.0050, PM -1.01", Side::Trade, {.vidDoc = 1, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = -0.995_m, .kolF = 3.0_m, .nacPosr = 1.0_m}, false,
     Rule::TradeA4, -3.03_m, -1.01_m, false, false, 0.0_m, 0.0_m, -3.03_m, -3.03_m},
    {"A4 return: negative quantity", Side::Trade, {.vidDoc = 1, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.255_m, .kolF = -3.0_m, .sumNDS = -0.38_m}, false,
     Rule::TradeA4, -3.78_m, 1.26_m, false, false, 0.0_m, -0.38_m, -4.16_m, -3.78_m},
    {"A4 zero quantity: price 0, no warning", Side::Trade, {.vidDoc = 1, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.4_m, .nds = 10.0_m}, false,
     Rule::TradeA4, 0.0_m, 0.0_m, false, false, 0.0_m, 0.0_m, 0.0_m, 0.0_m},
    {"A4 80-bit product: 39273.57 x 85894.035 stored ...1550 (double ...1549)", Side::Trade, {.vidDoc = 1, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 39273.57_m, .kolF = 85894.035_m}, false,
     Rule::TradeA4, 3373365396.16_m, 39273.57_m, false, false, 0.0_m, 0.0_m, 3373365396.16_m, 3373365396.16_m},
    {"A4 flag set before: part A ignores it", Side::Trade, {.vidDoc = 1, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.0_m, .kolF = 3.0_m, .sumNDS = 0.6_m}, true,
     Rule::TradeA4, 3.0_m, 1.0_m, true, false, 0.0_m, 0.6_m, 3.6_m, 3.6_m},
    {"B1.1 R(KolF x PP)", Side::Trade, {.vidDoc = 2, .prSchCenPriobr = true, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 10.0_m, .cenO = 12.0_m, .kolF = 5.0_m, .sumNDS = 11.22_m, .sumNDS2 = 11.22_m, .nalTr = 2.0_m, .nacOpt = 10.0_m}, false,
     Rule::TradeB1_1, 56.1_m, 11.22_m, false, false, 0.0_m, 11.22_m, 67.32_m, 56.1_m},
    {"B1.2 R(KolF x CenRoz)", Side::Trade, {.vidDoc = 2, .prSchCenPriobr = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 10.0_m, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 3.0_m, .sumNDS = 7.2_m}, false,
     Rule::TradeB1_2, 49.68_m, 16.56_m, false, false, 0.0_m, 7.2_m, 56.88_m, 49.68_m},
    {"B1.3 group 99: R(KolF x CenO)", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.08_m, .cenO = 0.1_m, .kolF = 200.0_m, .sumNDS = 4.0_m}, false,
     Rule::TradeB1_3, 20.0_m, 0.1_m, false, false, 0.0_m, 4.0_m, 24.0_m, 20.0_m},
    {"B1.3 negative tie: R(-0.5 x 0.09) = -0.05", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.08_m, .cenO = 0.09_m, .kolF = -0.5_m}, false,
     Rule::TradeB1_3, -0.05_m, 0.1_m, false, false, 0.0_m, 0.0_m, -0.05_m, -0.05_m},
    {"B1.4 R(KolF x PO), three factors", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 3.5_m, .cenO = 4.5_m, .kolF = 12.0_m, .nds = 20.0_m, .sumNDS = 11.45_m, .nalTr = 3.0_m, .nacOpt = 5.0_m, .skidPokup = 2.0_m}, false,
     Rule::TradeB1_4, 57.24_m, 4.77_m, false, false, 0.0_m, 11.45_m, 68.69_m, 57.24_m},
    {"B1.5 keeps four decimals: 0.333 x (10.00 - 1.67)", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 1, .idColor = 0, .cenPriobr = 5.0_m, .cenO = 10.0_m, .kolF = 0.333_m, .nds = 20.0_m, .sumNDS = 0.67_m}, false,
     Rule::TradeB1_5, 2.7739_m, 8.33_m, false, false, 0.0_m, 0.67_m, 3.4439_m, 2.7739_m},
    {"B1.5 negative quantity", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 2, .idColor = 0, .cenPriobr = 5.0_m, .cenO = 12.34_m, .kolF = -1.5_m, .nds = 10.0_m, .sumNDS = -1.68_m}, false,
     Rule::TradeB1_5, -16.83_m, 11.22_m, false, false, 0.0_m, -1.68_m, -18.51_m, -16.83_m},
    {"B1.6 R(Qd x CenRoz), line SkidOv", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.8_m, .cenO = 1.0_m, .cenRoz = 1.38_m, .kolF = 50.0_m, .sumNDS = 10.0_m, .skidOv = 1.0_m, .kolOv = 2.0_m}, false,
     Rule::TradeB1_6, 66.24_m, 1.3248_m, false, false, 0.0_m, 10.0_m, 76.24_m, 66.24_m},
    {"B1.6 SkidOv 0: KolOv ignored", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.8_m, .cenO = 1.0_m, .cenRoz = 1.38_m, .kolF = 50.0_m, .kolOv = 2.0_m}, false,
     Rule::TradeB1_6, 69.0_m, 1.38_m, false, false, 0.0_m, 0.0_m, 69.0_m, 69.0_m},
    {"B2.1 kind 5, group 99: R(KolF x PO)", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 5, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 0.1_m, .kolF = 100.0_m, .sumNDS = 2.0_m}, false,
     Rule::TradeB2_1, 10.0_m, 0.1_m, false, false, 0.0_m, 2.0_m, 12.0_m, 10.0_m},
    {"B2.2 kind 5: R(Qd x PO), PO tie 0.9450 -> 0.95", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.9_m, .kolF = 30.0_m, .nds = 10.0_m, .sumNDS = 2.7_m, .nacOpt = 5.0_m, .skidOv = 1.0_m, .kolOv = 2.0_m}, false,
     Rule::TradeB2_2, 26.6_m, 0.8867_m, false, false, 0.0_m, 2.7_m, 29.3_m, 26.6_m},
    {"B2.3 group 99: R(KolF x PN99) - SumNDS2", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 3.0_m, .kolF = 10.0_m, .sumNDS = 6.0_m, .sumNDS2 = 6.0_m, .nalTr = 2.0_m, .skidPokup = 1.0_m}, false,
     Rule::TradeB2_3, 24.3_m, 2.43_m, false, false, 0.0_m, 6.0_m, 30.3_m, 24.3_m},
    {"B2.4 sets PriceIncludesVat: R(KolF x PO2) - SumNDS2, price with VAT", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .nds = 10.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m, .nacOpt = 10.0_m}, false,
     Rule::TradeB2_4, 38.2_m, 1.05_m, true, false, 0.0_m, 3.8_m, 42.0_m, 42.0_m},
    {"B2.4 PO2 order differs from PO", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 13.37_m, .kolF = 7.0_m, .sumNDS = 18.74_m, .sumNDS2 = 18.74_m, .nalTr = 3.0_m, .nacOpt = 7.5_m, .skidPokup = 2.5_m}, false,
     Rule::TradeB2_4, 82.27_m, 14.43_m, true, false, 0.0_m, 18.74_m, 101.01_m, 101.01_m},
    {"B2.5 PriznSyria: R(Qd x CenRoz)", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .priznSyria = true, .perPortion = true, .cenO = 0.55_m, .cenRoz = 0.8_m, .kolF = 100.0_m, .sumNDS = 5.0_m, .skidOv = 1.0_m, .kolOv = 10.0_m}, false,
     Rule::TradeB2_5, 72.0_m, 0.72_m, false, false, 0.0_m, 5.0_m, 77.0_m, 72.0_m},
    {"B2.6 per-portion 5, group 99: R(KolF x R(F5))", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 0.1_m, .kolF = 10.0_m, .nds = 20.0_m, .nalProd = 5.0_m, .kolPor = 2.0_m}, false,
     Rule::TradeB2_6, 1.3_m, 0.13_m, false, false, 0.0_m, 0.0_m, 1.3_m, 1.3_m},
    {"B2.6 per-portion 5: R(KolF x (KolPor x R(F5/KolPor)))", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.15_m, .kolF = 2.0_m, .nds = 20.0_m, .sumNDS = 1.29_m, .nacObpit = 50.0_m, .kolPor = 10.0_m}, false,
     Rule::TradeB2_6, 7.8_m, 3.9_m, false, false, 0.0_m, 1.29_m, 9.09_m, 7.8_m},
    {"B2.6 per-portion 5, KolPor 0: no division, R(KolF x R(F5))", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.15_m, .kolF = 2.0_m, .nds = 20.0_m, .sumNDS = 1.29_m, .nacObpit = 50.0_m}, false,
     Rule::TradeB2_6, 7.74_m, 3.87_m, false, false, 0.0_m, 1.29_m, 9.03_m, 7.74_m},
    {"B2.6 per-portion 41, group 99: R(KolF x R(F2)) - SumNDS2", Side::Trade, {.vidDoc = 2, .idPrizLog = 41, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 8.0_m, .kolF = 2.0_m, .sumNDS = 3.2_m, .sumNDS2 = 3.2_m, .nalProd = 5.0_m}, false,
     Rule::TradeB2_6, 13.6_m, 6.8_m, false, false, 0.0_m, 3.2_m, 16.8_m, 13.6_m},
    {"B2.6 per-portion 6: R(KolF x (KolPor x R(F2/KolPor))) - SumNDS2", Side::Trade, {.vidDoc = 2, .idPrizLog = 6, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 3.3_m, .kolF = 3.0_m, .sumNDS = 1.98_m, .sumNDS2 = 1.98_m, .nacObpit = 50.0_m, .kolPor = 4.0_m}, false,
     Rule::TradeB2_6, 12.9_m, 4.3_m, false, false, 0.0_m, 1.98_m, 14.88_m, 12.9_m},
    {"B2.6 per-portion 6, KolPor 0: R(KolF x R(F2)) - SumNDS2", Side::Trade, {.vidDoc = 2, .idPrizLog = 6, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 3.3_m, .kolF = 3.0_m, .sumNDS = 1.98_m, .sumNDS2 = 1.98_m, .nacObpit = 50.0_m}, false,
     Rule::TradeB2_6, 12.87_m, 4.29_m, false, false, 0.0_m, 1.98_m, 14.85_m, 12.87_m},
    {"B2.6 per-portion other kind: cost not set, price 0", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.15_m, .kolF = 4.0_m, .sumNDS = 1.72_m, .kolPor = 10.0_m}, false,
     Rule::TradeB2_6, std::nullopt, 0.0_m, false, false, 0.0_m, 1.72_m, 1.72_m, 0.0_m},
    {"B2.6 per-portion other kind, flag set: price SumNDS / KolF", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.15_m, .kolF = 4.0_m, .sumNDS = 1.72_m, .kolPor = 10.0_m}, true,
     Rule::TradeB2_6, std::nullopt, 0.43_m, true, false, 0.0_m, 1.72_m, 1.72_m, 1.72_m},
    {"B2.7 Pr_SrCen, SkidOv: R((KolF-KolOv) x CenRoz)", Side::Trade, {.vidDoc = 2, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.9_m, .cenRoz = 1.24_m, .kolF = 20.0_m, .sumNDS = 2.14_m, .skidOv = 1.0_m, .kolOv = 1.0_m}, false,
     Rule::TradeB2_7, 23.56_m, 1.178_m, false, false, 0.0_m, 2.14_m, 25.7_m, 23.56_m},
    {"B2.8 Pr_SrCen, kind 6: R(KolF x CenRoz) - SumNDS", Side::Trade, {.vidDoc = 2, .prSrCen = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .cenRoz = 1.25_m, .kolF = 40.0_m, .sumNDS = 4.55_m, .sumNDS2 = 3.8_m}, false,
     Rule::TradeB2_8, 45.45_m, 1.1362_m, false, false, 0.0_m, 4.55_m, 50.0_m, 45.45_m},
    {"B2.9 Pr_SrCen: R(KolF x CenRoz)", Side::Trade, {.vidDoc = 2, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 2.0_m, .sumNDS = 5.52_m}, false,
     Rule::TradeB2_9, 33.12_m, 16.56_m, false, false, 0.0_m, 5.52_m, 38.64_m, 33.12_m},
    {"B2.9 Pr_SrCen, kind 5: tail takes SumNDS off; excise", Side::Trade, {.vidDoc = 2, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.8_m, .cenRoz = 2.59_m, .kolF = 24.0_m, .sumNDS = 10.36_m}, false,
     Rule::TradeB2_9, 51.8_m, 2.1583_m, false, false, 10.8_m, 10.36_m, 62.16_m, 51.8_m},
    {"B2.10 kind 5: R(KolF x R(F5(NalProd)))", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.4_m, .kolF = 10.0_m, .nds = 10.0_m, .sumNDS = 1.4_m, .nacRozn = 20.0_m}, false,
     Rule::TradeB2_10, 18.5_m, 1.85_m, false, false, 0.0_m, 1.4_m, 19.9_m, 18.5_m},
    {"B2.10 all five factors", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 2.37_m, .kolF = 3.0_m, .nds = 20.0_m, .sumNDS = 2.1_m, .nacRozn = 17.0_m, .nalTr = 1.5_m, .nacObpit = 33.33_m, .nalProd = 5.0_m}, false,
     Rule::TradeB2_10, 14.19_m, 4.73_m, false, false, 0.0_m, 2.1_m, 16.29_m, 14.19_m},
    {"B2.11 R(KolF x R(F2(NalProd))) - SumNDS2, F2 tie 2.2050 -> 2.21", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 2.1_m, .kolF = 10.0_m, .nds = 10.0_m, .sumNDS = 2.1_m, .sumNDS2 = 2.1_m, .nalProd = 5.0_m}, false,
     Rule::TradeB2_11, 20.0_m, 2.0_m, false, false, 0.0_m, 2.1_m, 22.1_m, 20.0_m},
    {"B2.11 zero quantity: warning, cost -SumNDS2, price 0", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 3.3_m, .sumNDS = 0.5_m, .sumNDS2 = 0.5_m, .nacObpit = 50.0_m}, false,
     Rule::TradeB2_11, -0.5_m, 0.0_m, false, true, 0.0_m, 0.5_m, 0.0_m, -0.5_m},
    {"B2.11 zero quantity, flag set: price 0", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 3.3_m, .sumNDS = 0.5_m, .sumNDS2 = 0.5_m}, true,
     Rule::TradeB2_11, -0.5_m, 0.0_m, true, true, 0.0_m, 0.5_m, 0.0_m, 0.0_m},
    {"B2.11 price ties: 0.45 / 40 = 0.0113 in 80 bits (double 0.0112)", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.05_m, .kolF = 40.0_m, .sumNDS = 1.55_m, .sumNDS2 = 1.55_m}, false,
     Rule::TradeB2_11, 0.45_m, 0.0113_m, false, false, 0.0_m, 1.55_m, 2.0_m, 0.45_m},
    {"B2.11 price ties: 0.43 / 40 = 0.0108 in 80 bits (double 0.0107)", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.05_m, .kolF = 40.0_m, .sumNDS = 1.57_m, .sumNDS2 = 1.57_m}, false,
     Rule::TradeB2_11, 0.43_m, 0.0108_m, false, false, 0.0_m, 1.57_m, 2.0_m, 0.43_m},
    {"B3.1 R(KolF x PP)", Side::Trade, {.vidDoc = 2, .prSchCenPriobr = true, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 45.0_m, .cenO = 55.0_m, .kolF = 2.0_m, .sumNDS = 18.0_m, .nalTr = 1.0_m, .usl = 10.0_m}, false,
     Rule::TradeB3_1, 90.9_m, 45.45_m, false, false, 0.0_m, 18.0_m, 108.9_m, 90.9_m},
    {"B3.2 R(KolF x CenRoz)", Side::Trade, {.vidDoc = 2, .prSchCenPriobr = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 40.0_m, .cenO = 50.0_m, .cenRoz = 60.0_m, .kolF = 1.0_m, .sumNDS = 10.0_m, .usl = 10.0_m}, false,
     Rule::TradeB3_2, 60.0_m, 60.0_m, false, false, 0.0_m, 10.0_m, 70.0_m, 60.0_m},
    {"B3.3 R(KolF x PO)", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 15.0_m, .cenO = 20.0_m, .kolF = 3.0_m, .sumNDS = 12.0_m, .nacOpt = 2.5_m, .skidPokup = 1.0_m, .usl = 5.0_m}, false,
     Rule::TradeB3_3, 60.9_m, 20.3_m, false, false, 0.0_m, 12.0_m, 72.9_m, 60.9_m},
    {"B3.4 R(KolF x CenRoz)", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 40.0_m, .cenO = 50.0_m, .cenRoz = 60.0_m, .kolF = 1.0_m, .sumNDS = 10.0_m, .usl = 10.0_m}, false,
     Rule::TradeB3_4, 60.0_m, 60.0_m, false, false, 0.0_m, 10.0_m, 70.0_m, 60.0_m},
    {"B4.1 kind 5: R(KolF x PO)", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 2.0_m, .sumNDS = 8.0_m, .usl = 15.0_m}, false,
     Rule::TradeB4_1, 40.0_m, 20.0_m, false, false, 0.0_m, 8.0_m, 48.0_m, 40.0_m},
    {"B4.1 kind 5 with Pr_SrCen: tail takes SumNDS off", Side::Trade, {.vidDoc = 2, .prONds = true, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .cenRoz = 24.0_m, .kolF = 1.0_m, .sumNDS = 4.0_m, .usl = 10.0_m}, false,
     Rule::TradeB4_1, 16.0_m, 16.0_m, false, false, 0.0_m, 4.0_m, 20.0_m, 16.0_m},
    {"B4.2 kind 6, group 99: R(KolF x PD) - SumNDS2", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 6, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 8.0_m, .kolF = 4.0_m, .sumNDS = 5.76_m, .sumNDS2 = 5.76_m, .skidPokup = 10.0_m, .usl = 5.0_m}, false,
     Rule::TradeB4_2, 23.04_m, 5.76_m, false, false, 0.0_m, 5.76_m, 28.8_m, 23.04_m},
    {"B4.3 kind 41: R(KolF x ((1+NacOpt/100) x PD)) - SumNDS2, inner unstored", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.23_m, .kolF = 9.0_m, .sumNDS = 2.3_m, .sumNDS2 = 2.3_m, .nacOpt = 3.75_m, .usl = 10.0_m}, false,
     Rule::TradeB4_3, 9.19_m, 1.0211_m, false, false, 0.0_m, 2.3_m, 11.49_m, 9.19_m},
    {"B4.4 other kind: cost not set", Side::Trade, {.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 25.0_m, .kolF = 1.0_m, .sumNDS = 5.0_m, .usl = 10.0_m}, false,
     Rule::TradeB4_4, std::nullopt, 0.0_m, false, false, 0.0_m, 5.0_m, 5.0_m, 0.0_m},
    {"B4.5 PriznSyria: R(KolF x CenRoz)", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .priznSyria = true, .cenO = 0.5_m, .cenRoz = 0.7_m, .kolF = 50.0_m, .sumNDS = 2.5_m, .usl = 5.0_m}, false,
     Rule::TradeB4_5, 35.0_m, 0.7_m, false, false, 0.0_m, 2.5_m, 37.5_m, 35.0_m},
    {"B4.6 per-portion with X = usl", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 17, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.0_m, .kolF = 3.0_m, .nds = 20.0_m, .sumNDS = 2.16_m, .nacObpit = 50.0_m, .usl = 10.0_m, .kolPor = 10.0_m}, false,
     Rule::TradeB4_6, 12.0_m, 4.0_m, false, false, 0.0_m, 2.16_m, 14.16_m, 12.0_m},
    {"B4.6 per-portion 41, group 99, X = usl", Side::Trade, {.vidDoc = 2, .idPrizLog = 41, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .perPortion = true, .cenO = 2.0_m, .kolF = 3.0_m, .sumNDS = 1.32_m, .sumNDS2 = 1.32_m, .usl = 10.0_m}, false,
     Rule::TradeB4_6, 5.28_m, 1.76_m, false, false, 0.0_m, 1.32_m, 6.6_m, 5.28_m},
    {"B4.7 kind 5: R(KolF x R(F5(usl)))", Side::Trade, {.vidDoc = 2, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 1.0_m, .nds = 20.0_m, .sumNDS = 5.28_m, .usl = 10.0_m}, false,
     Rule::TradeB4_7, 26.4_m, 26.4_m, false, false, 0.0_m, 5.28_m, 31.68_m, 26.4_m},
    {"B4.8 kind 6: R(KolF x R(F2(usl))) - SumNDS2", Side::Trade, {.vidDoc = 2, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 1.0_m, .sumNDS = 6.6_m, .sumNDS2 = 6.6_m, .usl = 10.0_m}, false,
     Rule::TradeB4_8, 26.4_m, 26.4_m, false, false, 0.0_m, 6.6_m, 33.0_m, 26.4_m},
    {"B4.9 other kind: cost not set, price 0", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 1.0_m, .sumNDS = 6.0_m, .usl = 10.0_m}, false,
     Rule::TradeB4_9, std::nullopt, 0.0_m, false, false, 0.0_m, 6.0_m, 6.0_m, 0.0_m},
    {"B4.9 other kind, flag set: price SumNDS / KolF", Side::Trade, {.vidDoc = 2, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 4.0_m, .sumNDS = 6.0_m, .usl = 10.0_m}, true,
     Rule::TradeB4_9, std::nullopt, 1.5_m, true, false, 0.0_m, 6.0_m, 6.0_m, 6.0_m},
    {"A1 kind 6: R(Qh x CenO) - SumNDS2", Side::Buh, {.vidDoc = 9, .prSkidOv = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.9_m, .kolF = 50.0_m, .nds = 10.0_m, .sumNDS = 4.5_m, .sumNDS2 = 4.5_m, .kolOv = 2.0_m}, false,
     Rule::BuhA1, 38.7_m, 0.774_m, false, false, 0.0_m, 4.5_m, 43.2_m, 38.7_m},
    {"A2 Pr_SkidOv: R((KolF-KolOv) x CenO)", Side::Buh, {.vidDoc = 9, .prSkidOv = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.55_m, .kolF = 200.0_m, .sumNDS = 11.0_m, .kolOv = 5.0_m}, false,
     Rule::BuhA2, 107.25_m, 0.5362_m, false, false, 0.0_m, 11.0_m, 118.25_m, 107.25_m},
    {"A3 R(KolF x PM)", Side::Buh, {.vidDoc = 9, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 2.1_m, .kolF = 15.0_m, .sumNDS = 3.15_m, .nacPosr = 5.0_m}, false,
     Rule::BuhA3, 33.15_m, 2.21_m, false, false, 0.0_m, 3.15_m, 36.3_m, 33.15_m},
    {"A4 Pr_SrCen, kind 6: R(Qh x CenRoz) - SumNDS2", Side::Buh, {.vidDoc = 9, .prSrCen = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.2_m, .cenRoz = 1.65_m, .kolF = 100.0_m, .sumNDS = 12.0_m, .sumNDS2 = 12.0_m}, false,
     Rule::BuhA4, 153.0_m, 1.53_m, false, false, 0.0_m, 12.0_m, 165.0_m, 153.0_m},
    {"A5 Pr_SrCen: R(Qh x CenRoz) - SumNDS", Side::Buh, {.vidDoc = 9, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 2.5_m, .sumNDS = 6.9_m, .sumNDS2 = 6.0_m}, false,
     Rule::BuhA5, 34.5_m, 13.8_m, false, false, 0.0_m, 6.9_m, 41.4_m, 34.5_m},
    {"A6 Pr_SrCen and Pr_ONds: R(Qh x CenO), nothing subtracted", Side::Buh, {.vidDoc = 9, .prONds = true, .prSrCen = true, .prSkidOv = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m, .kolOv = 1.0_m}, false,
     Rule::BuhA6, 37.05_m, 0.9262_m, false, false, 0.0_m, 3.8_m, 40.85_m, 37.05_m},
    {"A3 zero quantity: price 0, no warning", Side::Buh, {.vidDoc = 9, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 2.1_m}, false,
     Rule::BuhA3, 0.0_m, 0.0_m, false, false, 0.0_m, 0.0_m, 0.0_m, 0.0_m},
    {"B1.1 R(KolF x PP); excise", Side::Buh, {.vidDoc = 10, .prSchCenPriobr = true, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 6.0_m, .cenO = 7.5_m, .kolF = 12.0_m, .sumNDS = 18.0_m, .nacOpt = 10.0_m}, false,
     Rule::BuhB1_1, 79.2_m, 6.6_m, false, false, 14.4_m, 18.0_m, 97.2_m, 79.2_m},
    {"B1.2 R(KolF x CenRoz)", Side::Buh, {.vidDoc = 10, .prSchCenPriobr = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 10.0_m, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 3.0_m, .sumNDS = 7.2_m}, false,
     Rule::BuhB1_2, 49.68_m, 16.56_m, false, false, 0.0_m, 7.2_m, 56.88_m, 49.68_m},
    {"B1.3 group 99", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.08_m, .cenO = 0.1_m, .kolF = 200.0_m, .sumNDS = 4.0_m}, false,
     Rule::BuhB1_3, 20.0_m, 0.1_m, false, false, 0.0_m, 4.0_m, 24.0_m, 20.0_m},
    {"B1.4 R(KolF x PO)", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 3.5_m, .cenO = 4.5_m, .kolF = 12.0_m, .sumNDS = 11.45_m, .nalTr = 3.0_m, .nacOpt = 5.0_m, .skidPokup = 2.0_m}, false,
     Rule::BuhB1_4, 57.24_m, 4.77_m, false, false, 0.0_m, 11.45_m, 68.69_m, 57.24_m},
    {"B1.5 four decimals", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 1, .idColor = 0, .cenPriobr = 5.0_m, .cenO = 10.0_m, .kolF = 0.333_m, .nds = 20.0_m, .sumNDS = 0.67_m}, false,
     Rule::BuhB1_5, 2.7739_m, 8.33_m, false, false, 0.0_m, 0.67_m, 3.4439_m, 2.7739_m},
    {"B1.6 R(Qd x CenRoz)", Side::Buh, {.vidDoc = 10, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.8_m, .cenO = 1.0_m, .cenRoz = 1.38_m, .kolF = 50.0_m, .sumNDS = 11.5_m}, false,
     Rule::BuhB1_6, 69.0_m, 1.38_m, false, false, 0.0_m, 11.5_m, 80.5_m, 69.0_m},
    {"B2.1 kind 5, group 99", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 0.1_m, .kolF = 100.0_m, .sumNDS = 2.0_m}, false,
     Rule::BuhB2_1, 10.0_m, 0.1_m, false, false, 0.0_m, 2.0_m, 12.0_m, 10.0_m},
    {"B2.1 kind 5 with Pr_SrCen and Pr_ONds: the tail keeps SumNDS", Side::Buh, {.vidDoc = 10, .prONds = true, .prSrCen = true, .idPrizLog = 5, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 0.1_m, .kolF = 100.0_m, .sumNDS = 2.0_m}, false,
     Rule::BuhB2_1, 10.0_m, 0.1_m, false, false, 0.0_m, 2.0_m, 12.0_m, 10.0_m},
    {"B2.2 CenPriobr = CenO goes to B2; idColor 1 cuts PX 1.005 to 1.00", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 1, .cenPriobr = 1.005_m, .cenO = 1.005_m, .kolF = 10.0_m, .sumNDS = 2.0_m}, false,
     Rule::BuhB2_2, 10.0_m, 1.0_m, false, false, 0.0_m, 2.0_m, 12.0_m, 10.0_m},
    {"B2.2 idColor 0 rounds PX 1.005 to 1.01", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.005_m, .kolF = 10.0_m, .sumNDS = 2.0_m}, false,
     Rule::BuhB2_2, 10.1_m, 1.01_m, false, false, 0.0_m, 2.0_m, 12.1_m, 10.1_m},
    {"B2.2 Qd", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.2_m, .kolF = 10.0_m, .sumNDS = 2.39_m, .nacOpt = 5.0_m, .skidOv = 2.0_m, .kolOv = 0.5_m}, false,
     Rule::BuhB2_2, 11.97_m, 1.197_m, false, false, 0.0_m, 2.39_m, 14.36_m, 11.97_m},
    {"B2.3 kind 41 sets PriceIncludesVat", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 3.0_m, .kolF = 10.0_m, .sumNDS = 6.0_m, .sumNDS2 = 6.0_m}, false,
     Rule::BuhB2_3, 24.0_m, 3.0_m, true, false, 0.0_m, 6.0_m, 30.0_m, 30.0_m},
    {"B2.3 kind 7 clears PriceIncludesVat", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 3.0_m, .kolF = 10.0_m, .sumNDS = 6.0_m, .sumNDS2 = 6.0_m}, true,
     Rule::BuhB2_3, 24.0_m, 2.4_m, false, false, 0.0_m, 6.0_m, 30.0_m, 24.0_m},
    {"B2.4 kind 41 sets PriceIncludesVat", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 0.7_m, .cenO = 0.7_m, .kolF = 30.0_m, .nds = 10.0_m, .sumNDS = 2.1_m, .sumNDS2 = 2.1_m}, false,
     Rule::BuhB2_4, 18.9_m, 0.7_m, true, false, 0.0_m, 2.1_m, 21.0_m, 21.0_m},
    {"B2.4 kind 7 clears PriceIncludesVat", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .nds = 10.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m, .nacOpt = 10.0_m}, true,
     Rule::BuhB2_4, 38.2_m, 0.955_m, false, false, 0.0_m, 3.8_m, 42.0_m, 38.2_m},
    {"B2.5 PriznSyria: R(Qd x CenRoz)", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .priznSyria = true, .cenO = 0.55_m, .cenRoz = 0.8_m, .kolF = 100.0_m, .sumNDS = 5.0_m, .skidOv = 1.0_m, .kolOv = 10.0_m}, false,
     Rule::BuhB2_5, 72.0_m, 0.72_m, false, false, 0.0_m, 5.0_m, 77.0_m, 72.0_m},
    {"B2.6 Pr_SrCen, SkidOv: R((KolF-KolOv) x CenRoz)", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.9_m, .cenRoz = 1.24_m, .kolF = 20.0_m, .sumNDS = 2.14_m, .skidOv = 1.0_m, .kolOv = 1.0_m}, false,
     Rule::BuhB2_6, 23.56_m, 1.178_m, false, false, 0.0_m, 2.14_m, 25.7_m, 23.56_m},
    {"B2.7 kind 41: R(KolF x CenRoz) - SumNDS, sets the flag", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .cenRoz = 1.25_m, .kolF = 40.0_m, .sumNDS = 4.55_m, .sumNDS2 = 3.8_m}, false,
     Rule::BuhB2_7, 45.45_m, 1.25_m, true, false, 0.0_m, 4.55_m, 50.0_m, 50.0_m},
    {"B2.7 kind 6: clears the flag", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .cenRoz = 1.25_m, .kolF = 40.0_m, .sumNDS = 4.55_m, .sumNDS2 = 3.8_m}, true,
     Rule::BuhB2_7, 45.45_m, 1.1362_m, false, false, 0.0_m, 4.55_m, 50.0_m, 45.45_m},
    {"B2.8 socRound clear: R(KolF x CenRoz)", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 12.0_m, .cenRoz = 16.56_m, .kolF = 2.0_m, .sumNDS = 5.52_m}, false,
     Rule::BuhB2_8, 33.12_m, 16.56_m, false, false, 0.0_m, 5.52_m, 38.64_m, 33.12_m},
    {"B2.8 kind 5: tail takes SumNDS off", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.8_m, .cenRoz = 2.59_m, .kolF = 24.0_m, .sumNDS = 10.36_m}, false,
     Rule::BuhB2_8, 51.8_m, 2.1583_m, false, false, 0.0_m, 10.36_m, 62.16_m, 51.8_m},
    {"B2.8 zero quantity: warning, price 0", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.4_m, .cenRoz = 0.55_m}, false,
     Rule::BuhB2_8, 0.0_m, 0.0_m, false, true, 0.0_m, 0.0_m, 0.0_m, 0.0_m},
    {"B2.9 socRound: PS 11.00, 22.00 + 3.50", Side::Buh, {.vidDoc = 10, .prSrCen = true, .socRound = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 10.0_m, .kolF = 2.0_m, .sumNDS = 3.5_m, .sumNDS2 = 3.5_m, .nacPosr = 10.0_m}, false,
     Rule::BuhB2_9, 25.5_m, 12.75_m, false, false, 0.0_m, 3.5_m, 29.0_m, 25.5_m},
    {"B2.9 socRound, kind 5: tail takes SumNDS off", Side::Buh, {.vidDoc = 10, .prSrCen = true, .socRound = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 10.0_m, .kolF = 2.0_m, .sumNDS = 3.5_m, .sumNDS2 = 3.5_m, .nacPosr = 10.0_m}, false,
     Rule::BuhB2_9, 22.0_m, 11.0_m, false, false, 0.0_m, 3.5_m, 25.5_m, 22.0_m},
    {"B2.9 idColor 1 cuts both inner prices", Side::Buh, {.vidDoc = 10, .prSrCen = true, .socRound = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 1, .cenO = 1.999_m, .kolF = 3.0_m, .sumNDS = 1.0_m, .sumNDS2 = 1.0_m, .nalTr = 2.0_m, .nacOpt = 3.0_m, .nacPosr = 1.0_m}, false,
     Rule::BuhB2_9, 7.33_m, 2.4433_m, false, false, 0.0_m, 1.0_m, 8.33_m, 7.33_m},
    {"B2.9 idColor 0 rounds both inner prices", Side::Buh, {.vidDoc = 10, .prSrCen = true, .socRound = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.999_m, .kolF = 3.0_m, .sumNDS = 1.0_m, .sumNDS2 = 1.0_m, .nalTr = 2.0_m, .nacOpt = 3.0_m, .nacPosr = 1.0_m}, false,
     Rule::BuhB2_9, 7.36_m, 2.4533_m, false, false, 0.0_m, 1.0_m, 8.36_m, 7.36_m},
    {"B2.10 kind 5: R(KolF x R(F4(NalProd))), no VAT factor", Side::Buh, {.vidDoc = 10, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.4_m, .kolF = 10.0_m, .nds = 10.0_m, .sumNDS = 1.68_m, .nacRozn = 20.0_m}, false,
     Rule::BuhB2_10, 16.8_m, 1.68_m, false, false, 0.0_m, 1.68_m, 18.48_m, 16.8_m},
    {"B2.11 kind 41: R(KolF x R(F2(NalProd))) - SumNDS2, sets the flag", Side::Buh, {.vidDoc = 10, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 2.1_m, .kolF = 10.0_m, .nds = 10.0_m, .sumNDS = 2.1_m, .sumNDS2 = 2.1_m, .nalProd = 5.0_m}, false,
     Rule::BuhB2_11, 20.0_m, 2.21_m, true, false, 0.0_m, 2.1_m, 22.1_m, 22.1_m},
    {"B2.12 other kind: does not touch the flag", Side::Buh, {.vidDoc = 10, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 1.2_m, .kolF = 50.0_m, .sumNDS = 13.2_m, .sumNDS2 = 13.2_m, .nacObpit = 10.0_m}, true,
     Rule::BuhB2_12, 52.8_m, 1.32_m, true, false, 0.0_m, 13.2_m, 66.0_m, 66.0_m},
    {"B3.1 usl with CenPriobr = CenO stays in B3", Side::Buh, {.vidDoc = 10, .prSchCenPriobr = true, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 50.0_m, .cenO = 50.0_m, .kolF = 1.0_m, .sumNDS = 10.1_m, .nalTr = 1.0_m, .usl = 10.0_m}, false,
     Rule::BuhB3_1, 50.5_m, 50.5_m, false, false, 0.0_m, 10.1_m, 60.6_m, 50.5_m},
    {"B3.2", Side::Buh, {.vidDoc = 10, .prSchCenPriobr = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 40.0_m, .cenO = 50.0_m, .cenRoz = 60.0_m, .kolF = 1.0_m, .sumNDS = 10.0_m, .usl = 10.0_m}, false,
     Rule::BuhB3_2, 60.0_m, 60.0_m, false, false, 0.0_m, 10.0_m, 70.0_m, 60.0_m},
    {"B3.3", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 15.0_m, .cenO = 20.0_m, .kolF = 3.0_m, .sumNDS = 12.0_m, .usl = 5.0_m}, false,
     Rule::BuhB3_3, 60.0_m, 20.0_m, false, false, 0.0_m, 12.0_m, 72.0_m, 60.0_m},
    {"B3.4", Side::Buh, {.vidDoc = 10, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 40.0_m, .cenO = 50.0_m, .cenRoz = 60.0_m, .kolF = 1.0_m, .sumNDS = 10.0_m, .usl = 10.0_m}, false,
     Rule::BuhB3_4, 60.0_m, 60.0_m, false, false, 0.0_m, 10.0_m, 70.0_m, 60.0_m},
    {"B4.1 kind 5", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 2.0_m, .sumNDS = 8.0_m, .usl = 15.0_m}, false,
     Rule::BuhB4_1, 40.0_m, 20.0_m, false, false, 0.0_m, 8.0_m, 48.0_m, 40.0_m},
    {"B4.1 kind 5 with Pr_SrCen and Pr_ONds: the tail keeps SumNDS", Side::Buh, {.vidDoc = 10, .prONds = true, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 2.0_m, .sumNDS = 8.0_m, .usl = 15.0_m}, false,
     Rule::BuhB4_1, 40.0_m, 20.0_m, false, false, 0.0_m, 8.0_m, 48.0_m, 40.0_m},
    {"B4.2 kind 6, group 99", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 6, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 8.0_m, .kolF = 4.0_m, .sumNDS = 5.76_m, .sumNDS2 = 5.76_m, .skidPokup = 10.0_m, .usl = 5.0_m}, false,
     Rule::BuhB4_2, 23.04_m, 5.76_m, false, false, 0.0_m, 5.76_m, 28.8_m, 23.04_m},
    {"B4.3 kind 41, flag untouched", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 1.0_m, .sumNDS = 6.6_m, .sumNDS2 = 6.6_m, .nacOpt = 10.0_m, .usl = 10.0_m}, true,
     Rule::BuhB4_3, 26.4_m, 33.0_m, true, false, 0.0_m, 6.6_m, 33.0_m, 33.0_m},
    {"B4.4 other kind: cost not set", Side::Buh, {.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 25.0_m, .kolF = 1.0_m, .sumNDS = 5.0_m, .usl = 10.0_m}, false,
     Rule::BuhB4_4, std::nullopt, 0.0_m, false, false, 0.0_m, 5.0_m, 5.0_m, 0.0_m},
    {"B4.5 PriznSyria", Side::Buh, {.vidDoc = 10, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .priznSyria = true, .cenO = 0.5_m, .cenRoz = 0.7_m, .kolF = 50.0_m, .sumNDS = 2.5_m, .usl = 5.0_m}, false,
     Rule::BuhB4_5, 35.0_m, 0.7_m, false, false, 0.0_m, 2.5_m, 37.5_m, 35.0_m},
    {"B4.6 kind 5: R(KolF x R(F4(usl)))", Side::Buh, {.vidDoc = 10, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 1.0_m, .nds = 20.0_m, .sumNDS = 5.28_m, .nacRozn = 20.0_m, .usl = 10.0_m}, false,
     Rule::BuhB4_6, 26.4_m, 26.4_m, false, false, 0.0_m, 5.28_m, 31.68_m, 26.4_m},
    {"B4.7 kind 6: clears the flag", Side::Buh, {.vidDoc = 10, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 1.0_m, .sumNDS = 6.6_m, .sumNDS2 = 6.6_m, .usl = 10.0_m}, true,
     Rule::BuhB4_7, 26.4_m, 26.4_m, false, false, 0.0_m, 6.6_m, 33.0_m, 26.4_m},
    {"B4.7 kind 41: sets the flag", Side::Buh, {.vidDoc = 10, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 2.0_m, .sumNDS = 13.2_m, .sumNDS2 = 13.2_m, .usl = 10.0_m}, false,
     Rule::BuhB4_7, 52.8_m, 33.0_m, true, false, 0.0_m, 13.2_m, 66.0_m, 66.0_m},
    {"B4.8 other kind: cost not set; flag set: SumNDS / KolF", Side::Buh, {.vidDoc = 10, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 3.0_m, .sumNDS = 6.01_m, .usl = 10.0_m}, true,
     Rule::BuhB4_8, std::nullopt, 2.0033_m, true, false, 0.0_m, 6.01_m, 6.01_m, 6.01_m},
    {"B4.6 kind 5 with Pr_SrCen: tail takes SumNDS off", Side::Buh, {.vidDoc = 10, .prSrCen = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 20.0_m, .kolF = 1.0_m, .sumNDS = 4.0_m, .usl = 10.0_m}, false,
     Rule::BuhB4_6, 18.0_m, 18.0_m, false, false, 0.0_m, 4.0_m, 22.0_m, 18.0_m},
};

// Each row is priced in a fresh context seeded with its flag, then checked twice: as a line
// against rule, cost, price, flag and warning, and as a one-line document against the totals.
TEST(PriceRules, TableOfCasesPerRule)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(std::string(c.side == Side::Trade ? "trade " : "buh ") + c.name);
        // flagBefore is the only state carried in; the context is rebuilt per row, so the result
        // of a row does not depend on where it stands in the table.
        prices::PriceContext ctx{c.flagBefore};
        const prices::LineResult r = price(c.side, c.in, ctx);
        // Rules are compared by name, so a mismatch prints two readable rule names rather than two
        // enumerator values.
        EXPECT_EQ(prices::ruleName(r.rule), std::string(prices::ruleName(c.rule)));
        // A costSet mismatch is reported here; the amounts are then compared only when both sides
        // have a cost, so a Null-cost row does not also fail on an amount with no meaning.
        EXPECT_EQ(r.costSet, c.cost.has_value());
        if (c.cost && r.costSet) {
            EXPECT_EQ(str(r.cost), str(*c.cost));
        }
        EXPECT_EQ(str(r.price), str(c.price));
        EXPECT_EQ(ctx.PriceIncludesVat, c.flagAfter);
        EXPECT_EQ(r.warnZeroQuantity, c.warning);

        // The same line as a document of its own.
        prices::DocumentTotals t;
        // A Null cost enters the totals as Money(), which adds nothing: the B4.4 row has VAT 5.00
        // and cost with VAT 5.00. The excise comes from the row, taking the place of the query's
        // SumExcise.
        t.addLine(r.costSet ? r.cost : Money(), c.in.sumNDS, c.excise);
        // finish needs the flag as the line left it: with it set, totalCost takes the
        // cost-with-VAT value, e.g. B2.4 gives 38.20 + 3.80 = 42.00 for both, while the B2.2 row,
        // flag clear, keeps 26.60 against 29.30.
        t.finish(ctx);
        EXPECT_EQ(str(t.totalVat), str(c.vat));
        EXPECT_EQ(str(t.totalExcise), str(c.excise));
        EXPECT_EQ(str(t.totalCostVat), str(c.costVat));
        EXPECT_EQ(str(t.totalCost), str(c.totalCost));
    }
}

TEST(PriceRules, EveryRuleHasACaseInTheTable)
{
    // One bit per Rule, so adding a Rule enumerator without a row in kRuleCases makes this test
    // fail.
    std::bitset<size_t(Rule::Count)> seen;
    for (const RuleCase& c : kRuleCases)
        seen.set(size_t(c.rule));
    // Values below kFirstTradeRule are not demanded; each rule from there up to Count must appear
    // in at least one row.
    for (size_t i = size_t(prices::kFirstTradeRule); i < size_t(Rule::Count); ++i)
        EXPECT_TRUE(seen.test(i)) << prices::ruleName(Rule(i));
}

// Lines of one document in order: the flag carries from line to line.
struct SeqLine {
    // Fields as in RuleCase but without a starting flag: each line sees the flag that the previous
    // line left in the shared context.
    prices::LineInput in;
    Rule rule;
    std::optional<Money> cost;
    Money price;
    bool flagAfter;
};
struct Sequence {
    const char* name;
    Side side;
    // Lines in document order; the order matters because the flag carries from one line to the
    // next.
    std::vector<SeqLine> lines;
    // The totals after finish, with the flag the last line left.
    Money totalCost, totalVat, totalCostVat;
};

TEST(PriceRules, PriceIncludesVatCarriesThroughTheDocument)
{
    // First sequence worked through: 28.50 / 30 = 0.95 before the flag; B2.4 sets it and prices
    // (38.20 + 3.80) / 40 = 1.05; B4.4 has no cost, 20.00 / 4 = 5.00; B1.4 gives (55.68 + 10.80) /
    // 12 = 5.54; VAT 37.30, costs 122.38, with VAT 159.68, which totalCost takes.
    const Sequence sequences[] = {
        // Trade: B2.4 sets the flag; the line before it is priced cost / KolF, the line itself
        // and every later one (cost + SumNDS) / KolF, a line without cost SumNDS / KolF;
        // totalCost is totalCostVat.
        {"trade B2.4 mid-document", Side::Trade, {
            {{.vidDoc = 2, .prONds = true, .idPrizLog = 5, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.9_m, .kolF = 30.0_m, .sumNDS = 2.7_m, .sumNDS2 = 2.7_m, .nacOpt = 5.0_m}, Rule::TradeB2_2, 28.5_m, 0.95_m, false},
            {{.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m, .nacOpt = 10.0_m}, Rule::TradeB2_4, 38.2_m, 1.05_m, true},
            {{.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 25.0_m, .kolF = 4.0_m, .sumNDS = 20.0_m, .sumNDS2 = 20.0_m, .usl = 10.0_m}, Rule::TradeB4_4, std::nullopt, 5.0_m, true},
            {{.vidDoc = 2, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenPriobr = 3.5_m, .cenO = 4.5_m, .kolF = 12.0_m, .sumNDS = 10.8_m, .sumNDS2 = 10.8_m, .nalTr = 3.0_m}, Rule::TradeB1_4, 55.68_m, 5.54_m, true},
        }, 159.68_m, 37.3_m, 159.68_m},
        // Accounting, two B2.4 lines: kind 41 sets the flag, kind 7 clears it again; the
        // plain cost total stands.
        {"buh 41 then 7", Side::Buh, {
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m}, Rule::BuhB2_4, 34.2_m, 0.95_m, true},
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.7_m, .kolF = 30.0_m, .sumNDS = 2.1_m, .sumNDS2 = 2.1_m}, Rule::BuhB2_4, 18.9_m, 0.63_m, false},
        }, 53.1_m, 5.9_m, 59.0_m},
        // In the reverse order the first is priced cost / KolF, the second with VAT, and
        // totalCost is totalCostVat.
        {"buh 7 then 41", Side::Buh, {
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.7_m, .kolF = 30.0_m, .sumNDS = 2.1_m, .sumNDS2 = 2.1_m}, Rule::BuhB2_4, 18.9_m, 0.63_m, false},
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 0.95_m, .kolF = 40.0_m, .sumNDS = 3.8_m, .sumNDS2 = 3.8_m}, Rule::BuhB2_4, 34.2_m, 0.95_m, true},
        }, 59.0_m, 5.9_m, 59.0_m},
        // B4.3 leaves the flag as it is; B4.4 has no cost and is priced SumNDS / KolF.
        {"buh B4.3 under a set flag leaves it; B4.4 priced SumNDS/KolF", Side::Buh, {
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 41, .kodGr = 99, .prLogBKS = 0, .idColor = 0, .cenO = 3.0_m, .kolF = 10.0_m, .sumNDS = 6.0_m, .sumNDS2 = 6.0_m}, Rule::BuhB2_3, 24.0_m, 3.0_m, true},
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 6, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 30.0_m, .kolF = 1.0_m, .sumNDS = 6.6_m, .sumNDS2 = 6.6_m, .nacOpt = 10.0_m, .usl = 10.0_m}, Rule::BuhB4_3, 26.4_m, 33.0_m, true},
            {{.vidDoc = 10, .prONds = true, .idPrizLog = 7, .kodGr = 12, .prLogBKS = 0, .idColor = 0, .cenO = 25.0_m, .kolF = 2.0_m, .sumNDS = 10.0_m, .sumNDS2 = 10.0_m, .usl = 10.0_m}, Rule::BuhB4_4, std::nullopt, 5.0_m, true},
        }, 73.0_m, 22.6_m, 73.0_m},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        prices::PriceContext ctx; // the run of one document: cleared before its lines
        // One totals object per sequence, fed every line and finished once, after the last line.
        prices::DocumentTotals t;
        for (size_t i = 0; i < s.lines.size(); ++i) {
            const SeqLine& l = s.lines[i];
            // The line number in the trace is one-based, to match the order of the sequence.
            SCOPED_TRACE(i + 1);
            const prices::LineResult r = price(s.side, l.in, ctx);
            EXPECT_EQ(r.rule, l.rule) << prices::ruleName(r.rule);
            EXPECT_EQ(r.costSet, l.cost.has_value());
            if (l.cost && r.costSet) {
                EXPECT_EQ(str(r.cost), str(*l.cost));
            }
            EXPECT_EQ(str(r.price), str(l.price));
            EXPECT_EQ(ctx.PriceIncludesVat, l.flagAfter);
            // Sequences have no excise column, so each line adds Money() as its excise; a line
            // without cost likewise adds Money() as its cost.
            t.addLine(r.costSet ? r.cost : Money(), l.in.sumNDS, Money());
        }
        // The last line's flag decides: in "buh 41 then 7" it ends clear and totalCost is the
        // plain 34.20 + 18.90 = 53.10; in the reverse order it ends set and totalCost is 59.00,
        // the cost with VAT.
        t.finish(ctx);
        EXPECT_EQ(str(t.totalCost), str(s.totalCost));
        EXPECT_EQ(str(t.totalVat), str(s.totalVat));
        EXPECT_EQ(str(t.totalCostVat), str(s.totalCostVat));
    }
}

TEST(PriceRules, PartANeverTouchesTheFlagNorWarns)
{
    // Both starting values are tried, since leaving the flag alone must hold whether it was set or
    // clear; kind 41 is used because it sets the flag under several accounting part-B rules.
    for (bool before : {false, true}) {
        prices::PriceContext trade{before}, buh{before};
        // KolF 0 with SumNDS2 1: any product with the quantity is 0, so the trade cost of -1 is
        // SumNDS2 taken off, and the price is 0 with no division and no warning, where trade B2.11
        // warns on a zero quantity.
        const auto t = prices::priceTradeLine({.vidDoc = 1, .idPrizLog = 41, .cenO = 3_m, .kolF = 0_m, .sumNDS2 = 1_m}, trade);
        const auto b = prices::priceBuhLine({.vidDoc = 9, .idPrizLog = 41, .cenO = 3_m, .kolF = 0_m, .sumNDS2 = 1_m}, buh);
        EXPECT_EQ(trade.PriceIncludesVat, before);
        EXPECT_EQ(buh.PriceIncludesVat, before);
        EXPECT_FALSE(t.warnZeroQuantity);
        EXPECT_FALSE(b.warnZeroQuantity);
        EXPECT_EQ(t.cost, -1_m);
        EXPECT_EQ(t.price, 0_m);
        EXPECT_EQ(b.price, 0_m);
    }
}

TEST(PriceRules, TheAccountingRulesHaveNoPerPortionRules)
{
    // PrRazl and KolPor never reach the accounting rules (the query yields "" and 0).
    prices::PriceContext a, b;
    // Kind 5, group 17 takes accounting rule B2.10; the trade table sends such a line, made
    // per-portion with KolPor, on VidDoc 2 to B2.6 instead.
    const prices::LineInput plain{.vidDoc = 10, .idPrizLog = 5, .kodGr = 17, .cenO = 2.15_m, .kolF = 2_m,
                                  .nds = 20_m, .nacObpit = 50_m};
    // Only perPortion and KolPor differ, so the same rule and the same cost show that the
    // accounting rules read neither.
    prices::LineInput starred = plain;
    starred.perPortion = true;
    starred.kolPor = 10_m;
    const auto r1 = prices::priceBuhLine(plain, a);
    const auto r2 = prices::priceBuhLine(starred, b);
    EXPECT_EQ(r1.rule, Rule::BuhB2_10);
    EXPECT_EQ(r2.rule, Rule::BuhB2_10);
    EXPECT_EQ(r1.cost, r2.cost);
    EXPECT_EQ(r1.cost, 6.46_m); // R(2 x R(2.15 x 1.5)) = R(2 x 3.23), F4 has no VAT factor
}

// ---------------------------------------------------------------- the data module on the demo

int argc = 1;
// QApplication keeps a reference to argc and uses argv for its whole lifetime, so both live at
// namespace scope and outlive it.
char arg0[] = "test_price_rules";
char* argv[] = {arg0, nullptr};
// Creates the one QApplication on the first call and returns the same one afterwards; it is never
// deleted, so it stays valid for every test and for the worker threads that compare against its
// thread.
QApplication* app()
{
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

struct Box {
    // The kind of box as the hook received it.
    ui::BoxKind kind;
    QString caption;
    QString text;
    // Set by hookBoxes from comparing the current thread with the application's thread, so a box
    // raised during a load in a worker can be told apart.
    bool guiThread;
};

// Expected totals of fixed demo documents, computed by the independent script from the
// values of DemoFacts.h (the query's choice of SumNDS, SumNDSR and the generator's derived
// columns included).
struct ExpectedTotals {
    // Which list the document is in, false for trade and true for accounting; idDoc is the key
    // located in that list.
    bool buh;
    int idDoc;
    Money totalCost, totalVat, totalExcise, totalCostVat;
};
// Where the flag ends clear, totalCostVat is totalCost plus totalVat (505: 355.28 + 53.86 =
// 409.14), and excise is not in it (507: 282.93 + 44.18 = 327.11 beside excise 10.80); where it
// ends set (504, 3009), totalCost equals totalCostVat.
const ExpectedTotals kDemoTotals[] = {
    {false, 4, 346.20_m, 61.90_m, 0_m, 346.20_m},     // 504: B2.4 sets the flag: totalCost = totalCostVat
    {false, 5, 355.28_m, 53.86_m, 0_m, 409.14_m},     // 505: per-portion lines, B4.9 without cost
    {false, 7, 282.93_m, 44.18_m, 10.80_m, 327.11_m}, // 507: Pr_SrCen: SumNDSR, tail on kind 5, excise
    {true, 5, 277.80_m, 63.22_m, 0_m, 341.02_m},      // 3005: idColor, kind 41 sets, kind 7 clears
    {true, 7, 154.50_m, 26.50_m, 0_m, 181.00_m},      // 3007: socRound
    {true, 9, 131.18_m, 24.38_m, 0_m, 131.18_m},      // 3009: B2.11 sets the flag, nothing clears it
};

// Each test gets a fresh demo database and data module; message boxes are captured through a hook
// unless a test replaces or removes it.
class DemoPrices : public ::testing::Test {
protected:
    // Makes sure the QApplication exists before any test of the suite builds widgets, timers or
    // message boxes.
    static void SetUpTestSuite() { app(); }

    void SetUp() override
    {
        demo = testing_support::makeDemoDb(0); // the fixed documents only
        // The data module is built from this directory, so the connection file must be written
        // there first; the string goes in as UTF-8 with a CRLF line end.
        QFile ini(QDir(demo->dir.path()).filePath(QStringLiteral("MdbConnect.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(demo->connectionString().toUtf8() + "\r\n");
        ini.close();
        // The hook is installed before the module is created, so a box raised while it opens is
        // recorded too.
        hookBoxes();
        dm = std::make_unique<TDM>(demo->dir.path());
        // Construction alone does not prepare the module; DataModuleCreate runs before any source
        // is opened.
        dm->DataModuleCreate();
        // The global DM is pointed at this module for code that reaches it that way; TearDown
        // clears it before the module goes.
        DM = dm.get();
        // The filter is kept in the fixture because every openDocs call, for either list and in
        // any thread, passes the same one.
        filter.first = QDate(2026, 11, 1);
        filter.second = QDate(2026, 11, 30);
        filter.idPlat = demo::kOwnPayerId;
    }

    void TearDown() override
    {
        // The hook is removed first, so nothing calls into a fixture being torn down; DM is
        // cleared before dm is reset, so the global never points at a destroyed module.
        ui::setMessageHook({});
        DM = nullptr;
        dm.reset();
    }

    void hookBoxes()
    {
        // The hook may run in a worker thread, as the thread tests show, so each box is appended
        // under boxMutex; it answers Ok without showing a window, so a load is never held up.
        ui::setMessageHook([this](ui::BoxKind kind, const QString& caption, const QString& text) {
            std::lock_guard lock(boxMutex);
            boxes.push_back({kind, caption, text, QThread::currentThread() == app()->thread()});
            return QMessageBox::Ok;
        });
    }

    std::vector<Box> takeBoxes()
    {
        std::lock_guard lock(boxMutex);
        // Swaps the collected boxes for an empty list, so each call returns only what was raised
        // since the previous one; tests call it to discard the boxes of opening a list.
        return std::exchange(boxes, {});
    }

    static DocSide sideOf(bool buh) { return buh ? DocSide::Buh : DocSide::Trade; }
    // Runs the document query of one side with the fixture's filter and box operator, which also
    // fills the totals; docs returns the dataset as it stands, without reloading.
    db::Dataset& openDocs(bool buh) { return dm->OpenDocumentSource(sideOf(buh), filter, boxOperator); }
    db::Dataset& docs(bool buh) { return dm->DocumentSource(sideOf(buh)); }

    static bool locateDoc(db::Dataset& d, int idDoc)
    {
        // Moves the dataset to the row with that IdDoc; returns false when no row matches, which
        // the tests turn into an ASSERT.
        return d.locate({QStringLiteral("IdDoc")}, {idDoc});
    }

    // Opens the line query of the document query's current row as preparation does (the
    // header values come from that row; the flag starts from `flag` and is left there).
    db::Dataset& openLines(bool buh, bool clearFlag = true, bool forPreparation = false)
    {
        db::Dataset& doc = docs(buh);
        // A clear flag starts a document's first reading; keeping it lets a second reading start
        // from the flag the first one left, as preparation's second pass does.
        if (clearFlag)
            flag = false;
        // The header values are those of the document query's current row, so callers must locate
        // the document first.
        const qint32 idDoc = qint32(doc.field(QStringLiteral("IdDoc")).asInt());
        const bool prSrCen = doc.field(QStringLiteral("Pr_SrCen")).asBool();
        // Pr_ONds is read only for accounting documents; the trade side passes nullopt.
        const std::optional<bool> prONds =
            buh ? std::optional<bool>(doc.field(QStringLiteral("Pr_ONds")).asBool()) : std::nullopt;
        // The preparation reading leaves some lines out (511 gives 1 of its 3 lines); the other
        // reads every line. Both take `flag` by reference and leave in it the flag after the last
        // line.
        return forPreparation ? dm->OpenDocumentLines(sideOf(buh), idDoc, prSrCen, prONds, boxOperator, flag)
                              : dm->OpenAllDocumentLines(sideOf(buh), idDoc, prSrCen, prONds, boxOperator, flag);
    }

    // Owns the demo database and its directory; declared before dm, so in destruction order the
    // module goes before the data it was opened on.
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<TDM> dm;
    DocumentFilter filter;   // both sides
    bool flag = false;            // the price flag of the line readings
    // Guards boxes, which the hook may fill from a worker thread while the test thread reads them.
    std::mutex boxMutex;
    std::vector<Box> boxes;
    BoxOperator boxOperator{nullptr};   // the data module's warnings, as boxes without owner
};

// Reads a named field as Money; a Null field is read as well, which the line checks rely on when
// they compare a Null cost with Money().
Money moneyField(db::Dataset& d, const char* name) { return d.field(QLatin1String(name)).asMoney(); }

TEST_F(DemoPrices, TotalsOfFixedDocumentsAreTheIndependentSums)
{
    for (bool buh : {false, true}) {
        db::Dataset& d = openDocs(buh);
        // The list must not be empty, or the reference documents below could not be found.
        ASSERT_GT(d.rowCount(), 0);
        for (const ExpectedTotals& e : kDemoTotals) {
            // The reference table mixes both lists; rows of the other side wait for the other
            // pass.
            if (e.buh != buh)
                continue;
            SCOPED_TRACE((buh ? "buh " : "trade ") + std::to_string(e.idDoc));
            // ASSERT rather than EXPECT: reading totals from a row that was not found would
            // compare another document's values.
            ASSERT_TRUE(locateDoc(d, e.idDoc));
            EXPECT_EQ(str(moneyField(d, "totalCost")), str(e.totalCost));
            EXPECT_EQ(str(moneyField(d, "totalVat")), str(e.totalVat));
            EXPECT_EQ(str(moneyField(d, "totalExcise")), str(e.totalExcise));
            EXPECT_EQ(str(moneyField(d, "totalCostVat")), str(e.totalCostVat));
        }
    }
    // One zero-quantity line of a part-B document in each list (trade 509 is part A: no box).
    const std::vector<Box> shown = takeBoxes();
    // Opening the trade list and then the accounting list raised these, one per list, in that
    // order.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, ui::BoxKind::Plain);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Товар с нулевым количеством в накладной №508"));
    EXPECT_EQ(shown[1].kind, ui::BoxKind::Plain);
    EXPECT_EQ(shown[1].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Товар с нулевым количеством в накладной №3010"));

    // The totals keep their flag to themselves: 504's run set it, and its lines read for
    // preparation from a cleared flag price a line before the rule that sets it without it.
    ASSERT_TRUE(locateDoc(docs(false), 4));
    // A preparation reading of 504 from a cleared flag, after the list's own run over the same
    // document had set it.
    db::Dataset& lines = openLines(false, true, /*forPreparation*/ true);
    ASSERT_TRUE(lines.moveTo(2)); // B2.1: 100 x 0.10
    // 10.00 / 100 without VAT shows that no flag from the list's run reached this reading; with
    // the flag the price would be (10.00 + 2.00) / 100 = 0.12.
    EXPECT_EQ(moneyField(lines, "price"), 0.1_m);
    EXPECT_TRUE(takeBoxes().empty());
}

// Every listed document: its totals are the sums of its lines as the line query computes
// them, and the lines reach every rule of both Parts (so that a change of the generator
// cannot silently drop one).
TEST_F(DemoPrices, ListTotalsAreTheSumsOfTheLinesAndTheDemoReachesEveryRule)
{
    // One bit per Rule reached by any demo line of either list.
    std::bitset<size_t(Rule::Count)> reached;
    // Branch bits taken, kept apart per side: index 0 for trade and 1 for accounting, through the
    // bool buh.
    quint32 branches[2] = {0, 0};
    std::map<std::string, std::string> firstDocOfRule;
    for (bool buh : {false, true}) {
        db::Dataset& doc = openDocs(buh);
        // The list must hold more than ten documents for the coverage checks below to have enough
        // lines to work on.
        ASSERT_GT(doc.rowCount(), 10);
        for (doc.first(); !doc.eof(); doc.next()) {
            const qint64 idDoc = doc.field(QStringLiteral("IdDoc")).asInt();
            SCOPED_TRACE((buh ? "buh " : "trade ") + std::to_string(idDoc));
            // Each document's lines are read from a cleared flag; the flag the reading ends with
            // is compared with the replay's below.
            db::Dataset& lines = openLines(buh);
            // The header values come from the document row, as the line query also takes them, and
            // go into every LineInput of this document.
            const prices::DocumentHeader h = prices::readDocumentHeader(doc);
            prices::PriceContext replay; // the pure rules, line by line, as the handler ran them
            prices::DocumentTotals sums;
            for (lines.first(); !lines.eof(); lines.next()) {
                // Builds the rule inputs from the line row and the header, the same values the
                // query priced.
                const prices::LineInput in = prices::readLineInput(lines, h.header);
                // The replay context is shared by all lines of the document, so the flag carries
                // between them as it does in the query.
                const prices::LineResult r = price(buh ? Side::Buh : Side::Trade, in, replay);
                reached.set(size_t(r.rule));
                branches[buh] |= r.branches;
                firstDocOfRule.emplace(prices::ruleName(r.rule), std::to_string(idDoc));
                // A Null cost in the query must match a rule that left the cost unset; such a
                // field then reads as Money(), which is what the next comparison expects.
                EXPECT_EQ(lines.field(QStringLiteral("cost")).isNull(), !r.costSet);
                EXPECT_EQ(str(moneyField(lines, "cost")), str(r.costSet ? r.cost : Money()));
                EXPECT_EQ(str(moneyField(lines, "price")), str(r.price));
                // The sums are built from the query's own fields rather than from the replay, so
                // this checks the list's arithmetic; the line checks above tie both to the rules.
                sums.addLine(moneyField(lines, "cost"), moneyField(lines, "SumNDS"), moneyField(lines, "SumExcise"));
            }
            // The flag the query left after the last line must equal the replay's, or finish would
            // choose a different totalCost.
            EXPECT_EQ(flag, replay.PriceIncludesVat);
            sums.finish(replay);
            EXPECT_EQ(str(moneyField(doc, "totalCost")), str(sums.totalCost));
            EXPECT_EQ(str(moneyField(doc, "totalVat")), str(sums.totalVat));
            EXPECT_EQ(str(moneyField(doc, "totalExcise")), str(sums.totalExcise));
            EXPECT_EQ(str(moneyField(doc, "totalCostVat")), str(sums.totalCostVat));
        }
    }
    // Every rule from kFirstTradeRule on must be reached by some demo line; a change to the
    // generated data that drops one fails here with the rule's name.
    for (size_t i = size_t(prices::kFirstTradeRule); i < size_t(Rule::Count); ++i)
        EXPECT_TRUE(reached.test(i)) << "the demo data never reaches " << prices::ruleName(Rule(i));
    // Branches the trade demo must take; the accounting set differs, adding FlagCleared and
    // CutToCent and dropping the portion branches.
    const quint32 tradeBranches = prices::TailCostCorrection | prices::ZeroQuantity | prices::FlagSet
        | prices::PricedWithVat | prices::CostNotSet | prices::Portion5_99 | prices::Portion5
        | prices::Portion67_99 | prices::Portion67 | prices::PortionOther;
    // Not required of the demo: KolPorZero, a mended case of ours rather than a rule of the
    // Parts (the rule table covers it).
    const quint32 buhBranches = prices::TailCostCorrection | prices::ZeroQuantity | prices::FlagSet
        | prices::FlagCleared | prices::PricedWithVat | prices::CostNotSet | prices::CutToCent;
    // Walks every bit position below kBranchCount and checks only the bits demanded of each side.
    for (int b = 0; b < prices::kBranchCount; ++b) {
        const auto bit = prices::Branch(1u << b);
        if (tradeBranches & bit) {
            EXPECT_TRUE(branches[0] & bit) << "trade demo never takes: " << prices::branchName(bit);
        }
        if (buhBranches & bit) {
            EXPECT_TRUE(branches[1] & bit) << "accounting demo never takes: " << prices::branchName(bit);
        }
    }
}

// Preparation reads a document's lines through SpecQ with the filter line, in
// two passes: the second load prices every line with the flag that the first left.
TEST_F(DemoPrices, PreparationReadsTheLinesTwiceWithTheFlagOfTheFirstPass)
{
    db::Dataset& doc = openDocs(false);
    // Discards the boxes of opening the list (508's warning), so the check at the end covers only
    // the line readings.
    takeBoxes();
    ASSERT_TRUE(locateDoc(doc, 4)); // 504: its last line (B2.4) sets the flag
    // The first pass starts from a cleared flag, through the filtered reading that preparation
    // uses.
    db::Dataset& first = openLines(false, true, /*forPreparation*/ true);
    ASSERT_EQ(first.rowCount(), 10);
    // The last of the ten lines is B2.4, which sets the flag, so the pass ends with it set
    // although the earlier lines were priced without it.
    EXPECT_TRUE(flag);
    ASSERT_TRUE(first.moveTo(2)); // B2.1: 100 x 0.10, computed before the flag was set
    // B2.1's cost is 100 x 0.10 = 10.00 and its price 10.00 / 100 = 0.10, without VAT, since the
    // flag was not yet set.
    EXPECT_EQ(moneyField(first, "cost"), 10_m);
    EXPECT_EQ(moneyField(first, "price"), 0.1_m);
    ASSERT_TRUE(first.moveTo(8)); // B4.4: no cost
    // B4.4 leaves its cost Null; with the flag clear its price is 0, not SumNDS / KolF.
    EXPECT_TRUE(first.field(QStringLiteral("cost")).isNull());
    EXPECT_EQ(moneyField(first, "price"), 0_m);

    // The second pass keeps `flag` as the first left it, so every line is priced with VAT from the
    // start.
    db::Dataset& second = openLines(false, /*clearFlag*/ false, /*forPreparation*/ true);
    ASSERT_TRUE(second.moveTo(2)); // now (cost + SumNDS) / KolF: (10.00 + 2.00) / 100
    EXPECT_EQ(moneyField(second, "price"), 0.12_m);
    ASSERT_TRUE(second.moveTo(8)); // SumNDS / KolF: 5.00 / 1
    EXPECT_EQ(moneyField(second, "price"), 5_m);

    // 511: the zero-VAT lines of groups 99 and 93 are left out of the invoice.
    ASSERT_TRUE(locateDoc(doc, 11));
    EXPECT_EQ(openLines(false, true, /*forPreparation*/ true).rowCount(), 1);
    EXPECT_EQ(openLines(false).rowCount(), 3);
    // Neither pass, nor the readings of 511, raised a box.
    EXPECT_TRUE(takeBoxes().empty());
}

// The same two readings as values, as preparation takes them: each line carries the flag as
// its rules left it, the reading the flag after its last line, and a reading started from it
// prices every line with it.
TEST_F(DemoPrices, TheLinesReadAsValuesCarryTheirFlag)
{
    db::Dataset& doc = openDocs(false);
    takeBoxes();
    ASSERT_TRUE(locateDoc(doc, 4)); // 504: its last line (B2.4) sets the flag
    const bool prSrCen = doc.field(QStringLiteral("Pr_SrCen")).asBool();
    // Without a starting flag the reading begins clear, as the first nine lines coming back
    // without the flag show.
    const PricedLines first = dm->ReadDocumentLines(DocSide::Trade, 4, prSrCen, std::nullopt, boxOperator);
    ASSERT_EQ(first.lines.size(), 10u);
    EXPECT_TRUE(first.priceIncludesVat);
    for (size_t i = 0; i < first.lines.size(); ++i)
        EXPECT_EQ(first.lines[i].priceIncludesVat, i == 9) << i;
    EXPECT_EQ(first.lines[2].cost, 10_m); // B2.1: 100 x 0.10
    EXPECT_EQ(first.lines[2].price, 0.1_m);
    // As a value, B4.4's unset cost comes back as 0 rather than Null.
    EXPECT_EQ(first.lines[8].cost, 0_m);  // B4.4: no cost
    EXPECT_EQ(first.lines[8].price, 0_m);

    // Started from the first reading's flag, so every line, those before B2.4 included, is priced
    // with VAT and carries the flag.
    const PricedLines second = dm->ReadDocumentLines(DocSide::Trade, 4, prSrCen, std::nullopt, boxOperator,
                                                         first.priceIncludesVat);
    ASSERT_EQ(second.lines.size(), 10u);
    EXPECT_TRUE(second.priceIncludesVat);
    for (const DocumentLine& l : second.lines)
        EXPECT_TRUE(l.priceIncludesVat);
    EXPECT_EQ(second.lines[2].price, 0.12_m); // (10.00 + 2.00) / 100
    EXPECT_EQ(second.lines[8].price, 5_m);    // 5.00 / 1
    EXPECT_TRUE(takeBoxes().empty());
    // Closes the trade document-lines source after the value readings.
    dm->CloseDocumentLines(DocSide::Trade);
}

TEST_F(DemoPrices, TheZeroQuantityWarningOfSpecQWaitsBeforeThePrice)
{
    db::Dataset& doc = openDocs(false);
    // Discards the boxes of opening the list, which include 508's warning from the totals run.
    takeBoxes();
    ASSERT_TRUE(locateDoc(doc, 8)); // 508: a line with KolF 0
    // The line's values are not yet stored while the box is open.
    ui::setMessageHook([&](ui::BoxKind, const QString&, const QString& text) {
        std::lock_guard lock(boxMutex);
        boxes.push_back({ui::BoxKind::Plain, QString(), text, true});
        // The lines dataset being filled, read at its current record from inside the hook.
        const db::Dataset& lines = dm->DocumentLines(DocSide::Trade);
        EXPECT_TRUE(lines.valueAt(lines.recNo(), lines.fieldIndex(QStringLiteral("price"))).isNull());
        return QMessageBox::Ok;
    });
    db::Dataset& lines = openLines(false);
    // 508 has two lines and raises exactly one warning, for its zero-quantity line.
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_EQ(takeBoxes().size(), 1u);
    lines.first();
    EXPECT_EQ(moneyField(lines, "price"), 0_m); // KolF 0: price 0, no division
    // The zero-quantity line still gets a cost; only its price is held at 0.
    EXPECT_FALSE(lines.field(QStringLiteral("cost")).isNull());
}

// The warning from a worker: the hook runs in the worker's thread, and the load does not go
// on until the box is closed.
TEST_F(DemoPrices, TheWorkerWaitsForTheWarning)
{
    // entered tells the test the hook has been reached; release holds the hook, and with it the
    // worker, until the test lets it return, as an open box would.
    QSemaphore entered, release;
    std::atomic<bool> loaded{false};
    // Counts every call of the hook; the test expects exactly one.
    std::atomic<int> calls{0};
    std::atomic<bool> inWorker{false};
    // Starts true, so the check fails unless the hook ran and found the load not yet done.
    std::atomic<bool> loadedWhileOpen{true};
    // Written by the worker inside the hook and read only after wait() has returned.
    QString text;
    ui::setMessageHook([&](ui::BoxKind kind, const QString& caption, const QString& t) {
        // Only the first call records and blocks; any later box would just be counted.
        if (calls++ == 0) {
            text = t;
            // The box must come from the worker, not the application thread, with the plain kind
            // and the expected caption.
            inWorker = QThread::currentThread() != app()->thread() && kind == ui::BoxKind::Plain
                && caption == QStringLiteral("Ошибка");
            loadedWhileOpen = loaded.load();
            entered.release();
            release.acquire(); // the box stays "open" until the test closes it
        }
        return QMessageBox::Ok;
    });
    // The worker opens the trade list, the load that raises 508's warning.
    QThread* worker = QThread::create([&] {
        openDocs(false);
        loaded = true;
    });
    worker->start();
    // A one-minute timeout turns a hook that is never reached into a failure instead of a hung
    // test.
    ASSERT_TRUE(entered.tryAcquire(1, 60000));
    // Gives a load that had not waited the time to finish and set loaded before the check.
    QThread::msleep(200);
    EXPECT_FALSE(loaded.load()) << "the load went on while the warning was open";
    // Closes the box, letting the hook return and the load go on.
    release.release();
    ASSERT_TRUE(worker->wait(60000));
    // The thread was created without a parent, so the test deletes it once wait has returned.
    delete worker;
    EXPECT_TRUE(loaded.load());
    // The trade list raises exactly one warning.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(inWorker.load());
    EXPECT_FALSE(loadedWhileOpen.load());
    EXPECT_EQ(text, QStringLiteral("Товар с нулевым количеством в накладной №508"));
    // After the worker's load, the main thread reads the same dataset and finds 504's reference
    // totalCost.
    db::Dataset& d = docs(false);
    ASSERT_TRUE(locateDoc(d, 4));
    EXPECT_EQ(moneyField(d, "totalCost"), 346.20_m);
}

// Without a hook: the box is a real message box, shown by the main thread (the worker hands
// it over with a blocking call), owned by the main window, without icon; the worker waits.
TEST_F(DemoPrices, TheWorkersWarningIsAMainThreadBoxOwnedByTheMainWindow)
{
    // With no hook the box operator shows a real QMessageBox.
    ui::setMessageHook({});
    // A widget that is never shown, acting as the main window that must own the box.
    QWidget mainWindow;
    BoxOperator mainWindowBoxes(&mainWindow);
    std::atomic<bool> loaded{false};
    // The worker opens the accounting list with the main-window box operator; 3010's zero-quantity
    // line raises the box.
    QThread* worker = QThread::create([&] {
        dm->OpenDocumentSource(sideOf(true), filter, mainWindowBoxes);
        loaded = true;
    });
    // What the poll saw of each visible box at the moment it closed it.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
        bool ownedByMainWindow, inMainThread, workerWaiting;
    };
    std::vector<Seen> seen;
    // The timer runs in the main thread's event loop every 5 ms, finds visible message boxes among
    // the top-level widgets, records them and closes them with Ok, which lets the worker's
    // blocking call return.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // workerWaiting is read while the box is still open, so it shows whether the load had
            // finished before the box was closed.
            seen.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget() == &mainWindow,
                            QThread::currentThread() == app()->thread(), !loaded.load()});
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    worker->start();
    QElapsedTimer t;
    t.start();
    // The main thread must keep processing events, for the worker hands the box over to it and
    // waits; without this loop the box would not be shown and the worker would not finish. The
    // loop is capped at a minute.
    while (!worker->isFinished() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    // The loop stops once the worker is finished or the time is up; a short wait then confirms
    // that it ended.
    ASSERT_TRUE(worker->wait(1000));
    delete worker;
    // Exactly one real box appeared, 3010's.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(seen[0].text, QStringLiteral("Товар с нулевым количеством в накладной №3010"));
    // The box is shown without an icon.
    EXPECT_EQ(seen[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(seen[0].ownedByMainWindow);
    EXPECT_TRUE(seen[0].inMainThread);
    EXPECT_TRUE(seen[0].workerWaiting);
    EXPECT_TRUE(loaded.load());
}

// The totals are the same whichever thread loads the list.
TEST_F(DemoPrices, TotalsDoNotDependOnTheLoadingThread)
{
    // A snapshot of a list: IdDoc to its four totals as scaled integers, so the comparison is
    // exact and independent of formatting.
    auto snapshot = [&](db::Dataset& d) {
        std::map<qint64, std::array<qint64, 4>> m;
        for (d.first(); !d.eof(); d.next())
            m[d.field(QStringLiteral("IdDoc")).asInt()] = {moneyField(d, "totalCost").scaled(),
                                                            moneyField(d, "totalVat").scaled(),
                                                            moneyField(d, "totalExcise").scaled(),
                                                            moneyField(d, "totalCostVat").scaled()};
        return m;
    };
    for (bool buh : {false, true}) {
        // Loads in the main thread first and keeps its snapshot.
        const auto inMain = snapshot(openDocs(buh));
        // The worker reloads the same list; the main thread reads it after wait() and must find
        // the same totals.
        QThread* worker = QThread::create([&] { openDocs(buh); });
        worker->start();
        ASSERT_TRUE(worker->wait(60000));
        delete worker;
        EXPECT_EQ(snapshot(docs(buh)), inMain);
    }
}

// The totals' line query is kept from document to document and from list to list: a
// document's totals do not carry into the next one's, and the preparation line that the
// shared SpecQ / SpecQBuh may stand with never reaches them.
TEST_F(DemoPrices, TotalsStayTheSameWhenTheListIsOpenedAgain)
{
    for (bool buh : {false, true}) {
        SCOPED_TRACE(buh ? "buh" : "trade");
        db::Dataset& d = openDocs(buh);
        ASSERT_GT(d.rowCount(), 1);
        // Totals of the first opening, in list order, to be matched row by row.
        std::vector<std::array<qint64, 4>> first;
        for (d.first(); !d.eof(); d.next())
            first.push_back({moneyField(d, "totalCost").scaled(), moneyField(d, "totalVat").scaled(),
                             moneyField(d, "totalExcise").scaled(), moneyField(d, "totalCostVat").scaled()});
        // The shared line query left standing for preparation, with another document's lines.
        d.first();
        // Leaves the shared line query open on the first document's preparation reading, so the
        // reopened lists start with it standing.
        openLines(buh, true, true);
        // Two reopenings: the second shows that the first left nothing behind either.
        for (int run = 0; run < 2; ++run) {
            db::Dataset& again = openDocs(buh);
            // The same number of documents, so first[i] can be matched row by row.
            ASSERT_EQ(again.rowCount(), int(first.size()));
            size_t i = 0;
            for (again.first(); !again.eof(); again.next(), ++i)
                EXPECT_EQ((std::array<qint64, 4>{moneyField(again, "totalCost").scaled(),
                                                 moneyField(again, "totalVat").scaled(),
                                                 moneyField(again, "totalExcise").scaled(),
                                                 moneyField(again, "totalCostVat").scaled()}),
                          first[i])
                    << "document " << again.field(QStringLiteral("IdDoc")).asInt() << ", run " << run;
        }
        // Closes this side's line query before the next side or the reference check.
        dm->CloseDocumentLines(sideOf(buh));
    }
    // After all the reopening, the reference documents still show their reference totals with VAT.
    for (const ExpectedTotals& e : kDemoTotals) {
        db::Dataset& d = docs(e.buh);
        ASSERT_TRUE(locateDoc(d, e.idDoc));
        EXPECT_EQ(str(moneyField(d, "totalCostVat")), str(e.totalCostVat)) << e.idDoc;
    }
}

} // namespace
