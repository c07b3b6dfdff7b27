// The invoice store's writers and tests on the demo database.

#include "DbError.h"
#include "DemoFacts.h"
#include "InvoiceExceptions.h"
#include "TestSupport.h"
#include "uDM.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

constexpr int kSender = demo::kOwnPayerId;
constexpr int kYear = 2026;
constexpr qint64 kNumber = 1000000010;

// Each test gets its own demo database from makeDemoDb(1) and a TDM over the demo's directory.
// SetUp sets the connection string before open(), because open() connects with whatever string is
// current.
class InvoiceStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(1);
        dm = std::make_unique<TDM>(demo->dir.path());
        dm->MDBConnect.setConnectionString(demo->connectionString());
        dm->MDBConnect.open();
    }

    // Returns -1 when the query yields no row or a NULL first cell, so a missing result is told
    // apart from a count of 0. For example, looking up idStr for idDesc 2 before any description
    // exists gives -1.
    qint64 scalar(const QString& sql)
    {
        const auto r = dm->MDBConnect.execute("test", sql, {});
        return r.rows.empty() || r.rows[0][0].isNull() ? -1 : r.rows.at(0).at(0).toLongLong();
    }
    // Unlike scalar, this reads row 0 with at(), so the query must return at least one row. It
    // hands back the raw QVariant so a test can tell an empty text from NULL.
    QVariant value(const QString& sql) { return dm->MDBConnect.execute("test", sql, {}).rows.at(0).at(0); }

    // Every key shares kSender and kYear, so invoices in these tests differ only by number;
    // kNumber + 1 serves as a second invoice.
    static InvoiceKey key(qint64 number = kNumber) { return InvoiceKey{kSender, kYear, number}; }

    // The totals agree with one another: 120 cost plus 12 VAT and 0 excise gives 132. The
    // recipient 101 is the same enterprise the tests use as consignee and as the document's
    // idPredpr.
    InvoiceHeader header(qint64 number = kNumber)
    {
        InvoiceHeader h;
        h.key = key(number);
        h.documentType = 1;
        h.dateTransaction = QDate(2026, 11, 5);
        h.idProvider = kSender;
        h.providerStatus = 1;
        h.specialDealGoods = false;
        h.idRecipient = 101;
        h.recipientStatus = 1;
        h.contractNumber = "12/25";
        h.contractDate = QDate(2026, 1, 15);
        h.totalCostVat = 132_m;
        h.totalExcise = 0_m;
        h.totalVat = 12_m;
        h.totalCost = 120_m;
        return h;
    }
    // The amounts agree with one another: 10 × 1.2 = 12 cost, and 20% of that is 2.4 VAT, giving
    // 14.4 with VAT. Each call carries the same key, so repeated InsertRoster calls add lines to
    // one invoice.
    RosterLine line(qint64 number = kNumber)
    {
        RosterLine l;
        l.key = key(number);
        l.pnt = 1001;
        l.itemNumber = 1;
        l.nameTov = "Молоко";
        l.countTov = 10_m;
        l.price = 1.2_m;
        l.cost = 12_m;
        l.rate = 20_m;
        l.idRateType = 1;
        l.summaVat = 2.4_m;
        l.costVat = 14.4_m;
        return l;
    }
    // The subdivision and enterprise are optional so a test can store NULL in either. The key is
    // always key() at kNumber, and refund is set so CheckRefund has something to find.
    DocumentRow document(std::optional<qint32> kodSkl = 11, std::optional<qint32> idPredpr = 101)
    {
        DocumentRow d;
        d.key = key();
        d.code = 602;
        d.docDate = QDate(2026, 11, 5);
        d.blankCode = "402861";
        d.seria = "АА";
        d.docNumber = "0000501";
        d.VidDoc = 1;
        d.KodSkl = kodSkl;
        d.idPredpr = idPredpr;
        d.refund = true;
        return d;
    }

    // dm is declared after demo, so it is destroyed first, while the demo database it is connected
    // to still exists.
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<TDM> dm;
};

