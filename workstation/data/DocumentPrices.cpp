// The data module's side of the price rules: the line queries' fields, the calculated
// prices of their lines and the calculated totals of the document queries (DocumentPrices.h).
// The rules themselves are in PriceRules.cpp.

#include "DocumentPrices.h"

#include "Operator.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "uDM_Internal.h"
#include "uDM_Queries.h"

#include <optional>
#include <vector>

namespace {

using db::FieldType;

// ---------------------------------------------------------------- field definitions

struct FieldSpec {
    const char* name;
    FieldType type;
    int size;
    bool readOnly;
};

// SpecQ (in the order of the component). BCD fields are money amounts; KolF
// (BCD 15,5) and KolOv (13,5) lose a fifth decimal in the data-access layer's conversion
// (nearest ten-thousandth, ties away from zero: db::convertToFieldType).
constexpr FieldSpec kSpecQFields[] = {
    {"idPrizLog", FieldType::Int, 0, false},
    {"PNT", FieldType::Int, 0, false},
    {"NameVidTov", FieldType::Text, 150, false},
    {"CenPriobr", FieldType::Money, 0, false},
    {"CenO", FieldType::Money, 0, false},
    {"CenRoz", FieldType::Money, 0, false},
    {"KolF", FieldType::Money, 0, false},
    {"NDS", FieldType::Money, 0, true},
    {"SumNDS", FieldType::Money, 0, true},
    {"NacRozn", FieldType::Money, 0, false},
    {"NalTr", FieldType::Money, 0, false},
    {"NacObpit", FieldType::Money, 0, false},
    {"NacOpt", FieldType::Money, 0, false},
    {"SkidPokup", FieldType::Money, 0, false},
    {"SkidOv", FieldType::Money, 0, false},
    {"KolOv", FieldType::Money, 0, false},
    {"BarKod", FieldType::Text, 13, false},
    {"Tarnum", FieldType::Text, 10, false},
    {"usl", FieldType::Money, 0, false},
    {"KodGr", FieldType::Int, 0, false},
    {"PriznSyria", FieldType::Text, 50, false},
    {"PrRazl", FieldType::Text, 1, false},
    {"NalProd", FieldType::Money, 0, false},
    {"KolPor", FieldType::Money, 0, false},
    {"PrLogBKS", FieldType::Int, 0, false},
    {"SumNDS2", FieldType::Money, 0, false},
    {"SumExcise", FieldType::Money, 0, true},
    {"NacPosr", FieldType::Money, 0, false},
};

// SpecQBuh: the fields of SpecQ with their accounting types, and idColor.
constexpr FieldSpec kSpecQBuhFields[] = {
    {"idPrizLog", FieldType::Int, 0, false},
    {"PNT", FieldType::Int, 0, false},
    {"NameVidTov", FieldType::Text, 150, false},
    {"CenPriobr", FieldType::Money, 0, false},
    {"CenO", FieldType::Money, 0, false},
    {"CenRoz", FieldType::Money, 0, false},
    {"KolF", FieldType::Money, 0, false},
    {"NDS", FieldType::Money, 0, true},
    {"SumNDS", FieldType::Money, 0, true},
    {"NacRozn", FieldType::Money, 0, false},
    {"NalTr", FieldType::Money, 0, false},
    {"NacObpit", FieldType::Money, 0, false},
    {"NacOpt", FieldType::Money, 0, false},
    {"SkidPokup", FieldType::Money, 0, false},
    {"SkidOv", FieldType::Money, 0, false},
    {"KolOv", FieldType::Money, 0, true},
    {"BarKod", FieldType::Text, 13, false},
    {"Tarnum", FieldType::Text, 10, false},
    {"usl", FieldType::Money, 0, false},
    {"KodGr", FieldType::Int, 0, false},
    {"PriznSyria", FieldType::Text, 50, false},
    {"PrRazl", FieldType::Text, 0, true},
    {"NalProd", FieldType::Money, 0, false},
    {"KolPor", FieldType::Int, 0, true},
    {"PrLogBKS", FieldType::Int, 0, false},
    {"SumNDS2", FieldType::Money, 0, false},
    {"SumExcise", FieldType::Money, 0, true},
    {"NacPosr", FieldType::Money, 0, false},
    {"idColor", FieldType::Int, 0, false},
};

// The names as QStrings, made once, so that defining the fields of a line query per
// document copies them without allocating.
template <size_t N>
std::vector<db::FieldDef> makeDefs(const FieldSpec (&fields)[N])
{
    std::vector<db::FieldDef> v;
    for (const FieldSpec& f : fields)
        v.push_back({QString::fromLatin1(f.name), f.type, f.size, f.readOnly, false});
    return v;
}

void defineFields(db::Query& q, const std::vector<db::FieldDef>& defs)
{
    for (const db::FieldDef& f : defs)
        q.defineField(f.name, f.type, f.size, f.readOnly);
    q.addCalcField(QStringLiteral("price"), FieldType::Money);
    q.addCalcField(QStringLiteral("cost"), FieldType::Money);
    // PriceIncludesVat as the rules left it after this line: lines are computed once, as
    // they load, and preparation reads the flag of each line here.
    q.addCalcField(QStringLiteral("PriceIncludesVat"), FieldType::Bool);
}

// ---------------------------------------------------------------- reading values

// The rows the rules read: the current row of a data set (a document query, the lines of the
// detail view and of preparation), or a line of a result as it is stepped (the totals).
// Each gives a column's stored cell without allocating (null for an absent column, -1, or no
// row), its value, a text cell's bytes, and names for an error.
struct DatasetRow {
    const db::Dataset& ds;
    const db::Cell* cell(int column) const
    {
        return column < 0 || ds.recNo() < 0 ? nullptr : &ds.cellAt(ds.recNo(), column);
    }
    QVariant value(int column) const { return column < 0 || ds.recNo() < 0 ? QVariant() : ds.valueAt(ds.recNo(), column); }
    std::string_view text(const db::Cell& c) const { return ds.cellText(c); }
    const QString& fieldName(int column) const { return ds.fieldDef(column).name; }
    const QString& component() const { return ds.component(); }
};

struct StreamRow {
    const db::RowView& row;
    const db::Cell* cell(int column) const { return column < 0 ? nullptr : &row.cellAt(column); }
    QVariant value(int column) const { return column < 0 ? QVariant() : row.valueAt(column); }
    std::string_view text(const db::Cell& c) const { return row.cellText(c); }
    const QString& fieldName(int column) const { return row.fieldDef(column).name; }
    const QString& component() const { return row.component(); }
};

template <class Row>
[[noreturn]] void unreadable(const Row& r, int column, const QVariant& v, const char* as)
{
    throw db::DbError(QStringLiteral("Значение «%1» поля %2 не читается как %3")
                          .arg(v.toString(), r.fieldName(column), QLatin1String(as)),
                      r.component());
}

// The value of a column of the current row; a column that is absent (-1) reads as Null.
QVariant valueOf(const db::Dataset& ds, int column) { return DatasetRow{ds}.value(column); }

bool isNullCell(const db::Cell* c) { return !c || c->kind == db::Cell::Kind::Null; }

template <class Row>
Money moneyAt(const Row& r, int column)
{
    const db::Cell* c = r.cell(column);
    if (isNullCell(c))
        return Money();
    if (c->kind == db::Cell::Kind::Money) // the defined fields: no conversion
        return Money::fromScaled(c->i);
    if (c->kind == db::Cell::Kind::Int && c->i <= INT64_MAX / Money::Scale && c->i >= INT64_MIN / Money::Scale)
        return Money::fromUnits(c->i);   // an integer field (KolPor of the accounting lines)
    const QVariant v = r.value(column);
    const QVariant m = db::convertToFieldType(v, FieldType::Money);
    if (m.metaType() != QMetaType::fromType<Money>())
        unreadable(r, column, v, "сумму");
    return m.value<Money>();
}

template <class Row>
qint64 intAt(const Row& r, int column)
{
    const db::Cell* c = r.cell(column);
    if (isNullCell(c))
        return 0;
    if (c->kind == db::Cell::Kind::Int)
        return c->i;
    const QVariant v = r.value(column);
    const QVariant n = db::convertToFieldType(v, FieldType::Int);
    if (n.typeId() == QMetaType::LongLong)
        return n.toLongLong();
    if (n.metaType() == QMetaType::fromType<Money>()) { // a whole amount ("5.00")
        const qint64 s = n.value<Money>().scaled();
        if (s % Money::Scale == 0)
            return s / Money::Scale;
    }
    unreadable(r, column, v, "целое число");
}

template <class Row>
bool boolAt(const Row& r, int column)
{
    const db::Cell* c = r.cell(column);
    if (isNullCell(c))
        return false;
    if (c->kind == db::Cell::Kind::Bool)
        return c->i != 0;
    const QVariant v = r.value(column);
    const QVariant b = db::convertToFieldType(v, FieldType::Bool);
    if (b.typeId() != QMetaType::Bool)
        unreadable(r, column, v, "логическое значение");
    return b.toBool();
}

// Text tests without copying the text: a Null text is the empty text.
template <class Row>
bool textIsEmpty(const Row& r, int column)
{
    const db::Cell* c = r.cell(column);
    if (isNullCell(c))
        return true;
    if (c->kind == db::Cell::Kind::Text)
        return r.text(*c).empty();
    return r.value(column).toString().isEmpty();
}

template <class Row>
bool textIsStar(const Row& r, int column)
{
    const db::Cell* c = r.cell(column);
    if (isNullCell(c))
        return false;
    if (c->kind == db::Cell::Kind::Text)
        return r.text(*c) == "*";
    return r.value(column).toString() == QLatin1String("*");
}

// ---------------------------------------------------------------- columns of a line query

// Column numbers of the fields the rules read and write, resolved once per load of a line
// query (absent fields: -1, read as Null).
struct LineColumns {
    int idPrizLog, kodGr, prLogBKS, idColor, priznSyria, prRazl;
    int cenPriobr, cenO, cenRoz, kolF, nds, sumNDS, sumNDS2, nacRozn, nalTr, nacObpit, nacOpt,
        nacPosr, skidPokup, skidOv, kolOv, usl, nalProd, kolPor, sumExcise;
    int price, cost, flag;

