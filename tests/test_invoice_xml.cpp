// The e-invoice XML document and the export run: hand-written expected files, the rules of
// the document's optional parts, and the per-invoice errors of the run.

#include "BoxOperator.h"
#include "DemoData.h"
#include "DemoInvoices.h"
#include "InvoiceExport.h"
#include "InvoiceXml.h"
#include "MessageBoxes.h"
#include "RussianLocale.h"
#include "SettingsFiles.h"
#include "XmlEscape.h"
#include "TestSupport.h"
#include "Query.h"
#include "uDM.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#ifndef GOLDEN_DIR
#error "GOLDEN_DIR must name the folder of the expected files"
#endif

namespace {

// Tests the e-invoice XML writer and the export run from end to end. Each test builds a demo
// database and inserts invoices row by row into invoices, consignors, consignees, documents,
// roster and descriptions. It then builds the November list, sets the pick field on the chosen
// rows and lets ExportInvoices write one file per invoice into the export folder named in the
// settings file. A hook catches every message box into the boxes vector, so the tests check the
// box kinds and texts, the count returned, the names of the written files and their XML, either
// parsed or compared byte for byte with the expected files under GOLDEN_DIR. Two tests (the
// value-built invoice and the escaper) need no database; the others depend on SetUp having opened
// the data module and made the output folder.
QString u8(const char* s) { return QString::fromUtf8(s); }
// Parses yyyy-MM-dd; a malformed text would give an invalid QDate, but every date given in this
// file is well formed.
QDate day(const char* iso) { return QDate::fromString(QLatin1String(iso), Qt::ISODate); }

// Returns the marker text <unreadable> when the file cannot be opened, so a missing output file
// shows up as a content mismatch in the comparing assertion instead of stopping the test.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// ---- invoices as the invoice builder stores them -----------------------------------------

struct Line {
    // Amount fields are decimal texts with '.', parsed with Money::parse when inserted; code,
    // excise and rateType are QVariants so that a NULL can be stored in those columns.
    const char* name;
    QVariant code;          // text or null
    const char* count;
    const char* price;
    const char* cost;
    QVariant excise;        // amount text or null
    const char* rate;
    QVariant rateType;      // idRateType or null
    const char* vat;
    const char* costVat;
    // Each id becomes one descriptions row tied to this line's roster row, inserted in this order.
    std::vector<int> marks = {};   // descriptions.idDesc, in insert order
};

// One row of the documents table for the invoice: refund fills the refund column, and additional
// fills additionalValue and is NULL unless given.
struct Doc {
    int code;
    const char* date;
    // blankCode and seria may be null, as in the documents of returnWithoutReference.
    QVariant blankCode;
    QVariant seria;
    const char* number;
    int vidDoc;
    bool refund;
    QVariant additional = {};
};

// The defaults make a complete type 1 invoice of November 2026 to recipient 102 with one document
// and one line, so each test sets only what it changes through designated initializers; the totals
// are not stored here but summed from the lines in insert.
struct Invoice {
    qint64 number;
    int type = 1;
    // A QVariant rather than a QDate so that a test can store NULL and check the missing-date
    // error.
    QVariant dateTransaction = day("2026-11-17");
    int recipient = 102;
    QVariant invoice = {};
    QVariant description = {};
    QVariant vendorId = {}, vendorYear = {}, vendorNumber = {}, vendorDate = {};
    QVariant pTaxesNumber = {}, pTaxesDate = {};
    QVariant pDeclaration = {}, dateRelease = {}, dateActualExport = {};
    // The contract date is set by default; MissingDatesFailTheInvoiceByName empties it to get the
    // contract-date error.
    QVariant contractNumber = u8("Д-7");
    QVariant contractDate = day("2025-02-03");
    std::vector<int> consignors = {};
    std::vector<int> consignees = {};
    // Default document with code 603 and vidDoc 2, dated on the transaction day and without the
    // refund mark.
    std::vector<Doc> docs = {{603, "2026-11-17", u8("402861"), u8("АА"), "0000101", 2, false}};
    // Default line: 2 at 5 gives cost 10, excise 1 and rate 20 give VAT 2, and cost plus VAT gives
    // 12; these are the amounts that the negation test expects with or without a minus sign.
    std::vector<Line> lines = {{"Батон нарезной", u8("1905909000"), "2", "5", "10", u8("1"), "20",
                                1, "2", "12"}};
};

// The text must parse, because the optional returned by Money::parse is dereferenced before it is
// wrapped for binding.
QVariant money(const char* text) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(text))); }

// Adds one text member of every line, chosen by a pointer to member; for originalWithVendor,
// &Line::cost gives 43.2 + 25 + 25.2 = 93.4 and &Line::vat gives 8.64 + 0 + 5.04 = 13.68, the
// totals of the value-built invoice.
Money sumOf(const std::vector<Line>& lines, const char* Line::*member)
{
    Money total;
    for (const Line& l : lines)
        total += *Money::parse(QString::fromLatin1(l.*member));
    return total;
}

// A Dataset that lets the list be searched by invoice number.
bool gotoNumber(db::Dataset& ds, qint64 number)
{
    // Scans from the first row and stops on the first row with the given number, leaving the
    // cursor on it; false means the cursor has passed the last row.
    for (ds.first(); !ds.eof(); ds.next())
        if (ds.field(QStringLiteral("number")).asInt() == number)
            return true;
    return false;
}

// One caught message box, kept in the order in which the run showed the boxes.
struct Box {
    ui::BoxKind kind;
    QString caption;
    QString text;
};

// Error text the run shows when the export path is empty, does not exist or is a plain file.
const QString kFolderMissing = u8("Путь не существует! Задайте другой путь.");
// Closing information box of a run with no refused invoice, ending in the number of files written.
QString summary(int n) { return u8("Операция завершена успешно. Счёт-фактур выгружено: ") + QString::number(n); }
// The closing box of a run in which invoices were refused: no success.
QString summaryWithFailures(int written, int failed)
{
    // The first argument counts written files and the second counts refused invoices, e.g. (2, 3)
    // in AdditionalInvoiceNeedsAReturnOrInformation.
    return u8("Выгрузка завершена с ошибками. Счёт-фактур выгружено: %1. Не выгружено из-за ошибок: %2.")
        .arg(written)
        .arg(failed);
}
// The sender's UNP, the year 2026 and the invoice number joined by '-'; the same text plus .xml is
// the name of the output file.
QString fullNumber(qint64 number) { return u8("190542189-2026-") + QString::number(number); }
QString failure(qint64 number, const char* message)
{
    // Box text for an invoice refused while its document is built: the full number, then the
    // message after the fixed prefix.
    return u8("Ошибка при создании ЭСЧФ ") + fullNumber(number) + u8(", с текстом: ") + u8(message);
}

