/*
 * Computes a side's document list directly on the SQLite C API. BareDocuments steps the translated
 * document query and, for each document, steps the line query bound to that document's id. It
 * feeds every line to the price routine and appends four totals after the document's columns in a
 * FlatTable. BareRefresh drops and remakes the temporary table, loads the documents, and copies
 * each row through one prepared insert whose parameters are matched to source columns by name. It
 * then reads the list back through the select, with each load and copy inside its own BEGIN/COMMIT
 * pair.
 */
#include "BareLists.h"

#include "PriceRules.h"

#include <sqlite3.h>

namespace bench {

namespace {

// Names of the four appended totals, in the order load writes them after the query's columns;
// column() maps the name at index k to docs_.columns() + k.
const char* const kTotals[] = {"totalCost", "totalVat", "totalExcise", "totalCostVat"};

// Reads a column as Money whatever its storage class: integers as whole units, floats and text
// through the rounding conversions. NULL, blobs, a failed conversion and an absent column (c < 0)
// all give an empty Money.
Money moneyAt(sqlite3_stmt* st, int c)
{
    if (c < 0)
        return Money();
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return Money::fromUnits(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return Money::fromDouble(sqlite3_column_double(st, c)).value_or(Money());
    case SQLITE_TEXT:
        return Money::parseRounded(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                     sqlite3_column_bytes(st, c)))
            .value_or(Money());
    default: return Money();
    }
}

// An absent column reads as 0; the 64-bit value is narrowed to int.
int intAt(sqlite3_stmt* st, int c) { return c < 0 ? 0 : int(sqlite3_column_int64(st, c)); }

// Names the SQL text of a side: on the buh side the suffix is appended, e.g. DataQ becomes
// DataQBuh, while the trade side keeps the bare name.
QString component(const char* trade, DocSide side)
{
    return QLatin1String(trade) + (side == DocSide::Buh ? QStringLiteral("Buh") : QString());
}

// The statement that drops the side's temporary table before it is made again; each side has its
// own table name.
const char* tableOf(DocSide side)
{
    return side == DocSide::Buh ? "DROP TABLE IF EXISTS temp.\"#invoicesbuh\"" : "DROP TABLE IF EXISTS temp.\"#invoices\"";
}

} // namespace

// ---------------------------------------------------------------- documents with totals