    template <class Set>
    explicit LineColumns(const Set& ds)
    {
        // QStringLiteral: the names are static data, looked up without allocating.
        auto c = [&](const QString& name) { return ds.fieldIndex(name); };
        idPrizLog = c(QStringLiteral("idPrizLog"));
        kodGr = c(QStringLiteral("KodGr"));
        prLogBKS = c(QStringLiteral("PrLogBKS"));
        idColor = c(QStringLiteral("idColor"));
        priznSyria = c(QStringLiteral("PriznSyria"));
        prRazl = c(QStringLiteral("PrRazl"));
        cenPriobr = c(QStringLiteral("CenPriobr"));
        cenO = c(QStringLiteral("CenO"));
        cenRoz = c(QStringLiteral("CenRoz"));
        kolF = c(QStringLiteral("KolF"));
        nds = c(QStringLiteral("NDS"));
        sumNDS = c(QStringLiteral("SumNDS"));
        sumNDS2 = c(QStringLiteral("SumNDS2"));
        nacRozn = c(QStringLiteral("NacRozn"));
        nalTr = c(QStringLiteral("NalTr"));
        nacObpit = c(QStringLiteral("NacObpit"));
        nacOpt = c(QStringLiteral("NacOpt"));
        nacPosr = c(QStringLiteral("NacPosr"));
        skidPokup = c(QStringLiteral("SkidPokup"));
        skidOv = c(QStringLiteral("SkidOv"));
        kolOv = c(QStringLiteral("KolOv"));
        usl = c(QStringLiteral("usl"));
        nalProd = c(QStringLiteral("NalProd"));
        kolPor = c(QStringLiteral("KolPor"));
        sumExcise = c(QStringLiteral("SumExcise"));
        price = c(QStringLiteral("price"));
        cost = c(QStringLiteral("cost"));
        flag = c(QStringLiteral("PriceIncludesVat"));
    }
};

// The columns of the totals' line query as its rows are stepped (no calculated fields: -1).
struct TotalsColumns : LineColumns {
    using LineColumns::LineColumns;
};

template <class Row>
prices::LineInput readLine(const Row& ds, const LineColumns& c, const prices::LineInput& header)
{
    prices::LineInput in = header;
    in.idPrizLog = static_cast<int>(intAt(ds, c.idPrizLog));
    in.kodGr = static_cast<int>(intAt(ds, c.kodGr));
    in.prLogBKS = static_cast<int>(intAt(ds, c.prLogBKS));
    in.idColor = static_cast<int>(intAt(ds, c.idColor));
    in.priznSyria = !textIsEmpty(ds, c.priznSyria);
    in.perPortion = textIsStar(ds, c.prRazl);
    in.cenPriobr = moneyAt(ds, c.cenPriobr);
    in.cenO = moneyAt(ds, c.cenO);
    in.cenRoz = moneyAt(ds, c.cenRoz);
    in.kolF = moneyAt(ds, c.kolF);
    in.nds = moneyAt(ds, c.nds);
    in.sumNDS = moneyAt(ds, c.sumNDS);
    in.sumNDS2 = moneyAt(ds, c.sumNDS2);
    in.nacRozn = moneyAt(ds, c.nacRozn);
    in.nalTr = moneyAt(ds, c.nalTr);
    in.nacObpit = moneyAt(ds, c.nacObpit);
    in.nacOpt = moneyAt(ds, c.nacOpt);
    in.nacPosr = moneyAt(ds, c.nacPosr);
    in.skidPokup = moneyAt(ds, c.skidPokup);
    in.skidOv = moneyAt(ds, c.skidOv);
    in.kolOv = moneyAt(ds, c.kolOv);
    in.usl = moneyAt(ds, c.usl);
    in.nalProd = moneyAt(ds, c.nalProd);
    in.kolPor = moneyAt(ds, c.kolPor);
    return in;
}

// Column numbers of a document query's header fields and totals (absent: -1).
struct HeaderColumns {
    int vidDoc, prSchCenPriobr, prONds, prSrCen, prSkidOv, socRound, idDoc, numDoc;
    int totalCost, totalVat, totalExcise, totalCostVat;

