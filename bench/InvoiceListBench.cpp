// The invoice list. Its build over 50k invoices of a month against the bare work on the
// SQLite C API, alternated: the list batch's translated SELECT into the temporary table, the
// list's translated SELECT read back into a flat table, and the list's calculated texts made
// by the same routines; the checksum covers every column and every calculated text. Then a period of 1000 invoices listed beside no other invoices and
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

// The bare build of the list, statements kept from one build to the next: the temporary
// table declared as the layer declares it (the column types of the batch's SELECT, texts
// compared by the T-SQL collation), filled by one INSERT ... SELECT, read back into a flat
// table, the calculated texts made by the same routines.
class BareInvoiceList {
public:
    explicit BareInvoiceList(BareDb& db) : db_(db)
    {
        const Translated batch = translated(db, QStringLiteral("Data2Q"));
        if (batch.selectInto.isEmpty())
            failRun(QStringLiteral("invoice list: no SELECT INTO in the list batch"));
        const auto bindPeriod = [](BareStatement& st) {
            st.bindInt(st.indexesOf("idPlat"), demo::kOwnPayerId);
            st.bindText(st.indexesOf("First"), kFirst.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
            st.bindText(st.indexesOf("Second"), kSecond.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8());
        };
        // The table's columns: declared types where the SELECT has them, else the type of the
        // values (found once here, as the layer finds them on every build).
        {
            BareStatement probe(db, batch.selectInto, &batch);
            bindPeriod(probe);
            const int cols = probe.columns();
            std::vector<int> seen(size_t(cols), 0);
            while (probe.step())
                for (int c = 0; c < cols; ++c)
                    seen[size_t(c)] |= 1 << sqlite3_column_type(probe.get(), c);
            QStringList defs;
            for (int c = 0; c < cols; ++c) {
                QString type = QString::fromUtf8(sqlite3_column_decltype(probe.get(), c));
                if (type.isEmpty()) {
                    const int k = seen[size_t(c)];
                    type = k & (1 << SQLITE_TEXT)      ? QStringLiteral("varchar")
                        : k & (1 << SQLITE_FLOAT)     ? QStringLiteral("float")
                        : k & (1 << SQLITE_INTEGER)   ? QStringLiteral("int")
                                                       : QString();
                }
                QString def = u'"' + QString::fromUtf8(sqlite3_column_name(probe.get(), c)) + QStringLiteral("\" ") + type;
                if (db::fieldTypeFromDeclared(type) == db::FieldType::Text)
                    def += QStringLiteral(" COLLATE TSQL_CI");
                defs << def;
            }
            create_ = QStringLiteral("CREATE TEMP TABLE \"#invoicesout\" (%1)").arg(defs.join(QStringLiteral(", ")));
        }
        db.exec("DROP TABLE IF EXISTS temp.\"#invoicesout\"");
        db.exec(create_);
        fill_ = std::make_unique<BareStatement>(db, QStringLiteral("INSERT INTO temp.\"#invoicesout\" ") + batch.selectInto,
                                                &batch);
        bindPeriod(*fill_);
        select_ = std::make_unique<BareStatement>(db, translated(db, QStringLiteral("invoicesSelQ")).sql.back());
        const auto col = [this](const char* name) { return select_->column(name); };
        c_ = {col("idSender"),    col("compilingYear"), col("number"),       col("senderUNP"),   col("vendorNumber"),
              col("vUNP"),        col("vendorYear"),    col("documentType"), col("invStatus"),   col("pCountryCode"),
              col("rCountryCode"), col("pTaxesNumber"), col("pDeclaration")};
    }

    void run()
    {
        db_.exec("DROP TABLE IF EXISTS temp.\"#invoicesout\"");
        db_.exec(create_);
        fill_->step();
        fill_->reset();
        const int cols = select_->columns();
        rows_.clear(cols);
        texts_.clear();   // the storage stays from the last build
        while (select_->step()) {
            const FlatTable::Cell* row = rows_.append(select_->get(), cols);
            Texts& t = texts_.emplace_back();
            const auto intAt = [row](int c) { return row[c].type == SQLITE_INTEGER ? row[c].i : qint64(0); };
            t.fullNumber = TDM::FullInvoiceNumber(textAt(row[c_.senderUnp]), intAt(c_.year), intAt(c_.number));
            if (!textAt(row[c_.vendorNumber]).isEmpty())
                t.fullVendor = textAt(row[c_.vUnp]) + u'-' + textAt(row[c_.vendorYear]) + u'-'
                    + ZeroPad(10, intAt(c_.vendorNumber));
            t.type = InvoiceTypeName(quint8(intAt(c_.documentType)));
            t.status = InvoiceStatusName(quint8(intAt(c_.invStatus)));
            if (textAt(row[c_.pCountry]) == textAt(row[c_.rCountry]))
                t.foreign = QStringLiteral("Не требуется");
            else if (!textAt(row[c_.pTaxesNumber]).isEmpty() || !textAt(row[c_.pDeclaration]).isEmpty())
                t.foreign = QStringLiteral("Заполнена");
            else
                t.foreign = QStringLiteral("Не заполнена");
        }
        select_->reset();
    }

    // Every column of every row and its calculated texts, read as the layer's field types
    // read them.
    Checksum checksum(const std::vector<db::FieldType>& types) const
    {
        const int cols = rows_.width();
        if (types.size() != size_t(cols) + 5)
            failRun(QStringLiteral("invoice list: %1 fields against %2 bare columns").arg(types.size()).arg(cols));
        Checksum c;
        for (int r = 0; r < rows_.rows(); ++r) {
            RowHash h;
            const FlatTable::Cell* row = rows_.row(r);
            for (int col = 0; col < cols; ++col)
                hashRaw(h, row[col], types[size_t(col)]);
            const Texts& t = texts_[size_t(r)];
            for (const QString* s : {&t.fullNumber, &t.fullVendor, &t.type, &t.status, &t.foreign})
                h.text(*s);
            c.add(h.value());
        }
        return c;
    }

private:
    struct Texts {
        QString fullNumber, fullVendor, type, status, foreign;
    };
    struct Columns {
        int idSender, year, number, senderUnp, vendorNumber, vUnp, vendorYear, documentType, invStatus, pCountry,
            rCountry, pTaxesNumber, pDeclaration;
    };
    // A column as its text, as the layer's field reads it (NULL: the empty text).
    static QString textAt(const FlatTable::Cell& c)
    {
        if (c.type == SQLITE_INTEGER)
            return QString::number(c.i);
        if (c.type == SQLITE_FLOAT)
            return QString::number(c.d);
        if (c.type != SQLITE_TEXT)
            return QString();
        const std::string_view s = FlatTable::text(c);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }

    BareDb& db_;
    QString create_;
    std::unique_ptr<BareStatement> fill_, select_;
    Columns c_{};
    FlatTable rows_;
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
        {[&] { dm->BuildInvoiceList(dm->OwnPayerId(), kFirst, kSecond); }, [&] { return datasetChecksum(dm->InvoiceList()); }},
        {[&] { bare.run(); }, [&] { return bare.checksum(fieldTypes(dm->InvoiceList())); }});
    ratioFigure(QStringLiteral("invoice_list_%1_ratio").arg(size), a);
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
        checkEqual(QStringLiteral("invoice list of the period"), datasetChecksum(dmAlone->InvoiceList()),
                   datasetChecksum(dmBeside->InvoiceList()));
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
