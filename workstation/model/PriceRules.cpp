#include "PriceRules.h"

#include "UtilUnit.h"

#include <cmath>

namespace prices {

// ---------------------------------------------------------------- numeric model

namespace num {

namespace {
// 10,000^n, exact in long double (10^24 = 2^24 · 5^24 and 5^24 < 2^64).
constexpr long double kScalePow[] = {1.0L, 1e4L, 1e8L, 1e12L, 1e16L, 1e20L, 1e24L};
constexpr long double kInt64Edge = 9223372036854775808.0L; // 2^63
} // namespace

qint64 storeScaled(long double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= kInt64Edge)
        return INT64_MAX;
    if (x < -kInt64Edge)
        return INT64_MIN;
    // Default rounding mode: to nearest, ties to even (fistp); no rounding mode is changed
    // anywhere in the programs. The range is checked above, so llrintl cannot fail.
    return static_cast<qint64>(std::llrintl(x));
}

long double plus(Money percent) { return 10000.0L + static_cast<long double>(percent.scaled()) / 100.0L; }
long double minus(Money percent) { return 10000.0L - static_cast<long double>(percent.scaled()) / 100.0L; }

namespace {
inline Money stored(long double scaledProduct, int factorsAfterFirst)
{
    return Money::fromScaled(storeScaled(scaledProduct / kScalePow[factorsAfterFirst]));
}
inline long double ld(Money m) { return static_cast<long double>(m.scaled()); }
} // namespace

Money chain(Money first, long double f1) { return stored(ld(first) * f1, 1); }
Money chain(Money first, long double f1, long double f2) { return stored(ld(first) * f1 * f2, 2); }
Money chain(Money first, long double f1, long double f2, long double f3)
{
    return stored(ld(first) * f1 * f2 * f3, 3);
}
Money chain(Money first, long double f1, long double f2, long double f3, long double f4)
{
    return stored(ld(first) * f1 * f2 * f3 * f4, 4);
}
Money chain(Money first, long double f1, long double f2, long double f3, long double f4, long double f5)
{
    return stored(ld(first) * f1 * f2 * f3 * f4 * f5, 5);
}

Money mul(Money a, Money b) { return chain(a, ld(b)); }

Money unitPrice(Money cost, Money kolF)
{
    if (kolF.scaled() == 0)
        return Money(); // never divide by a zero quantity
    // The scaled cost divided by the scaled KolF, times 10,000 (in this order).
    return Money::fromScaled(storeScaled(ld(cost) / ld(kolF) * 10000.0L));
}

} // namespace num

// ---------------------------------------------------------------- named values

