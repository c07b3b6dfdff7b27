#pragma once
// The line price rules of trade documents and accounting documents
// as pure functions on plain values: one line's inputs (with the header flags of its
// document row) in, its cost and price out. No database, no Qt widgets; pricing a line
// allocates nothing (bench/PriceBench.cpp counts it).
//
// Numeric model: amounts are Money (scaled by 10,000). A chain
// of factors is multiplied left to right in long double (80-bit extended on x86-64) on the
// scaled integers; a percentage p enters as 10,000 + 100·p for (1 + p/100) and as
// 10,000 − 100·p for (1 − p/100); the scale is taken out once at the end (one division by
// 10,000^n for n factors after the first); the result is stored as an amount by rounding to
// the nearest scaled integer, ties to even; only then do RoundMoney / TruncMoney apply where
// a rule says R / T. The storing rounding uses the current floating-point rounding mode,
// which must be the default (round to nearest): nothing in the programs changes it.
//
// Thread safety: every function here is reentrant; the only state is the PriceContext that
// the caller passes, one per document run (see below). The rules throw nothing; only the
// data module's readers of its datasets throw (db::DbError, for a value that cannot be read).

#include "Money.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace prices {

// What the rules share between the lines of one document run: `PriceIncludesVat`. Each run
// owns one (the totals handler a local one per document, preparation the data module's own
// for its line queries), so two threads never share it.
// Observable behaviour is unchanged: cleared before a document's lines are computed, set
// (trade B2.4) or assigned (accounting B2.3, B2.4, B2.7, B2.11, B4.7) by the rules, read by
// every later price of part B of the same run, and by the totals at the end of the document.
struct PriceContext {
    bool PriceIncludesVat = false;
};

// One line's inputs: the fields the rules read. Null values read as 0 / false / empty.
struct LineInput {
    // Header values of the document row (DataQ or DataQBuh).
    int vidDoc = 0;              // trade: 1 part A; accounting (IdTipDoc): 9 part A
    bool prSchCenPriobr = false;
    bool prONds = false;
    bool prSrCen = false;
    bool prSkidOv = false;
    bool socRound = false;       // accounting only
    // Line fields (SpecQ or SpecQBuh).
    int idPrizLog = 0;
    int kodGr = 0;
    int prLogBKS = 0;
    int idColor = 0;             // accounting only: 1 cuts PX and PS to 0.01
    bool priznSyria = false;     // PriznSyria is not the empty text
    bool perPortion = false;     // PrRazl is exactly "*" (trade only)
    Money cenPriobr{};
    Money cenO{};
    Money cenRoz{};
    Money kolF{};
    Money nds{};                   // VAT rate in percent
    Money sumNDS{};                // VAT sum chosen by the query
    Money sumNDS2{};               // the line's own VAT sum
    Money nacRozn{};
    Money nalTr{};
    Money nacObpit{};
    Money nacOpt{};
    Money nacPosr{};
    Money skidPokup{};
    Money skidOv{};                // only whether it is 0 matters
    Money kolOv{};
    Money usl{};
    Money nalProd{};
    Money kolPor{};                // trade only (per-portion rules)
};

// Which rule priced the line. Trade and accounting rules carry the same labels with
// different meanings on the two sides.
enum class Rule : quint8 {
    None,
    // trade documents
    TradeA1, TradeA2, TradeA3, TradeA4,
    TradeB1_1, TradeB1_2, TradeB1_3, TradeB1_4, TradeB1_5, TradeB1_6,
    TradeB2_1, TradeB2_2, TradeB2_3, TradeB2_4, TradeB2_5, TradeB2_6, TradeB2_7, TradeB2_8,
    TradeB2_9, TradeB2_10, TradeB2_11,
    TradeB3_1, TradeB3_2, TradeB3_3, TradeB3_4,
    TradeB4_1, TradeB4_2, TradeB4_3, TradeB4_4, TradeB4_5, TradeB4_6, TradeB4_7, TradeB4_8,
    TradeB4_9,
    // accounting documents
    BuhA1, BuhA2, BuhA3, BuhA4, BuhA5, BuhA6,
    BuhB1_1, BuhB1_2, BuhB1_3, BuhB1_4, BuhB1_5, BuhB1_6,
    BuhB2_1, BuhB2_2, BuhB2_3, BuhB2_4, BuhB2_5, BuhB2_6, BuhB2_7, BuhB2_8, BuhB2_9,
    BuhB2_10, BuhB2_11, BuhB2_12,
    BuhB3_1, BuhB3_2, BuhB3_3, BuhB3_4,
    BuhB4_1, BuhB4_2, BuhB4_3, BuhB4_4, BuhB4_5, BuhB4_6, BuhB4_7, BuhB4_8,
    Count
};
inline constexpr Rule kFirstTradeRule = Rule::TradeA1;
inline constexpr Rule kLastTradeRule = Rule::TradeB4_9;
inline constexpr Rule kFirstBuhRule = Rule::BuhA1;
inline constexpr Rule kLastBuhRule = Rule::BuhB4_8;
// "trade B2.6", "buh A5", ...; static text.
const char* ruleName(Rule rule);

