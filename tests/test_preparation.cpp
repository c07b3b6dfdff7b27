// Invoice preparation from the document tabs on the demo database: numbering, headers,
// lines with their rate types and marks, parties, source documents with their codes, the
// per-document failures that leave nothing behind, and the closing summary.

#include "BoxOperator.h"
#include "DemoFacts.h"
#include "InvoicePreparation.h"
#include "TestSupport.h"
#include "uDM.h"
#include "uMain.h"
#include "ui/MessageBoxes.h"
#include "ui/WorkerThread.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <QFile>
#include <sqlite3.h>
#include <chrono>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <set>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using testing_support::waitFor;
using testing_support::writeFile;

// ---- the rules on their own ----

TEST(PreparationRules, ContractTextsFollowNumberBlankDate)
{
    struct Case {
        const char* text;
        bool accepted;
        const char* number;
        QDate date;
    };
    const Case cases[] = {
        {"12/25 15.01.2026", true, "12/25", QDate(2026, 1, 15)},
        {"Д-7 от 03.02.2025", true, "Д-7 от", QDate(2025, 2, 3)},
        {"45-Т 7.11.2025", false, "", {}},         // a date of nine characters
        {"45-Т 07.11.2025", true, "45-Т", QDate(2025, 11, 7)},
        {"15.01.2026", true, "", QDate(2026, 1, 15)}, // no blank: the first ten characters
        {" 15.01.2026", true, "", QDate(2026, 1, 15)},
        {"б/н", false, "", {}},
        {"", false, "", {}},
        {"5 31.02.2026", false, "", {}},          // no such day
        {"5 1.1.2026", true, "5", QDate(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        const auto got = ParseContract(QString::fromUtf8(c.text));
        EXPECT_EQ(got.has_value(), c.accepted) << c.text;
        if (got && c.accepted) {
            EXPECT_EQ(got->number, QString::fromUtf8(c.number)) << c.text;
            EXPECT_EQ(got->date, c.date) << c.text;
        }
    }
}

// A contract dated with a two-digit year reads it as SQL Server does (cutoff 2049).
TEST(PreparationRules, ContractTwoDigitYearsFollowTheCutoff2049)
{
    const std::pair<const char*, QDate> cases[] = {
        {"7 31.12.49", QDate(2049, 12, 31)}, {"7 01.01.50", QDate(1950, 1, 1)},
        {"7 29.02.00", QDate(2000, 2, 29)},  {"7 31.12.99", QDate(1999, 12, 31)},
        {"7 15.01.26", QDate(2026, 1, 15)},
    };
    for (const auto& [text, date] : cases) {
        const auto got = ParseContract(QString::fromUtf8(text));
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(got->date.toString(Qt::ISODate), date.toString(Qt::ISODate)) << text;
    }
}

TEST(PreparationRules, DocumentCodeAndInvoiceType)
{
    const std::pair<const char*, int> codes[] = {{"402860", 603}, {"402861", 603}, {"402862", 603}, {"402960", 603},
                                                 {"402961", 603}, {"402962", 603}, {"401850", 602}, {"401950", 602},
                                                 {"401951", 602}, {"123", 602}};
    for (const auto& [text, code] : codes)
        EXPECT_EQ(DocumentCodeOf(QString::fromLatin1(text)), code) << text;
    EXPECT_THROW(DocumentCodeOf("40А850"), AppError);
    EXPECT_THROW(DocumentCodeOf("  "), AppError);

    struct T { bool dop; int vid; int type; };
    for (const T& t : {T{true, 2, 4}, T{true, 1, 4}, T{false, 1, 2}, T{false, 9, 2}, T{false, 2, 1}, T{false, 10, 1},
                       T{false, 6, 1}})
        EXPECT_EQ(InvoiceTypeOf(t.dop, t.vid), t.type) << t.dop << " " << t.vid;
}

// ---- a run from the window ----

const demo::TradeDocument& tradeDoc(int id)
{
    for (const demo::TradeDocument& d : demo::kTradeDocuments)
        if (d.idDoc == id)
            return d;
    throw std::runtime_error("no such demo document");
}

// The lines an invoice of a trade document carries: all but the zero-VAT lines of goods
// groups 99 and 93, with their rate types.
std::vector<int> expectedRateTypes(int idDoc)
{
    std::vector<int> types;
    for (const demo::DemoLine& l : tradeDoc(idDoc).lines) {
        const int group = demo::findGoods(l.pnt)->kodGr;
        const bool zero = l.nds == 0;
        if (zero && (group == 99 || group == 93))
            continue;
        types.push_back(zero ? 3 : l.idPrizLog == 41 ? 4 : 1);
    }
    return types;
}

class Preparation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        demo = testing_support::makeDemoDb(demoDocuments());
        exeDir = demo->dir.path();
        writeFile(QDir(exeDir).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n[Number]\r\nStartNumber=1000000100\r\n");
        // Subdivision 12 writes its consignment notes on form 401850 (index 3).
        writeFile(QDir(exeDir).filePath("blankCode.xml"),
                  "<?xml version=\"1.0\"?>\n<blankCode><divisionList><division><kodSkl>12</kodSkl><item>3</item></division>"
                  "</divisionList></blankCode>\n");
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            std::lock_guard lock(m);
            boxes.emplace_back(kind, text);
            return QMessageBox::Ok;
        });
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
        w->FirstPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth, 1));
        w->SecondPicker->setDate(QDate(demo::kDemoYear, demo::kDemoMonth, demo::kDemoDays));
    }

    void TearDown() override
    {
        ws.reset();
        ui::setMessageHook({});
    }

    // Generated documents beside the fixed ones.
    virtual int demoDocuments() const { return 0; }

    void refreshTrade() { refresh(false); }
    void refresh(bool buh)
    {
        QPushButton* button = buh ? w->RefreshBuhBtn : w->RefreshTovBtn;
        button->click();
        ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 0 && button->isEnabled(); }));
        std::lock_guard lock(m);
        boxes.clear(); // the price rules' warnings of the list
    }

    // Another workstation's write lock on the trade database, held until released.
    struct WriteLock {
        sqlite3* h = nullptr;
        explicit WriteLock(const QString& file)
        {
            sqlite3_open(file.toUtf8().constData(), &h);
            sqlite3_busy_timeout(h, 0);
        }
        ~WriteLock() { sqlite3_close(h); }
        bool take() { return sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
        void release() { sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr); }
    };

    // Picks exactly these documents in the list (client-side, as the operator would);
    // `edit` changes a picked row further.
    void pick(const std::set<int>& ids, const std::function<void(db::Dataset&, int)>& edit = {})
    {
        db::Dataset& rows = DM->DocumentList(DocSide::Trade);
        for (int p = 0; p < rows.rowCount(); ++p) {
            rows.moveTo(p);
            const int id = int(rows.field("IdDoc").asInt());
            rows.field("pick").setValue(ids.count(id) > 0);
            if (ids.count(id) && edit)
                edit(rows, id);
        }
    }

    // The same on either list.
    void pickOn(DocSide side, const std::set<int>& ids)
    {
        db::Dataset& rows = DM->DocumentList(side);
        for (int p = 0; p < rows.rowCount(); ++p) {
            rows.moveTo(p);
            rows.field("pick").setValue(ids.count(int(rows.field("IdDoc").asInt())) > 0);
        }
    }

    // An invoice of a document that another workstation made: header, source document, complete.
    void invoiceElsewhere(const InvoiceKey& key, const QString& docNumber, quint8 vidDoc, qint32 kodSkl, qint32 idPredpr)
    {
        InvoiceHeader h;
        h.key = key;
        h.idProvider = key.idSender;
        h.idRecipient = idPredpr;
        DM->InsertInvoice(h);
        DocumentRow d;
        d.key = key;
        d.code = 602;
        d.docDate = QDate(demo::kDemoYear, demo::kDemoMonth, 24);
        d.docNumber = docNumber;
        d.VidDoc = vidDoc;
        d.KodSkl = kodSkl;
        d.idPredpr = idPredpr;
        DM->InsertDocument(d);
        DM->MarkInvoiceComplete(key);
    }

    std::vector<std::pair<ui::BoxKind, QString>> takeBoxes()
    {
        std::lock_guard lock(m);
        return std::exchange(boxes, {});
    }

    std::vector<QStringList> rows(const QString& sql)
    {
        std::vector<QStringList> out;
        for (const auto& r : DM->MDBConnect.execute("test", sql, {}).rows) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out.push_back(cells);
        }
        return out;
    }
    qint64 count(const QString& sql) { return rows(sql).at(0).at(0).toLongLong(); }

    // The invoice made from a trade document, found through its source document.
    qint64 invoiceOf(int numDoc)
    {
        const auto r = rows(QStringLiteral("SELECT number FROM documents WHERE docNumber = '%1' AND VidDoc IN (1, 2)")
                                .arg(numDoc, 7, 10, QChar(u'0')));
        return r.empty() ? -1 : r.front().front().toLongLong();
    }

    // The own enterprise's rows of each table belong to the invoices of documents 501 and 504 alone.
    void expectOnlyTheInvoicesOf501And504(std::initializer_list<const char*> tables)
    {
        for (const char* table : tables)
            EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE idSender = 1").arg(table)),
                      count(QStringLiteral("SELECT count(*) FROM %1 WHERE idSender = 1 AND number IN (%2, %3)")
                                .arg(table).arg(invoiceOf(501)).arg(invoiceOf(504))))
                << table;
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    QString exeDir;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    std::mutex m;
    std::vector<std::pair<ui::BoxKind, QString>> boxes;
};