TEST_F(InvoiceStore, WritesAnInvoiceWithItsRowsAndAHistoryRow)
{
    dm->InsertInvoice(header());
    // ISNULL(invStatus,0)=0 accepts a NULL status as well as 0, so the history row counts
    // whichever of the two the insert leaves.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM history WHERE idSender=%1 AND compilingYear=%2 AND number=%3 "
                                    "AND ISNULL(invStatus,0)=0").arg(kSender).arg(kYear).arg(kNumber)), 1);
    // Two identical lines are both accepted and get distinct ids, and b > a shows the ids grow in
    // insertion order.
    const qint32 a = dm->InsertRoster(line());
    const qint32 b = dm->InsertRoster(line());
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    // The arguments are the line id and then the description id: the check reads line b back as
    // idStr under idDesc 2.
    dm->InsertDescription(b, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT idStr FROM descriptions WHERE idDesc=2")), b);
    // The same consignor is inserted twice, yet the count below expects one row: a repeat must
    // neither duplicate the row nor throw.
    dm->InsertConsignor(key(), 11);
    dm->InsertConsignor(key(), 11);
    dm->InsertConsignee(key(), 101);
    EXPECT_EQ(scalar("SELECT count(*) FROM consignors"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM consignees"), 1);
    dm->InsertDocument(document());
    // Only the invoice that has a refund document answers true; kNumber + 1 has no document at
    // all.
    EXPECT_TRUE(dm->CheckRefund(key()));
    EXPECT_FALSE(dm->CheckRefund(key(kNumber + 1)));
    // An empty description is stored as an empty text, not NULL.
    dm->UpdateIvoiceDescription(InvTable::Permanent, key(), QString());
    EXPECT_EQ(value("SELECT description FROM invoices WHERE idSender = 1").toString(), QString(""));
    EXPECT_FALSE(value("SELECT description FROM invoices WHERE idSender = 1").isNull());
}

TEST_F(InvoiceStore, DocumentMatchingTreatsNullsAsTheirMethodsSay)
{
    dm->InsertInvoice(header());
    // The document is stored with NULL in KodSkl.
    dm->InsertDocument(document(std::nullopt, 101)); // a stored NULL subdivision
    // Plain equality never matches NULL, so the builder would insert a second row ...
    EXPECT_FALSE(dm->CheckDocumentExist(key(), "0000501", 1, std::nullopt, 101));
    // Passing 0 fails as well, so the existence check does not treat a stored NULL as 0.
    EXPECT_FALSE(dm->CheckDocumentExist(key(), "0000501", 1, 0, 101));
    // ... while the update reads NULL as 0 on both sides and finds it.
    DocumentRow upd = document(std::nullopt, 101);
    // Only blankCode differs from the stored row, so the update must find that row through its key
    // and the remaining fields, NULL subdivision included.
    upd.blankCode = "401850";
    upd.code = 602;
    dm->UpdateDocument(upd);
    EXPECT_EQ(value("SELECT blankCode FROM documents").toString(), QString("401850"));
    EXPECT_EQ(scalar("SELECT refund FROM documents"), 1); // refund keeps its value
    // A second document with the same number but subdivision 11 is found by an exact match, in
    // contrast with the NULL case above.
    dm->InsertDocument(document());
    EXPECT_TRUE(dm->CheckDocumentExist(key(), "0000501", 1, 11, 101));
}

TEST_F(InvoiceStore, RenumberingIsCarriedToEveryTableAndRefusesATakenNumber)
{
    dm->InsertInvoice(header());
    dm->InsertRoster(line());
    dm->InsertConsignor(key(), 11);
    dm->InsertConsignee(key(), 101);
    dm->InsertDocument(document());
    // A second invoice now holds kNumber + 1, so renumbering the first one to it collides.
    dm->InsertInvoice(header(kNumber + 1));

    EXPECT_THROW(dm->UpdateHistoryNumber(InvTable::Permanent, key(), kNumber + 1), db::DbError);
    // After the failed renumbering the old number's history row is still there, so nothing was
    // half-applied to history.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM history WHERE number=%1").arg(kNumber)), 1);
    try {
        // The same call is repeated only to inspect the error: it must report a duplicate key.
        dm->UpdateHistoryNumber(InvTable::Permanent, key(), kNumber + 1);
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isDuplicateKey());
    }

    // 1000000500 is free, and each of the five tables must then hold exactly one row under it.
    dm->UpdateHistoryNumber(InvTable::Permanent, key(), 1000000500);
    for (const char* table : {"invoices", "roster", "consignors", "consignees", "documents"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE number=1000000500").arg(table)), 1) << table;
}

TEST_F(InvoiceStore, ExportDataIsWrittenAndClearedAndDeletionIsQuiet)
{
    dm->InsertInvoice(header());
    dm->UpdateInvForeignInfo(InvTable::Permanent, key(),
                             {"N-1", QDate(2026, 11, 6), "D-1", QDate(2026, 11, 7), QDate(2026, 11, 8)});
    EXPECT_EQ(value("SELECT pTaxesDate FROM invoices WHERE idSender = 1").toString(), QString("2026-11-06 00:00:00"));
    // An empty set of values must clear all five export columns to NULL, not leave the old ones.
    dm->UpdateInvForeignInfo(InvTable::Permanent, key(), {});
    EXPECT_EQ(scalar("SELECT count(*) FROM invoices WHERE idSender = 1 AND pTaxesNumber IS NULL AND pTaxesDate IS NULL AND "
                     "pDeclaration IS NULL AND dateRelease IS NULL AND dateActualExport IS NULL"), 1);
    // Deleting a key that has no invoice throws nothing.
    EXPECT_NO_THROW(dm->DeleteInvoice(key(kNumber + 99)));
    dm->DeleteInvoice(key());
    EXPECT_EQ(scalar("SELECT count(*) FROM invoices WHERE idSender = 1"), 0);
}

TEST_F(InvoiceStore, WriterErrorsCarryTheirPrefixAndTheDatabaseMessage)
{
    // One invoice is stored first so that inserting the same header again in the first case is a
    // duplicate.
    dm->InsertInvoice(header());
    // The prefixes as the store's contract words them; the database's message follows.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* prefix;
    };
    RosterLine noName = line();
    noName.nameTov = QString(513, u'x'); // wider than varchar(512)
    DocumentRow longNumber = document();
    longNumber.docNumber = QString(51, u'9'); // wider than varchar(50)
    const Case cases[] = {
        {"duplicate invoice", [&] { dm->InsertInvoice(header()); }, "Ошибка вставки записи в таблицу Invoices с текстом: "},
        {"line with a too long name", [&] { dm->InsertRoster(noName); }, "Ошибка вставки записи в таблицу Roster с текстом: "},
        {"description key out of range", [&] { dm->InsertDescription(1, 300); }, "Ошибка вставки записи в таблицу Description с текстом: "},
        {"consignor without enterprise", [&] { dm->InsertConsignor(key(), std::nullopt); },
         "Ошибка вставки записи в таблицу Consignors с текстом: "},
        {"consignee without enterprise", [&] { dm->InsertConsignee(key(), std::nullopt); },
         "Ошибка вставки записи в таблицу Consignees с текстом: "},
        {"document number too long", [&] { dm->InsertDocument(longNumber); }, "Ошибка вставки записи в таблицу Documents с текстом: "},
        {"update to a too long number", [&] {
             // The document is inserted first so the update has a row to match; only then is
             // blankCode made longer than its column.
             DocumentRow d = document();
             dm->InsertDocument(d);
             d.blankCode = QString(51, u'1');
             dm->UpdateDocument(d);
         }, "Ошибка обновления записи в таблице Documents с текстом: "},
    };
    // Each case must throw EInvoiceException; ADD_FAILURE records a call that returns normally.
    // The message must start with the case's prefix and be longer than it, so the database's own
    // text follows the prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EInvoiceException& e) {
            const QString prefix = QString::fromUtf8(c.prefix);
            EXPECT_TRUE(e.message().startsWith(prefix)) << e.message().toStdString();
            EXPECT_GT(e.message().size(), prefix.size());
        }
    }
}

} // namespace

