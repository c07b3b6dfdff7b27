// Every query text of both programs, with each variant of each of its declared slots, runs
// on the embedded demo database; the key texts return what was worked out by hand from the
// demo data.

#include "DbError.h"
#include "DemoFacts.h"
#include "Query.h"
#include "TestSupport.h"
#include "sqlite/SqliteCatalogue.h"
#include "sqlite/SqliteExtensions.h"
#include "sqlite/SqliteRunEnvironment.h"
#include "tsql/Translator.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {

using db::Query;

// Runs the workstation and classifier query texts against a demo database that is built fresh for
// each test. corpus() lists Steps, and each Step holds a component path, a variant label, the
// slots to write, the parameters, and whether to open or exec. The fixture's prepared() turns a
// Step into a Query by writing its slots in order and then setting its parameters. The coverage
// test replays the corpus in list order on one connection, so the rows one step writes are there
// for later steps. Other tests store their own rows and compare each SQLite twin with its T-SQL
// text. planSteps() and periodSteps() feed the plan tests, which read EXPLAIN QUERY PLAN output
// through a read-only handle from planHandle().
const QDate kFirst(2026, 11, 1);
// kFirst and kSecond are the inclusive bounds of the period handed to the list, statistics and
// search texts; the one-day check in the document-list test relies on both ends being inside.
const QDate kSecond(2026, 11, 30);

// A variant written into a declared slot of the text.
struct Written {
    // slot is converted from UTF-8. A default pasted string is null, which prepared() reads as
    // "select the variant without pasting". A null variant means the slot's placeholder is
    // restored.
    Written(const char* slot, QString variant, QString pasted = {})
        : slot(QString::fromUtf8(slot)), variant(std::move(variant)), pasted(std::move(pasted)) {}
    QString slot;
    QString variant;   // null: the slot's placeholder put back
    QString pasted;    // not null: pasted at the variant's mark
};

// One query run: prepared() writes `written` in order and binds `params` after that.
struct Step {
    QString component;  // "workstation/DataQ"
    QString variant;
    std::vector<Written> written;
    db::Params params;
    // True marks the steps run through open(), which reads a result set; the rest go through
    // exec().
    bool open = false;
};

// Builds a component path under workstation/, e.g. W("DataQ") gives "workstation/DataQ", the form
// Query::fromSql and SqlText::twinned() use.
QString W(const char* name) { return QStringLiteral("workstation/") + QLatin1String(name); }

// Read from the clock at each call, so keys built with it match the rows the writers store in the
// same run.
int currentYear() { return QDate::currentDate().year(); }

// The invoice the writers make and the readers read: own payer, this year.
const qint64 kNumber = 1000000001;