// Further branches a line took, as bits of LineResult::branches.
enum Branch : quint32 {
    TailCostCorrection = 1u << 0,  // part B tail: cost := cost − SumNDS
    ZeroQuantity       = 1u << 1,  // part B, KolF 0: the warning; price 0 (mended: no division)
    FlagSet            = 1u << 2,  // PriceIncludesVat set (trade B2.4, accounting B2.11 or
                                   // an assignment on a line of kind 41)
    FlagCleared        = 1u << 3,  // PriceIncludesVat assigned false (accounting, kind ≠ 41)
    PricedWithVat      = 1u << 4,  // price = (cost + SumNDS) / KolF
    CostNotSet         = 1u << 5,  // no rule sets the cost: it stays Null
    CutToCent          = 1u << 6,  // accounting idColor 1: PX or PS cut by TruncMoney
    Portion5_99        = 1u << 7,  // per-portion table rows (trade B2.6, B4.6)
    Portion5           = 1u << 8,
    Portion67_99       = 1u << 9,
    Portion67          = 1u << 10,
    PortionOther       = 1u << 11,
    KolPorZero         = 1u << 12, // per-portion row that divides by KolPor, KolPor 0 (mended)
};
inline constexpr int kBranchCount = 13;
const char* branchName(Branch branch);

struct LineResult {
    Money cost{};                    // meaningful when costSet; a Null cost reads as 0
    bool costSet = false;
    Money price{};                   // always set (four decimals)
    // Part B with KolF 0: the caller shows the zero-quantity warning and waits for it before it stores cost and price.
    bool warnZeroQuantity = false;
    Rule rule = Rule::None;
    quint32 branches = 0;
};

// A line of SpecQ. Reads and may set ctx.PriceIncludesVat (part B only).
// KolF 0 gives price 0 in both parts, never a division by zero;
// in the per-portion rules a KolPor of 0 does not divide: the line is priced as if it had no
// portions (R(KolF × R(F5(X))), or R(KolF × R(F2(X))) − SumNDS2), which is what
// KolPor × (F / KolPor) is without the rounding of the portion price.
LineResult priceTradeLine(const LineInput& in, PriceContext& ctx);

// A line of SpecQBuh. Reads, sets and clears ctx.PriceIncludesVat (part B only).
// perPortion and kolPor are ignored (the accounting query yields "" and 0). KolF 0 gives
// price 0 in both parts.
LineResult priceBuhLine(const LineInput& in, PriceContext& ctx);

// The totals of one document: the lines' cost (a Null cost
// as 0), SumNDS and SumExcise summed as they stand; at the end totalCostVat := totalCost +
// totalVat, and totalCost := totalCostVat when PriceIncludesVat is set at that moment.
struct DocumentTotals {
    Money totalCost{};
    Money totalVat{};
    Money totalExcise{};
    Money totalCostVat{};
    void addLine(Money cost, Money sumNDS, Money sumExcise)
    {
        totalCost += cost;
        totalVat += sumNDS;
        totalExcise += sumExcise;
    }
    void finish(const PriceContext& ctx)
    {
        totalCostVat = totalCost + totalVat;
        if (ctx.PriceIncludesVat)
            totalCost = totalCostVat;
    }
};

// The zero-quantity warning: a box without icon, one OK
// button, owned by the main window.
inline QString zeroQuantityCaption() { return QStringLiteral("Ошибка"); }
inline QString zeroQuantityText(const QString& numDoc)
{
    return QStringLiteral("Товар с нулевым количеством в накладной №") + numDoc;
}

// The header values of the current row of DataQ or DataQBuh (the data module reads them:
// DocumentPrices.h).
struct DocumentHeader {
    LineInput header;   // only the header values are filled in
    qint64 idDoc = 0;
    QVariant numDoc;    // NumDoc as it stands (trade: an integer; accounting: a text)
    // NumDoc as decimal text, for the warning (made only when it is shown).
    QString numDocText() const;
};

// ---- The numeric model, exposed for the tests ----
namespace num {
// Rounds to the nearest integer, ties to even; saturates at the int64 limits (NaN: 0).
qint64 storeScaled(long double x);
// The factor (1 + p/100) and (1 − p/100) of a percentage, on the scale 10,000.
long double plus(Money percent);
long double minus(Money percent);
// first × f1 × ... × fn (left to right), scale taken out, stored.
Money chain(Money first, long double f1);
Money chain(Money first, long double f1, long double f2);
Money chain(Money first, long double f1, long double f2, long double f3);
Money chain(Money first, long double f1, long double f2, long double f3, long double f4);
Money chain(Money first, long double f1, long double f2, long double f3, long double f4,
            long double f5);
// a × b of two amounts, stored (a chain of one factor).
Money mul(Money a, Money b);
// cost / KolF as a stored four-decimal price; 0 when KolF is 0.
Money unitPrice(Money cost, Money kolF);
} // namespace num

} // namespace prices