TEST_F(Preparation, PickedTradeDocumentsBecomeCompleteInvoices)
{
    refreshTrade();
    // 1: kind 1, blank 402861; 3: blank 401850; 4: kind 2, blank 402960, zero-rate and idPrizLog 41
    // lines; 11: zero-VAT lines of groups 99/93 beside a regular line, no blank code, subdivision 12.
    pick({1, 3, 4, 11});
    w->PrepareTovBtn->click();

    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u) << shown.front().second.toStdString();
    EXPECT_EQ(shown.back().first, ui::BoxKind::Information);
    EXPECT_EQ(shown.back().second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 4"));
    // Every row of the list moves the bar, picked or not.
    EXPECT_EQ(w->MainProgressBar->value(), 100);

    // Numbered from StartNumber, one after the other, in list order.
    EXPECT_EQ(invoiceOf(501), 1000000100);
    EXPECT_EQ(invoiceOf(503), 1000000101);
    EXPECT_EQ(invoiceOf(504), 1000000102);
    EXPECT_EQ(invoiceOf(511), 1000000103);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM invoices WHERE idSender = 1 AND compilingYear = %1 AND completed = 1").arg(year)), 4);

    struct Expect {
        int idDoc;
        int type;
        const char* code;
        const char* blank;
    };
    for (const Expect& e : {Expect{1, 2, "603", "402861"}, Expect{3, 2, "602", "401850"}, Expect{4, 1, "603", "402960"},
                            Expect{11, 1, "602", "401850"}}) {
        SCOPED_TRACE(e.idDoc);
        const demo::TradeDocument& d = tradeDoc(e.idDoc);
        const qint64 number = invoiceOf(d.numDoc);
        const QString key = QStringLiteral("idSender = 1 AND compilingYear = %1 AND number = %2").arg(year).arg(number);
        EXPECT_EQ(rows("SELECT documentType, idProvider, providerStatus, recipientStatus, specialDealGoods FROM invoices WHERE " + key),
                  (std::vector<QStringList>{{QString::number(e.type), "1", "1", "1", "0"}}));
        EXPECT_EQ(rows("SELECT code, blankCode, VidDoc, KodSkl, idPredpr, refund FROM documents WHERE " + key),
                  (std::vector<QStringList>{{e.code, e.blank, QString::number(d.vidDoc), QString::number(d.kodSkl),
                                             QString::number(d.idPredpr), "1"}}));
        EXPECT_EQ(rows("SELECT idPredpr FROM consignors WHERE " + key), (std::vector<QStringList>{{QString::number(d.kodSkl)}}));
        EXPECT_EQ(rows("SELECT idPredpr FROM consignees WHERE " + key), (std::vector<QStringList>{{QString::number(d.idPredpr)}}));
        std::vector<int> types;
        for (const QStringList& r : rows("SELECT idRateType FROM roster WHERE " + key + " ORDER BY itemNumber"))
            types.push_back(r.at(0).toInt());
        EXPECT_EQ(types, expectedRateTypes(e.idDoc));
        // One mark with idDesc 2 for every zero-rate line.
        EXPECT_EQ(count("SELECT count(*) FROM descriptions d JOIN roster r ON r.idStr = d.idStr AND d.idDesc = 2 WHERE r." +
                        key.split(" AND ").join(" AND r.")),
                  std::count(types.begin(), types.end(), 3));
    }
    // Amounts from the price rules: document 504's rules set the VAT-included flag, so its
    // header's totalCost and every line's cost carry the VAT (totals worked out by an
    // independent exact computation from the demo values: cost with VAT 346.20, VAT 61.90).
    {
        const QString key = QStringLiteral("idSender = 1 AND compilingYear = %1 AND number = %2").arg(year).arg(invoiceOf(504));
        EXPECT_EQ(rows("SELECT totalCost, totalVat, totalExcise, totalCostVat FROM invoices WHERE " + key),
                  (std::vector<QStringList>{{"346.2", "61.9", "0", "346.2"}}));
        EXPECT_EQ(rows("SELECT round(sum(cost), 2), round(sum(summaVat), 2), round(sum(costVat), 2) FROM roster WHERE " + key),
                  (std::vector<QStringList>{{"346.2", "61.9", "346.2"}}));
    }
    // The list is closed with its commands, and the documents leave the offered list.
    EXPECT_FALSE(DM->DocumentListOpen(DocSide::Trade));
    EXPECT_FALSE(w->PrepareTovBtn->isEnabled());
    refreshTrade();
    std::set<int> listed;
    db::Dataset& after = DM->DocumentList(DocSide::Trade);
    for (int p = 0; p < after.rowCount(); ++p)
        listed.insert(after.valueAt(p, after.fieldIndex("IdDoc")).toInt());
    for (int id : {1, 3, 4, 11})
        EXPECT_EQ(listed.count(id), 0u) << id;
}