namespace {

using num::chain;
using num::minus;
using num::mul;
using num::plus;

inline long double ld(Money m) { return static_cast<long double>(m.scaled()); }
inline Money R(Money x) { return RoundMoney(x); }
inline Money T(Money x) { return TruncMoney(x); }

inline bool k67(const LineInput& in) { return in.idPrizLog == 6 || in.idPrizLog == 41; }
// Qh: KolF − KolOv when the header's Pr_SkidOv is set; Qd: when the line's SkidOv is not 0.
inline Money qh(const LineInput& in) { return in.prSkidOv ? in.kolF - in.kolOv : in.kolF; }
inline Money qd(const LineInput& in) { return in.skidOv.scaled() != 0 ? in.kolF - in.kolOv : in.kolF; }

inline Money PO(const LineInput& in)
{
    return R(chain(in.cenO, plus(in.nalTr), plus(in.nacOpt), minus(in.skidPokup)));
}
inline Money PP(const LineInput& in)
{
    return R(chain(in.cenPriobr, plus(in.nalTr), plus(in.nacOpt), minus(in.skidPokup)));
}
inline Money PO2(const LineInput& in)
{
    return R(chain(in.cenO, minus(in.skidPokup), plus(in.nacOpt), plus(in.nalTr)));
}
inline Money PN99(const LineInput& in) { return R(chain(in.cenO, minus(in.skidPokup), plus(in.nalTr))); }
inline Money PD(const LineInput& in) { return R(chain(in.cenO, minus(in.skidPokup))); }
inline Money PM(const LineInput& in) { return R(chain(in.cenO, plus(in.nacPosr))); }

// R(F5(X)), R(F2(X)), R(F4(X)): the chain stored, then rounded to 0.01.
inline Money RF5(const LineInput& in, Money x)
{
    return R(chain(in.cenO, plus(in.nalTr), plus(in.nacRozn), plus(in.nacObpit), plus(in.nds), plus(x)));
}
inline Money RF2(const LineInput& in, Money x) { return R(chain(in.cenO, plus(in.nacObpit), plus(x))); }
inline Money RF4(const LineInput& in, Money x)
{
    return R(chain(in.cenO, plus(in.nalTr), plus(in.nacRozn), plus(in.nacObpit), plus(x)));
}

// R(F5(X) / KolPor) and R(F2(X) / KolPor): the product of the chain divided by the scaled
// KolPor before the scale is taken out (the quotient keeps one scale of 10,000).
inline Money RF5perPortion(const LineInput& in, Money x)
{
    const long double p = ld(in.cenO) * plus(in.nalTr) * plus(in.nacRozn) * plus(in.nacObpit) *
                          plus(in.nds) * plus(x);
    return R(Money::fromScaled(num::storeScaled(p / ld(in.kolPor) / 1e16L)));
}
inline Money RF2perPortion(const LineInput& in, Money x)
{
    const long double p = ld(in.cenO) * plus(in.nacObpit) * plus(x);
    return R(Money::fromScaled(num::storeScaled(p / ld(in.kolPor) / 1e4L)));
}

// R(a × (b × c)): the inner product formed first, unstored, entering the outer chain.
inline Money RTimesInner(Money a, long double b, Money c)
{
    const long double inner = b * ld(c);
    return R(Money::fromScaled(num::storeScaled(ld(a) * inner / 1e8L)));
}

// Rule B1.5: KolF × (PO − R(NDS × PO / (NDS + 100))), stored, not rounded to 0.01.
inline Money costB1_5(const LineInput& in)
{
    const Money po = PO(in);
    const Money vat = R(Money::fromScaled(
        num::storeScaled(ld(in.nds) * ld(po) / (ld(in.nds) + 1000000.0L))));
    return mul(in.kolF, po - vat);
}

// Block B1, the same on both sides.
struct Priced {
    Money cost;
    bool set = true;
};

Priced blockB1(const LineInput& in, const Rule (&rules)[6], Rule& rule)
{
    if (in.prSchCenPriobr && in.prONds) {
        rule = rules[0];
        return {R(mul(in.kolF, PP(in)))};
    }
    if (in.prSchCenPriobr) {
        rule = rules[1];
        return {R(mul(in.kolF, in.cenRoz))};
    }
    if (in.prONds) {
        if (in.kodGr == 99) {
            rule = rules[2];
            return {R(mul(in.kolF, in.cenO))};
        }
        if (in.prLogBKS == 0) {
            rule = rules[3];
            return {R(mul(in.kolF, PO(in)))};
        }
        rule = rules[4];
        return {costB1_5(in)};
    }
    rule = rules[5];
    return {R(mul(qd(in), in.cenRoz))};
}

Priced blockB3(const LineInput& in, const Rule (&rules)[4], Rule& rule)
{
    if (in.prSchCenPriobr && in.prONds) {
        rule = rules[0];
        return {R(mul(in.kolF, PP(in)))};
    }
    if (in.prSchCenPriobr) {
        rule = rules[1];
        return {R(mul(in.kolF, in.cenRoz))};
    }
    if (in.prONds) {
        rule = rules[2];
        return {R(mul(in.kolF, PO(in)))};
    }
    rule = rules[3];
    return {R(mul(in.kolF, in.cenRoz))};
}

// B4.1 to B4.3 with the header's Pr_ONds set (both sides); not set for other kinds.
Priced blockB4withVat(const LineInput& in, const Rule (&rules)[4], Rule& rule)
{
    if (in.idPrizLog == 5) {
        rule = rules[0];
        return {R(mul(in.kolF, PO(in)))};
    }
    if (k67(in)) {
        if (in.kodGr == 99) {
            rule = rules[1];
            return {R(mul(in.kolF, PD(in))) - in.sumNDS2};
        }
        rule = rules[2];
        return {RTimesInner(in.kolF, plus(in.nacOpt), PD(in)) - in.sumNDS2};
    }
    rule = rules[3];
    return {Money(), false};
}

// The per-portion table (rules B2.6 and B4.6).
Priced perPortion(const LineInput& in, Money x, quint32& branches)
{
    const bool g99 = in.kodGr == 99;
    const bool noPortions = in.kolPor.scaled() == 0; // mended: never divide by a KolPor of 0
    if (in.idPrizLog == 5) {
        if (g99) {
            branches |= Portion5_99;
            return {R(mul(in.kolF, RF5(in, x)))};
        }
        branches |= Portion5;
        if (noPortions) {
            branches |= KolPorZero;
            return {R(mul(in.kolF, RF5(in, x)))};
        }
        return {RTimesInner(in.kolF, ld(in.kolPor), RF5perPortion(in, x))};
    }
    if (k67(in)) {
        if (g99) {
            branches |= Portion67_99;
            return {R(mul(in.kolF, RF2(in, x))) - in.sumNDS2};
        }
        branches |= Portion67;
        if (noPortions) {
            branches |= KolPorZero;
            return {R(mul(in.kolF, RF2(in, x))) - in.sumNDS2};
        }
        return {RTimesInner(in.kolF, ld(in.kolPor), RF2perPortion(in, x)) - in.sumNDS2};
    }
    branches |= PortionOther;
    return {Money(), false};
}

// Part A: price := cost / KolF; no flag, no warning, no tail.
LineResult finishPartA(Money cost, Rule rule, const LineInput& in)
{
    LineResult r;
    r.cost = cost;
    r.costSet = true;
    r.rule = rule;
    r.price = num::unitPrice(cost, in.kolF);
    return r;
}

// The price of the part-B tail: (cost + SumNDS) / KolF while the flag is set, else
// cost / KolF; a Null cost counts as 0.
void partBPrice(LineResult& r, const LineInput& in, const PriceContext& ctx)
{
    const Money cost = r.costSet ? r.cost : Money();
    if (ctx.PriceIncludesVat) {
        r.branches |= PricedWithVat;
        r.price = num::unitPrice(cost + in.sumNDS, in.kolF);
    } else {
        r.price = num::unitPrice(cost, in.kolF);
    }
}

// An accounting "assigned" flag entry: PriceIncludesVat := (idPrizLog is 41).
void assignFlag(const LineInput& in, PriceContext& ctx, quint32& branches)
{
    ctx.PriceIncludesVat = in.idPrizLog == 41;
    branches |= ctx.PriceIncludesVat ? FlagSet : FlagCleared;
}

} // namespace