BareDocuments::BareDocuments(BareDb& db, DocSide side)
    : buh_(side == DocSide::Buh), docsText_(translated(db, component("DataQ", side))),
      linesText_(translated(db, component("SpecQ", side))), docs_(db, docsText_.sql.back(), &docsText_),
      lines_(db, linesText_.sql.back(), &linesText_)
{
    // The period bounds are bound as text at midnight of each day to every parameter indexesOf
    // finds for First and Second, including variables the translated text sets from them.
    docs_.bindText(docs_.indexesOf("First"), kFirst.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
    docs_.bindText(docs_.indexesOf("Second"), kSecond.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
    docs_.bindInt(docs_.indexesOf("idPlat"), demo::kOwnPayerId);
    // Transaction statements of its own, so load can hold one read transaction over the documents
    // and all their lines.
    begin_ = std::make_unique<BareStatement>(db, QStringLiteral("BEGIN"));
    commit_ = std::make_unique<BareStatement>(db, QStringLiteral("COMMIT"));
    // Header columns read per document as flags or the document kind; each is -1 when the query
    // lacks it, and the readers then treat it as false or 0.
    vidDoc_ = docs_.column("VidDoc");
    schCen_ = docs_.column("Pr_SchCenPriobr");
    oNds_ = docs_.column("Pr_ONds");
    srCen_ = docs_.column("Pr_SrCen");
    skidOv_ = docs_.column("Pr_SkidOv");
    socRound_ = docs_.column("socRound");
    idDoc_ = docs_.column("IdDoc");
    // Parameters of the line query: the document id and two header flags, rebound for each
    // document in load.
    lineDoc_ = lines_.indexesOf("IdDoc");
    lineSrCen_ = lines_.indexesOf("Pr_SrCen");
    lineONds_ = lines_.indexesOf("Pr_ONds");
    // Line columns looked up by name in LineColumns' field order; an absent one is -1 and reads as
    // zero or an empty Money.
    const auto l = [this](const char* name) { return lines_.column(name); };
    c_ = {l("idPrizLog"), l("KodGr"),     l("PrLogBKS"), l("idColor"),   l("PriznSyria"), l("PrRazl"),  l("CenPriobr"),
          l("CenO"),      l("CenRoz"),    l("KolF"),     l("NDS"),       l("SumNDS"),     l("SumNDS2"), l("NacRozn"),
          l("NalTr"),     l("NacObpit"),  l("NacOpt"),   l("NacPosr"),   l("SkidPokup"),  l("SkidOv"),  l("KolOv"),
          l("usl"),       l("NalProd"),   l("KolPor"),   l("SumExcise")};
}

// Total names are tried first, case-insensitively, so 'TotalVat' gives docs_.columns() + 1 even if
// the query had such a column. Other names go to the document statement's lookup, which gives -1
// when absent.
int BareDocuments::column(const QString& name) const
{
    for (int k = 0; k < 4; ++k)
        if (name.compare(QLatin1String(kTotals[k]), Qt::CaseInsensitive) == 0)
            return docs_.columns() + k;
    return docs_.column(name.toUtf8().constData());
}

void BareDocuments::load(FlatTable& out)
{
    // Clearing to the same width keeps the table's blocks, so repeated loads reuse the storage.
    out.clear(width());
    sqlite3_stmt* d = docs_.get();
    sqlite3_stmt* s = lines_.get();
    const int columns = docs_.columns();
    // One read transaction for the documents and all their lines, as the layer's snapshot.
    begin_->step();
    begin_->reset();
    while (docs_.step()) {
        // The document row is copied first: the query's columns, then four NULL cells for the
        // totals, since count is below the width. The header is then read from that copy.
        FlatTable::Cell* row = out.append(d, columns);
        // True for a nonzero integer or float; NULL, text and absent columns count as false.
        const auto flag = [row](int c) {
            if (c < 0)
                return false;
            const FlatTable::Cell& x = row[c];
            return x.type == SQLITE_INTEGER ? x.i != 0 : x.type == SQLITE_FLOAT && x.d != 0;
        };
        prices::LineInput header;
        // A vidDoc that is absent or not an integer becomes 0.
        header.vidDoc = vidDoc_ < 0 || row[vidDoc_].type != SQLITE_INTEGER ? 0 : int(row[vidDoc_].i);
        header.prSchCenPriobr = flag(schCen_);
        header.prONds = flag(oNds_);
        header.prSrCen = flag(srCen_);
        header.prSkidOv = flag(skidOv_);
        header.socRound = flag(socRound_);
        // Lines are fetched per document by its id. The header's SrCen and ONds flags are also
        // passed to the line query as 0 or 1.
        lines_.bindInt(lineDoc_, row[idDoc_].i);
        lines_.bindInt(lineSrCen_, header.prSrCen ? 1 : 0);
        lines_.bindInt(lineONds_, header.prONds ? 1 : 0);
        // A fresh price context and fresh totals for each document: run carries state across the
        // document's lines and is handed to finish.
        prices::PriceContext run;
        prices::DocumentTotals t;
        while (lines_.step()) {
            // Each line starts as a copy of the header fields.
            prices::LineInput in = header;
            in.idPrizLog = intAt(s, c_.idPrizLog);
            in.kodGr = intAt(s, c_.kodGr);
            in.prLogBKS = intAt(s, c_.prLogBKS);
            in.idColor = intAt(s, c_.idColor);
            // PriznSyria: any value but NULL and the empty text.
            in.priznSyria = c_.priznSyria >= 0 && sqlite3_column_type(s, c_.priznSyria) != SQLITE_NULL
                && !(sqlite3_column_type(s, c_.priznSyria) == SQLITE_TEXT && sqlite3_column_bytes(s, c_.priznSyria) == 0);
            // perPortion is set only for the one-character text '*'.
            in.perPortion = c_.prRazl >= 0 && sqlite3_column_type(s, c_.prRazl) == SQLITE_TEXT
                && sqlite3_column_bytes(s, c_.prRazl) == 1
                && sqlite3_column_text(s, c_.prRazl)[0] == '*';
            in.cenPriobr = moneyAt(s, c_.cenPriobr);
            in.cenO = moneyAt(s, c_.cenO);
            in.cenRoz = moneyAt(s, c_.cenRoz);
            in.kolF = moneyAt(s, c_.kolF);
            in.nds = moneyAt(s, c_.nds);
            in.sumNDS = moneyAt(s, c_.sumNDS);
            in.sumNDS2 = moneyAt(s, c_.sumNDS2);
            in.nacRozn = moneyAt(s, c_.nacRozn);
            in.nalTr = moneyAt(s, c_.nalTr);
            in.nacObpit = moneyAt(s, c_.nacObpit);
            in.nacOpt = moneyAt(s, c_.nacOpt);
            in.nacPosr = moneyAt(s, c_.nacPosr);
            in.skidPokup = moneyAt(s, c_.skidPokup);
            in.skidOv = moneyAt(s, c_.skidOv);
            in.kolOv = moneyAt(s, c_.kolOv);
            in.usl = moneyAt(s, c_.usl);
            in.nalProd = moneyAt(s, c_.nalProd);
            in.kolPor = moneyAt(s, c_.kolPor);
            // The buh side prices with its own routine; the rest of the loop is the same for both
            // sides.
            const prices::LineResult r = buh_ ? prices::priceBuhLine(in, run) : prices::priceTradeLine(in, run);
            // A line whose result sets no cost adds an empty cost, but its VAT sum and excise are
            // still added.
            t.addLine(r.costSet ? r.cost : Money(), in.sumNDS, moneyAt(s, c_.sumExcise));
        }
        // Reset after the inner loop so the next document can rebind the line parameters and step
        // again.
        lines_.reset();
        // finish completes the totals with the run's state, and the four results fill the cells
        // after the query's columns.
        t.finish(run);
        FlatTable::setMoney(row[columns], t.totalCost);
        FlatTable::setMoney(row[columns + 1], t.totalVat);
        FlatTable::setMoney(row[columns + 2], t.totalExcise);
        FlatTable::setMoney(row[columns + 3], t.totalCostVat);
    }
    // Both statements are reset before COMMIT, which leaves them ready for the next load.
    docs_.reset();
    commit_->step();
    commit_->reset();
}

// ---------------------------------------------------------------- the whole refresh

BareRefresh::BareRefresh(BareDb& db, DocSide side)
    : db_(db), side_(side), docs_(db, side), createText_(translated(db, component("CreateQ", side)))
{
    // Its own BEGIN and COMMIT for the copy transaction, separate from the pair BareDocuments uses
    // around its read.
    begin_ = std::make_unique<BareStatement>(db, QStringLiteral("BEGIN"));
    commit_ = std::make_unique<BareStatement>(db, QStringLiteral("COMMIT"));
}

void BareRefresh::prepareCopy()
{
    // The insert and the list read the temporary table: made once it exists.
    insert_ = std::make_unique<BareStatement>(db_, translated(db_, component("InsertQ", side_)).sql.back());
    select_ = std::make_unique<BareStatement>(db_, translated(db_, component("SelectDocs", side_)).sql.back());
    // Each parameter of the insert takes the source's column of its name.
    sqlite3_stmt* st = insert_->get();
    // from_ is indexed by the 1-based parameter number; slot 0 is unused, and every slot starts at
    // -1, meaning bind NULL.
    from_.assign(size_t(sqlite3_bind_parameter_count(st)) + 1, -1);
    for (int i = 1; i < int(from_.size()); ++i) {
        // The parameter's name without its first character, e.g. ':IdDoc' gives 'IdDoc'.
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1);
        // A parameter named pick gets -2. Every other name is looked up in the source, totals
        // included, so a :totalVat parameter takes the document's computed VAT.
        from_[size_t(i)] = name.compare(QLatin1String("pick"), Qt::CaseInsensitive) == 0 ? -2 : docs_.column(name);
    }
}

BareRefresh::~BareRefresh() = default;

void BareRefresh::recreateTable()
{
    db_.exec(tableOf(side_)); // the text's IF ... DROP
    // Then every statement of the translated creation text runs, in order.
    for (const QString& sql : createText_.sql)
        db_.exec(sql);
}

void BareRefresh::run()
{
    // The table is made again before the insert and select are first prepared, since both read it.
    recreateTable();
    if (!insert_)
        prepareCopy();
    // The documents and their totals are loaded before the copy transaction begins, because load
    // holds its own transaction.
    docs_.load(source_);
    sqlite3_stmt* st = insert_->get();
    begin_->step();
    begin_->reset();
    const int params = int(from_.size());
    for (int r = 0; r < source_.rows(); ++r) {
        const FlatTable::Cell* row = source_.row(r);
        for (int i = 1; i < params; ++i) {
            const int col = from_[size_t(i)];
            // -2 binds 1, other negatives bind NULL, and any other value binds the source cell by
            // its type.
            if (col == -2)
                sqlite3_bind_int(st, i, 1); // every copied row is picked
            else if (col < 0)
                sqlite3_bind_null(st, i);
            else
                FlatTable::bind(st, i, row[col]);
        }
        insert_->step();
        insert_->reset();
    }
    commit_->step();
    commit_->reset();
    // The list is rebuilt at the select's width, and its storage stays when the width matches the
    // last run.
    list_.clear(select_->columns());
    while (select_->step())
        list_.append(select_->get(), select_->columns());
    select_->reset();
}

} // namespace bench