TEST_F(Preparation, AFailingDocumentLeavesNothingAndTheOthersComplete)
{
    refreshTrade();
    // 2: a typed blank code that is no integer fails after the lines were written;
    // 14: a contract without a date is refused before anything is written.
    pick({1, 2, 14, 4}, [](db::Dataset& row, int id) {
        if (id == 2)
            row.field("blankCode").setValue(QStringLiteral("АБВ"));
    });
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].second.startsWith(QStringLiteral("Ошибка создания ЭСЧФ с текстом: "))) << shown[0].second.toStdString();
    EXPECT_EQ(shown[1].second, QStringLiteral("ООО «Сладкий мир». Поле \"Договор\" не соответствуют шаблону \"номер дд.мм.гггг\"."
                                              "Данная счет-фактура не сформирована!"));
    EXPECT_EQ(shown[2].second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 2"));

    // Nothing of document 2's attempt stays, in any table.
    EXPECT_EQ(invoiceOf(502), -1);
    expectOnlyTheInvoicesOf501And504({"invoices", "roster", "consignors", "consignees", "documents"});
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE completed IS NULL"), 0);
    // The failed attempt took no number: the two invoices are consecutive.
    EXPECT_EQ(invoiceOf(504), invoiceOf(501) + 1);
}

TEST_F(Preparation, ARebuiltDocumentKeepsItsNumberUntilItsInvoiceIsAnnulled)
{
    refreshTrade();
    pick({1});
    w->PrepareTovBtn->click();
    const qint64 first = invoiceOf(501);
    ASSERT_GT(first, 0);
    const int year = QDate::currentDate().year();
    const QString key = QStringLiteral("idSender = 1 AND compilingYear = %1 AND number = %2").arg(year).arg(first);
    const qint64 lines = count("SELECT count(*) FROM roster WHERE " + key);

    // Deleted invoice, its document row still there: the same number again, the document
    // row updated, and only the new lines.
    DM->DeleteInvoice(InvoiceKey{1, qint16(year), first});
    refreshTrade();
    pick({1});
    w->PrepareTovBtn->click();
    EXPECT_EQ(invoiceOf(501), first);
    EXPECT_EQ(count("SELECT count(*) FROM documents WHERE " + key), 1);
    EXPECT_EQ(count("SELECT count(*) FROM roster WHERE " + key), lines);

    // Annulled (status 6, then the new invoice with status 7): offered again and numbered anew
    // each time.
    for (const int status : {6, 7}) {
        SCOPED_TRACE(status);
        const qint64 last = count("SELECT max(number) FROM documents WHERE docNumber = '0000501'");
        DM->MDBConnect.execute("test", QStringLiteral("UPDATE history SET invStatus = %1 WHERE idSender = 1 AND "
                                                      "compilingYear = %2 AND number = %3").arg(status).arg(year).arg(last), {});
        refreshTrade();
        pick({1});
        w->PrepareTovBtn->click();
        const auto numbers = rows("SELECT number FROM documents WHERE docNumber = '0000501' ORDER BY number");
        ASSERT_EQ(numbers.size(), size_t(status - 4));
        EXPECT_EQ(numbers.back()[0].toLongLong(), last + 1);
    }
    takeBoxes();
}