namespace {

TEST_F(InvoiceStore, AmountsAreStoredAtTheScaleOfTheirColumns)
{
    // decimal(18,3) and decimal(18,4) columns round half away from zero, on the exact decimal.
    InvoiceHeader h = header();
    h.totalCost = Money::fromScaled(12345);    // 1.2345 -> 1.235
    h.totalVat = Money::fromScaled(-12345);    // -1.2345 -> -1.235
    dm->InsertInvoice(h);
    RosterLine l = line();
    l.price = Money::fromScaled(33333);        // 3.3333 -> 3.333
    l.countTov = Money::fromScaled(12345);     // 1.2345 stays
    l.cost = Money::fromScaled(100005);        // 10.0005 -> 10.001
    dm->InsertRoster(l);
    // The values come back as doubles and are compared exactly with the literals of the rounded
    // decimals.
    EXPECT_EQ(value("SELECT totalCost FROM invoices WHERE idSender = 1").toDouble(), 1.235);
    EXPECT_EQ(value("SELECT totalVat FROM invoices WHERE idSender = 1").toDouble(), -1.235);
    EXPECT_EQ(value("SELECT price FROM roster").toDouble(), 3.333);
    // count is quoted because it is also the name of an SQL function.
    EXPECT_EQ(value("SELECT \"count\" FROM roster").toDouble(), 1.2345);
    EXPECT_EQ(value("SELECT cost FROM roster").toDouble(), 10.001);
}

} // namespace

namespace {

TEST_F(InvoiceStore, DeletingAnInvoiceTakesItsLinesAndKeepsItsDocument)
{
    dm->InsertInvoice(header());
    const qint32 id = dm->InsertRoster(line());
    dm->InsertDescription(id, 2);
    dm->InsertConsignor(key(), 11);
    dm->InsertConsignee(key(), 101);
    dm->InsertDocument(document());
    dm->DeleteInvoice(key());
    // The lines and their descriptions go with the invoice.
    EXPECT_EQ(scalar("SELECT count(*) FROM roster"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM descriptions"), 0);
    for (const char* table : {"consignors", "consignees", "documents"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1) << table;
    // The invoice's history row outlives the deletion.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM history WHERE idSender = %1").arg(kSender)), 1);
}

} // namespace