// ---------------------------------------------------------------- trade documents

namespace {

// Part A of a trade document (kind 1).
LineResult tradePartA(const LineInput& in)
{
    const Money p = in.prSrCen ? in.cenRoz : in.cenO;
    if (k67(in))
        return finishPartA(R(mul(qh(in), p)) - in.sumNDS2, Rule::TradeA1, in);
    if (in.prSrCen)
        return finishPartA(R(mul(qh(in), in.cenRoz)) - in.sumNDS, Rule::TradeA2, in);
    if (in.prSkidOv)
        return finishPartA(R(mul(in.kolF - in.kolOv, in.cenO)), Rule::TradeA3, in);
    return finishPartA(R(mul(in.kolF, PM(in))), Rule::TradeA4, in);
}

// Block B2 of a trade line: no services, no purchase price.
Priced tradeBlockB2(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    if (in.prONds) {
        if (in.idPrizLog == 5) {
            if (in.kodGr == 99) {
                r.rule = Rule::TradeB2_1;
                return {R(mul(in.kolF, PO(in)))};
            }
            r.rule = Rule::TradeB2_2;
            return {R(mul(qd(in), PO(in)))};
        }
        if (in.kodGr == 99) {
            r.rule = Rule::TradeB2_3;
            return {R(mul(in.kolF, PN99(in))) - in.sumNDS2};
        }
        r.rule = Rule::TradeB2_4;
        ctx.PriceIncludesVat = true;
        r.branches |= FlagSet;
        return {R(mul(in.kolF, PO2(in))) - in.sumNDS2};
    }
    if (in.priznSyria) {
        r.rule = Rule::TradeB2_5;
        return {R(mul(qd(in), in.cenRoz))};
    }
    if (in.perPortion) {
        r.rule = Rule::TradeB2_6;
        return perPortion(in, in.nalProd, r.branches);
    }
    if (in.prSrCen) {
        if (in.skidOv.scaled() != 0) {
            r.rule = Rule::TradeB2_7;
            return {R(mul(in.kolF - in.kolOv, in.cenRoz))};
        }
        if (k67(in)) {
            r.rule = Rule::TradeB2_8;
            return {R(mul(in.kolF, in.cenRoz)) - in.sumNDS};
        }
        r.rule = Rule::TradeB2_9;
        return {R(mul(in.kolF, in.cenRoz))};
    }
    if (in.idPrizLog == 5) {
        r.rule = Rule::TradeB2_10;
        return {R(mul(in.kolF, RF5(in, in.nalProd)))};
    }
    r.rule = Rule::TradeB2_11;
    return {R(mul(in.kolF, RF2(in, in.nalProd))) - in.sumNDS2};
}

// Block B4 of a trade line: services, no purchase price.
Priced tradeBlockB4(const LineInput& in, LineResult& r)
{
    if (in.prONds) {
        static constexpr Rule rules[4] = {Rule::TradeB4_1, Rule::TradeB4_2, Rule::TradeB4_3, Rule::TradeB4_4};
        return blockB4withVat(in, rules, r.rule);
    }
    if (in.priznSyria) {
        r.rule = Rule::TradeB4_5;
        return {R(mul(in.kolF, in.cenRoz))};
    }
    if (in.perPortion) {
        r.rule = Rule::TradeB4_6;
        return perPortion(in, in.usl, r.branches);
    }
    if (in.idPrizLog == 5) {
        r.rule = Rule::TradeB4_7;
        return {R(mul(in.kolF, RF5(in, in.usl)))};
    }
    if (k67(in)) {
        r.rule = Rule::TradeB4_8;
        return {R(mul(in.kolF, RF2(in, in.usl))) - in.sumNDS2};
    }
    r.rule = Rule::TradeB4_9;
    return {Money(), false};
}

// The cost of part B of a trade line, by the block its services and purchase price choose.
Priced tradePartBCost(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    const bool noUsl = in.usl.scaled() == 0;
    const bool noPurchase = in.cenPriobr.scaled() == 0;
    if (noUsl && !noPurchase) {
        static constexpr Rule rules[6] = {Rule::TradeB1_1, Rule::TradeB1_2, Rule::TradeB1_3,
                                          Rule::TradeB1_4, Rule::TradeB1_5, Rule::TradeB1_6};
        return blockB1(in, rules, r.rule);
    }
    if (noUsl)
        return tradeBlockB2(in, ctx, r);
    if (!noPurchase) {
        static constexpr Rule rules[4] = {Rule::TradeB3_1, Rule::TradeB3_2, Rule::TradeB3_3, Rule::TradeB3_4};
        return blockB3(in, rules, r.rule);
    }
    return tradeBlockB4(in, r);
}

// The cost a block of part B chose, into the result.
void takeCost(LineResult& r, const Priced& c)
{
    r.cost = c.cost;
    r.costSet = c.set;
    if (!r.costSet)
        r.branches |= CostNotSet;
}

// The tail of part B's cost: less SumNDS (a Null cost counts as 0).
void correctCost(LineResult& r, const LineInput& in)
{
    r.cost = (r.costSet ? r.cost : Money()) - in.sumNDS;
    r.costSet = true;
    r.branches |= TailCostCorrection;
}

void warnZeroQuantity(LineResult& r, const LineInput& in)
{
    if (in.kolF.scaled() == 0) {
        r.warnZeroQuantity = true;
        r.branches |= ZeroQuantity;
    }
}

} // namespace