TEST_F(Preparation, AccountingDocumentsKeepTheirNumberTextAndTheMarkMakesTypeFour)
{
    w->RefreshBuhBtn->click();
    ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 0 && w->RefreshBuhBtn->isEnabled(); }));
    takeBoxes();
    // 1: kind 9 with "Доп." ticked; 5: kind 10; 12: a number that is not numeric; 13: "42".
    db::Dataset& list = DM->DocumentList(DocSide::Buh);
    for (int p = 0; p < list.rowCount(); ++p) {
        list.moveTo(p);
        const int id = int(list.field("IdDoc").asInt());
        list.field("pick").setValue(id == 1 || id == 5 || id == 12 || id == 13);
        if (id == 1)
            list.field("doppick").setValue(true);
    }
    w->MainPageControl->setCurrentIndex(1);
    w->PrepareBuhBtn->click();
    const auto shown = takeBoxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 4"));
    EXPECT_EQ(rows("SELECT d.docNumber, d.VidDoc, i.documentType, d.code FROM documents d JOIN invoices i ON "
                   "i.idSender = d.idSender AND i.compilingYear = d.compilingYear AND i.number = d.number ORDER BY i.number"),
              // Blank codes: reports without one take blankCode.xml (subdivision 12: 401850, others:
              // 402861); report 163 carries 402960. Numbered in the list's text order of NumDoc.
              (std::vector<QStringList>{{"0003001", "9", "4", "602"},
                                        {"0003005", "10", "1", "603"},
                                        {"0000042", "10", "1", "603"},
                                        {"С-117", "10", "1", "603"}}));
    EXPECT_FALSE(DM->DocumentListOpen(DocSide::Buh));
    EXPECT_FALSE(DM->DocumentListOpen(DocSide::Trade));
}