// Fixture with a fresh demo database per test, the data module opened on it, an output folder
// registered as the export path, and the boxes caught during the test.
class InvoiceXmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(4);
        // The data module finds its databases through this connection file in the demo folder, so
        // the file must exist before TDM is constructed.
        QFile ini(demo->dir.filePath(QStringLiteral("MdbConnect.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("Provider=SQLite;Data Source=sarvik.db;Buh=sarvik-buh.db\r\n");
        ini.close();
        dm = std::make_unique<TDM>(demo->dir.path());
        // The connections are opened here; every exec, insert and export below needs them.
        ASSERT_NO_THROW(dm->DataModuleCreate());
        outDir = demo->dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(outDir));
        // settings() makes a new VornIni on the demo folder on each call, and tests that change
        // the path or DopUNN later do so through the same file that the run reads.
        settings().setExportPath(outDir);
        // With DopUNN on, a recipient branch code is written, which BranchCodesFollowTheirOwnRules
        // turns off in one case.
        settings().setDopUnn(true);
        // Each box is recorded and answered with Ok, so no run waits for a user, and the tests
        // read kinds, captions and texts from boxes.
        ui::setMessageHook([this](ui::BoxKind kind, const QString& caption, const QString& text) {
            boxes.push_back({kind, caption, text});
            return QMessageBox::Ok;
        });
    }
    // The hook captures this fixture's this pointer, so it is removed before the fixture is
    // destroyed.
    void TearDown() override { ui::setMessageHook({}); }

    VornIni settings() const { return VornIni(demo->dir.path()); }

    void exec(const QString& sql, const std::vector<std::pair<const char*, QVariant>>& params = {})
    {
        // Runs one statement on the main connection with named parameters bound by name; no result
        // is read.
        db::Query q(dm->MDBConnect, QStringLiteral("test"), {sql});
        for (const auto& [name, value] : params)
            q.setParam(QLatin1String(name), value);
        q.exec();
    }

    void insert(const Invoice& inv)
    {
        const std::vector<Line>& lines = inv.lines;
        // Sender 1 and year 2026 are fixed for the header, and every child row below repeats them
        // with the invoice number, which ties the child row to this header.
        exec(QStringLiteral(
                 "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider,"
                 " providerStatus, specialDealGoods, principalNumber, principalDate, pDeclaration, dateRelease,"
                 " dateActualExport, pTaxesNumber, pTaxesDate, idRecipient, recipientStatus, contractNumber,"
                 " contractDate, description, totalCostVat, totalExcise, totalVat, totalCost, completed, invoice,"
                 " vendorId, vendorYear, vendorNumber, vendorDate)"
                 " VALUES (1, 2026, :number, :type, :dateTransaction, 1, 1, 0, NULL, NULL, :pDeclaration,"
                 " :dateRelease, :dateActualExport, :pTaxesNumber, :pTaxesDate, :recipient, 1, :contractNumber,"
                 " :contractDate, :description, :totalCostVat, :totalExcise, :totalVat, :totalCost, 1, :invoice,"
                 " :vendorId, :vendorYear, :vendorNumber, :vendorDate)"),
             {{"number", inv.number}, {"type", inv.type}, {"dateTransaction", inv.dateTransaction},
              {"pDeclaration", inv.pDeclaration}, {"dateRelease", inv.dateRelease},
              {"dateActualExport", inv.dateActualExport}, {"pTaxesNumber", inv.pTaxesNumber},
              {"pTaxesDate", inv.pTaxesDate}, {"recipient", inv.recipient},
              {"contractNumber", inv.contractNumber}, {"contractDate", inv.contractDate},
              {"description", inv.description},
              {"totalCostVat", QVariant::fromValue(sumOf(lines, &Line::costVat))},
              {"totalExcise", QVariant::fromValue([&] {
                   // Lines with a NULL excise add nothing, so the excise total of
                   // returnWithoutReference comes from its second line only and is 0.
                   Money m;
                   for (const Line& l : lines)
                       if (!l.excise.isNull())
                           m += *Money::parse(l.excise.toString());
                   return m;
               }())},
              {"totalVat", QVariant::fromValue(sumOf(lines, &Line::vat))},
              {"totalCost", QVariant::fromValue(sumOf(lines, &Line::cost))}, {"invoice", inv.invoice},
              {"vendorId", inv.vendorId}, {"vendorYear", inv.vendorYear}, {"vendorNumber", inv.vendorNumber},
              {"vendorDate", inv.vendorDate}});
        // Each id is an enterprise of the demo database, stored as idPredpr.
        for (int id : inv.consignors)
            exec(QStringLiteral("INSERT INTO consignors(idSender, compilingYear, number, idPredpr)"
                                " VALUES (1, 2026, :number, :id)"),
                 {{"number", inv.number}, {"id", id}});
        for (int id : inv.consignees)
            exec(QStringLiteral("INSERT INTO consignees(idSender, compilingYear, number, idPredpr)"
                                " VALUES (1, 2026, :number, :id)"),
                 {{"number", inv.number}, {"id", id}});
        // Each document takes the invoice's recipient as its enterprise and leaves KodSkl NULL.
        for (const Doc& d : inv.docs)
            exec(QStringLiteral("INSERT INTO documents(idSender, compilingYear, number, code, docDate, blankCode,"
                                " seria, docNumber, VidDoc, KodSkl, idPredpr, refund, additionalValue)"
                                " VALUES (1, 2026, :number, :code, :docDate, :blankCode, :seria, :docNumber,"
                                " :vidDoc, NULL, :idPredpr, :refund, :additional)"),
                 {{"number", inv.number}, {"code", d.code}, {"docDate", day(d.date)},
                  {"blankCode", d.blankCode}, {"seria", d.seria}, {"docNumber", u8(d.number)},
                  {"vidDoc", d.vidDoc}, {"idPredpr", inv.recipient}, {"refund", d.refund},
                  {"additional", d.additional}});
        // itemNumber is pre-incremented, so lines are numbered 1, 2, 3 in list order.
        int item = 0;
        for (const Line& l : lines) {
            // The third statement reads back the id of the roster row just inserted, which the
            // descriptions rows need as idStr; that is why this query is opened rather than
            // executed.
            db::Query q(dm->MDBConnect, QStringLiteral("test"),
                        {QStringLiteral("INSERT INTO roster(idSender, compilingYear, number, pnt, itemNumber, [name],"
                                        " code, code_oced, units, [count], price, cost, summaExcise, rate,"
                                        " idRateType, summaVat, costVat)"
                                        " VALUES (1, 2026, :number, NULL, :item, :name, :code, NULL, NULL, :count,"
                                        " :price, :cost, :excise, :rate, :rateType, :vat, :costVat)"),
                         QString(), QStringLiteral("Select Scope_Identity() as 'IdentValue'")});
            const std::vector<std::pair<const char*, QVariant>> params = {
                {"number", inv.number}, {"item", ++item}, {"name", u8(l.name)}, {"code", l.code},
                {"count", money(l.count)}, {"price", money(l.price)}, {"cost", money(l.cost)},
                {"excise", l.excise.isNull() ? QVariant() : money(l.excise.toString().toLatin1().constData())},
                {"rate", money(l.rate)}, {"rateType", l.rateType}, {"vat", money(l.vat)},
                {"costVat", money(l.costVat)}};
            for (const auto& [name, value] : params)
                q.setParam(QLatin1String(name), value);
            // Id of the new roster row, used for each mark of this line.
            const qint64 idStr = q.open().field(QStringLiteral("IdentValue")).asInt();
            for (int mark : l.marks)
                exec(QStringLiteral("INSERT INTO descriptions(idDesc, idStr) VALUES (:idDesc, :idStr)"),
                     {{"idDesc", mark}, {"idStr", idStr}});
        }
    }

    // The invoice list of November as the tab builds it, with exactly these rows picked.
    db::Dataset& pickedList(const std::vector<qint64>& numbers)
    {
        // Builds the own payer's list for 1 to 30 November, sets pick on every row whose number is
        // given and clears it on the others; an invoice with several documents can occupy several
        // rows, and all of its rows get the same value.
        db::Dataset& list = dm->BuildInvoiceList(dm->OwnPayerId(), day("2026-11-01"), day("2026-11-30"));
        for (list.first(); !list.eof(); list.next()) {
            const qint64 n = list.field(QStringLiteral("number")).asInt();
            list.field(QStringLiteral("pick")).setValue(std::find(numbers.begin(), numbers.end(), n) != numbers.end());
        }
        return list;
    }

    // Exports the given invoices of November 2026 with 1 December 2026 as the issue date.
    int exportNumbers(const std::vector<qint64>& numbers)
    {
        // No parent window and no progress callback; 1 December 2026 is also the issue date the
        // value-built test passes to BuildInvoiceXML.
        BoxOperator op(nullptr);
        return ExportInvoices(pickedList(numbers), *dm, op, day("2026-12-01"));
    }

    // Where the file of an invoice is expected in the current output folder.
    QString outFile(qint64 number) const { return QDir(outDir).filePath(fullNumber(number) + u8(".xml")); }
    // File names only, sorted by name, so the result compares directly with other sorted lists.
    QStringList written() const { return QDir(outDir).entryList(QDir::Files, QDir::Name); }
    // Texts only, in the order shown; used both in comparisons and as failure context.
    QStringList boxTexts() const
    {
        QStringList out;
        for (const Box& b : boxes)
            out << b.text;
        return out;
    }

    // The one document of an invoice exported on its own.
    QDomDocument exportedDocument(qint64 number)
    {
        // Clears the boxes first, so a failed count check prints only this run's boxes; the file
        // is parsed with namespace processing on.
        boxes.clear();
        EXPECT_EQ(exportNumbers({number}), 1) << boxTexts().join(u'|').toStdString();
        QDomDocument doc;
        // If the file is missing or does not parse, the document stays empty and its lookups give
        // null elements, so the later checks fail instead of reading stale data.
        EXPECT_TRUE(doc.setContent(readBytes(outFile(number)), true));
        return doc;
    }

    // Declared before dm, so dm is destroyed first, while the database folder it opened still
    // exists.
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<TDM> dm;
    QString outDir;
    // Filled by the message hook; tests clear it before each run they check.
    std::vector<Box> boxes;
};