LineResult priceTradeLine(const LineInput& in, PriceContext& ctx)
{
    if (in.vidDoc == 1)
        return tradePartA(in);

    LineResult r;
    takeCost(r, tradePartBCost(in, ctx, r));
    // Tail of part B: the correction, then the warning, then the price.
    if (in.prSrCen && in.idPrizLog == 5)
        correctCost(r, in);
    warnZeroQuantity(r, in);
    partBPrice(r, in, ctx);
    return r;
}

// ---------------------------------------------------------------- accounting documents

namespace {

// Part A of an accounting document (kind 9).
LineResult buhPartA(const LineInput& in)
{
    if (!in.prSrCen) {
        if (k67(in))
            return finishPartA(R(mul(qh(in), in.cenO)) - in.sumNDS2, Rule::BuhA1, in);
        if (in.prSkidOv)
            return finishPartA(R(mul(in.kolF - in.kolOv, in.cenO)), Rule::BuhA2, in);
        return finishPartA(R(mul(in.kolF, PM(in))), Rule::BuhA3, in);
    }
    if (!in.prONds) {
        if (k67(in))
            return finishPartA(R(mul(qh(in), in.cenRoz)) - in.sumNDS2, Rule::BuhA4, in);
        return finishPartA(R(mul(qh(in), in.cenRoz)) - in.sumNDS, Rule::BuhA5, in);
    }
    return finishPartA(R(mul(qh(in), in.cenO)), Rule::BuhA6, in);
}

// Rx: T when the line's idColor is 1, else R.
Money Rx(const LineInput& in, Money x, quint32& branches)
{
    if (in.idColor != 1)
        return R(x);
    if (T(x) != R(x))
        branches |= CutToCent;
    return T(x);
}

// B2.9: the retail price built from the purchase price in two cut steps.
Money buhB2_9(const LineInput& in, quint32& branches)
{
    const Money pm = Rx(in, chain(in.cenO, plus(in.nacPosr)), branches);
    const Money ps = Rx(in, chain(pm, plus(in.nalTr), plus(in.nacOpt), minus(in.skidPokup)), branches);
    return R(mul(in.kolF, ps)) + in.sumNDS2;
}

// Block B2 of an accounting line with the header's Pr_ONds set.
Priced buhBlockB2withVat(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    if (in.idPrizLog == 5) {
        if (in.kodGr == 99) {
            r.rule = Rule::BuhB2_1;
            return {R(mul(in.kolF, PO(in)))};
        }
        r.rule = Rule::BuhB2_2;
        const Money px = Rx(in, chain(in.cenO, plus(in.nalTr), plus(in.nacOpt), minus(in.skidPokup)), r.branches);
        return {R(mul(qd(in), px))};
    }
    if (in.kodGr == 99) {
        r.rule = Rule::BuhB2_3;
        const Priced c{R(mul(in.kolF, PN99(in))) - in.sumNDS2};
        assignFlag(in, ctx, r.branches);
        return c;
    }
    r.rule = Rule::BuhB2_4;
    const Priced c{R(mul(in.kolF, PO2(in))) - in.sumNDS2};
    assignFlag(in, ctx, r.branches);
    return c;
}

// Block B2 of an accounting line: no services, no purchase price or one equal to CenO.
Priced buhBlockB2(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    if (in.prONds)
        return buhBlockB2withVat(in, ctx, r);
    if (in.priznSyria) {
        r.rule = Rule::BuhB2_5;
        return {R(mul(qd(in), in.cenRoz))};
    }
    if (in.prSrCen) {
        if (in.skidOv.scaled() != 0) {
            r.rule = Rule::BuhB2_6;
            return {R(mul(in.kolF - in.kolOv, in.cenRoz))};
        }
        if (k67(in)) {
            r.rule = Rule::BuhB2_7;
            const Priced c{R(mul(in.kolF, in.cenRoz)) - in.sumNDS};
            assignFlag(in, ctx, r.branches);
            return c;
        }
        if (!in.socRound) {
            r.rule = Rule::BuhB2_8;
            return {R(mul(in.kolF, in.cenRoz))};
        }
        r.rule = Rule::BuhB2_9;
        return {buhB2_9(in, r.branches)};
    }
    if (in.idPrizLog == 5) {
        r.rule = Rule::BuhB2_10;
        return {R(mul(in.kolF, RF4(in, in.nalProd)))};
    }
    if (in.idPrizLog == 41) {
        r.rule = Rule::BuhB2_11;
        ctx.PriceIncludesVat = true;
        r.branches |= FlagSet;
        return {R(mul(in.kolF, RF2(in, in.nalProd))) - in.sumNDS2};
    }
    r.rule = Rule::BuhB2_12;
    return {R(mul(in.kolF, RF2(in, in.nalProd))) - in.sumNDS2};
}

// Block B4 of an accounting line: services, no purchase price.
Priced buhBlockB4(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    if (in.prONds) {
        static constexpr Rule rules[4] = {Rule::BuhB4_1, Rule::BuhB4_2, Rule::BuhB4_3, Rule::BuhB4_4};
        return blockB4withVat(in, rules, r.rule);
    }
    if (in.priznSyria) {
        r.rule = Rule::BuhB4_5;
        return {R(mul(in.kolF, in.cenRoz))};
    }
    if (in.idPrizLog == 5) {
        r.rule = Rule::BuhB4_6;
        return {R(mul(in.kolF, RF4(in, in.usl)))};
    }
    if (k67(in)) {
        r.rule = Rule::BuhB4_7;
        const Priced c{R(mul(in.kolF, RF2(in, in.usl))) - in.sumNDS2};
        assignFlag(in, ctx, r.branches);
        return c;
    }
    r.rule = Rule::BuhB4_8;
    return {Money(), false};
}

// The cost of part B of an accounting line, by the block its services and purchase price
// choose.
Priced buhPartBCost(const LineInput& in, PriceContext& ctx, LineResult& r)
{
    const bool noUsl = in.usl.scaled() == 0;
    const bool noPurchase = in.cenPriobr.scaled() == 0;
    if (noUsl && !noPurchase && in.cenPriobr != in.cenO) {
        static constexpr Rule rules[6] = {Rule::BuhB1_1, Rule::BuhB1_2, Rule::BuhB1_3,
                                          Rule::BuhB1_4, Rule::BuhB1_5, Rule::BuhB1_6};
        return blockB1(in, rules, r.rule);
    }
    if (noUsl)
        return buhBlockB2(in, ctx, r);
    if (!noPurchase) {
        static constexpr Rule rules[4] = {Rule::BuhB3_1, Rule::BuhB3_2, Rule::BuhB3_3, Rule::BuhB3_4};
        return blockB3(in, rules, r.rule);
    }
    return buhBlockB4(in, ctx, r);
}

} // namespace