TEST_F(Preparation, ANumberTakenElsewhereFailsThatDocumentAndTheRunGoesOn)
{
    refreshTrade();
    // Another workstation's invoice holds the first number, its history row not there (yet).
    const int year = QDate::currentDate().year();
    DM->MDBConnect.execute("test", QStringLiteral(
        "INSERT INTO invoices(idSender, compilingYear, number, documentType, idProvider, providerStatus, "
        "specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat, totalCost, completed) "
        "VALUES (1, %1, 1000000100, 1, 1, 1, 0, 101, 1, 0, 0, 0, 0, 1)").arg(year), {});
    DM->MDBConnect.execute("test", QStringLiteral("DELETE FROM history WHERE idSender = 1"), {});
    pick({1, 4});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].second.startsWith(QStringLiteral("Ошибка вставки записи в таблицу Invoices с текстом: ")))
        << shown[0].second.toStdString();
    EXPECT_TRUE(shown[1].second.startsWith(QStringLiteral("Ошибка вставки записи в таблицу Invoices с текстом: ")));
    EXPECT_EQ(shown[2].second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 0"));
    EXPECT_EQ(count("SELECT count(*) FROM roster"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
}

TEST_F(Preparation, WithoutBlankCodeXmlNothingIsDone)
{
    refreshTrade();
    QFile::remove(QDir(exeDir).filePath("blankCode.xml"));
    pick({1});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, QStringLiteral("Нет файла blankCode.xml."));
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE idSender = 1"), 0);
    EXPECT_TRUE(DM->DocumentListOpen(DocSide::Trade));
}

TEST_F(Preparation, AnEarlyStopClosesTheOtherTabsListAndBadStartNumbersStopBeforeAnyDocument)
{
    refresh(true);
    refreshTrade();
    QFile::remove(QDir(exeDir).filePath("blankCode.xml"));
    pick({1});
    w->PrepareTovBtn->click();
    EXPECT_EQ(takeBoxes().size(), 1u);
    EXPECT_TRUE(DM->DocumentListOpen(DocSide::Trade));
    EXPECT_FALSE(DM->DocumentListOpen(DocSide::Buh)); // the click handler closes it in any case

    writeFile(QDir(exeDir).filePath("blankCode.xml"), "<blankCode><divisionList/></blankCode>\n");
    for (const char* start : {"-5", "0", "abc", "", "9999990001", "1e9"}) {
        SCOPED_TRACE(start);
        writeFile(QDir(exeDir).filePath("Vorn.ini"), QByteArray("[Number]\r\nStartNumber=") + start + "\r\n");
        pick({1, 3, 4});
        w->PrepareTovBtn->click();
        const auto shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
        for (const char* part : {"Vorn.ini", "[Number]", "StartNumber"})
            EXPECT_TRUE(shown[0].second.contains(QLatin1String(part))) << shown[0].second.toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    }
    writeFile(QDir(exeDir).filePath("Vorn.ini"), "[Number]\r\nStartNumber=9999990000\r\n");
    pick({1});
    w->PrepareTovBtn->click();
    EXPECT_EQ(count("SELECT max(number) FROM invoices"), 9999990000LL);
}

TEST_F(Preparation, ADocumentWhoseTwinWasInvoicedMeanwhileFailsAndTheRunGoesOn)
{
    // The pair trade 7001 (kind 1) / accounting 7001 (kind 9), both offered; another
    // workstation invoices one of them meanwhile, and the other side prepares the twin
    // beside a document of its own.
    struct Case {
        const char* name;
        quint8 invoicedKind;  // the document invoiced elsewhere
        DocSide prepared;
        std::set<int> picked; // the twin and another document
        const char* other;    // that other document's number as stored
        qint64 number;        // of the invoice made elsewhere
    };
    const Case cases[] = {
        {"trade invoiced, accounting twin refused", 1, DocSide::Buh, {14, 13}, "0000042", 1000000900},
        {"accounting invoiced, trade twin refused", 9, DocSide::Trade, {18, 1}, "0000501", 1000000950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refresh(true);
        refreshTrade();
        const InvoiceKey other{1, 2026, c.number};
        invoiceElsewhere(other, "0007001", c.invoicedKind, 12, 102);
        pickOn(c.prepared, c.picked);
        (c.prepared == DocSide::Buh ? w->PrepareBuhBtn : w->PrepareTovBtn)->click();
        const auto shown = takeBoxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].second, QStringLiteral("Документ № 0007001 уже включён в ЭСЧФ № %1 (её подготовили с другой "
                                                  "вкладки или с другого рабочего места). Данная счет-фактура не сформирована!")
                                       .arg(c.number));
        EXPECT_EQ(shown[1].second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 1"));
        // Only the elsewhere invoice holds 7001; the other document was invoiced.
        EXPECT_EQ(count("SELECT count(*) FROM documents WHERE docNumber = '0007001'"), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM documents WHERE docNumber = '%1'").arg(QLatin1String(c.other))), 1);
        // The next case starts without the elsewhere invoice.
        DM->MDBConnect.execute("test", QStringLiteral("DELETE FROM documents WHERE number = %1").arg(c.number), {});
        DM->DeleteInvoice(other);
    }
}

TEST_F(Preparation, AHeldLockEndsTheRunWithOneMessageAndNothingPartial)
{
    refreshTrade();
    DM->MDBConnect.setBusyTimeout(100);
    WriteLock lock(demo->mainFile);
    ASSERT_TRUE(lock.take());
    pick({1, 3, 4});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].second.startsWith(QStringLiteral("База данных занята другим пользователем")))
        << shown[0].second.toStdString();
    EXPECT_TRUE(shown[0].second.contains(QStringLiteral("ЭСЧФ подготовлено: 0")));
    lock.release();
    EXPECT_EQ(count("SELECT count(*) FROM invoices"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM roster"), 0);
}

TEST_F(Preparation, AStopByTheDatabaseRunsNoCleanUpAfterIt)
{
    refreshTrade();
    // A header that an earlier run left incomplete: a clean-up at the end of the run would
    // delete it.
    DM->MDBConnect.execute("test", "INSERT INTO invoices(idSender, compilingYear, number, documentType, idProvider, "
                                   "providerStatus, specialDealGoods, idRecipient, recipientStatus, totalCostVat, "
                                   "totalExcise, totalVat, totalCost, completed) "
                                   "VALUES (101, 2026, 1000000077, 1, 101, 1, 0, 1, 1, 0, 0, 0, 0, NULL)", {});
    DM->MDBConnect.setBusyTimeout(100);
    // Another program writes in the accounting database: an invoice's transaction takes
    // every database of the connection and cannot begin, while the clean-up, a statement
    // on the invoice tables alone, could run.
    WriteLock lock(demo->buhFile);
    ASSERT_TRUE(lock.take());
    pick({1, 3});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].second.startsWith(QStringLiteral("База данных занята другим пользователем")))
        << shown[0].second.toStdString();
    EXPECT_TRUE(shown[0].second.endsWith(QStringLiteral("ЭСЧФ подготовлено: 0"))) << shown[0].second.toStdString();
    lock.release();
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE completed IS NULL"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE idSender = 1"), 0);
}