// ---- invoices of the expected files ------------------------------------------------------

// Type 1: vendor reference, excise, a zero-rate line with its mark, a "CALCULATED" line,
// recipient branch 2.
Invoice originalWithVendor()
{
    // Recipient 108 appears with branch code 2 in the value-built copy of this invoice; vendor
    // 102, year 2026 and number 1234 show in the list as the vendor full number
    // 100123456-2026-0000001234.
    Invoice inv{.number = 1000000001, .recipient = 108};
    inv.vendorId = 102;
    inv.vendorYear = 2026;
    inv.vendorNumber = 1234;
    inv.vendorDate = day("2026-10-28");
    inv.contractNumber = u8("П-14/2026");
    inv.contractDate = day("2025-09-09");
    inv.consignors = {13};
    inv.consignees = {108};
    // The only document has no seria.
    inv.docs = {{603, "2026-11-17", u8("402861"), QVariant(), "0012345", 2, false}};
    // Compared with the value-built copy of this invoice, rate type 1 is written as DECIMAL, rate
    // type 3 with mark 2 as ZERO with VAT_EXEMPTION, and rate type 4 as CALCULATED without its
    // code.
    inv.lines = {
        {"Пиво светлое «Замковое» 0,5 л", u8("2203000100"), "24", "1.8", "43.2", u8("10.8"), "20", 1, "8.64", "51.84"},
        {"Ящик пластиковый", u8("3923100000"), "2", "12.5", "25", u8("0"), "0", 3, "0", "25", {2}},
        {"Пиво тёмное «Замковое» 0,5 л", u8("2203000100"), "12", "2.1", "25.2", u8("5.4"), "20", 4, "5.04", "30.24"},
    };
    return inv;
}

// Type 4 return: the first of four documents carries the refund mark; texts to escape.
Invoice returnWithoutReference()
{
    // A type 4 invoice with no initial invoice reference; it passes the additional-invoice check
    // because its first document carries the refund mark, and its money amounts come out negated.
    Invoice inv{.number = 1000000002, .type = 4, .dateTransaction = day("2026-11-20"), .recipient = 104};
    inv.contractNumber = u8("5");
    inv.contractDate = day("2026-06-01");
    inv.consignors = {14};
    inv.consignees = {104};
    // Three documents are not acts and give the list three rows; the second and fourth carry an
    // additional value, one made of blanks only and one that starts with a blank.
    inv.docs = {
        {602, "2026-11-20", u8("401850"), u8("ВБ"), "0004512", 1, true},
        {601, "2026-11-20", QVariant(), QVariant(), "15", 6, false, u8("   ")},
        {606, "2026-11-21", QVariant(), QVariant(), "0000007", 7, false},
        {601, "2026-11-20", QVariant(), QVariant(), "3", 6, false, u8(" Претензия №3")},
    };
    // The ampersand and the angle brackets in the names must be escaped in the file; the first
    // line has no excise and the second has no commodity code.
    inv.lines = {
        {"Кефир 2,5% «Савушкин & Ко»", u8("0403905100"), "10", "1.05", "10.5", QVariant(), "10", 1, "1.05", "11.55"},
        {"Сыр <твёрдый>", QVariant(), "0.125", "20", "2.5", u8("0"), "10", 1, "0.25", "2.75"},
    };
    return inv;
}

// Type 2 with its initial invoice and additional information.
Invoice additionalWithReference()
{
    // A type 2 invoice with a reference to the first invoice's full number and a description,
    // which meets the additional-invoice check without any refund document.
    Invoice inv{.number = 1000000003, .type = 2, .dateTransaction = day("2026-11-25")};
    inv.invoice = u8("190542189-2026-1000000001");
    inv.description = u8("Изменение цены по соглашению №2");
    inv.consignors = {12};
    inv.consignees = {102};
    inv.docs = {{601, "2026-11-25", QVariant(), QVariant(), "2", 6, false}};
    inv.lines = {{"Хлеб ржаной «Бородинский»", u8("1905901000"), "100", "0.05", "5", u8("0"), "10", 1, "0.5", "5.5"}};
    return inv;
}

// Type 1 to a foreign recipient with export data and zero-rate lines.
Invoice foreignWithExportData()
{
    // Recipient 105 is handled as foreign; with the taxes document and the declaration data filled
    // in, the list shows Заполнена for this invoice.
    Invoice inv{.number = 1000000004, .dateTransaction = day("2026-11-28"), .recipient = 105};
    inv.pTaxesNumber = u8("0117");
    inv.pTaxesDate = day("2026-12-05");
    inv.pDeclaration = u8("11200000/281126/0004567");
    inv.dateRelease = day("2026-11-28");
    inv.dateActualExport = day("2026-11-29");
    inv.contractNumber = u8("RU-118");
    inv.contractDate = day("2026-04-20");
    inv.consignors = {15};
    inv.consignees = {123};
    inv.docs = {{603, "2026-11-28", u8("402962"), u8("ВБ"), "0010045", 2, false}};
    inv.lines = {
        {"Минтай мороженый", u8("0303670000"), "150.5", "4.2", "632.1", u8("0"), "0", 3, "0", "632.1", {2}},
        {"Сельдь слабосолёная", u8("0302410000"), "80", "3.75", "300", u8("0"), "0", 3, "0", "300", {2}},
    };
    return inv;
}

TEST_F(InvoiceXmlTest, ExportedFilesEqualTheHandWrittenOnes)
{
    // All four invoices go into one database and one run, so the count and the single summary box
    // cover all of them.
    insert(originalWithVendor());
    insert(returnWithoutReference());
    insert(additionalWithReference());
    insert(foreignWithExportData());

    // The return is listed on three rows (three documents that are not acts): one file, one count.
    EXPECT_EQ(exportNumbers({1000000001, 1000000002, 1000000003, 1000000004}), 4);
    // Only the summary box may appear; any error box would make a second one, and the joined texts
    // are printed on failure.
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Information);
    EXPECT_EQ(boxes[0].text, summary(4));

    const QDir golden(QStringLiteral(GOLDEN_DIR "/xml"));
    // Sorted by name like written(), so both lists compare directly; exactly four expected files
    // must be present.
    const QStringList expected = golden.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(written(), expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(QDir(outDir).filePath(name));
        // Compared as std::string so that googletest prints the two contents on a mismatch.
        EXPECT_EQ(bytes.toStdString(), readBytes(golden.filePath(name)).toStdString());

        QXmlStreamReader reader(bytes);
        ASSERT_TRUE(reader.readNextStartElement());
        EXPECT_EQ(reader.name(), u"issuance");
        EXPECT_EQ(reader.namespaceUri(), QString::fromUtf16(InvoiceXmlNamespace));
        // Reads to the end so that a malformed part anywhere in the file sets hasError.
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    }
}

