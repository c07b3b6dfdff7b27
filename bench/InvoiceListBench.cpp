// The invoice list. Its build over 50k invoices of a month against the bare work on the
// SQLite C API, alternated: the list batch's translated SELECT into the temporary table, the
// list's translated SELECT read back into a flat table, and the list's calculated texts made
// by the same routines. Then a period of 1000 invoices listed beside no other invoices and
// beside 100k stored outside the period: the list should not grow with them.

#include "BenchSupport.h"
#include "Benches.h"
#include "DemoData.h"
#include "UtilUnit.h"

#include <QFile>

#include <sqlite3.h>

#include <cstdio>

using namespace bench;

namespace {

// `count` invoices of the own payer, numbered from `firstNumber`, each with one document
// (every tenth with a second one of the 5th of its month), statuses 0 to 9 in turn but for
// the cancelled ones. `date` gives the SQL expression of a document's date from i.
void writeInvoices(const QString& mainFile, int count, qint64 firstNumber, const QString& date)
{
    BareDb db(mainFile);
    db.exec("BEGIN");
    db.exec(QStringLiteral(
                "CREATE TEMP TABLE n AS WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                " SELECT i, %5 AS d FROM k;"
                "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider,"
                " providerStatus, specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat,"
                " totalCost, completed)"
                " SELECT %2, %3, %4 + i, 1 + (i % 3 = 0), d, %2, 1, 0, 101 + i % 10, 1, 120 + i % 7, 0, 20, 100 + i % 7,"
                " 1 FROM n;"
                "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
                " SELECT %2, %3, %4 + i, 602, d, printf('%07d', i), 2, 11, 101 + i % 10, 0 FROM n;"
                "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
                " SELECT %2, %3, %4 + i, 602, substr(d, 1, 8) || '05 00:00:00', printf('8%06d', i), 2, 11, 101, 0"
                " FROM n WHERE i % 10 = 0;"
                "UPDATE history SET invStatus = number % 10 WHERE idSender = %2 AND number > %4 AND number % 10 NOT IN (6, 7);"
                "DROP TABLE n;")
                .arg(count)
                .arg(demo::kOwnPayerId)
                .arg(kFirst.year())
                .arg(firstNumber)
                .arg(date));
    db.exec("COMMIT");
}

// An empty demo (no documents) with `count` invoices in the demo month.
void makeInvoiceDemo(const QTemporaryDir& dir, int count)
{
    demo::Options o;
    o.today = demo::pinnedToday();
    o.documents = 0;
    demo::createDemoDatabases(dir.filePath(QStringLiteral("sarvik.db")), dir.filePath(QStringLiteral("sarvik-buh.db")), o);
    writeInvoices(dir.filePath(QStringLiteral("sarvik.db")), count, 1000000000,
                  QStringLiteral("'%1' || printf('%02d', 1 + i % 28) || ' 00:00:00'").arg(kFirst.toString(QStringLiteral("yyyy-MM-"))));
}

std::unique_ptr<TDM> openList(const QTemporaryDir& dir)
{
    auto dm = std::make_unique<TDM>(dir.path());
    dm->MDBConnect.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db"));
    dm->MDBConnect.open();
    dm->LoadOwnEnterprise();
    return dm;
}

// Every listed invoice: its whole key and its four totals.
Checksum listChecksum(const db::Dataset& d)
{
    const int cols[] = {d.fieldIndex(QStringLiteral("idSender")),     d.fieldIndex(QStringLiteral("compilingYear")),
                        d.fieldIndex(QStringLiteral("number")),       d.fieldIndex(QStringLiteral("totalCostVat")),
                        d.fieldIndex(QStringLiteral("totalExcise")), d.fieldIndex(QStringLiteral("totalVat")),
                        d.fieldIndex(QStringLiteral("totalCost"))};
    Checksum c;
    for (int p = 0; p < d.rowCount(); ++p)
        c.add({d.valueAt(p, cols[0]).toLongLong(), d.valueAt(p, cols[1]).toLongLong(), d.valueAt(p, cols[2]).toLongLong(),
               moneyOf(d.valueAt(p, cols[3])).scaled(), moneyOf(d.valueAt(p, cols[4])).scaled(),
               moneyOf(d.valueAt(p, cols[5])).scaled(), moneyOf(d.valueAt(p, cols[6])).scaled()});
    return c;
}

// The bare build of the list, statements kept from one build to the next.
class BareInvoiceList {
public:
    explicit BareInvoiceList(BareDb& db) : db_(db)
    {
        const Translated batch = translated(db, QStringLiteral("Data2Q"));
        if (batch.selectInto.isEmpty())
            failRun(QStringLiteral("invoice list: no SELECT INTO in the list batch"));
        into_ = std::make_unique<BareStatement>(db, QStringLiteral("CREATE TEMP TABLE \"#invoicesout\" AS ") + batch.selectInto);
        into_->bindInt(into_->indexesOf("idPlat"), demo::kOwnPayerId);
        into_->bindText(into_->indexesOf("First"), kFirst.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
        into_->bindText(into_->indexesOf("Second"), kSecond.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
        build();
        select_ = std::make_unique<BareStatement>(db, translated(db, QStringLiteral("invoicesSelQ")).sql.back());
        const auto col = [this](const char* name) { return select_->column(name); };
        c_ = {col("idSender"),    col("compilingYear"), col("number"),       col("senderUNP"),   col("vendorNumber"),
              col("vUNP"),        col("vendorYear"),    col("documentType"), col("invStatus"),   col("pCountryCode"),
              col("rCountryCode"), col("pTaxesNumber"), col("pDeclaration"), col("totalCostVat"), col("totalExcise"),
              col("totalVat"),    col("totalCost")};
    }

    void run()
    {
        build();
        FlatTable rows(select_->columns());
        std::vector<Texts> texts;
        while (select_->step()) {
            rows.append(select_->get(), select_->columns());
            const int r = rows.rows() - 1;
            Texts& t = texts.emplace_back();
            t.fullNumber = TDM::FullInvoiceNumber(textAt(rows, r, c_.senderUnp), rows.intAt(r, c_.year), rows.intAt(r, c_.number));
            if (!textAt(rows, r, c_.vendorNumber).isEmpty())
                t.fullVendor = textAt(rows, r, c_.vUnp) + u'-' + textAt(rows, r, c_.vendorYear) + u'-'
                    + ZeroPad(10, rows.intAt(r, c_.vendorNumber));
            t.type = InvoiceTypeName(quint8(rows.intAt(r, c_.documentType)));
            t.status = InvoiceStatusName(quint8(rows.intAt(r, c_.invStatus)));
            if (textAt(rows, r, c_.pCountry) == textAt(rows, r, c_.rCountry))
                t.foreign = QStringLiteral("Не требуется");
            else if (!textAt(rows, r, c_.pTaxesNumber).isEmpty() || !textAt(rows, r, c_.pDeclaration).isEmpty())
                t.foreign = QStringLiteral("Заполнена");
            else
                t.foreign = QStringLiteral("Не заполнена");
        }
        select_->reset();
        rows_ = std::move(rows);
        texts_ = std::move(texts);
    }

    Checksum checksum() const
    {
        Checksum c;
        for (int r = 0; r < rows_.rows(); ++r)
            c.add({rows_.intAt(r, c_.idSender), rows_.intAt(r, c_.year), rows_.intAt(r, c_.number),
                   rows_.moneyAt(r, c_.totalCostVat).scaled(), rows_.moneyAt(r, c_.totalExcise).scaled(),
                   rows_.moneyAt(r, c_.totalVat).scaled(), rows_.moneyAt(r, c_.totalCost).scaled()});
        return c;
    }

private:
    struct Texts {
        QString fullNumber, fullVendor, type, status, foreign;
    };
    struct Columns {
        int idSender, year, number, senderUnp, vendorNumber, vUnp, vendorYear, documentType, invStatus, pCountry,
            rCountry, pTaxesNumber, pDeclaration, totalCostVat, totalExcise, totalVat, totalCost;
    };
    static QString textAt(const FlatTable& t, int r, int col)
    {
        if (col < 0)
            return {};
        const FlatTable::Cell& c = t.at(r, col);
        if (c.type == SQLITE_INTEGER)
            return QString::number(c.i);
        if (c.type == SQLITE_FLOAT)
            return QString::number(c.d);
        const std::string_view s = t.text(c);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    void build()
    {
        db_.exec("DROP TABLE IF EXISTS temp.\"#invoicesout\"");
        into_->step();
        into_->reset();
    }

    BareDb& db_;
    std::unique_ptr<BareStatement> into_, select_;
    Columns c_{};
    FlatTable rows_{0};
    std::vector<Texts> texts_;
};

void listAgainstBare(int invoices, int pairs, const QString& size)
{
    QTemporaryDir dir;
    makeInvoiceDemo(dir, invoices);
    auto dm = openList(dir);
    BareDb db(dir.filePath(QStringLiteral("sarvik.db")));
    BareInvoiceList bare(db);
    const Alternated a = alternate(
        QStringLiteral("invoice list of %1 invoices").arg(invoices), pairs,
        {[&] { dm->BuildInvoiceList(dm->OwnPayerId(), kFirst, kSecond); }, [&] { return listChecksum(dm->InvoiceList()); }},
        {[&] { bare.run(); }, [&] { return bare.checksum(); }});
    ratioFigure(QStringLiteral("invoice_list_%1_ratio").arg(size), a.ratio);
}

// The same period listed from two databases, alternated: its invoices alone, and with
// `outside` more dated in the year's other months.
void periodBesideStored(int invoices, int outside, int pairs, bool smoke)
{
    QTemporaryDir alone, beside;
    makeInvoiceDemo(alone, invoices);
    for (const char* f : {"sarvik.db", "sarvik-buh.db"})
        if (!QFile::copy(alone.filePath(QLatin1String(f)), beside.filePath(QLatin1String(f))))
            failRun(QStringLiteral("invoice list: cannot copy the demo"));
    // Months 1 to 10 of the demo year, before the demo month.
    writeInvoices(beside.filePath(QStringLiteral("sarvik.db")), outside, 1100000000,
                  QStringLiteral("'%1-' || printf('%02d', 1 + i % 10) || '-' || printf('%02d', 1 + i % 28) || ' 00:00:00'")
                      .arg(kFirst.year()));
    auto dmAlone = openList(alone);
    auto dmBeside = openList(beside);
    const auto build = [&](TDM& dm) { dm.BuildInvoiceList(dm.OwnPayerId(), kFirst, kSecond); };
    build(*dmAlone);
    build(*dmBeside);
    std::vector<double> tAlone, tBeside;
    for (int i = 0; i < pairs; ++i) {
        tAlone.push_back(seconds([&] { build(*dmAlone); }));
        tBeside.push_back(seconds([&] { build(*dmBeside); }));
        checkEqual(QStringLiteral("invoice list of the period"), listChecksum(dmAlone->InvoiceList()),
                   listChecksum(dmBeside->InvoiceList()));
    }
    const double msAlone = 1000 * spreadOf(tAlone).median, msBeside = 1000 * spreadOf(tBeside).median;
    std::printf("invoice list: %d rows of the period listed in %.1f ms alone, in %.1f ms beside %d other invoices"
                " (medians of %d alternated)\n",
                dmAlone->InvoiceList().rowCount(), msAlone, msBeside, outside, pairs);
    const QString period = smoke ? QStringLiteral("smoke") : QStringLiteral("1k");
    const QString stored = smoke ? QStringLiteral("smoke") : QStringLiteral("100k");
    figure(QStringLiteral("invoice_list_%1_period_stored_0_ms").arg(period), msAlone);
    figure(QStringLiteral("invoice_list_%1_period_stored_%2_ms").arg(period, stored), msBeside);
}

} // namespace

void runInvoiceListBench(bool smoke)
{
    const int pairs = smoke ? 3 : 5;
    listAgainstBare(smoke ? 300 : 50000, pairs, smoke ? QStringLiteral("smoke") : QStringLiteral("50k"));
    periodBesideStored(smoke ? 100 : 1000, smoke ? 1000 : 100000, pairs, smoke);
}