TEST_F(Preparation, AnInvoiceRefusedHalfWayLeavesNoRowAndTakesNoNumber)
{
    refreshTrade();
    // The database refuses the consignee of 503 (counterparty 103) after its header, history
    // row, lines and consignor were written.
    testing_support::execOnDemo(*demo, "CREATE TRIGGER refuse_consignee BEFORE INSERT ON consignees "
                                       "WHEN NEW.idPredpr = 103 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    pick({1, 3, 4});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(shown[0].second.startsWith(QStringLiteral("Ошибка вставки записи в таблицу Consignees с текстом: ")))
        << shown[0].second.toStdString();
    EXPECT_EQ(shown[1].second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 2"));
    EXPECT_EQ(invoiceOf(503), -1);
    expectOnlyTheInvoicesOf501And504({"invoices", "history", "roster", "consignors", "consignees", "documents"});
    EXPECT_EQ(count("SELECT count(*) FROM consignors WHERE idPredpr = 14"), 0);
    // The refused invoice's number went to the next document.
    EXPECT_EQ(invoiceOf(504), invoiceOf(501) + 1);
}

TEST_F(Preparation, EachLineIsStoredWithTheVatIncludedFlagAsItsOwnRuleLeftIt)
{
    refresh(true);
    // 3005: its tenth line (B2.3, kind 41) sets the flag, the eleventh (B2.4, kind 7) clears it
    // again, so the document ends with it clear.
    pickOn(DocSide::Buh, {5});
    w->MainPageControl->setCurrentIndex(1);
    w->PrepareBuhBtn->click();
    const auto shown = takeBoxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 1"));
    // 9901: R(10 x 3.00) - 6.00 = 24.00 with VAT 6.00, stored with its VAT;
    // 1101: R(40 x R(0.95 x 1.10)) - 3.80 = 38.20 with VAT 3.80, stored without.
    EXPECT_EQ(rows("SELECT pnt, round(cost, 2), round(summaVat, 2), round(costVat, 2) FROM roster "
                   "WHERE pnt IN (9901, 1101) ORDER BY itemNumber"),
              (std::vector<QStringList>{{"9901", "30", "6", "30"}, {"1101", "38.2", "3.8", "42"}}));
}

TEST_F(Preparation, TheExciseTotalIsTheSumOfEveryLine)
{
    refreshTrade();
    // 12345678: excise on both lines, R(1.20 x 12) = 14.40 and R(0.90 x 100) = 90.00.
    pick({12});
    w->PrepareTovBtn->click();
    const auto shown = takeBoxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, QStringLiteral("Операция завершена успешно. ЭСЧФ подготовлено: 1"));
    EXPECT_EQ(rows("SELECT round(totalExcise, 2) FROM invoices WHERE idSender = 1"), (std::vector<QStringList>{{"104.4"}}));
    EXPECT_EQ(rows("SELECT round(summaExcise, 2) FROM roster WHERE idSender = 1 ORDER BY itemNumber"),
              (std::vector<QStringList>{{"14.4"}, {"90"}}));
}

TEST_F(Preparation, TheZeroQuantityWarningWaitsWithNoTransactionOpen)
{
    refreshTrade();
    WriteLock other(demo->mainFile);
    std::vector<bool> writable;
    ui::setMessageHook([&](ui::BoxKind, const QString&, const QString& text) {
        if (text.startsWith(QStringLiteral("Товар с нулевым количеством"))) {
            // Another workstation can write while the box waits.
            writable.push_back(other.take());
            other.release();
        }
        return QMessageBox::Ok;
    });
    pick({8}); // 508: a line with KolF 0
    w->PrepareTovBtn->click();
    ASSERT_FALSE(writable.empty());
    for (bool free : writable)
        EXPECT_TRUE(free);
    EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE completed = 1"), 1);
}

// A row the temporary table cannot hold ends the copy of the list: its box waits with the
// copy's transaction over (another thread uses the connection meanwhile and sees the rows
// before it kept), and no transaction stays open after the run.
TEST_F(Preparation, ARowTheListCannotHoldIsShownWithTheCopyCommitted)
{
    // A payer without a country code: its documents have no ReCountryCode.
    refreshTrade();
    const db::Dataset& offered = DM->DocumentList(DocSide::Trade);
    ASSERT_GT(offered.rowCount(), 4);
    DM->MDBConnect.execute("test", "UPDATE tbPredpr SET idCountry = NULL WHERE idPredpr = :p",
                           {{"p", offered.valueAt(offered.rowCount() - 1, offered.fieldIndex("idPlat"))}});
    std::vector<std::future<qint64>> probes;
    bool answeredWhileShown = false;
    ui::setMessageHook([&](ui::BoxKind kind, const QString&, const QString& text) {
        if (kind == ui::BoxKind::Error && text.startsWith(QStringLiteral("Тип ошибки: "))) {
            // A thread that held the connection for its copy would keep this one waiting.
            probes.push_back(std::async(std::launch::async, [] {
                return DM->MDBConnect.execute("probe", "SELECT count(*) FROM #invoices", {}).rows.at(0).at(0).toLongLong();
            }));
            answeredWhileShown = probes.back().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        }
        return QMessageBox::Ok;
    });
    w->RefreshTovBtn->click();
    ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 0 && w->RefreshTovBtn->isEnabled(); }));
    ASSERT_EQ(probes.size(), 1u);
    const qint64 copied = probes[0].get();
    EXPECT_TRUE(answeredWhileShown);
    // The rows before the failed one stay, and the list shows them.
    EXPECT_GT(copied, 0);
    EXPECT_EQ(DM->DocumentList(DocSide::Trade).rowCount(), copied);
    // Nothing of the copy is left open: a write of the store can begin its own transaction.
    EXPECT_NO_THROW({
        db::Connection::Transaction t(DM->MDBConnect);
        t.commit();
    });
}