// The first expected file from its invoice written here as a plain value: no database, no
// list. Its third line's commodity code is given and must stay out (rate type CALCULATED).
TEST(InvoiceXmlFromValues, AnInvoiceWrittenByHandGivesTheExpectedFile)
{
    // Turns decimal text into Money by dereferencing the parse result, so each literal here must
    // parse.
    auto m = [](const char* text) { return *Money::parse(QString::fromLatin1(text)); };
    InvoiceForXml inv;
    // Sender 1, year 2026 and the number, the same key the inserted copy of this invoice has.
    inv.key = {1, 2026, 1000000001};
    inv.fullNumber = u8("190542189-2026-1000000001");
    inv.documentType = 1;
    inv.senderUnp = u8("190542189");
    inv.dateTransaction = day("2026-11-17");
    inv.provider = {u8("false"), u8("false"), u8("true"), u8("112"), u8("190542189"),
                    u8("ОАО «Неман-Торг»"), u8("Минск, ул. Притыцкого, 62"), 0};
    inv.specialDealGoods = u8("false");
    inv.vendor = InvoiceForXml::Vendor{u8("100123456-2026-0000001234"), day("2026-10-28")};
    inv.recipientKnown = true;
    inv.recipient = {u8("false"), u8("false"), u8("true"), u8("112"), u8("101777888"),
                     u8("ОАО «Пивоварня Замковая»"), u8("Минск, ул. Радиальная, 52"), 2};
    inv.consignors = {{u8("112"), u8("190542189"), u8("Склад №1 (оптовый)"), u8("Минск, ул. Складская, 4")}};
    inv.consignees = {{u8("112"), u8("101777888"), u8("ОАО «Пивоварня Замковая»"), u8("Минск, ул. Радиальная, 52")}};
    inv.contractNumber = u8("П-14/2026");
    inv.contractDate = day("2025-09-09");
    inv.documents = {{603, u8("ТТН-1"), day("2026-11-17"), u8("402861"), QString(), u8("0012345"), false, QString()}};
    // Totals are the sums of the three lines below, the same values insert computes for
    // originalWithVendor.
    inv.totalCostVat = m("107.08");
    inv.totalExcise = m("16.2");
    inv.totalVat = m("13.68");
    inv.totalCost = m("93.4");
    // The third line has a commodity code, but its CALCULATED rate type keeps the code out of the
    // file.
    inv.lines = {
        {1, u8("Пиво светлое «Замковое» 0,5 л"), u8("2203000100"), m("24"), m("1.8"), m("43.2"), m("10.8"), m("20"),
         u8("DECIMAL"), m("8.64"), m("51.84"), {}},
        {2, u8("Ящик пластиковый"), u8("3923100000"), m("2"), m("12.5"), m("25"), m("0"), m("0"), u8("ZERO"), m("0"),
         m("25"), {u8("VAT_EXEMPTION")}},
        {3, u8("Пиво тёмное «Замковое» 0,5 л"), u8("2203000100"), m("12"), m("2.1"), m("25.2"), m("5.4"), m("20"),
         u8("CALCULATED"), m("5.04"), m("30.24"), {}},
    };

    const QByteArray expected =
        readBytes(QDir(QStringLiteral(GOLDEN_DIR "/xml")).filePath(u8("190542189-2026-1000000001.xml")));
    ASSERT_TRUE(expected.startsWith("<?xml"));
    // Same issue date as exportNumbers, so this output must equal the exported file byte for byte.
    EXPECT_EQ(BuildInvoiceXML(inv, true, day("2026-12-01")).toStdString(), expected.toStdString());
}

// ---- rules of the document's parts ---------------------------------------------------------

QStringList childNames(const QDomElement& e)
{
    // Tag names of direct child elements in document order, used to check element order.
    QStringList out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        out << c.tagName();
    return out;
}

// nullopt means there is no such child, while an empty element gives an empty string, so tests can
// tell an absent element from an empty one.
std::optional<QString> childText(const QDomElement& e, const char* name)
{
    const QDomElement c = e.firstChildElement(QLatin1String(name));
    return c.isNull() ? std::nullopt : std::optional<QString>(c.text());
}

TEST_F(InvoiceXmlTest, BranchCodesFollowTheirOwnRules)
{
    // Each case sets both dopUNN values and the DopUNN setting, then exports the same invoice
    // again, overwriting its file.
    struct Case {
        QVariant provider;     // own enterprise's dopUNN
        QVariant recipient;    // recipient's dopUNN
        bool dopUnn;           // Vorn.ini DopUNN
        std::optional<QString> providerCode;
        std::optional<QString> recipientCode;
    };
    // In these cases, NULL, 0, and a provider value of 8000 with recipient 1 give no code at all;
    // values under four digits are padded with zeros (1 to 0001, 999 to 0999); 12345 stays as it
    // is; with the setting off only the recipient's code is dropped.
    const Case cases[] = {
        {QVariant(), QVariant(), true, std::nullopt, std::nullopt},
        {0, 0, true, std::nullopt, std::nullopt},
        {8000, 1, true, std::nullopt, std::nullopt},
        {1, 2, true, u8("0001"), u8("0002")},
        {1, 2, false, u8("0001"), std::nullopt},
        {12345, 12345, true, u8("12345"), u8("12345")},
        {7999, 999, true, u8("7999"), u8("0999")},
    };
    // One default invoice to recipient 102, whose dopUNN is set below next to that of enterprise
    // 1.
    insert(Invoice{.number = 1000000011});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider.toString().toStdString() + " / " + c.recipient.toString().toStdString() + " / "
                     + (c.dopUnn ? "on" : "off"));
        exec(QStringLiteral("UPDATE tbPredpr SET dopUNN = :v WHERE idPredpr = 1"), {{"v", c.provider}});
        exec(QStringLiteral("UPDATE tbPredpr SET dopUNN = :v WHERE idPredpr = 102"), {{"v", c.recipient}});
        settings().setDopUnn(c.dopUnn);
        const QDomElement root = exportedDocument(1000000011).documentElement();
        EXPECT_EQ(childText(root.firstChildElement(u8("provider")), "branchCode"), c.providerCode);
        EXPECT_EQ(childText(root.firstChildElement(u8("recipient")), "branchCode"), c.recipientCode);
        // When both codes are present, branchCode stands between unp and name in each party.
        if (c.providerCode && c.recipientCode) {
            EXPECT_EQ(childNames(root.firstChildElement(u8("provider"))),
                      QStringList({u8("providerStatus"), u8("dependentPerson"), u8("residentsOfOffshore"),
                                   u8("specialDealGoods"), u8("bigCompany"), u8("countryCode"), u8("unp"),
                                   u8("branchCode"), u8("name"), u8("address")}));
            EXPECT_EQ(childNames(root.firstChildElement(u8("recipient"))),
                      QStringList({u8("recipientStatus"), u8("dependentPerson"), u8("residentsOfOffshore"),
                                   u8("specialDealGoods"), u8("bigCompany"), u8("countryCode"), u8("unp"),
                                   u8("branchCode"), u8("name"), u8("address")}));
        }
    }
}