    explicit HeaderColumns(const db::Dataset& doc)
    {
        auto c = [&](const QString& name) { return doc.fieldIndex(name); };
        vidDoc = c(QStringLiteral("VidDoc"));
        prSchCenPriobr = c(QStringLiteral("Pr_SchCenPriobr"));
        prONds = c(QStringLiteral("Pr_ONds"));
        prSrCen = c(QStringLiteral("Pr_SrCen"));
        prSkidOv = c(QStringLiteral("Pr_SkidOv"));
        socRound = c(QStringLiteral("socRound"));
        idDoc = c(QStringLiteral("IdDoc"));
        numDoc = c(QStringLiteral("NumDoc"));
        totalCost = c(QStringLiteral("totalCost"));
        totalVat = c(QStringLiteral("totalVat"));
        totalExcise = c(QStringLiteral("totalExcise"));
        totalCostVat = c(QStringLiteral("totalCostVat"));
    }
};

prices::DocumentHeader readHeader(const db::Dataset& ds, const HeaderColumns& c, bool withNumDoc = true)
{
    const DatasetRow doc{ds};
    prices::DocumentHeader h;
    h.header.vidDoc = static_cast<int>(intAt(doc, c.vidDoc));
    h.header.prSchCenPriobr = boolAt(doc, c.prSchCenPriobr);
    h.header.prONds = boolAt(doc, c.prONds);
    h.header.prSrCen = boolAt(doc, c.prSrCen);
    h.header.prSkidOv = boolAt(doc, c.prSkidOv);
    h.header.socRound = boolAt(doc, c.socRound);
    h.idDoc = intAt(doc, c.idDoc);
    if (withNumDoc)
        h.numDoc = doc.value(c.numDoc);
    return h;
}

enum class Side { Trade, Buh };

// One line: the rules, the warning (told and waited for before anything is stored), then
// cost (left Null when no rule sets it) and price.
void priceLine(db::Dataset& ds, const LineColumns& c, const prices::DocumentHeader& h,
               prices::PriceContext& run, Side side, Operator& op)
{
    const prices::LineInput in = readLine(DatasetRow{ds}, c, h.header);
    const prices::LineResult r =
        side == Side::Trade ? prices::priceTradeLine(in, run) : prices::priceBuhLine(in, run);
    if (r.warnZeroQuantity)
        op.tell(Operator::Notice::Plain, prices::zeroQuantityCaption(), prices::zeroQuantityText(h.numDocText()));
    const int row = ds.recNo();
    if (c.cost >= 0 && r.costSet)
        ds.setValueAt(row, c.cost, QVariant::fromValue(r.cost));
    if (c.price >= 0)
        ds.setValueAt(row, c.price, QVariant::fromValue(r.price));
    if (c.flag >= 0)
        ds.setValueAt(row, c.flag, QVariant(run.PriceIncludesVat));
}

// Steps 1 to 7 of "Document totals" for the document row being loaded. Each line is priced
// straight from the line statement's row as it is stepped and summed in Money: no line is
// kept, no calculated field of a line is stored. The zero-quantity warnings of the document
// wait until its lines are read, so that no statement stays open while the operator reads them.
void computeTotals(db::Query& lines, db::Dataset& doc, Side side, const DocumentPrices::ZeroQuantityWarning& warn)
{
    const HeaderColumns& hc = dm_detail::columnsFor<HeaderColumns>(doc);
    const prices::DocumentHeader h = readHeader(doc, hc, false);
    prices::PriceContext run; // 1. PriceIncludesVat := false, for this document's run

    // 2. The side's totals line query, the placeholder standing: every line counts.
    lines.setParam(QStringLiteral("Pr_SrCen"), h.header.prSrCen);
    if (side == Side::Buh)
        lines.setParam(QStringLiteral("Pr_ONds"), h.header.prONds);
    lines.setParam(QStringLiteral("IdDoc"), h.idDoc);

    // 3.-6.
    prices::DocumentTotals t;
    int zeroQuantity = 0;
    lines.each([&](const db::RowView& row) {
        const StreamRow line{row};
        const TotalsColumns& c = dm_detail::columnsFor<TotalsColumns>(row);
        const prices::LineInput in = readLine(line, c, h.header);
        const prices::LineResult r =
            side == Side::Trade ? prices::priceTradeLine(in, run) : prices::priceBuhLine(in, run);
        zeroQuantity += r.warnZeroQuantity ? 1 : 0;
        // A cost that no rule sets stays Null and counts as 0.
        t.addLine(r.costSet ? r.cost : Money(), in.sumNDS, moneyAt(line, c.sumExcise));
    });
    if (zeroQuantity > 0 && warn)
        warn(prices::zeroQuantityText(prices::DocumentHeader{{}, 0, valueOf(doc, hc.numDoc)}.numDocText()),
             zeroQuantity);
    t.finish(run);
    // 7. Nothing of the lines is kept; the query stays for the next document.

    const int row = doc.recNo();
    auto put = [&](int col, Money m) {
        if (col >= 0)
            doc.setValueAt(row, col, QVariant::fromValue(m));
    };
    put(hc.totalCost, t.totalCost);
    put(hc.totalVat, t.totalVat);
    put(hc.totalExcise, t.totalExcise);
    put(hc.totalCostVat, t.totalCostVat);
}

// SpecQ / SpecQBuh opened by the main thread: the header is the current row of the
// document query, the flag the reading's own, passed from line to line.
// The columns and the header are looked up when a load begins (its first line) or when the
// line query or the document row changed, not for every line.
struct SpecLineCache {
    const db::Dataset* lines = nullptr;
    int lineFieldCount = -1;
    const db::Dataset* doc = nullptr;
    int docRow = -1;
    std::optional<LineColumns> columns;
    prices::DocumentHeader header;
};

void priceSpecLine(db::Dataset& ds, const db::Query& docQuery, Side side, bool& priceIncludesVat, Operator& op)
{
    thread_local SpecLineCache cache; // the handlers run in the main thread; one per thread anyway
    const db::Dataset* doc = docQuery.isActive() && !docQuery.data().isEmpty() ? &docQuery.data() : nullptr;
    const int docRow = doc ? doc->recNo() : -1;
    if (ds.recNo() == 0 || cache.lines != &ds || cache.lineFieldCount != ds.fieldCount() || cache.doc != doc
        || cache.docRow != docRow) {
        cache.lines = &ds;
        cache.lineFieldCount = ds.fieldCount();
        cache.doc = doc;
        cache.docRow = docRow;
        cache.columns.emplace(ds);
        cache.header = doc ? prices::readDocumentHeader(*doc) : prices::DocumentHeader();
    }
    prices::PriceContext run{priceIncludesVat};
    priceLine(ds, *cache.columns, cache.header, run, side, op);
    priceIncludesVat = run.PriceIncludesVat;
}

} // namespace