// Preparation finds each document on its own row of the document query as last read, also
// after the query was read again with other rows (a subdivision's list, then every one).
TEST_F(Preparation, EachDocumentIsFoundOnItsRowOfTheListAsLastRead)
{
    DocumentFilter f;
    f.first = QDate(demo::kDemoYear, demo::kDemoMonth, 1);
    f.second = QDate(demo::kDemoYear, demo::kDemoMonth, demo::kDemoDays);
    f.idPlat = demo::kOwnPayerId;
    std::vector<std::set<int>> lists;
    for (std::optional<qint32> subdivision : {std::optional<qint32>(12), std::optional<qint32>(), std::optional<qint32>(11)}) {
        SCOPED_TRACE(subdivision.value_or(0));
        f.subdivision = subdivision;
        BoxOperator boxes(nullptr);
        db::Dataset& source = DM->OpenDocumentSource(DocSide::Trade, f, boxes);
        // Where each document first stands, read row by row.
        std::map<int, int> firstRow;
        for (int p = source.rowCount() - 1; p >= 0; --p)
            firstRow[int(source.valueAt(p, source.fieldIndex("IdDoc")).toLongLong())] = p;
        std::set<int> ids;
        for (int id = 1; id <= 30; ++id) {
            const bool listed = firstRow.count(id) > 0;
            EXPECT_EQ(DM->LocateSourceDocument(DocSide::Trade, id), listed) << id;
            if (listed) {
                ids.insert(id);
                EXPECT_EQ(source.recNo(), firstRow[id]) << id;
                EXPECT_EQ(source.field("IdDoc").asInt(), id);
            }
        }
        lists.push_back(ids);
    }
    // The three lists differ, so the rows moved between the reads.
    EXPECT_NE(lists[0], lists[1]);
    EXPECT_NE(lists[2], lists[1]);
    EXPECT_NE(lists[0], lists[2]);
}

// Enough generated documents that every picked one can fail.
class PreparationStorm : public Preparation {
protected:
    int demoDocuments() const override { return 40; }
};

TEST_F(PreparationStorm, ManyFailingDocumentsOfferToStopTheRun)
{
    refreshTrade();
    // A typed blank code that is no integer fails each document.
    pick({}, {});
    db::Dataset& rows = DM->DocumentList(DocSide::Trade);
    ASSERT_GT(rows.rowCount(), 30);
    for (int p = 0; p < rows.rowCount(); ++p) {
        rows.moveTo(p);
        rows.field("pick").setValue(true);
        rows.field("blankCode").setValue(QStringLiteral("x"));
    }
    // The first three rows can become invoices.
    for (int p = 0; p < 3; ++p) {
        rows.moveTo(p);
        rows.field("blankCode").setValue(QStringLiteral("402861"));
    }
    int questions = 0;
    std::vector<ui::BoxKind> kinds;
    QString last;
    ui::setMessageHook([&](ui::BoxKind kind, const QString&, const QString& text) {
        if (kind != ui::BoxKind::Plain) // the price rules' warnings aside
            kinds.push_back(kind);
        last = text;
        if (kind != ui::BoxKind::Question)
            return QMessageBox::Ok;
        return ++questions == 1 ? QMessageBox::No : QMessageBox::Yes;  // go on once, then stop
    });
    w->PrepareTovBtn->click();
    // 24 plain boxes, the question twice (No, then Yes), then the summary.
    ASSERT_EQ(kinds.size(), 27u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(kinds[size_t(i)], ui::BoxKind::Error) << i;
    EXPECT_EQ(kinds[24], ui::BoxKind::Question);
    EXPECT_EQ(kinds[25], ui::BoxKind::Question);
    EXPECT_EQ(kinds[26], ui::BoxKind::Information);
    // The summary says the run was stopped, with the invoices made before.
    const qint64 made = count("SELECT count(*) FROM invoices WHERE completed = 1");
    EXPECT_GT(made, 0);
    EXPECT_EQ(last, QStringLiteral("Подготовка остановлена. ЭСЧФ подготовлено: ") + QString::number(made));
}

// Half-way through a run over every document the database fails, in each way it can: the
// run ends at the first failure with one Russian message that says how many invoices were
// made (no box per document, no question), and nothing is left incomplete.
TEST_F(PreparationStorm, EveryWayTheDatabaseStopsEndsTheRunWithOneMessage)
{
    for (const testing_support::Unavailability& c : testing_support::kUnavailabilities) {
        SCOPED_TRACE(c.name);
        refreshTrade();
        // Every document that can become an invoice (its contract text has the form).
        db::Dataset& rows = DM->DocumentList(DocSide::Trade);
        int picked = 0;
        for (int p = 0; p < rows.rowCount(); ++p) {
            rows.moveTo(p);
            const bool fit = ParseContract(rows.field("Dogovor").asString()).has_value();
            rows.field("pick").setValue(fit);
            picked += fit;
        }
        ASSERT_GT(picked, 25);
        testing_support::DatabaseFault fault(c, DM->MDBConnect, *demo);
        const QMetaObject::Connection halfWay =
            QObject::connect(w->MainProgressBar, &QProgressBar::valueChanged, [&](int percent) {
                if (percent >= 50)
                    fault.arm();
            });
        w->PrepareTovBtn->click();
        QObject::disconnect(halfWay);
        fault.clear();
        std::vector<std::pair<ui::BoxKind, QString>> shown;
        for (auto& b : takeBoxes())
            if (b.first != ui::BoxKind::Plain)   // the price rules' warnings aside
                shown.push_back(b);
        QStringList texts;
        for (const auto& b : shown)
            texts << b.second;
        ASSERT_EQ(shown.size(), 1u) << texts.join(u'\n').toStdString();
        EXPECT_EQ(shown[0].first, ui::BoxKind::Error);
        const QString& text = shown[0].second;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Подготовка остановлена"))) << text.toStdString();
        for (const char* english : {"locked", "database", "unable", "disk", "malformed", "readonly"})
            EXPECT_FALSE(text.contains(QLatin1String(english), Qt::CaseInsensitive)) << text.toStdString();
        const qint64 made = count("SELECT count(*) FROM invoices WHERE completed = 1");
        EXPECT_GT(made, 0);
        EXPECT_LT(made, picked);
        EXPECT_TRUE(text.endsWith(QStringLiteral("ЭСЧФ подготовлено: %1").arg(made))) << text.toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM invoices WHERE completed IS NULL"), 0);
        // The next way starts from no invoices.
        for (const char* table : {"invoices", "history", "roster", "consignors", "consignees", "documents"})
            DM->MDBConnect.execute("test", QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), {});
    }
}