// Steps run in list order on one connection, so a writer's rows are there for the later steps that
// address them. For example, the invoice InvInsertQ stores under `key` is what the roster,
// document, status and delete steps reach. Some components appear several times so that each of
// their slot variants gets a run.
std::vector<Step> corpus()
{
    // Read once so that every key in the list names the same year.
    const int year = currentYear();
    // key and keyShort name the same invoice (own payer, this year, kNumber) under the two sets of
    // parameter names the texts use; e.g. CheckRefundQ takes key and rosterStrings takes keyShort.
    const db::Params key{{"idSender", demo::kOwnPayerId}, {"compilingYear", year}, {"number", kNumber}};
    const db::Params keyShort{{"sender", demo::kOwnPayerId}, {"year", year}, {"number", kNumber}};
    // period feeds the status and statistics texts; docQuery adds the own payer for DataQ and
    // DataQBuh.
    const db::Params period{{"First", kFirst}, {"Second", kSecond}};
    const db::Params docQuery{{"First", kFirst}, {"Second", kSecond}, {"idPlat", demo::kOwnPayerId}};
    // Returns a copy of a with b's pairs appended after a's; a name present in both is kept twice,
    // not merged.
    auto with = [](db::Params a, const db::Params& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A day inside the period, used for the stored rows' document and transaction dates.
    const QDateTime day(QDate(2026, 11, 5), QTime(0, 0));
    // One row with every field InsertQ binds, including a null QVariant for Pr_SrCen and a Money
    // value built from a scaled integer for totalCost, next to plain bool, int, text and date
    // values.
    const db::Params row{{"pick", true}, {"doppick", false}, {"IdDoc", 1}, {"NumDoc", 501},
                         {"NumDocWithZeros", "0000501"}, {"Seria", "АА"}, {"blankCode", "402861"},
                         {"VidDoc", 1}, {"DateDoc", day}, {"Dogovor", "12/25 15.01.2026"}, {"KodSkl", 11},
                         {"nameSkl", "Магазин"}, {"IdPredpr", 101}, {"namePredpr", "ООО"}, {"nameGrPredpr", "Магазины"},
                         {"idPlat", 101}, {"UNN", "590011223"}, {"idGrOper", 1}, {"nameGrOper", "Поступление"},
                         {"Pr_SchCenPriobr", false}, {"Pr_ONds", true}, {"Pr_SrCen", QVariant()}, {"Pr_SkidOv", false},
                         {"ReCountryCode", "112"}, {"totalCost", QVariant::fromValue(Money::fromScaled(1234500))},
                         {"totalVat", 12.5}, {"totalExcise", 0}, {"totalCostVat", 136.95}};
    // rowBuh is row with NumDoc turned into text, for InsertQBuh; every other pair is kept.
    db::Params rowBuh = row;
    for (auto& [k, v] : rowBuh)
        if (k == "NumDoc")
            v = QStringLiteral("С-117");

    // The invoice stored under key, with its optional fields null; its totals agree with one
    // another: cost 120 plus VAT 12 gives 132.
    const db::Params invoice = with(key, {
        {"documentType", 1}, {"dateTransaction", day}, {"idProvider", demo::kOwnPayerId}, {"providerStatus", 1},
        {"specialDealGoods", false}, {"principalNumber", QVariant()}, {"principalDate", QVariant()},
        {"pDeclaration", QVariant()}, {"dateRelease", QVariant()}, {"dateActualExport", QVariant()},
        {"pTaxesNumber", QVariant()}, {"pTaxesDate", QVariant()}, {"idRecipient", 101}, {"recipientStatus", 1},
        {"rDeclaration", QVariant()}, {"rTaxesNumber", QVariant()}, {"rTaxesDate", QVariant()}, {"dateImport", QVariant()},
        {"contractNumber", "12/25"}, {"contractDate", QDate(2026, 1, 15)}, {"description", ""},
        {"totalCostVat", 132.0}, {"totalExcise", 0}, {"totalVat", 12.0}, {"totalCost", 120.0}});
    // The roster line of that invoice: 100 at 1.2 gives cost 120, rate 10 gives VAT 12 and 132
    // with it, the same totals the invoice carries.
    const db::Params rosterLine = with(key, {
        {"pnt", 1001}, {"itemNumber", 1}, {"name", "Молоко"}, {"code", "0401201100"}, {"code_oced", QVariant()},
        {"units", QVariant()}, {"count", 100.0}, {"price", 1.2}, {"cost", 120.0}, {"summaExcise", 0}, {"rate", 10},
        {"idRateType", 1}, {"summaVat", 12.0}, {"costVat", 132.0}});
    // A document of the invoice, padded number included; the same list without refund becomes
    // documentUpdate for UpdateDocumentQ.
    const db::Params document = with(key, {
        {"code", 602}, {"docDate", day}, {"blankCode", "402861"}, {"seria", "АА"}, {"docNumber", "0000501"},
        {"VidDoc", 1}, {"KodSkl", 11}, {"idPredpr", 101}, {"refund", false}});
    // Copies every pair except refund, keeping their order.
    db::Params documentUpdate;
    for (const auto& p : document)
        if (p.first != "refund")
            documentUpdate.push_back(p);

    // The invoice list's batch takes its values pasted.
    auto data2 = [&](const char* variant, std::optional<Written> filter) {
        // The three set slots are pasted with the own payer id and the period bounds in
        // day.month.year form, and the three filter slots are reset to placeholders. A filter
        // passed in is appended, so its slot is written twice in order: e.g. "subdivision" is
        // first reset and then filterSubdivision is pasted with 11.
        std::vector<Written> written{{"idPlat", "setIdPlat", QString::number(demo::kOwnPayerId)},
                                     {"first", "setFirst", kFirst.toString("dd.MM.yyyy")},
                                     {"second", "setSecond", kSecond.toString("dd.MM.yyyy")},
                                     {"subdivision", {}, {}}, {"counterparty", {}, {}}, {"mode", {}, {}}};
        // With nullopt the list keeps all three filter slots as placeholders.
        if (filter)
            written.push_back(*filter);
        // No parameters are bound; the batch's values reach it only through the pasted slots.
        return Step{W("Data2Q"), variant, written, {}, false};
    };

    // A failing step is reported and the replay goes on with the next one, so one failing writer
    // can also show up as failures of later readers that expect its rows.
    return {
        // start-up
        {W("TradeTablesQ"), "", {}, {}, true},
        {W("ChangeColl"), "", {}, {}, false},
        {W("invoicesDelQ"), "", {}, {}, false},
        {W("NastrPredprQ"), "", {}, {}, true},
        {W("PredprQ"), "", {}, {}, true},
        {W("PredprQBuh"), "", {}, {}, true},
        {W("RecipientQ"), "", {}, {}, true},
        // document lists
        {W("DataQ"), "no filter", {}, docQuery, true},
        {W("DataQ"), "all filters", {{"subdivision", "filterKodSkl"}, {"counterparty", "filterRecipient"},
                                      {"onlyReport", "filterOnlyReport"}},
         with(docQuery, {{"Subdivision", 11}, {"Counterparty", 101}}), true},
        // The filters' ids stay bound while their lines are off: a parameter the text lacks is left unused.
        {W("DataQ"), "placeholders written back", {{"subdivision", {}}, {"counterparty", {}}, {"onlyReport", {}}},
         with(docQuery, {{"Subdivision", QVariant()}, {"Counterparty", QVariant()}}), true},
        {W("DataQBuh"), "no filter", {}, docQuery, true},
        {W("DataQBuh"), "both filters", {{"subdivision", "filterKodSkl"}, {"counterparty", "filterRecipient"}},
         with(docQuery, {{"Subdivision", 13}, {"Counterparty", 103}}), true},
        {W("DataQBuh"), "placeholders written back", {{"subdivision", {}}, {"counterparty", {}}},
         with(docQuery, {{"Subdivision", 13}, {"Counterparty", 103}}), true},
        {W("CreateQ"), "", {}, {}, false},
        {W("CreateQ"), "again, dropping the table", {}, {}, false},
        {W("CreateQBuh"), "", {}, {}, false},
        {W("InsertQ"), "", {}, row, false},
        {W("InsertQBuh"), "", {}, rowBuh, false},
        {W("SelectDocs"), "", {}, {}, true},
        {W("SelectDocsBuh"), "", {}, {}, true},
        {W("PickChange"), "trade", {{"table", "tableTrade"}}, {{"pick", false}}, false},
        {W("PickChange"), "accounting", {{"table", "tableBuh"}}, {{"pick", true}}, false},
        {W("SpecQ"), "list", {}, {{"Pr_SrCen", true}, {"IdDoc", 1}}, true},
        {W("SpecQ"), "preparation", {{"preparation", "filterPrepare"}}, {{"Pr_SrCen", QVariant()}, {"IdDoc", 11}}, true},
        {W("SpecQ"), "placeholder", {{"preparation", {}}}, {{"Pr_SrCen", false}, {"IdDoc", 11}}, true},
        {W("SpecQBuh"), "list", {}, {{"IdDoc", 1}, {"Pr_SrCen", true}, {"Pr_ONds", false}}, true},
        {W("SpecQBuh"), "preparation", {{"preparation", "filterPrepare"}}, {{"idDoc", 5}, {"Pr_SrCen", false}, {"Pr_ONDS", true}}, true},
        {W("SpecQBuh"), "placeholder", {{"preparation", {}}}, {{"idDoc", 5}, {"Pr_SrCen", false}, {"Pr_ONDS", true}}, true},
        {W("FreeInvNumber"), "", {}, {{"startNum", kNumber}, {"idPlat", demo::kOwnPayerId}, {"idDoc", 1}}, true},
        {W("FreeInvNumberBuh"), "", {}, {{"startNum", kNumber}, {"idPlat", demo::kOwnPayerId}, {"idDoc", 1}}, true},
        // invoice store
        {W("InvInsertQ"), "", {}, invoice, false},
        {W("rosterInsertQ"), "", {}, rosterLine, true},
        {W("descriptionsInsQ"), "", {}, {{"idDesc", 2}, {"idStr", 1}}, false},
        {W("consignorsInsQ"), "", {}, with(key, {{"idPredpr", 11}}), false},
        {W("consigneesInsQ"), "", {}, with(key, {{"idPredpr", 101}}), false},
        {W("documentsInsQ"), "", {}, document, false},
        {W("UpdateDocumentQ"), "", {}, documentUpdate, false},
        {W("CheckDocExistQ"), "", {}, with(key, {{"docNumber", "0000501"}, {"VidDoc", 1}, {"KodSkl", 11}, {"idPredpr", 101}}), true},
        {W("CheckDocInvoicedQ"), "", {}, {{"VidDoc", 9}, {"TwinVidDoc", 1}, {"docNumber", "501"}, {"KodSkl", 11}, {"idPredpr", 101}}, true},
        {W("CheckRefundQ"), "", {}, key, true},
        {W("CheckInvoiceExistQ"), "", {}, key, true},
        {W("completedUpdQ"), "", {}, key, false},
        {W("UpdateInvDescQ"), "invoices", {{"table", "tableInvoices"}}, with(keyShort, {{"description", "Доп. сведения"}}), false},
        {W("UpdateInvForeignInfoQ"), "invoices", {{"table", "tableInvoices"}},
         with(keyShort, {{"pTaxesNumber", "N-1"}, {"pTaxesDate", QDate(2026, 11, 6)}, {"pDeclaration", QVariant()},
                         {"dateRelease", QVariant()}, {"dateActualExport", QVariant()}}), false},
        {W("UpdateVendor"), "invoices", {{"table", "tableInvoices"}, {"set", "setInvoices"}},
         {{"id", 101}, {"vYear", "2026"}, {"vnumber", "1000000077"}, {"Date", QDate(2026, 11, 3)}, {"Sender", demo::kOwnPayerId},
          {"Year", year}, {"number", kNumber}}, false},
        {W("UpdateInvoice"), "invoices", {{"table", "tableInvoices"}},
         {{"invoice", "190542189-2026-1000000000"}, {"Sender", demo::kOwnPayerId}, {"Year", year}, {"number", kNumber}}, false},
        // invoice list
        data2("no filter", std::nullopt),
        data2("subdivision", Written{"subdivision", "filterSubdivision", "11"}),
        data2("recipient", Written{"counterparty", "filterRecipient", "101"}),
        data2("accounting documents", Written{"mode", "filterModeBuh", {}}),
        data2("trade documents", Written{"mode", "filterModeTrade", {}}),
        {W("invoicesSelQ"), "", {}, {}, true},
        {W("rosterStrings"), "", {}, keyShort, true},
        {W("PickChange"), "invoice list", {{"table", "tableOut"}}, {{"pick", true}}, false},
        {W("UpdateInvDescQ"), "list", {{"table", "tableOut"}}, with(keyShort, {{"description", ""}}), false},
        {W("UpdateInvForeignInfoQ"), "list", {{"table", "tableOut"}},
         with(keyShort, {{"pTaxesNumber", QVariant()}, {"pTaxesDate", QVariant()}, {"pDeclaration", "D-1"},
                         {"dateRelease", QDate(2026, 11, 7)}, {"dateActualExport", QDate(2026, 11, 8)}}), false},
        {W("UpdateVendor"), "list", {{"table", "tableOut"}, {"set", "setOther"}},
         {{"id", QVariant()}, {"vYear", QVariant()}, {"vnumber", QVariant()}, {"Date", QVariant()}, {"UNP", QVariant()},
          {"Sender", demo::kOwnPayerId}, {"Year", year}, {"number", kNumber}}, false},
        {W("UpdateInvoice"), "list", {{"table", "tableOut"}},
         {{"invoice", "190542189-2026-1000000000"}, {"Sender", demo::kOwnPayerId}, {"Year", year}, {"number", kNumber}}, false},
        {W("UpdateHistoryNumberQ"), "list", {{"table", "tableOut"}},
         with(keyShort, {{"newNumber", kNumber}}), false},
        // XML detail queries
        {W("consignorsSelQ"), "", {}, key, true},
        {W("consigneesSelQ"), "", {}, key, true},
        {W("documentsSelQ"), "", {}, key, true},
        {W("rosterSelQ"), "", {}, key, true},
        {W("descriptionsSelQ"), "", {}, {{"idStr", 1}}, true},
        // statuses
        {W("StatusUpdateQuery"), "", {}, {{"invsend", demo::kOwnPayerId}, {"invyear", year}, {"invnumb", kNumber},
                                          {"invstat", 3}, {"invstatdate", QDateTime::currentDateTime()}}, false},
        {W("SelectSenderList"), "", {}, period, true},
        {W("SelectInvoicesList"), "all", {{"status", "statusAll"}}, with(period, {{"idSender", demo::kOwnPayerId}}), true},
        {W("SelectInvoicesList"), "not signed", {{"status", "statusNotSigned"}},
         with(period, {{"idSender", demo::kOwnPayerId}}), true},
        {W("SelectXMLSender"), "", {}, {{"UNN", demo::kOwnUnn}, {"dopUNN", 1}}, true},
        {W("UpdateInvoiceStatus"), "", {}, {{"invstat", "5"}, {"invstatdate", "14.11.2026 10:15:00"}, {"invsend", demo::kOwnPayerId},
                                            {"invyear", QString::number(year)}, {"invnumb", kNumber}}, false},
        // list actions
        {W("FreeInvNumberLight"), "", {}, {{"idPlat", demo::kOwnPayerId}, {"Year", QString::number(year)}}, true},
        {W("FreeInvNumberLight"), "own enterprise, server's year",
         {{"declare", "declareYear"}, {"set", "setServerYear"}, {"select", "selectOwnServerYear"}}, {}, true},
        {W("PickQuery"), "", {}, {{"Stat", 9}}, false},
        {W("PickUslugi"), "", {}, {}, false},
        {W("SearchByDocNumber"), "", {}, {{"DNumber", "%501%"}, {"idPlat", demo::kOwnPayerId}}, true},
        {W("NewYearUpdate"), "", {}, {{"StartNumber", kNumber}}, false},
        {W("UpdateHistoryNumberQ"), "history", {{"table", "tableHistory"}},
         with(keyShort, {{"newNumber", kNumber}}), false},
        // settings dialog
        {W("PredprsQ"), "", {}, {}, true},
        {W("DeistSelQ"), "", {}, {}, true},
        {W("DeistChanger"), "trade", {{"flag", "flagTrade"}}, {{"Type", "%Приход%"}, {"Deist", 1}}, true},
        {W("DeistChanger"), "accounting", {{"flag", "flagBuh"}}, {{"Type", "%Расход%"}, {"Deist", 2}}, true},
        {W("ChangePicker"), "trade", {{"flag", "setTrade"}}, {{"Prizn", true}, {"Type", "%Приход%"}, {"Deist", 1}}, false},
        {W("ChangePicker"), "accounting", {{"flag", "setBuh"}}, {{"Prizn", true}, {"Type", "%Расход%"}, {"Deist", 2}}, false},
        {W("DeistChangerPost"), "trade", {{"flag", "setTrade"}}, {{"Prizn", false}, {"idGrOper", 11}}, false},
        {W("DeistChangerPost"), "accounting", {{"flag", "setBuh"}}, {{"Prizn", true}, {"idGrOper", 11}}, false},
        // statistics
        {W("statQ"), "incoming", {{"direction", "directionIncoming"}}, with(period, {{"InvStatus", 0}, {"idPlat", demo::kOwnPayerId}}), true},
        {W("statQ"), "issued", {{"direction", "directionIssued"}}, with(period, {{"InvStatus", 3}, {"idPlat", demo::kOwnPayerId}}), true},
        {W("ListQ"), "all", {{"status", "statusAll"}}, period, true},
        {W("ListQ"), "not final", {{"status", "statusNotFinal"}}, period, true},
        {W("PrintSelect"), "all recipients", {{"recipient", "allRecipients"}}, period, true},
        {W("PrintSelect"), "one recipient", {{"recipient", "filterRecipientBound"}}, with(period, {{"idRecipient", 101}}), true},
        {W("SelectPredpr"), "", {}, {}, true},
        // search and reference dialogs
        {W("SearchQuery"), "lookup by name", {{"scope", "whereLookup"}, {"search", "searchNameBound"}},
         {{"Pattern", "%д'а%"}}, true},
        {W("SearchQuery"), "combo by UNN", {{"scope", "whereCombo"}, {"search", "searchUnnBound"}},
         {{"Pattern", "%1%"}}, true},
        {W("PredprSelQ"), "", {}, {{"UNP", "590011223"}}, true},
        {W("SearchOriginal"), "waybill", {{"where", "whereWaybill"}},
         {{"Date", QDate(2026, 11, 5)}, {"docNumb", "0000501"}, {"idRec", 101}}, true},
        {W("SearchOriginal"), "period", {{"where", "wherePeriod"}}, with(period, {{"idRec", 101}}), true},
        // documents and acts of an invoice
        {W("SelectInvDocuments"), "", {}, keyShort, true},
        {W("UpdateInvDocument"), "", {}, with(key, {{"idDocument", 1}, {"blankCode", "402861"}, {"seria", "АА"}, {"refund", true},
                                                    {"additionalValue", QVariant()}}), false},
        {W("documentsInsQ"), "act", {}, with(key, {{"code", 606}, {"docDate", QDate(2026, 11, 10)}, {"blankCode", QVariant()},
                                                   {"seria", QVariant()}, {"docNumber", "0000012"}, {"VidDoc", 7},
                                                   {"KodSkl", QVariant()}, {"idPredpr", QVariant()}, {"refund", false}}), false},
        {W("UpdateAkt"), "", {}, with(key, {{"newDocDate", QDate(2026, 11, 12)}, {"NewDocNumber", "0000014"}, {"idDocument", 1}}), false},
        {W("DeleteAkt"), "", {}, with(key, {{"idDocument", 1}}), false},
        {W("InvDeleteQ"), "", {}, key, false},
        // classifier
        {QStringLiteral("classifier/SelGroup"), "", {}, {}, true},
        {QStringLiteral("classifier/SelGroupKeys"), "", {}, {}, true},
        {QStringLiteral("classifier/UpdateTarnum"), "", {}, {{"Tarnum", "0706100000"}, {"KodGr", 12}, {"KodPGr", 1}, {"KodVid", 3}}, false},
        {QStringLiteral("classifier/UpdateNull"), "", {}, {}, false},
    };
}

// Each test starts from a freshly made demo database and connection; the plan handle exists only
// in tests that call planHandle().
class SqlCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(1); // the fixed documents only
        // conn is the connection that every Query and raw execute in the tests goes through.
        conn = testing_support::openDemo(*demo);
    }
    void TearDown() override
    {
        // plans stays null unless planHandle() ran. Statements are finalized before sqlite3_close
        // because SQLite will not close a handle that still has unfinalized statements.
        if (plans) {
            db::sqlite::finalizeStatements(plans);
            sqlite3_close(plans);
        }
    }

    // A read-only handle on the demo's files with the programs' functions and Buh attached,
    // for reading query plans; closed with the test.
    sqlite3* planHandle()
    {
        // Opened read-only on the demo's main file, so reading plans cannot change the data the
        // tests use; on failure the test is marked failed, but the handle is still returned.
        if (sqlite3_open_v2(demo->mainFile.toUtf8().constData(), &plans, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(plans);
        // Registering the functions lets translated texts that call them prepare on this handle.
        db::sqlite::registerTsqlExtensions(plans);
        // The Buh file is attached under the schema name Buh, with its path placed between single
        // quotes, so texts that refer to that schema prepare here as they do on the test
        // connection.
        const QByteArray attach = "ATTACH DATABASE '" + demo->buhFile.toUtf8() + "' AS Buh";
        if (sqlite3_exec(plans, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(plans);
        return plans;
    }
    // Set by planHandle() and closed in TearDown.
    sqlite3* plans = nullptr;

    // Loads the component's text, writes its slots in the order listed, then binds its parameters;
    // a slot listed twice, as in data2, is written both times in that order.
    Query prepared(const Step& s)
    {
        Query q = Query::fromSql(*conn, s.component);
        for (const Written& w : s.written) {
            // There are three cases: a null variant puts the placeholder back, a variant with null
            // pasted text is selected as it stands, and otherwise the variant is set with the
            // pasted text at its mark.
            if (w.variant.isNull())
                q.resetSlot(w.slot);
            else if (w.pasted.isNull())
                q.setSlot(w.slot, w.variant);
            else
                q.pasteSlot(w.slot, w.variant, w.pasted);
        }
        // Parameters are set after every slot is written, on the text as the slots left it.
        for (const auto& [k, v] : s.params)
            q.setParam(k, v);
        return q;
    }

    // Opens the query and collects one integer column of every row, IdDoc by default; a set
    // ignores row order and repeated ids.
    QSet<int> ids(Query& q, const char* field = "IdDoc")
    {
        QSet<int> out;
        db::Dataset& d = q.open();
        for (d.first(); !d.eof(); d.next())
            out.insert(int(d.field(QLatin1String(field)).asInt()));
        return out;
    }

    // Runs a parameterless statement on the test connection and returns the first column of the
    // first row as a 64-bit integer; the statement must give at least one row.
    qint64 scalar(const QString& sql) { return conn->execute("test", sql, {}).rows.at(0).at(0).toLongLong(); }

    // Members are destroyed in reverse order, so conn goes before the demo database it was opened
    // on.
    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<db::Connection> conn;
};

// Replays the whole corpus, recording what ran, then checks every component SqlText lists against
// that record.
TEST_F(SqlCorpus, EveryTextAndVariantRuns)
{
    // Holds the component paths and the "component slot=variant" keys of steps that ran without a
    // DbError.
    QSet<QString> covered;
    // e.g. "workstation/DataQ subdivision=filterKodSkl"; a reset slot gives a key ending in "=",
    // which matches no declared variant.
    const auto slotVariant = [](const QString& component, const QString& slot, const QString& variant) {
        return component + u' ' + slot + u'=' + variant;
    };
    for (const Step& s : corpus()) {
        SCOPED_TRACE((s.component + u' ' + s.variant).toStdString());
        try {
            // Any DbError from loading, writing slots, binding or running is caught below for this
            // step alone, and the loop moves on.
            Query q = prepared(s);
            if (s.open)
                q.open();
            else
                q.exec();
            // Recorded only after the run succeeds, so a failing step also shows as a component or
            // variant not run, unless another step covers it.
            covered.insert(s.component);
            for (const Written& w : s.written)
                covered.insert(slotVariant(s.component, w.slot, w.variant));
        } catch (const db::DbError& e) {
            ADD_FAILURE() << s.component.toStdString() << " [" << s.variant.toStdString() << "]: " << e.message().toStdString();
        }
    }
    // Every text loads with its declared slots, and every variant of every slot has run.
    for (const QString& c : db::SqlText::allComponents()) {
        // Each component must have run in at least one step of the corpus.
        EXPECT_TRUE(covered.contains(c)) << "not run: " << c.toStdString();
        try {
            // The component is loaded again to read its declared slots and their variants; a text
            // that fails to load is reported on its own.
            const Query q = Query::fromSql(*conn, c);
            for (const db::QuerySlot& slot : q.declaredSlots())
                for (const auto& [variant, text] : slot.variants)
                    EXPECT_TRUE(covered.contains(slotVariant(c, slot.name, variant)))
                        << "not run: " << slotVariant(c, slot.name, variant).toStdString();
        } catch (const db::DbError& e) {
            ADD_FAILURE() << c.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// Each case binds the period and the own payer plus its filter ids, and ids() compares the IdDoc
// sets without regard to order.
TEST_F(SqlCorpus, DocumentQueriesListTheOfferedDocumentsOfTheDayFirstPeriod)
{
    // Worked out from the fixed demo documents: kind, subdivision, counterparty's payer,
    // report number, operation-group flags and lines.
    struct Case {
        const char* component;
        std::vector<Written> filters;
        db::Params ids;
        QSet<int> expected;
    };
    // Each filter narrows the unfiltered list: e.g. DataQBuh with subdivision 13 gives documents
    // 5, 6 and 15, and adding counterparty 103 leaves only 15.
    const Case cases[] = {
        {"DataQ", {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20, 21}},
        {"DataQ", {{"subdivision", "filterKodSkl"}}, {{"Subdivision", 11}}, {1, 7, 14, 15}},
        {"DataQ", {{"counterparty", "filterRecipient"}}, {{"Counterparty", 101}}, {1, 4, 11}},
        {"DataQ", {{"onlyReport", "filterOnlyReport"}}, {}, {1, 4, 7, 18}},
        {"DataQBuh", {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 18, 19}},
        {"DataQBuh", {{"subdivision", "filterKodSkl"}}, {{"Subdivision", 13}}, {5, 6, 15}},
        {"DataQBuh", {{"subdivision", "filterKodSkl"}, {"counterparty", "filterRecipient"}},
         {{"Subdivision", 13}, {"Counterparty", 103}}, {15}},
    };
    for (const Case& c : cases) {
        // Built fresh for each case, so one case's filter ids are not bound in the next.
        db::Params params{{"First", kFirst}, {"Second", kSecond}, {"idPlat", demo::kOwnPayerId}};
        params.insert(params.end(), c.ids.begin(), c.ids.end());
        Step s{W(c.component), "", c.filters, params, true};
        // Slots and parameters go through the same prepared() path the corpus replay uses.
        Query q = prepared(s);
        EXPECT_EQ(ids(q), c.expected) << c.component << " with " << c.filters.size() << " filters";
    }
    // The first and the last day of the period are inside it; a period of one day lists its documents.
    Query oneDay = prepared({W("DataQ"), "", {}, {{"First", QDate(2026, 11, 30)}, {"Second", QDate(2026, 11, 30)}}, true});
    // Bound after prepared() returns, adding idPlat to the one-day period's parameters.
    oneDay.setParam("idPlat", demo::kOwnPayerId);
    EXPECT_EQ(ids(oneDay), QSet<int>{20});
}

TEST_F(SqlCorpus, NumberingTakesTheStartNumberThenTheNextFreeOne)
{
    const int year = currentYear();
    // Opens FreeInvNumber for a document and returns the number and compilingYear of its first
    // row.
    auto freeNumber = [&](int idDoc) {
        Query q = prepared({W("FreeInvNumber"), "", {}, {{"startNum", kNumber}, {"idPlat", demo::kOwnPayerId}, {"idDoc", idDoc}}, true});
        db::Dataset& d = q.open();
        return std::pair<qint64, qint64>(d.field("number").asInt(), d.field("compilingYear").asInt());
    };
    // With no stored invoice of the own payer this year, the start number comes back, with the
    // current year.
    EXPECT_EQ(freeNumber(1), std::make_pair(kNumber, qint64(year)));
    // Another workstation's invoice of this sender and year: the next number follows it.
    conn->execute("test", QStringLiteral("INSERT INTO history(idSender, compilingYear, number) VALUES (%1, %2, 1000000041)")
                              .arg(demo::kOwnPayerId).arg(year), {});
    // The history row 1000000041 makes the next number 1000000042, one past it.
    EXPECT_EQ(freeNumber(1), std::make_pair(qint64(1000000042), qint64(year)));
}

// The numbering's SQLite twins give the rows of their T-SQL texts: a valid stored invoice of
// the document, one cancelled (status 6), two valid ones, a consignor or consignee of another
// enterprise, and documents without any.
TEST_F(SqlCorpus, NumberingTwinsGiveTheRowsOfTheirTexts)
{
    const int year = currentYear();
    // Stored invoice `number` for the document `idDoc` of a side, its history status, and
    // the consignor/consignee ids shifted by `otherConsignor`/`otherConsignee`.
    auto store = [&](bool buh, int idDoc, qint64 number, QVariant status, int otherConsignor, int otherConsignee) {
        // Reads the document's kind, seven-digit number, subdivision and enterprise from the
        // side's own tables, so the stored document matches it. For example, NumDoc 501 becomes
        // "0000501", because RIGHT keeps the last seven characters of the zero-prefixed text.
        const QString source = buh
            ? QStringLiteral("SELECT DC.IdTipDoc, DC.NumDocTov, Ot.IdPredprOb, DC.idPredprPar FROM Buh..tbTovOt DC "
                             "INNER JOIN Buh..tbTovOtSh Ot ON DC.IdTovOt = Ot.IdTovOt WHERE DC.idDoc = %1")
            : QStringLiteral("SELECT VidDoc, RIGHT('0000000' + CAST(NumDoc AS varchar), 7), KodSkl, idPredpr "
                             "FROM DocCaption WHERE idDoc = %1");
        const db::RawResult doc = conn->execute("test", source.arg(idDoc), {});
        // The source document must exist exactly once; otherwise the assertion fails and the
        // lambda returns before storing anything.
        ASSERT_EQ(doc.rows.size(), 1u);
        const auto& r = doc.rows[0];
        // Every statement below is bound by the same s, y, n key, and with() appends it to each
        // statement's own parameters.
        const db::Params key{{"s", demo::kOwnPayerId}, {"y", year}, {"n", number}};
        auto with = [&](db::Params extra) {
            extra.insert(extra.end(), key.begin(), key.end());
            return extra;
        };
        // A completed invoice of the own payer dated in this year; its totals are zero, since only
        // the numbering texts read it in this test.
        conn->execute("test", QStringLiteral(
            "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider, providerStatus,"
            " specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat, totalCost, completed)"
            " VALUES (:s, :y, :n, 1, :d, :s, 1, 0, 101, 1, 0, 0, 0, 0, 1)"), with({{"d", QDate(year, 1, 15)}}));
        // The status goes onto the history row of the same key; a null QVariant sets it to NULL.
        conn->execute("test", QStringLiteral("UPDATE history SET invStatus = :st WHERE idSender = :s AND compilingYear = :y AND number = :n"),
                      with({{"st", status}}));
        conn->execute("test", QStringLiteral(
            "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
            " VALUES (:s, :y, :n, 603, :d, :doc, :vid, :skl, :pr, 0)"),
            with({{"d", QDate(year, 1, 15)}, {"doc", r[1]}, {"vid", r[0]}, {"skl", r[2]}, {"pr", r[3]}}));
        // Adding 1000 to the subdivision or enterprise id makes the consignor or consignee another
        // enterprise's; adding 0 keeps the document's own.
        conn->execute("test", QStringLiteral("INSERT INTO consignors VALUES (:s, :y, :n, :id)"),
                      with({{"id", r[2].toLongLong() + otherConsignor}}));
        conn->execute("test", QStringLiteral("INSERT INTO consignees VALUES (:s, :y, :n, :id)"),
                      with({{"id", r[3].toLongLong() + otherConsignee}}));
    };
    // Both sides get the same cases, with Buh numbers 10 higher. Document 1 has one valid invoice,
    // 2 has one with status 6, and 3 has two (statuses 2 and null). Document 4 has a foreign
    // consignor, 5 a foreign consignee, and 6 and 7 have none.
    for (bool buh : {false, true}) {
        // buh converts to 0 or 1, so the trade invoice of document 1 is 500000001 and the Buh one
        // is 500000011.
        store(buh, 1, 500000001 + buh * 10, QVariant(), 0, 0);
        store(buh, 2, 500000002 + buh * 10, 6, 0, 0);
        store(buh, 3, 500000003 + buh * 10, 2, 0, 0);
        store(buh, 3, 500000004 + buh * 10, QVariant(), 0, 0);
        store(buh, 4, 500000005 + buh * 10, QVariant(), 1000, 0);
        store(buh, 5, 500000006 + buh * 10, QVariant(), 0, 1000);
    }
    using Rows = QList<std::pair<qint64, qint64>>;
    // Runs the twin when original is false and the T-SQL text when true, returning sorted
    // number/year pairs so that the two can be compared row for row.
    auto numbers = [&](const char* component, int idDoc, bool original) {
        Query q = prepared({W(component), "", {}, {{"startNum", kNumber}, {"idPlat", demo::kOwnPayerId}, {"idDoc", idDoc}}, true});
        if (original)
            q.sql() << QString(); // a text no longer the built-in one runs as it stands
        Rows out;
        db::Dataset& d = q.open();
        for (d.first(); !d.eof(); d.next())
            out << std::pair(d.field("number").asInt(), d.field("compilingYear").asInt());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const char* component : {"FreeInvNumber", "FreeInvNumberBuh"}) {
        // Documents 6 and 7 have no stored invoice, so their rows compare what both give for a
        // document without one.
        for (int idDoc = 1; idDoc <= 7; ++idDoc) {
            SCOPED_TRACE(std::string(component) + " idDoc " + std::to_string(idDoc));
            EXPECT_EQ(numbers(component, idDoc, false), numbers(component, idDoc, true));
        }
        // 10 for the Buh component, matching the offset the loop gave that side's numbers.
        const qint64 buh = QLatin1String(component).endsWith(QLatin1String("Buh")) ? 10 : 0;
        // Document 1 gives its own stored invoice, and document 3 gives both of its invoices,
        // sorted.
        EXPECT_EQ(numbers(component, 1, false), (Rows{{500000001 + buh, year}}));
        EXPECT_EQ(numbers(component, 3, false), (Rows{{500000003 + buh, year}, {500000004 + buh, year}}));
        // Document 2's only invoice has status 6, so it is not returned. The row is one past the
        // highest number stored above, 500000016 + 1, the same for both components, since both
        // sides were stored before either is queried.
        EXPECT_EQ(numbers(component, 2, false), (Rows{{500000017, year}}));
    }
}

TEST_F(SqlCorpus, StoreWritersKeepTheirContracts)
{
    // With open it returns the first field of the current row after open(); otherwise it execs and
    // returns a null QVariant.
    auto run = [&](const char* component, const db::Params& p, bool open = false) {
        Query q = prepared({W(component), "", {}, p, open});
        if (open) {
            q.open();
            return q.data().field(0).value();
        }
        q.exec();
        return QVariant();
    };
    const int year = currentYear();
    const db::Params key{{"idSender", demo::kOwnPayerId}, {"compilingYear", year}, {"number", kNumber}};
    db::Params consignor = key;
    consignor.emplace_back("idPredpr", 11);
    // The same consignor written twice for the same invoice must leave one row, not two.
    run("consignorsInsQ", consignor);
    run("consignorsInsQ", consignor);
    EXPECT_EQ(scalar("SELECT count(*) FROM consignors"), 1);

    // A line with nulls in its optional fields, reused unchanged for both inserts.
    db::Params line = key;
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"pnt", QVariant()}, {"itemNumber", 1}, {"name", "x"}, {"code", QVariant()}, {"code_oced", QVariant()},
             {"units", QVariant()}, {"count", 1}, {"price", 1}, {"cost", 1}, {"summaExcise", QVariant()}, {"rate", 20},
             {"idRateType", 1}, {"summaVat", 0.2}, {"costVat", 1.2}})
        line.emplace_back(QString::fromLatin1(k), v);
    // rosterInsertQ gives back the new line's idStr as its first field.
    const qint64 first = run("rosterInsertQ", line, true).toLongLong();
    const qint64 second = run("rosterInsertQ", line, true).toLongLong();
    EXPECT_GT(first, 0);
    // The ids follow each other: the second insert gets first + 1, which is also the table's
    // highest idStr.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(idStr) FROM roster")), second);
}

} // namespace

namespace {
// The steps of SQLite's query plans for the statements of a translated batch (with or without
// its SELECT ... INTO), typed by the handle's columns and the step's parameters.
QStringList planSteps(sqlite3* h, const QString& batch, bool withSelectInto, const db::Params& params)
{
    // The catalogue and run environment give the translator the handle's column types and the
    // step's parameter values.
    const db::sqlite::Catalogue catalogue(h);
    const db::sqlite::RunEnvironment env(catalogue, params);
    QStringList steps;
    for (const tsql::Node& n : tsql::translateUncached(batch, &env).nodes) {
        // Only plain SQL nodes are planned, plus SELECT ... INTO nodes when asked for; other node
        // kinds are skipped.
        if (n.kind != tsql::Node::Kind::Sql && !(withSelectInto && n.kind == tsql::Node::Kind::SelectInto))
            continue;
        sqlite3_stmt* st = nullptr;
        // EXPLAIN QUERY PLAN prepares the statement without running it, so writers in the batch
        // change nothing on the handle.
        if (sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + n.sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(h);
            // A failed prepare is reported and the node is skipped; finalizing a null statement
            // does nothing.
            sqlite3_finalize(st);
            continue;
        }
        // Column 3 of EXPLAIN QUERY PLAN is the step's detail text, such as "SEARCH d USING INDEX
        // ...".
        while (sqlite3_step(st) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
    }
    return steps;
}
} // namespace

// Every text that looks for a document's invoice reaches documents through the padded-number
// index: neither a scan of every stored invoice nor a derived table materialised per call
// (the numbering runs its SQLite twin), nor an automatic index built for each list.
TEST_F(SqlCorpus, InvoiceLookupsOfDocumentsGoThroughTheNumberIndex)
{
    sqlite3* const h = planHandle();
    // The alias each text gives documents.
    const std::pair<const char*, const char*> texts[] = {{"DataQ", "documents"}, {"DataQBuh", "documents"},
                                                         {"CheckDocInvoicedQ", "d"}, {"FreeInvNumber", "esf"},
                                                         {"FreeInvNumberBuh", "esf"}};
    // The first corpus step of each component supplies the slots and parameters, so DataQ is
    // planned with its unfiltered step.
    const std::vector<Step> all = corpus();
    for (const auto& [component, alias] : texts) {
        SCOPED_TRACE(component);
        const auto step = std::find_if(all.begin(), all.end(), [&](const Step& s) { return s.component == W(component); });
        ASSERT_NE(step, all.end());
        // On the embedded connection prepared() yields the twin for FreeInvNumber and
        // FreeInvNumberBuh, so the twins are what get planned.
        const QStringList steps = planSteps(h, prepared(*step).text(), false, step->params);
        // Spaces on both sides match the alias as a whole word in a detail such as "SEARCH esf
        // USING INDEX ...".
        const QString onDocuments = QStringLiteral(" %1 ").arg(QLatin1String(alias));
        int lookups = 0;
        for (const QString& step : steps) {
            // MATERIALIZE marks a derived table built per call and AUTOMATIC an index built for
            // the statement; neither may appear in any step.
            EXPECT_FALSE(step.startsWith(QLatin1String("MATERIALIZE"))) << step.toStdString();
            EXPECT_FALSE(step.contains(QLatin1String("AUTOMATIC"))) << step.toStdString();
            if (!step.contains(onDocuments))
                continue;
            ++lookups;
            // A step on documents must search through ixDocumentsMatch, with the padded-number
            // expression and VidDoc as its first constraints.
            EXPECT_TRUE(step.startsWith(QLatin1String("SEARCH") + onDocuments + QLatin1String("USING INDEX ixDocumentsMatch"))
                        && step.contains(QLatin1String("(<expr>=? AND VidDoc=?")))
                << step.toStdString();
        }
        // At least one step must reach documents, so a text whose plan never touches documents
        // fails here instead of passing with nothing checked.
        EXPECT_GE(lookups, 1) << steps.join(u'|').toStdString();
    }
}

namespace {

// The steps of the period lists and of the clean-up of unfinished invoices, as the corpus
// runs them.
std::vector<Step> periodSteps()
{
    // These components are taken with every step they have; SearchOriginal contributes only its
    // period variant.
    const QStringList components{W("Data2Q"), W("ListQ"), W("statQ"), W("PrintSelect"), W("SelectInvoicesList"),
                                 W("SelectSenderList"), W("invoicesDelQ")};
    std::vector<Step> out;
    // Keeps corpus order, so the five Data2Q filter variants come along in the order they are
    // listed.
    for (const Step& s : corpus())
        if (components.contains(s.component) || (s.component == W("SearchOriginal") && s.variant == "period"))
            out.push_back(s);
    return out;
}

} // namespace

// However many invoices are stored, the period lists reach those of their period through an
// index on its dates (or the unfinished ones through theirs): no step walks every stored
// invoice, history row or document, nor every one of the own sender.
TEST_F(SqlCorpus, PeriodListsReachOnlyThePeriodsInvoices)
{
    sqlite3* const h = planHandle();
    // The names the texts give invoices, history and documents.
    const QStringList shared{"invoices", "inv", "i", "history", "his", "h", "documents", "doc"};
    const QStringList periodIndexes{"ixInvoicesPeriod", "ixInvoicesSenderPeriod", "ixDocumentsPeriod",
                                    "ixDocumentsSenderPeriod", "ixInvoicesIncomplete"};
    for (const Step& s : periodSteps()) {
        SCOPED_TRACE((s.component + u' ' + s.variant).toStdString());
        // planSteps is asked for SELECT ... INTO nodes as well, so they are checked with the rest
        // of the batch.
        const QStringList steps = planSteps(h, prepared(s).text(), true, s.params);
        bool throughPeriod = false;
        for (const QString& step : steps) {
            // The second word of a detail such as "SEARCH inv USING INDEX ..." is the table or
            // alias; steps on other tables are skipped.
            const QStringList words = step.split(u' ');
            if (words.size() < 2 || !shared.contains(words[1]))
                continue;
            // A SCAN on one of these tables walks every row it holds.
            EXPECT_FALSE(words[0] == QLatin1String("SCAN")) << step.toStdString();
            // A search constrained only by idSender reaches every invoice of the own sender.
            EXPECT_FALSE(step.endsWith(QLatin1String("(idSender=?)"))) << step.toStdString();
            // One step through a period index anywhere in the batch is enough to satisfy the check
            // below.
            for (const QString& index : periodIndexes)
                throughPeriod = throughPeriod || step.contains(QLatin1String(" INDEX ") + index + u' ');
        }
        EXPECT_TRUE(throughPeriod) << steps.join(u'|').toStdString();
    }
}

// A text's SQLite twin is chosen by the component that loads the text, never by matching
// text: loaded on the embedded engine the component runs its twin, with the lines the caller
// writes; on SQL Server the text as written; the same text run as a batch of its own runs
// as it stands. Each twin is compared with its text on the demo in the tests around.
TEST_F(SqlCorpus, SqliteTwinsAreChosenByTheComponentsName)
{
    // Exactly these three components have twins, in this order.
    EXPECT_EQ(db::SqlText::twinned(), (QStringList{W("Data2Q"), W("FreeInvNumber"), W("FreeInvNumberBuh")}));
    // Configured but not opened; loading a text from it shows what a server-side connection gets.
    db::Connection server;
    server.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=nowhere;Initial Catalog=none"));
    for (const QString& path : db::SqlText::twinned()) {
        SCOPED_TRACE(path.toStdString());
        const Query embedded = Query::fromSql(*conn, path);
        // On the embedded connection text() is the twin, while sql() still holds the T-SQL lines.
        EXPECT_EQ(embedded.text(), db::SqlText::twinLines(path)->join(u'\n'));
        EXPECT_EQ(embedded.sql(), db::SqlText::lines(path));
        // A server-side connection gets the T-SQL lines as written.
        EXPECT_EQ(Query::fromSql(server, path).text(), db::SqlText::lines(path).join(u'\n'));
    }
    // The lines a caller writes go into the twin, in the same slots.
    const std::vector<Step> period = periodSteps();
    // The unfiltered Data2Q step, the first of the period steps.
    const auto data2 = std::find_if(period.begin(), period.end(), [](const Step& s) { return s.component == W("Data2Q"); });
    ASSERT_NE(data2, period.end());
    Query list = prepared(*data2);
    // The pasted own payer id lands in the twin's SET line, and the twin's row-value IN is there
    // too, so the slots were written into the twin.
    EXPECT_TRUE(list.text().contains(QStringLiteral("SET @idPlat = %1").arg(demo::kOwnPayerId))) << list.text().toStdString();
    EXPECT_TRUE(list.text().contains(QLatin1String("(inv.idSender, inv.compilingYear, inv.number) IN")));
    // A line of a twin of another length written: the text runs as it then stands.
    Query numbering = Query::fromSql(*conn, W("FreeInvNumber"));
    numbering.setLine(0, QStringLiteral("DECLARE @YEAR int"));
    EXPECT_EQ(numbering.text(), QStringList(db::SqlText::lines(W("FreeInvNumber"))).replaceInStrings(
                                    QStringLiteral("DECLARE @YEAR smallint"), QStringLiteral("DECLARE @YEAR int")).join(u'\n'));
    // The text of a component with a twin, run as a batch of its own, is not swapped.
    sqlite3* const h = planHandle();
    // The same kind of environment planSteps uses, here with no parameters.
    const db::sqlite::Catalogue catalogue(h);
    const db::Params none;
    const db::sqlite::RunEnvironment env(catalogue, none);
    // Translates a batch and reports whether any node's SQL holds UNION ALL, which only the twin's
    // translation shows below.
    auto runsUnionAll = [&](const QString& text) {
        bool found = false;
        for (const tsql::Node& n : tsql::translate(text, &env)->nodes)
            found = found || n.sql.contains(QLatin1String("UNION ALL"));
        return found;
    };
    // The T-SQL text translated on its own has no UNION ALL, so the translator does not swap in a
    // twin by matching text.
    EXPECT_FALSE(runsUnionAll(db::SqlText::lines(W("FreeInvNumber")).join(u'\n')));
    EXPECT_TRUE(runsUnionAll(db::SqlText::twinLines(W("FreeInvNumber"))->join(u'\n')));
}

// The invoice list's SQLite twin lists what its T-SQL text lists, with every filter: invoices
// with a document in the period (once, however many), none whose only document there is an
// act, is outside it, or belongs to another sender, and no annulled one.
TEST_F(SqlCorpus, TheInvoiceListTwinGivesTheRowsOfItsText)
{
    // One document of a stored invoice: its date, kind and subdivision.
    struct Doc {
        QDate date;
        int vidDoc;
        int kodSkl;
    };
    // Stores an invoice of the given sender in a fixed year, sets its history status, and stores
    // its documents and one consignor.
    auto store = [&](int sender, qint64 number, QDate transaction, QVariant status, int recipient,
                     const std::vector<Doc>& docs) {
        const db::Params key{{"s", sender}, {"y", 2026}, {"n", number}};
        auto with = [&](db::Params extra) {
            extra.insert(extra.end(), key.begin(), key.end());
            return extra;
        };
        conn->execute("test", QStringLiteral(
            "INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction, idProvider, providerStatus,"
            " specialDealGoods, idRecipient, recipientStatus, totalCostVat, totalExcise, totalVat, totalCost, completed)"
            " VALUES (:s, :y, :n, 1, :d, :s, 1, 0, :r, 1, 12, 0, 2, 10, 1)"), with({{"d", transaction}, {"r", recipient}}));
        conn->execute("test", QStringLiteral("UPDATE history SET invStatus = :st WHERE idSender = :s AND compilingYear = :y AND number = :n"),
                      with({{"st", status}}));
        // k numbers the invoice's documents from 1. The document number is the invoice number's
        // last three digits times ten plus k, padded to seven digits; e.g. 700000006's second
        // document is "0000062".
        int k = 0;
        for (const Doc& d : docs)
            conn->execute("test", QStringLiteral(
                "INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, KodSkl, idPredpr, refund)"
                " VALUES (:s, :y, :n, 602, :d, :doc, :vid, :skl, :r, 0)"),
                with({{"d", d.date}, {"doc", QStringLiteral("%1").arg(number % 1000 * 10 + ++k, 7, 10, QChar(u'0'))},
                      {"vid", d.vidDoc}, {"skl", d.kodSkl}, {"r", recipient}}));
        // The consignor is the first document's subdivision, or 11 for an invoice without
        // documents.
        conn->execute("test", QStringLiteral("INSERT INTO consignors VALUES (:s, :y, :n, :id)"),
                      with({{"id", docs.empty() ? 11 : docs.front().kodSkl}}));
    };
    const int own = demo::kOwnPayerId;
    // in lies inside the period, out before it, last on its last day, and after just past it.
    const QDate in(2026, 11, 10), out(2026, 10, 31), last(2026, 11, 30), after(2026, 12, 1);
    store(own, 700000001, in, QVariant(), 101, {{in, 1, 11}});                     // listed
    store(own, 700000002, in, QVariant(), 102, {{out, 2, 12}});                    // its document outside
    store(own, 700000003, in, QVariant(), 101, {{in, 7, 11}});                     // only an act inside
    store(own + 1, 700000004, in, QVariant(), 101, {{in, 1, 11}});                 // another sender
    store(own, 700000005, in, 6, 101, {{in, 1, 11}});                              // annulled
    store(own, 700000006, out, 3, 103, {{in, 9, 13}, {last, 10, 13}});             // two documents inside
    store(own, 700000007, in, 7, 101, {{after, 2, 11}, {in, 6, 11}, {in, 7, 12}}); // annulled, one inside
    store(own, 700000008, in, 2, 102, {{after, 2, 12}, {in, 10, 12}, {out, 1, 12}}); // one inside of three
    store(own, 700000009, out, QVariant(), 101, {});                               // no document

    using Rows = std::vector<QStringList>;
    // Execs the query, then reads #invoicesout back through the same connection. Null cells are
    // written as NULL, and rows are sorted so that row order does not matter.
    auto listed = [&](Query& q) {
        q.exec();
        Rows rows;
        for (const auto& r : conn->execute("test", "SELECT * FROM #invoicesout", {}).rows) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            rows.push_back(cells);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Counts the Data2Q variants seen, so a variant dropped from the corpus fails the final check.
    int variants = 0;
    for (const Step& s : periodSteps()) {
        if (s.component != W("Data2Q"))
            continue;
        SCOPED_TRACE(s.variant.toStdString());
        ++variants;
        Query twin = prepared(s);
        // Two queries from the same step: twin stays the twin, while text is turned into the T-SQL
        // text by the next line.
        Query text = prepared(s);
        text.sql() << QString(); // a text no longer the built-in one runs as it stands
        const Rows fromTwin = listed(twin);
        // Each listed() call runs its query before reading the table, so each row set is read
        // right after its own query has run.
        EXPECT_EQ(fromTwin, listed(text));
        // Only the unfiltered run is checked against the hand-worked invoice numbers.
        if (s.variant == "no filter") {
            QSet<qint64> numbers;
            for (const QStringList& r : fromTwin)
                if (r.at(4).toLongLong() >= 700000000)
                    numbers.insert(r.at(4).toLongLong());
            // Keeping numbers from 700000000 up leaves the invoices stored above, and of them 1, 6
            // and 8 are listed. Invoice 6 has two documents in the period but appears once, and 8
            // has one document inside out of three.
            EXPECT_EQ(numbers, (QSet<qint64>{700000001, 700000006, 700000008}));
        }
    }
    // periodSteps() must have given all five Data2Q steps of the corpus.
    EXPECT_EQ(variants, 5);
}