// ---------------------------------------------------------------- the rules' inputs from a data set

namespace prices {

DocumentHeader readDocumentHeader(const db::Dataset& doc)
{
    return readHeader(doc, HeaderColumns(doc));
}

LineInput readLineInput(const db::Dataset& lines, const LineInput& header)
{
    return readLine(DatasetRow{lines}, LineColumns(lines), header);
}

} // namespace prices

// ---------------------------------------------------------------- DocumentPrices

DocumentPrices::DocumentPrices(dm_detail::Queries& queries) : q_(&queries)
{
    DefineSpecQFields(q_->SpecQ);
    DefineSpecQBuhFields(q_->SpecQBuh);
    DefineSpecQFields(q_->TotalsLinesQ);
    DefineSpecQBuhFields(q_->TotalsLinesQBuh);
    for (db::Query* q : {&q_->DataQ, &q_->DataQBuh})
        for (const char* name : {"totalCost", "totalVat", "totalExcise", "totalCostVat"})
            q->addCalcField(QLatin1String(name), FieldType::Money);
}

void DocumentPrices::DefineSpecQFields(db::Query& q)
{
    static const std::vector<db::FieldDef> defs = makeDefs(kSpecQFields); // thread-safe init
    defineFields(q, defs);
}

void DocumentPrices::DefineSpecQBuhFields(db::Query& q)
{
    static const std::vector<db::FieldDef> defs = makeDefs(kSpecQBuhFields);
    defineFields(q, defs);
}

void DocumentPrices::SpecQCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op)
{
    priceSpecLine(DataSet, q_->DataQ, Side::Trade, priceIncludesVat, op);
}

void DocumentPrices::SpecQBuhCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op)
{
    priceSpecLine(DataSet, q_->DataQBuh, Side::Buh, priceIncludesVat, op);
}

void DocumentPrices::DocumentTotals(DocSide side, db::Dataset& DataSet, const ZeroQuantityWarning& warn)
{
    if (side == DocSide::Buh)
        computeTotals(q_->TotalsLinesQBuh, DataSet, Side::Buh, warn);
    else
        computeTotals(q_->TotalsLinesQ, DataSet, Side::Trade, warn);
}