// A list of a few thousand documents: a run of seconds.
class PreparationAtScale : public Preparation {
protected:
    int demoDocuments() const override { return 2500; }
};

TEST_F(PreparationAtScale, TheEventLoopTurnsThroughoutTheRunAndTheOperatorsInputIsDropped)
{
    w->show();
    refreshTrade();
    db::Dataset& docs = DM->DocumentList(DocSide::Trade);
    const int listed = docs.rowCount();
    ASSERT_GT(listed, 2000);
    for (int p = 0; p < docs.rowCount(); ++p) {
        docs.moveTo(p);
        docs.field("pick").setValue(true);
    }

    // Every turn of the event loop during the run, seen by a timer, on the GUI thread's own
    // CPU clock: what the thread did between two turns, whatever else the machine (or a
    // checkpoint of the database file) kept it waiting for.
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    std::vector<qint64> turns;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    // Halfway through the run the operator clicks "Только в отчёте" and closes the window.
    const bool onlyReport = w->OnlyRepCB->isChecked();
    bool clicked = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        turns.push_back(cpuMs());
        if (!clicked && w->MainProgressBar->value() >= 50) {
            clicked = true;
            testing_support::clickAt(w->OnlyRepBtn, w->OnlyRepBtn->rect().center());
            w->close();
        }
    });
    qint64 summary = -1;
    ui::setMessageHook([&](ui::BoxKind kind, const QString&, const QString& text) {
        if (text.startsWith(QStringLiteral("Операция завершена успешно")))
            summary = cpuMs();
        std::lock_guard lock(m);
        boxes.emplace_back(kind, text);
        return QMessageBox::Ok;
    });
    timer.start();
    const qint64 start = cpuMs();
    w->PrepareTovBtn->click();
    timer.stop();

    ASSERT_GT(summary, start) << "the run ends with its summary";
    EXPECT_GT(count("SELECT count(*) FROM invoices WHERE completed = 1"), listed - 10);
    // The longest stretch from the click to the summary in which the loop did not turn: the
    // whole run when it never does.
    std::vector<qint64> marks{start};
    for (qint64 t : turns)
        if (t > start && t < summary)
            marks.push_back(t);
    marks.push_back(summary);
    qint64 longest = 0;
    for (size_t i = 1; i < marks.size(); ++i)
        longest = std::max(longest, marks[i] - marks[i - 1]);
    const qint64 run = summary - start;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stops the thread for up to a few hundred milliseconds when it
    // recycles its quarantine, within one document: there the bound is a fifth of the run,
    // which a loop that never turns exceeds all the same.
    const qint64 bound = std::max<qint64>(200, run / 5);
#else
    const qint64 bound = 200;
#endif
    EXPECT_LE(longest, bound) << "run " << run << " ms, " << marks.size() - 2 << " turns";
    // The click and the close request during the run were dropped.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(w->OnlyRepCB->isChecked(), onlyReport);
    EXPECT_TRUE(w->isVisible());
}

} // namespace