TEST_F(InvoiceXmlTest, AnyReturnDocumentOfAnAdditionalInvoiceNegatesTheAmounts)
{
    struct Case {
        qint64 number;
        int type;
        std::vector<bool> refunds;   // documents in insert order
        bool negated;
        bool refundElements;
    };
    // In these cases, type 1 with a refund document keeps positive amounts and writes no refund
    // element; types 2 and 4 with any refund document, first or later, negate every money amount;
    // type 4 without a refund keeps the signs but still writes refund elements.
    const Case cases[] = {
        {1000000021, 1, {true}, false, false},
        {1000000022, 4, {true, false}, true, true},
        {1000000023, 4, {false, true}, true, true},
        {1000000024, 2, {false, true}, true, true},
        {1000000025, 4, {false}, false, true},
        {1000000026, 2, {true}, true, true},
    };
    for (const Case& c : cases) {
        // Every case has the default line, a reference and a description, so only the refund flags
        // and the type differ.
        Invoice inv{.number = c.number, .type = c.type};
        inv.invoice = u8("190542189-2026-1000000001");
        inv.description = u8("Корректировка");
        inv.docs.clear();
        int n = 0;
        for (bool refund : c.refunds)
            inv.docs.push_back({603, "2026-11-17", u8("402861"), u8("АА"), n++ ? "0000202" : "0000201", 2, refund});
        insert(inv);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QDomElement root = exportedDocument(c.number).documentElement();
        const QDomElement roster = root.firstChildElement(u8("roster"));
        const QDomElement item = roster.firstChildElement(u8("rosterItem"));
        const QDomElement vat = item.firstChildElement(u8("vat"));
        const char* sign = c.negated ? "-" : "";
        EXPECT_EQ(roster.attribute(u8("totalCost")), u8(sign) + u8("10"));
        EXPECT_EQ(roster.attribute(u8("totalExcise")), u8(sign) + u8("1"));
        EXPECT_EQ(roster.attribute(u8("totalVat")), u8(sign) + u8("2"));
        EXPECT_EQ(roster.attribute(u8("totalCostVat")), u8(sign) + u8("12"));
        EXPECT_EQ(childText(item, "cost"), u8(sign) + u8("10"));
        EXPECT_EQ(childText(item, "summaExcise"), u8(sign) + u8("1"));
        EXPECT_EQ(childText(vat, "summaVat"), u8(sign) + u8("2"));
        EXPECT_EQ(childText(item, "costVat"), u8(sign) + u8("12"));
        // Count, price and rate are never negated: 2, 5 and 20 in every case.
        EXPECT_EQ(childText(item, "count"), u8("2"));
        EXPECT_EQ(childText(item, "price"), u8("5"));
        EXPECT_EQ(childText(vat, "rate"), u8("20"));
        QStringList refunds;
        const QDomElement documents =
            root.firstChildElement(u8("deliveryCondition")).firstChildElement(u8("contract")).firstChildElement(u8("documents"));
        for (QDomElement d = documents.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
            if (auto r = childText(d, "refund"))
                refunds << *r;
        QStringList expectedRefunds;
        // When refund elements are written, there is one per document in insert order, true or
        // false.
        if (c.refundElements)
            for (bool r : c.refunds)
                expectedRefunds << (r ? u8("true") : u8("false"));
        EXPECT_EQ(refunds, expectedRefunds);
    }
}

TEST_F(InvoiceXmlTest, RateTypesMarksAndEmptyParties)
{
    // Rate type 5 is written from its stored value, Calculated, and keeps the code, so only rate
    // type 4 drops it.
    exec(QStringLiteral("INSERT INTO rateType(idRateType, value) VALUES (5, 'Calculated')"));
    exec(QStringLiteral("INSERT INTO descriptionType(idDesc, value) VALUES (5, 'DEDUCTION_IN_FULL')"));
    Invoice inv{.number = 1000000031};
    // The lines use rate types 4, 5, NULL and 3 with marks 5 then 2; the expectations below show
    // an empty rateType for NULL and a single description, DEDUCTION_IN_FULL, for the two marks.
    inv.lines = {
        {"Расчётная ставка", u8("2203000100"), "1", "1", "1", u8("0"), "20", 4, "0.17", "1"},
        {"Другое написание", u8("2203000100"), "1", "1", "1", u8("0"), "20", 5, "0.2", "1.2"},
        {"Без типа ставки", u8("2203000100"), "1", "1", "1", u8("0"), "20", QVariant(), "0.2", "1.2"},
        {"Две отметки", u8("3923100000"), "1", "1", "1", u8("0"), "0", 3, "0", "1", {5, 2}},
    };
    insert(inv);
    // Runs the export through exportedDocument for its count check, then reads the raw bytes so
    // that the exact layout can be checked.
    const QByteArray bytes = [&] {
        exportedDocument(1000000031);
        return readBytes(outFile(1000000031));
    }();
    // No consignors or consignees stored: both elements stay, without content.
    EXPECT_TRUE(bytes.contains("    <senderReceiver>\n        <consignors/>\n        <consignees/>\n    </senderReceiver>\n"))
        << bytes.toStdString();

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(bytes, true));
    struct Expect {
        std::optional<QString> code;
        QString rateType;
        QStringList descriptions;
    };
    const Expect expected[] = {
        {std::nullopt, u8("CALCULATED"), {}},
        {u8("2203000100"), u8("Calculated"), {}},
        {u8("2203000100"), u8(""), {}},
        {u8("3923100000"), u8("ZERO"), {u8("DEDUCTION_IN_FULL")}},
    };
    // Walks the rosterItem elements in order next to the expectations; after the fourth, no
    // further item may exist.
    QDomElement item = doc.documentElement().firstChildElement(u8("roster")).firstChildElement(u8("rosterItem"));
    for (const Expect& e : expected) {
        ASSERT_FALSE(item.isNull());
        EXPECT_EQ(childText(item, "code"), e.code);
        EXPECT_EQ(childText(item.firstChildElement(u8("vat")), "rateType"), e.rateType);
        QStringList descriptions;
        const QDomElement ds = item.firstChildElement(u8("descriptions"));
        for (QDomElement d = ds.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
            descriptions << d.tagName() + u'=' + d.text();
        QStringList want;
        for (const QString& d : e.descriptions)
            want << u8("description=") + d;
        EXPECT_EQ(descriptions, want);
        item = item.nextSiblingElement(u8("rosterItem"));
    }
    EXPECT_TRUE(item.isNull());
}

TEST_F(InvoiceXmlTest, TextsAreEscapedOrRefused)
{
    struct Case {
        qint64 number;
        const char* description;
        const char* written;   // the description line as written; nullptr: the invoice fails
        const char* error;
    };
    // These cases show that markup characters are escaped, CR is written as &#13; while LF and TAB
    // stay raw in text, a description of blanks and controls only writes no element at all, and
    // U+0001 refuses the invoice and names its code point.
    const Case cases[] = {
        {1000000041, "Цена & \"скидка\" <5%>", "        <description>Цена &amp; \"скидка\" &lt;5%&gt;</description>\n", nullptr},
        {1000000042, "строка 1\r\nстрока 2\tконец", "        <description>строка 1&#13;\nстрока 2\tконец</description>\n", nullptr},
        {1000000043, "  \t ", nullptr, nullptr},   // blanks and controls only: no description element
        {1000000044, "знак \x01 управления", nullptr, "Недопустимый символ с кодом U+0001 в значении «description»"},
    };
    for (const Case& c : cases) {
        Invoice inv{.number = c.number};
        inv.description = u8(c.description);
        insert(inv);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Each invoice is exported alone, so the boxes and the count belong to one case.
        boxes.clear();
        const int count = exportNumbers({c.number});
        if (c.error) {
            EXPECT_EQ(count, 0);
            // A refused invoice gives its error box, then the failure summary with 0 written and 1
            // failed, and leaves no file behind.
            EXPECT_EQ(boxTexts(), QStringList({failure(c.number, c.error), summaryWithFailures(0, 1)}));
            EXPECT_FALSE(QFile::exists(outFile(c.number)));
            continue;
        }
        EXPECT_EQ(count, 1);
        const QByteArray bytes = readBytes(outFile(c.number));
        if (c.written)
            EXPECT_TRUE(bytes.contains(c.written)) << bytes.toStdString();
        else
            EXPECT_FALSE(bytes.contains("<description")) << bytes.toStdString();
    }
}

// The escaper of both XML files, by the XML 1.0 rules: markup characters as entity
// references, `"` so only inside an attribute; CR always and TAB and LF inside an attribute
// as character references, since a reader folds raw ones (CR LF to LF, and in an attribute
// each to a blank); characters outside the standard's Char production refused.
TEST(XmlEscape, MarkupAndLineBreaksAreReferencedAndForbiddenCharactersRefused)
{
    struct Case {
        QString value;
        XmlPlace place;
        const char* written;          // nullptr: refused
        char32_t refused = 0;
    };
    // One UCS-4 code point above the BMP, held by QString as a surrogate pair, which must be
    // written whole; the expected text is given as UTF-8 bytes that u8 turns back into characters.
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const Case cases[] = {
        {u8("a&b<c>d"), XmlPlace::Text, "a&amp;b&lt;c&gt;d"},
        {u8("a&b<c>d"), XmlPlace::Attribute, "a&amp;b&lt;c&gt;d"},
        {u8("\"кавычки\" 'и'"), XmlPlace::Text, "\"кавычки\" 'и'"},
        {u8("\"кавычки\" 'и'"), XmlPlace::Attribute, "&quot;кавычки&quot; 'и'"},
        {u8("1\t2\n3\r4"), XmlPlace::Text, "1\t2\n3&#13;4"},
        {u8("1\t2\n3\r4"), XmlPlace::Attribute, "1&#9;2&#10;3&#13;4"},
        {u8("x") + pair + QChar(0xFFFD) + QChar(0xD7FF) + QChar(0xE000), XmlPlace::Attribute,
         "x\xF0\x9F\x98\x80\xEF\xBF\xBD\xED\x9F\xBF\xEE\x80\x80"},
        {u8("a\x01z"), XmlPlace::Text, nullptr, 0x01},
        {u8("a\x1Fz"), XmlPlace::Attribute, nullptr, 0x1F},
        {u8("a") + QChar(0xFFFE), XmlPlace::Text, nullptr, 0xFFFE},
        {u8("a") + QChar(0xFFFF), XmlPlace::Attribute, nullptr, 0xFFFF},
        {u8("a") + QChar(0xD83D) + u8("z"), XmlPlace::Text, nullptr, 0xD83D},   // a high surrogate alone
        {QChar(0xDE00) + u8("z"), XmlPlace::Attribute, nullptr, 0xDE00},        // a low surrogate alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString() + (c.place == XmlPlace::Text ? " (text)" : " (attribute)"));
        QString out;
        // Returns the refused code point, or nullopt once every character has been appended.
        const std::optional<char32_t> refused = appendXmlEscaped(out, c.value, c.place);
        if (!c.written) {
            ASSERT_TRUE(refused.has_value());
            // A lone surrogate is reported by its own 16-bit value, as the last two cases show.
            EXPECT_EQ(uint(*refused), uint(c.refused));
            continue;
        }
        EXPECT_FALSE(refused.has_value());
        EXPECT_EQ(out, u8(c.written));
    }
}

TEST_F(InvoiceXmlTest, ListFieldsOfTheInvoiceList)
{
    insert(originalWithVendor());
    insert(returnWithoutReference());
    insert(foreignWithExportData());
    // Foreign recipient 106 with no export data filled in, to get the Не заполнена mark.
    Invoice foreignWithout{.number = 1000000005, .recipient = 106};
    insert(foreignWithout);
    // With status 3 on its history row, invoice 1000000001 shows Выставлен; the others show Нет
    // данных.
    exec(QStringLiteral("UPDATE history SET invStatus = 3 WHERE number = 1000000001"));
    // An empty export only builds the list, so InvoiceList can be read; no row is picked.
    exportNumbers({});

    struct Expect {
        qint64 number;
        const char* fullvendor;
        const char* type;
        const char* status;
        const char* foreign;
    };
    // From these rows: domestic recipients show Не требуется, type 4 reads Доп. без ссылки, and
    // only an invoice with a vendor reference has fullvendor.
    const Expect expected[] = {
        {1000000001, "100123456-2026-0000001234", "Исходный", "Выставлен", "Не требуется"},
        {1000000002, "", "Доп. без ссылки", "Нет данных", "Не требуется"},
        {1000000004, "", "Исходный", "Нет данных", "Заполнена"},
        {1000000005, "", "Исходный", "Нет данных", "Не заполнена"},
    };
    db::Dataset& list = dm->InvoiceList();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.number);
        // gotoNumber leaves the cursor on the row, so the field reads below come from that row.
        ASSERT_TRUE(gotoNumber(list, e.number));
        EXPECT_EQ(list.field(u8("fullNumber")).asString(), fullNumber(e.number));
        EXPECT_EQ(list.field(u8("fullvendor")).asString(), u8(e.fullvendor));
        EXPECT_EQ(list.field(u8("invoicesType")).asString(), u8(e.type));
        EXPECT_EQ(list.field(u8("status")).asString(), u8(e.status));
        EXPECT_EQ(list.field(u8("ForeingStatus")).asString(), u8(e.foreign));
    }
}