LineResult priceBuhLine(const LineInput& in, PriceContext& ctx)
{
    if (in.vidDoc == 9)
        return buhPartA(in);

    LineResult r;
    takeCost(r, buhPartBCost(in, ctx, r));
    // Tail of part B: the warning, then the correction, then the price.
    warnZeroQuantity(r, in);
    if (in.prSrCen && !in.prONds && in.idPrizLog == 5)
        correctCost(r, in);
    partBPrice(r, in, ctx);
    return r;
}

// ---------------------------------------------------------------- the warning's number

QString DocumentHeader::numDocText() const
{
    if (!numDoc.isValid() || numDoc.isNull())
        return QString();
    switch (numDoc.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: case QMetaType::ULongLong:
        return QString::number(numDoc.toLongLong());
    case QMetaType::Double:
        return QString::number(numDoc.toDouble(), 'f', 0);
    default:
        return numDoc.toString();
    }
}

// ---------------------------------------------------------------- names

const char* ruleName(Rule rule)
{
    static const char* const names[] = {
        "none",
        "trade A1", "trade A2", "trade A3", "trade A4",
        "trade B1.1", "trade B1.2", "trade B1.3", "trade B1.4", "trade B1.5", "trade B1.6",
        "trade B2.1", "trade B2.2", "trade B2.3", "trade B2.4", "trade B2.5", "trade B2.6",
        "trade B2.7", "trade B2.8", "trade B2.9", "trade B2.10", "trade B2.11",
        "trade B3.1", "trade B3.2", "trade B3.3", "trade B3.4",
        "trade B4.1", "trade B4.2", "trade B4.3", "trade B4.4", "trade B4.5", "trade B4.6",
        "trade B4.7", "trade B4.8", "trade B4.9",
        "buh A1", "buh A2", "buh A3", "buh A4", "buh A5", "buh A6",
        "buh B1.1", "buh B1.2", "buh B1.3", "buh B1.4", "buh B1.5", "buh B1.6",
        "buh B2.1", "buh B2.2", "buh B2.3", "buh B2.4", "buh B2.5", "buh B2.6", "buh B2.7",
        "buh B2.8", "buh B2.9", "buh B2.10", "buh B2.11", "buh B2.12",
        "buh B3.1", "buh B3.2", "buh B3.3", "buh B3.4",
        "buh B4.1", "buh B4.2", "buh B4.3", "buh B4.4", "buh B4.5", "buh B4.6", "buh B4.7",
        "buh B4.8",
    };
    static_assert(std::size(names) == static_cast<size_t>(Rule::Count));
    const auto i = static_cast<size_t>(rule);
    return i < std::size(names) ? names[i] : "?";
}

const char* branchName(Branch branch)
{
    switch (branch) {
    case TailCostCorrection: return "tail cost correction";
    case ZeroQuantity: return "zero quantity";
    case FlagSet: return "PriceIncludesVat set";
    case FlagCleared: return "PriceIncludesVat cleared";
    case PricedWithVat: return "priced with VAT";
    case CostNotSet: return "cost not set";
    case CutToCent: return "idColor cut";
    case Portion5_99: return "per-portion 5, group 99";
    case Portion5: return "per-portion 5";
    case Portion67_99: return "per-portion 6/41, group 99";
    case Portion67: return "per-portion 6/41";
    case PortionOther: return "per-portion other kind";
    case KolPorZero: return "per-portion KolPor 0";
    }
    return "?";
}

} // namespace prices