// ---- the export run --------------------------------------------------------------------------

TEST_F(InvoiceXmlTest, NothingPickedWritesNothing)
{
    insert(Invoice{.number = 1000000051});
    // Nothing picked: only the summary with 0, and no file.
    EXPECT_EQ(exportNumbers({}), 0);
    EXPECT_EQ(boxTexts(), QStringList({summary(0)}));
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(InvoiceXmlTest, MissingExportFolderStopsBeforeAnything)
{
    insert(Invoice{.number = 1000000052});
    // A folder made and then removed gives a path that cannot exist, and the database file gives a
    // path that exists but is not a folder.
    const QString removed = demo->dir.filePath(QStringLiteral("removed"));
    ASSERT_TRUE(QDir().mkpath(removed));
    ASSERT_TRUE(QDir(removed).removeRecursively());
    const QString plainFile = demo->dir.filePath(QStringLiteral("sarvik.db"));
    for (const QString& folder : {QString(), removed, plainFile}) {
        SCOPED_TRACE(folder.toStdString());
        settings().setExportPath(folder);
        boxes.clear();
        EXPECT_EQ(exportNumbers({1000000052}), 0);
        // The error box is the only box: the run stops before any invoice and before any summary.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(boxes[0].text, kFolderMissing);
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(InvoiceXmlTest, FileNameMustHaveTheFormOfAFullNumber)
{
    const char* refused = "номер ЭСЧФ должен состоять из 9 цифр УНП, «-», 4 цифр года, «-» и 10 цифр номера; "
                          "файл не записан";
    struct Case {
        const char* unp;
        qint64 number;
        const char* full;
    };
    // An 11-digit number, an 8-digit UNP, a UNP with ../.. in front and one ending in a letter
    // each break the 9, 4 and 10 digit form.
    const Case cases[] = {
        {"190542189", 12345678901, "190542189-2026-12345678901"},
        {"19054218", 1000000061, "19054218-2026-1000000061"},
        {"../../19054218", 1000000062, "../../19054218-2026-1000000062"},
        {"19054218Б", 1000000063, "19054218Б-2026-1000000063"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        insert(Invoice{.number = c.number});
        // Enterprise 1's UNN feeds the full number, and through it the file name.
        exec(QStringLiteral("UPDATE tbPredpr SET UNN = :unn WHERE idPredpr = 1"), {{"unn", u8(c.unp)}});
        boxes.clear();
        EXPECT_EQ(exportNumbers({c.number}), 0);
        EXPECT_EQ(boxTexts(), QStringList({u8("Ошибка при создании ЭСЧФ ") + u8(c.full) + u8(", с текстом: ")
                                               + u8(refused),
                                           summaryWithFailures(0, 1)}));
        // Nothing where the name would have led either ("../.." leaves the export folder).
        EXPECT_FALSE(QFile::exists(QDir(outDir).filePath(u8(c.full) + u8(".xml"))));
    }
    // Searches the whole demo folder and its subfolders, so a file written outside the export
    // folder by a path in the name would also be found.
    QStringList anyXml;
    for (QDirIterator it(demo->dir.path(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        anyXml << it.next();
    EXPECT_TRUE(anyXml.isEmpty()) << anyXml.join(u' ').toStdString();
}

TEST_F(InvoiceXmlTest, CorrectedInvoiceIsRefusedAndNotCounted)
{
    // Type 3 is refused with its own message, and the run goes on to the next invoice.
    insert(Invoice{.number = 1000000071, .type = 3});
    insert(Invoice{.number = 1000000072});
    EXPECT_EQ(exportNumbers({1000000071, 1000000072}), 1);
    EXPECT_EQ(boxTexts(), QStringList({failure(1000000071, "ЭСЧФ типа 3 («Исправленный») не выгружается"),
                                       summaryWithFailures(1, 1)}));
    // Only the type 1 invoice gets a file.
    EXPECT_EQ(written(), QStringList({fullNumber(1000000072) + u8(".xml")}));
}

TEST_F(InvoiceXmlTest, AdditionalInvoiceNeedsAReturnOrInformation)
{
    // This message follows the full number directly, with no failure prefix, and begins with LF
    // then CR.
    const QString needs = u8("\n\rДля дополнительной ЭСЧФ должно быть заполнено поле \"Доп. сведения\" "
                             "или проставлен признак возврата у документа.");
    Invoice bare4{.number = 1000000081, .type = 4};
    Invoice blanks4{.number = 1000000082, .type = 4};
    blanks4.description = u8(" \t ");
    Invoice described4{.number = 1000000083, .type = 4};
    described4.description = u8("Возврат тары");
    Invoice returned4{.number = 1000000084, .type = 4};
    // The refund mark on the single default document meets the check without a description.
    returned4.docs[0].refund = true;
    // Type 2 failing both checks gets only the first message, and the run goes on.
    Invoice bare2{.number = 1000000085, .type = 2};
    for (const Invoice& inv : {bare4, blanks4, described4, returned4, bare2})
        insert(inv);
    // described4 and returned4 are written; bare4, blanks4 (blanks only count as empty) and bare2
    // are refused.
    EXPECT_EQ(exportNumbers({1000000081, 1000000082, 1000000083, 1000000084, 1000000085}), 2);
    EXPECT_EQ(boxTexts(), QStringList({fullNumber(1000000081) + needs, fullNumber(1000000082) + needs,
                                       fullNumber(1000000085) + needs, summaryWithFailures(2, 3)}));
    // Three refused: the closing box is a warning, not a success.
    for (const Box& b : boxes)
        EXPECT_EQ(b.kind, b.text == summaryWithFailures(2, 3) ? ui::BoxKind::Warning : ui::BoxKind::Error);
    EXPECT_EQ(boxes.back().caption, u8("Предупреждение"));
    EXPECT_EQ(written(), QStringList({fullNumber(1000000083) + u8(".xml"), fullNumber(1000000084) + u8(".xml")}));
}

TEST_F(InvoiceXmlTest, MissingReferenceOfAnAdditionalInvoiceStopsTheRun)
{
    // The first invoice is written before the run reaches the invoice without a reference.
    insert(Invoice{.number = 1000000091});
    Invoice unreferenced{.number = 1000000092, .type = 2};
    unreferenced.description = u8("Изменение цены");
    // A reference of blanks only counts as not filled.
    unreferenced.invoice = u8("  ");
    insert(unreferenced);
    insert(Invoice{.number = 1000000093, .type = 3});   // not examined: no box for it
    insert(Invoice{.number = 1000000094});
    EXPECT_EQ(exportNumbers({1000000091, 1000000092, 1000000093, 1000000094}), 1);
    // The run stops at 1000000092 with its box and the failure summary; the type 3 invoice after
    // it gets no box, and 1000000094 is not written.
    EXPECT_EQ(boxTexts(), QStringList({fullNumber(1000000092) + u8("\n\rСсылка на исходную ЭСЧФ не заполнена"),
                                       summaryWithFailures(1, 1)}));
    EXPECT_EQ(written(), QStringList({fullNumber(1000000091) + u8(".xml")}));
    // The list's cursor is left on the row where the run stopped.
    EXPECT_EQ(dm->InvoiceList().field(u8("number")).asInt(), 1000000092);
}

TEST_F(InvoiceXmlTest, MissingDatesFailTheInvoiceByName)
{
    struct Case {
        qint64 number;
        const char* message;
        std::function<void(Invoice&)> change;
    };
    // Each case empties one date that the other fields make required: the vendor date once a
    // vendor reference is set, the taxes document date once its number is set for foreign
    // recipient 105, and the release or actual export date once a declaration is set.
    const Case cases[] = {
        {1000000101, "Не заполнена дата операции", [](Invoice& i) { i.dateTransaction = QVariant(); }},
        {1000000102, "Не заполнена дата договора", [](Invoice& i) { i.contractDate = QVariant(); }},
        {1000000103, "Не заполнена дата ЭСЧФ продавца",
         [](Invoice& i) { i.vendorId = 102; i.vendorYear = 2026; i.vendorNumber = 5; }},
        {1000000104, "Не заполнена дата документа об уплате косвенных налогов",
         [](Invoice& i) { i.recipient = 105; i.pTaxesNumber = u8("17"); }},
        {1000000105, "Не заполнена дата выпуска товаров",
         [](Invoice& i) { i.recipient = 105; i.pDeclaration = u8("D-1"); i.dateActualExport = day("2026-11-20"); }},
        {1000000106, "Не заполнена дата фактического вывоза товаров",
         [](Invoice& i) { i.recipient = 105; i.pDeclaration = u8("D-1"); i.dateRelease = day("2026-11-20"); }},
    };
    std::vector<qint64> numbers;
    QStringList expected;
    for (const Case& c : cases) {
        Invoice inv{.number = c.number};
        // Each change is applied to a default invoice, so only that one field differs.
        c.change(inv);
        insert(inv);
        numbers.push_back(c.number);
        expected << failure(c.number, c.message);
    }
    // A text that the format allows empty stays empty: no error for a NULL contract number.
    Invoice noContractNumber{.number = 1000000107};
    noContractNumber.contractNumber = QVariant();
    insert(noContractNumber);
    numbers.push_back(1000000107);
    // Six refused and one written, after the six error boxes in case order.
    expected << summaryWithFailures(1, 6);

    EXPECT_EQ(exportNumbers(numbers), 1);
    EXPECT_EQ(boxTexts(), expected);
    EXPECT_EQ(written(), QStringList({fullNumber(1000000107) + u8(".xml")}));
    // The contract number is written as an empty element, and the default contract date follows
    // it.
    EXPECT_TRUE(readBytes(outFile(1000000107)).contains("            <number/>\n            <date>2025-02-03</date>\n"));
}

TEST_F(InvoiceXmlTest, ExportReplacesEarlierFilesAndKeepsThemWhenAnInvoiceFails)
{
    insert(Invoice{.number = 1000000111});
    // A trailing slash on the export path must give the same file path.
    settings().setExportPath(outDir + u'/');
    ASSERT_EQ(exportNumbers({1000000111}), 1);
    const QByteArray first = readBytes(outFile(1000000111));
    // The file begins with the XML declaration and then the root element.
    ASSERT_TRUE(first.startsWith("<?xml version=\"1.0\"?>\n<issuance "));

    QFile stale(outFile(1000000111));
    // Replacing the file with other content shows that a second export replaces it rather than
    // keeping it.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("stale");
    stale.close();
    ASSERT_EQ(exportNumbers({1000000111}), 1);
    EXPECT_EQ(readBytes(outFile(1000000111)), first);

    // With the contract date NULL, the next export of the same invoice fails.
    exec(QStringLiteral("UPDATE invoices SET contractDate = NULL WHERE number = 1000000111"));
    boxes.clear();
    EXPECT_EQ(exportNumbers({1000000111}), 0);
    EXPECT_EQ(boxTexts(), QStringList({failure(1000000111, "Не заполнена дата договора"), summaryWithFailures(0, 1)}));
    // The failed export leaves the earlier file as it was, and no other file is added.
    EXPECT_EQ(readBytes(outFile(1000000111)), first);
    EXPECT_EQ(written(), QStringList({fullNumber(1000000111) + u8(".xml")}));
}

// A file that cannot be written whole ends the run at once with one box naming the file, the
// cause and the count written: the invoice written before keeps its file, the one the disk
// failed on keeps its earlier file whole, the next is not tried, and nothing half-written or
// temporary is left.
TEST_F(InvoiceXmlTest, AFailingDiskStopsTheRunWithOneBox)
{
    for (qint64 number : {1000000121, 1000000122, 1000000123})
        insert(Invoice{.number = number});
    const QString folder = demo->dir.filePath(QStringLiteral("disk"));
    // Each kind of disk fault is tried; a kind that cannot be set up here is skipped.
    for (const testing_support::FailingDisk::Kind kind : testing_support::kDiskFaults) {
        testing_support::FailingDisk disk(kind, folder);
        SCOPED_TRACE(disk.name());
        if (!disk.available())
            continue;
        settings().setExportPath(folder);
        const QString earlier = QDir(folder).filePath(fullNumber(1000000122) + u8(".xml"));
        // Earlier content under the second invoice's name, which must survive the failed write.
        testing_support::writeFile(earlier, "earlier");
        db::Dataset& list = pickedList({1000000121, 1000000122, 1000000123});
        ASSERT_EQ(list.rowCount(), 3);
        boxes.clear();
        int row = 0;
        // The disk fails as the run comes to the second invoice.
        BoxOperator op(nullptr, [&](int) { if (++row == 2) disk.fail(); });
        const int written = ExportInvoices(list, *dm, op, day("2026-12-01"));
        // The disk is healed before the files are read back.
        disk.heal();
        EXPECT_EQ(written, 1);
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
        // The box names the file, the cause given by the fault, and the one invoice written.
        EXPECT_EQ(boxes[0].text, u8("Ошибка записи файла ") + earlier + u8(": ") + disk.cause()
                                     + u8(". Выгрузка остановлена. Счёт-фактур выгружено: 1"));
        EXPECT_EQ(row, 2) << "the third invoice is not tried";
        EXPECT_TRUE(readBytes(QDir(folder).filePath(fullNumber(1000000121) + u8(".xml"))).endsWith("</issuance>\n"));
        EXPECT_EQ(readBytes(earlier), QByteArray("earlier"));
        // Hidden files are listed too, so a temporary file left next to the real ones would fail
        // this check.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({fullNumber(1000000121) + u8(".xml"), fullNumber(1000000122) + u8(".xml")}));
    }
}

// The program runs under its Russian locale, whose decimal separator is ','; the portal reads
// amounts with '.'. The four hand-written files come out the same under it, and every amount
// of every file is a plain decimal with '.'.
TEST_F(InvoiceXmlTest, AmountsKeepThePointUnderTheProgramsRussianLocale)
{
    QApplication* app = testing_support::ensureApplication();
    // The default locale and the current translators are kept, and Restore puts them back when it
    // is destroyed, including on an ASSERT return.
    const QLocale before;
    const QList<QTranslator*> translatorsBefore = app->findChildren<QTranslator*>();
    ui::setUpRussian(*app);
    struct Restore {
        QApplication* app;
        QLocale locale;
        QList<QTranslator*> kept;
        ~Restore()
        {
            // Only translators added by setUpRussian are removed and deleted; those present before
            // stay installed.
            for (QTranslator* t : app->findChildren<QTranslator*>())
                if (!kept.contains(t)) {
                    QCoreApplication::removeTranslator(t);
                    delete t;
                }
            QLocale::setDefault(locale);
        }
    } restore{app, before, translatorsBefore};
    ASSERT_EQ(QLocale().toString(1.5), u8("1,5")); // the locale a careless formatter would follow

    // The same four invoices as the first test, so the same expected files apply.
    insert(originalWithVendor());
    insert(returnWithoutReference());
    insert(additionalWithReference());
    insert(foreignWithExportData());
    EXPECT_EQ(exportNumbers({1000000001, 1000000002, 1000000003, 1000000004}), 4);
    EXPECT_EQ(boxTexts(), QStringList({summary(4)}));

    const QDir golden(QStringLiteral(GOLDEN_DIR "/xml"));
    const QStringList expected = golden.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    ASSERT_EQ(written(), expected);
    const QStringList amountElements = {u8("count"), u8("price"), u8("cost"), u8("summaExcise"), u8("rate"),
                                        u8("summaVat"), u8("costVat")};
    const QStringList amountAttributes = {u8("totalCostVat"), u8("totalExcise"), u8("totalVat"), u8("totalCost")};
    // Empty, or an optional minus, digits and an optional point with digits: no comma, no grouping
    // and no exponent.
    static const QRegularExpression plainDecimal(QStringLiteral("^(-?[0-9]+([.][0-9]+)?)?$"));
    int withFraction = 0;
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(QDir(outDir).filePath(name));
        EXPECT_EQ(bytes.toStdString(), readBytes(golden.filePath(name)).toStdString());
        QXmlStreamReader reader(bytes);
        int amounts = 0;
        auto check = [&](const QString& what, const QString& value) {
            ++amounts;
            EXPECT_TRUE(plainDecimal.match(value).hasMatch()) << what.toStdString() << "=" << value.toStdString();
            withFraction += value.contains(u'.');
        };
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString element = reader.name().toString();
            // The four totals are attributes of roster, read from the start tag.
            if (element == u"roster")
                for (const QString& a : amountAttributes)
                    check(a, reader.attributes().value(a).toString());
            // Only elements in the writer's namespace are taken, and readElementText reads up to
            // the element's end.
            if (amountElements.contains(element) && reader.namespaceUri() == QString::fromUtf16(InvoiceXmlNamespace))
                check(element, reader.readElementText());
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // More amounts than the four roster attributes, so at least one line amount was read.
        EXPECT_GT(amounts, amountAttributes.size()) << "no line amounts read";
    }
    EXPECT_GT(withFraction, 10); // 1.8, 43.2, 10.8, 8.64, -10.5, 0.125, ... were checked
}

TEST_F(InvoiceXmlTest, ProgressCoversEveryRowOfTheList)
{
    insert(Invoice{.number = 1000000121});
    insert(Invoice{.number = 1000000122});
    Invoice twoDocs{.number = 1000000123};
    // A second document adds a second list row for this invoice.
    twoDocs.docs.push_back({603, "2026-11-18", u8("402861"), u8("АА"), "0000102", 2, false});
    insert(twoDocs);
    // The empty export only builds the list: four rows, none picked.
    exportNumbers({});   // builds the list: four rows, none picked
    db::Dataset& list = dm->InvoiceList();
    ASSERT_EQ(list.rowCount(), 4);
    for (list.first(); !list.eof(); list.next())
        list.field(u8("pick")).setValue(list.field(u8("number")).asInt() != 1000000121);
    std::vector<int> steps;
    boxes.clear();
    BoxOperator op(nullptr, [&](int p) { steps.push_back(p); });
    EXPECT_EQ(ExportInvoices(list, *dm, op, day("2026-12-01")), 2);
    // Progress is reported per list row: four rows give 25, 50, 75 and 100.
    EXPECT_EQ(steps, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(boxTexts(), QStringList({summary(2)}));
    // The two rows of 1000000123 give one file.
    EXPECT_EQ(written(), QStringList({fullNumber(1000000122) + u8(".xml"), fullNumber(1000000123) + u8(".xml")}));
}

// The demo's own invoices, exported as they are: every line carries an excise amount, 0 as
// preparation stores it (the portal's schema refuses an empty one), and so does the total.
TEST_F(InvoiceXmlTest, TheDemoInvoicesCarryAnExciseOnEveryLine)
{
    // The demo writes 13 invoices dated up to the pinned day.
    ASSERT_EQ(WriteDemoInvoices(*dm, dm->OwnPayerId(), demo::pinnedToday()), 13);
    // The list runs to the pinned day, so it covers every invoice just written.
    db::Dataset& list = dm->BuildInvoiceList(dm->OwnPayerId(), day("2026-11-01"), demo::pinnedToday());
    for (list.first(); !list.eof(); list.next())
        list.field(u8("pick")).setValue(true);
    boxes.clear();
    BoxOperator op(nullptr);
    const int exported = ExportInvoices(list, *dm, op, demo::pinnedToday());
    EXPECT_EQ(exported, 13) << boxTexts().join(u'|').toStdString();
    ASSERT_EQ(written().size(), qsizetype(exported));
    int items = 0;
    for (const QString& name : written()) {
        SCOPED_TRACE(name.toStdString());
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(readBytes(QDir(outDir).filePath(name)), true));
        const QDomElement roster = doc.documentElement().firstChildElement(u8("roster"));
        // The excise total is written as 0 rather than left empty.
        EXPECT_EQ(roster.attribute(u8("totalExcise")), u8("0"));
        for (QDomElement item = roster.firstChildElement(u8("rosterItem")); !item.isNull();
             item = item.nextSiblingElement(u8("rosterItem"))) {
            // Each line carries its excise as 0, the value preparation stores.
            EXPECT_EQ(childText(item, "summaExcise"), u8("0"));
            ++items;
        }
    }
    // At least one line was checked, so the loop did not pass over empty rosters only.
    EXPECT_GT(items, 0);
}

} // namespace
