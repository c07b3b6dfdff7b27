// The portal status worker on the demo database with a scripted connector: every path of
// the run (connector missing, login and connect refused, proxy, final statuses, status
// words, Verify failing, unreadable status objects, errors raised by the connector, no
// memo), its effects in the main thread, the status panel of the invoice tab, two runs at
// once, and closing the program during a run.

#include "PortalConnector.h"
#include "Query.h"
#include "TestSupport.h"
#include "UtilUnit.h"
#include "uDM.h"
#include "uMain.h"
#include "uStatistic.h"
#include "uThreadStatus.h"
#include "ui/EnableHolds.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"
#include "ui/WorkerThread.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sqlite3.h>

// Gives GoogleTest a printer for QString inside the Qt namespace, where argument-dependent lookup
// finds it, so failed comparisons show the text rather than raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using testing_support::waitFor;
using testing_support::writeFile;

// Creates the test application on first use and returns it afterwards; the fixture calls it once
// per suite, before any widget is built.
QApplication* app() { return testing_support::ensureApplication(); }
// Tells whether the caller runs in the application's thread. The tests use it to show that
// connector calls happen in the worker and message boxes in the main thread.
bool inGuiThread() { return QThread::currentThread() == app()->thread(); }

// Converts a UTF-8 literal; all the Russian texts the run shows are built through it.
QString u8(const char* s) { return QString::fromUtf8(s); }
// Builds the full invoice number the worker passes to GetStatus from the bare number, padded by
// ZeroPad. The scripted GetStatus reads the number back from the last ten characters, so the
// padding must be ten wide.
QString full(qint64 number) { return QStringLiteral("190542189-2026-") + ZeroPad(10, number); }
// The address as text, in the form the scripted Connect writes into the call log.
const QString kAddress = kPortalServiceAddress.toString();

// ---- the scripted connector: answers from a table ----------------------------------------

struct Answer {
    // Valid answers with the word and message; VerifyFails makes Verify return 1; NullObject makes
    // GetStatus return no object; ReadFault throws from Verify; ReadFaultOnStatus passes Verify
    // but throws from status(); Raises makes GetStatus itself throw a connector error.
    enum Kind { Valid, VerifyFails, NullObject, ReadFault, ReadFaultOnStatus, Raises };
    // A default Answer is a valid COMPLETED with its message, which the walk cases expect to be
    // stored as code 3.
    Kind kind = Valid;
    QString word = QStringLiteral("COMPLETED");
    QString message = u8("Выставлен");
};

// Return values and behaviour for one connector. Login and Connect answer 0 in every case that
// gets through; the refused cases set 5 and -1.
struct Script {
    int login = 0;
    int connect = 0;
    std::map<qint64, Answer> answers = {};   // by invoice number; others answer the default
    // Text the worker should show as a box after a failing Verify.
    QString lastError = u8("Сертификат отозван");
    QString setProxyRaises = {};             // SetProxy raises an error with this text
    // 0 means no gate. The connector increments its counter before comparing, so the first call
    // already sees 1 and a count of 0 is never matched.
    int gateAt = 0;                          // this GetStatus call (1-based) waits at the gate
    // Runs after the gate and before the answer is looked up, so a test can act while an invoice
    // is being asked.
    std::function<void()> onGetStatus = {};  // called in the worker by each GetStatus
};

// What the connectors of a test were asked, in order, and from which threads.
struct CallLog {
    std::mutex m;
    std::vector<QString> calls;
    // Sticky: one call from the GUI thread keeps it true for the rest of the log.
    bool anyInGuiThread = false;
    // Incremented by the registered maker each time the worker creates a connector.
    int connectors = 0;
    // Handshake for a gated GetStatus: the connector releases atGate, then blocks on gate. The
    // test polls atGate, inspects the paused run, then releases gate to let the worker continue.
    QSemaphore gate;
    QSemaphore atGate;

    // Records the call text and whether this call came from the GUI thread.
    void add(const QString& call)
    {
        std::lock_guard lock(m);
        calls.push_back(call);
        anyInGuiThread = anyInGuiThread || inGuiThread();
    }
    // Returns a copy taken under the lock, so the caller can compare it while the worker may still
    // append.
    std::vector<QString> taken()
    {
        std::lock_guard lock(m);
        return calls;
    }
    // Counts calls whose text starts with the prefix, e.g. "GetStatus" for all invoices asked,
    // whatever their numbers.
    int count(const QString& prefix)
    {
        std::lock_guard lock(m);
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
    }
};

// Status object built from one Answer; it holds its own copy, so later changes to the Script do
// not affect it.
class ScriptedStatus : public IInvVatStatus {
public:
    explicit ScriptedStatus(Answer a) : a_(std::move(a)) {}
    // Returns 0 for every kind but VerifyFails, which returns 1; ReadFault throws here instead,
    // before any word is read.
    int Verify() override
    {
        if (a_.kind == Answer::ReadFault)
            throw EStatusReadFault(QStringLiteral("read fault"));
        return a_.kind == Answer::VerifyFails ? 1 : 0;
    }
    QString Message() override { return a_.message; }
    // Only ReadFaultOnStatus throws here, so that kind passes Verify and faults at the word.
    QString status() override
    {
        if (a_.kind == Answer::ReadFaultOnStatus)
            throw EStatusReadFault(QStringLiteral("read fault"));
        return a_.word;
    }

private:
    Answer a_;
};

// Each method first logs its call with its arguments and then answers from the shared Script.
// GetStatus also drives the gate and the per-call hook.
class ScriptedConnector : public IEVatService {
public:
    ScriptedConnector(std::shared_ptr<Script> s, std::shared_ptr<CallLog> log) : s_(std::move(s)), log_(std::move(log)) {}
    int Login(const QString& text, int mode) override
    {
        // The expected log entry is "Login(,0)", so the worker logs in with empty text and mode 0.
        log_->add(QStringLiteral("Login(%1,%2)").arg(text).arg(mode));
        return s_->login;
    }
    void SetProxy(const QString& ip, const QString& port, const QString& user, const QString& password,
                  const QString& mode) override
    {
        // The log keeps the password so the tests can check exactly what was passed; an error
        // raised here carries the Script's text, which may contain that password.
        log_->add(QStringLiteral("SetProxy(%1,%2,%3,%4,%5)").arg(ip, port, user, password, mode));
        if (!s_->setProxyRaises.isEmpty())
            throw EConnectorError(s_->setProxyRaises);
    }
    int Connect(const QString& address) override
    {
        log_->add(QStringLiteral("Connect(%1)").arg(address));
        return s_->connect;
    }
    // Order inside a call: log, optional gate, optional hook, answer lookup. Then it throws,
    // returns no object, or returns a scripted status object.
    std::shared_ptr<IInvVatStatus> GetStatus(const QString& fullNumber) override
    {
        log_->add(QStringLiteral("GetStatus(%1)").arg(fullNumber));
        // asked_ belongs to this connector, so each of two overlapping runs counts its own calls
        // from 1.
        if (++asked_ == s_->gateAt) {
            log_->atGate.release();
            log_->gate.acquire();
        }
        if (s_->onGetStatus)
            s_->onGetStatus();
        // Recovers the bare number from the last ten characters, e.g. "…-0000000022" gives 22.
        // Numbers not in the table fall back to a default Answer.
        const auto it = s_->answers.find(fullNumber.right(10).toLongLong());
        const Answer a = it == s_->answers.end() ? Answer{} : it->second;
        if (a.kind == Answer::Raises)
            throw EConnectorError(u8("Сбой вызова GetStatus"));
        if (a.kind == Answer::NullObject)
            return nullptr;
        return std::make_shared<ScriptedStatus>(a);
    }
    QString LastError() override
    {
        log_->add(QStringLiteral("LastError"));
        return s_->lastError;
    }

private:
    std::shared_ptr<Script> s_;
    std::shared_ptr<CallLog> log_;
    // Number of GetStatus calls made on this connector so far.
    int asked_ = 0;
};

// ---- invoices and their history rows ----------------------------------------------------

struct Row {
    // Bare invoice number; insert writes it as both invoice and document number.
    qint64 number;
    // Written with a fixed old StatusDate when set. Left as nullopt, the history row is not
    // touched.
    std::optional<int> status;   // history.invStatus before the run (NULL when none)
    // When false, insert deletes the invoice's history row, the case where the run has nowhere to
    // store an answer.
    bool history = true;         // false: the invoice has no history row
};

// One message box as the hook saw it, including the thread it was shown from.
struct Box {
    ui::BoxKind kind;
    QString text;
    bool inGuiThread;
};

class StatusWorker : public ::testing::Test {
protected:
    // Creates the application once for the suite, before any test builds widgets.
    static void SetUpTestSuite() { app(); }

    // Per test: fresh demo database, an ini file with Remote=0 so the status panel button can be
    // enabled, and a message hook. The hook records each box and answers Ok, so no modal dialog
    // blocks; it may be called from any thread, hence the mutex. Last comes a workstation whose
    // pickers cover November 2026, where every inserted invoice is dated.
    void SetUp() override
    {
        demo = testing_support::makeDemoDb(0);
        writeFile(QDir(demo->dir.path()).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n[Status]\r\nRemote=0\r\n");
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            std::lock_guard lock(boxMutex);
            boxes.push_back({kind, text, inGuiThread()});
            return QMessageBox::Ok;
        });
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
        w->FirstPicker->setDate(QDate(2026, 11, 1));
        w->SecondPicker->setDate(QDate(2026, 11, 30));
    }

    // The workstation goes first, while the maker and hook still exist. Clearing the maker leaves
    // the next test with no connector unless it calls script.
    void TearDown() override
    {
        ws.reset();
        RegisterConnectorMaker(kConnectorProgId.toString(), {});
        ui::setMessageHook({});
    }

    // Registers the scripted connector under the connector's ProgID.
    void script(const Script& s)
    {
        auto shared = std::make_shared<Script>(s);
        RegisterConnectorMaker(kConnectorProgId.toString(), [shared, log = log] {
            ++log->connectors;
            return std::make_unique<ScriptedConnector>(shared, log);
        });
    }

    // Runs one statement on the program's connection, binding each parameter by name.
    void exec(const QString& sql, const std::vector<std::pair<const char*, QVariant>>& params = {})
    {
        db::Query q(DM->MDBConnect, QStringLiteral("test"), {sql});
        for (const auto& [name, value] : params)
            q.setParam(QLatin1String(name), value);
        q.exec();
    }

    // An invoice of the own enterprise with one waybill of the demo month.
    void insert(const Row& r)
    {
        exec(QStringLiteral("INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction,"
                            " idProvider, providerStatus, specialDealGoods, idRecipient, recipientStatus,"
                            " totalCostVat, totalExcise, totalVat, totalCost, completed)"
                            " VALUES (1, 2026, :number, 1, :day, 1, 1, 0, 102, 1, 0, 0, 0, 0, 1)"),
             {{"number", r.number}, {"day", QDate(2026, 11, 17)}});
        exec(QStringLiteral("INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc,"
                            " idPredpr, refund) VALUES (1, 2026, :number, 1, :day, :doc, 1, 102, 0)"),
             {{"number", r.number}, {"day", QDate(2026, 11, 17)}, {"doc", QString::number(r.number)}});
        // Both statements key on idSender 1 and the number, the same key the history() reader and
        // openList use.
        if (!r.history)
            exec(QStringLiteral("DELETE FROM history WHERE idSender = 1 AND number = :number"), {{"number", r.number}});
        else if (r.status)
            exec(QStringLiteral("UPDATE history SET invStatus = :s, StatusDate = :d WHERE idSender = 1 AND number = :number"),
                 {{"s", *r.status}, {"d", QDateTime(QDate(2026, 1, 1), QTime(0, 0))}, {"number", r.number}});
    }

    // The list as a history list reads it (final statuses included), in number order.
    db::Dataset& openList()
    {
        // ISNULL turns a missing or NULL status into 0. The list keeps final statuses in it, so
        // the worker itself must skip them, as the final-status case checks.
        list = std::make_unique<db::Query>(
            DM->MDBConnect, QStringLiteral("test"),
            QStringList{QStringLiteral("SELECT inv.idSender, p.UNN AS senderUNP, inv.compilingYear, inv.number,"
                                       " ISNULL(h.invStatus, 0) AS invStatus"),
                        QStringLiteral("FROM invoices inv LEFT JOIN tbPredpr p ON p.idPredpr = inv.idSender"
                                       " LEFT JOIN history h ON h.idSender = inv.idSender"
                                       " AND h.compilingYear = inv.compilingYear AND h.number = inv.number"),
                        QStringLiteral("WHERE inv.idSender = 1 ORDER BY inv.number")});
        // The Query lives in the fixture's list member, so the dataset stays valid while the
        // worker reads it.
        return list->open();
    }

    // A history row's status (nullopt for NULL) and its StatusDate.
    struct Stored {
        std::optional<int> status;
        QDateTime date;
    };
    // Reads every history row of sender 1 directly, bypassing datasets, so it sees what the worker
    // has committed.
    std::map<qint64, Stored> history()
    {
        std::map<qint64, Stored> rows;
        const db::RawResult r = DM->MDBConnect.execute(
            "test", "SELECT number, invStatus, StatusDate FROM history WHERE idSender = 1", {});
        for (const auto& row : r.rows)
            rows[row[0].toLongLong()] = {row[1].isNull() ? std::nullopt : std::optional<int>(row[1].toInt()),
                                         db::convertToFieldType(row[2], db::FieldType::DateTime).toDateTime()};
        return rows;
    }

    // Waits until no worker thread is running, which is the end of every run started by the test.
    void waitForRuns()
    {
        ASSERT_TRUE(waitFor([] { return ui::WorkerThread::runningCount() == 0; }));
        QCoreApplication::processEvents();   // the workers' own deletion
    }

    // Returns the boxes seen so far and empties the list, so each check sees only the boxes of its
    // own run.
    std::vector<Box> takeBoxes()
    {
        std::lock_guard lock(boxMutex);
        return std::exchange(boxes, {});
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    // Replaced per case or run in several tests; connectors keep whichever log was current when
    // script was called.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::unique_ptr<db::Query> list;
    std::mutex boxMutex;
    std::vector<Box> boxes;
};

// The closing box of a run: statuses stored, out of all rows of the list, final ones included.
QString summary(int received, int count)
{
    return u8("Операция завершена успешно. Статусов получено: %1 из %2").arg(received).arg(count);
}

// Login with empty text and mode 0, as the worker calls it.
const QString kLogin = QStringLiteral("Login(,0)");
const QString kConnect = QStringLiteral("Connect(%1)").arg(kAddress);
// Shown when no maker is registered under the ProgID; the factory test checks the same wording for
// another ProgID.
const QString kNoConnector = u8("Недопустимая строка с указанием класса, ProgID: \"EInvVatService.Connector\"");
QString asked(qint64 n) { return QStringLiteral("GetStatus(%1)").arg(full(n)); }
// A memo line: full number, the status word as received, and the message, joined by " - ".
QString line(qint64 n, const char* word, const char* message)
{
    return full(n) + QStringLiteral(" - ") + u8(word) + QStringLiteral(" - ") + u8(message);
}
// Memo line for a row whose status object is missing or could not be read.
QString unreadable(qint64 n) { return full(n) + u8(" - 1 - Ошибка получения статуса"); }

// calls lists the expected connector log in order. stored gives, for each history row the run must
// write, the status expected; every other row must keep its status and date. progress is the bar's
// final value.
struct WalkCase {
    const char* name = "";
    std::vector<Row> rows = {};
    Script script = {};
    TConfig config = {};
    std::vector<QString> calls = {};
    std::vector<QString> memo = {};
    std::vector<QString> boxes = {};
    std::map<qint64, std::optional<int>> stored = {};   // rows written by the run and their status
    int progress = 0;
    bool withMemo = true;
    // False runs the case with no maker at all, so no connector can be created.
    bool registered = true;
};

// n invoices numbered 1000000001 upward with NULL status, so every one is asked.
std::vector<Row> plainRows(int n)
{
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({1000000000 + i, std::nullopt});
    return rows;
}

std::vector<WalkCase> walkCases()
{
    const Answer completed{};
    std::vector<WalkCase> cases;
    // No connector: no calls, no connector counted, only the error box, and the history untouched.
    cases.push_back({.name = "the connector is missing",
                     .rows = plainRows(2),
                     .boxes = {kNoConnector},
                     .registered = false});
    // With no rows the run still logs in and connects, then reports 0 of 0.
    cases.push_back({.name = "an empty list still logs in and connects",
                     .calls = {kLogin, kConnect},
                     .boxes = {summary(0, 0)}});
    // Statuses 6 and 7 are skipped without a GetStatus, yet count in the total (0 of 3) and still
    // bring the bar to 100.
    cases.push_back({.name = "rows in final statuses are not asked but move the progress",
                     .rows = {{101, 6}, {102, 7}, {103, 6}},
                     .calls = {kLogin, kConnect},
                     .boxes = {summary(0, 3)},
                     .progress = 100});
    {
        // Traced: 1 gets the default COMPLETED, stored 3. Lower-case "completed", unknown "SIGNED"
        // and the empty word store 0. ON_AGREEMENT_CANCEL stores 7. 1000000006 (status 6) is
        // skipped. 1000000007 was 3 but is asked and stores NOT_FOUND as 8. Six of seven are
        // received, the zeros included.
        WalkCase c{.name = "status words: known ones give their code, others (case, unknown, empty) 0",
                   .rows = {{1, std::nullopt}, {22, 1}, {333, std::nullopt}, {4444, 9}, {55555, std::nullopt},
                            {1000000006, 6}, {1000000007, 3}},
                   .calls = {kLogin, kConnect, asked(1), asked(22), asked(333), asked(4444), asked(55555),
                             asked(1000000007)},
                   .memo = {line(1, "COMPLETED", "Выставлен"), line(22, "completed", "регистр"),
                            line(333, "SIGNED", "чужое слово"), line(4444, "", ""),
                            line(55555, "ON_AGREEMENT_CANCEL", "Аннулирование"),
                            line(1000000007, "NOT_FOUND", "Нет такой")},
                   .boxes = {summary(6, 7)},
                   .stored = {{1, 3}, {22, 0}, {333, 0}, {4444, 0}, {55555, 7}, {1000000007, 8}},
                   .progress = 100};
        c.script.answers = {{22, {Answer::Valid, "completed", u8("регистр")}},
                            {333, {Answer::Valid, "SIGNED", u8("чужое слово")}},
                            {4444, {Answer::Valid, "", ""}},
                            {55555, {Answer::Valid, "ON_AGREEMENT_CANCEL", u8("Аннулирование")}},
                            {1000000007, {Answer::Valid, "NOT_FOUND", u8("Нет такой")}}};
        cases.push_back(c);
    }
    // A nonzero Login result stops the run before Connect and before any proxy call.
    cases.push_back({.name = "login refused",
                     .rows = plainRows(2),
                     .script = {.login = 5},
                     .calls = {kLogin},
                     .boxes = {u8("Не удалось авторизироваться на портале.")}});
    // A proxy with address and port is set between Login and Connect, with mode "1" and empty user
    // and password. A negative Connect result then ends the run with its box.
    cases.push_back({.name = "connection refused",
                     .rows = plainRows(2),
                     .script = {.connect = -1},
                     .config = {"10.0.0.1", "3128", "", ""},
                     .calls = {kLogin, QStringLiteral("SetProxy(10.0.0.1,3128,,,1)"), kConnect},
                     .boxes = {u8("Не удалось подключится к порталу.")}});
    cases.push_back({.name = "proxy with address and port is set, user and password as given",
                     .rows = plainRows(1),
                     .config = {"proxy.local", "8080", "operator", "s3cret"},
                     .calls = {kLogin, QStringLiteral("SetProxy(proxy.local,8080,operator,s3cret,1)"), kConnect,
                               asked(1000000001)},
                     .memo = {line(1000000001, "COMPLETED", "Выставлен")},
                     .boxes = {summary(1, 1)},
                     .stored = {{1000000001, 3}},
                     .progress = 100});
    // Address without a port: SetProxy is not called at all.
    cases.push_back({.name = "proxy without a port is not set",
                     .config = {"proxy.local", "", "operator", "s3cret"},
                     .calls = {kLogin, kConnect},
                     .boxes = {summary(0, 0)}});
    cases.push_back({.name = "proxy without an address is not set",
                     .config = {"", "8080", "", ""},
                     .calls = {kLogin, kConnect},
                     .boxes = {summary(0, 0)}});
    // SetProxy throws a text that contains the proxy password. The worker replaces it with a fixed
    // text and stops before Connect.
    cases.push_back({.name = "an error of the connector never shows the proxy password",
                     .script = {.setProxyRaises = u8("Прокси proxy.local отверг пароль s3cret")},
                     .config = {"proxy.local", "8080", "operator", "s3cret"},
                     .calls = {kLogin, QStringLiteral("SetProxy(proxy.local,8080,operator,s3cret,1)")},
                     .boxes = {u8("Сообщение портала не показано: в нём есть пароль прокси.")}});
    {
        // Rows 1 and 2 are stored. Row 3 fails Verify, so LastError is asked and its text shown,
        // then the summary of 2 of 10. The walk stops there, so the bar shows 30, three of ten
        // rows.
        WalkCase c{.name = "Verify fails at the third of ten rows: its LastError, then the summary",
                   .rows = plainRows(10),
                   .calls = {kLogin, kConnect, asked(1000000001), asked(1000000002), asked(1000000003),
                             QStringLiteral("LastError")},
                   .memo = {line(1000000001, "COMPLETED", "Выставлен"), line(1000000002, "COMPLETED", "Выставлен")},
                   .boxes = {u8("Сертификат отозван"), summary(2, 10)},
                   .stored = {{1000000001, 3}, {1000000002, 3}},
                   .progress = 30};
        c.script.answers = {{1000000003, {Answer::VerifyFails}}};
        cases.push_back(c);
    }
    // Both kinds hit row 3 only. It gets the unreadable line and is not stored; the walk goes on,
    // giving 4 of 5 received.
    for (Answer::Kind kind : {Answer::NullObject, Answer::ReadFault}) {
        WalkCase c{.name = kind == Answer::NullObject ? "a null status object is counted and the walk goes on"
                                                      : "a status object whose reading faults is counted",
                   .rows = plainRows(5),
                   .calls = {kLogin, kConnect, asked(1000000001), asked(1000000002), asked(1000000003),
                             asked(1000000004), asked(1000000005)},
                   .memo = {line(1000000001, "COMPLETED", "Выставлен"), line(1000000002, "COMPLETED", "Выставлен"),
                            unreadable(1000000003), line(1000000004, "COMPLETED", "Выставлен"),
                            line(1000000005, "COMPLETED", "Выставлен")},
                   .boxes = {summary(4, 5)},
                   .stored = {{1000000001, 3}, {1000000002, 3}, {1000000004, 3}, {1000000005, 3}},
                   .progress = 100};
        c.script.answers = {{1000000003, {kind}}};
        cases.push_back(c);
    }
    {
        // The thrown text becomes the only box. Row 1 was stored before the throw; the bar stops
        // at 50, two of four rows.
        WalkCase c{.name = "an error raised by GetStatus ends the run with its box and no summary",
                   .rows = plainRows(4),
                   .calls = {kLogin, kConnect, asked(1000000001), asked(1000000002)},
                   .memo = {line(1000000001, "COMPLETED", "Выставлен")},
                   .boxes = {u8("Сбой вызова GetStatus")},
                   .stored = {{1000000001, 3}},
                   .progress = 50};
        c.script.answers = {{1000000002, {Answer::Raises}}};
        cases.push_back(c);
    }
    {
        // Row 2 passes Verify but faults on its word, so it is not stored. Without a memo no lines
        // are written, yet boxes, progress and history behave as with one.
        WalkCase c{.name = "without a memo: no lines, boxes and updates as usual",
                   .rows = plainRows(3),
                   .calls = {kLogin, kConnect, asked(1000000001), asked(1000000002), asked(1000000003)},
                   .boxes = {summary(2, 3)},
                   .stored = {{1000000001, 3}, {1000000003, 3}},
                   .progress = 100,
                   .withMemo = false};
        c.script.answers = {{1000000002, {Answer::ReadFaultOnStatus}}};
        cases.push_back(c);
    }
    // Row 2 has no history row: it is asked and gets its memo line, but nothing can be written, so
    // only 1 of 2 counts as received.
    cases.push_back({.name = "a row without a history row gets its memo line but is not received",
                     .rows = {{1000000001, std::nullopt}, {1000000002, std::nullopt, false}},
                     .calls = {kLogin, kConnect, asked(1000000001), asked(1000000002)},
                     .memo = {line(1000000001, "COMPLETED", "Выставлен"), line(1000000002, "COMPLETED", "Выставлен")},
                     .boxes = {summary(1, 2)},
                     .stored = {{1000000001, 3}},
                     .progress = 100});
    return cases;
}

TEST_F(StatusWorker, EveryPathOfTheRun)
{
    // The tab, bar and memo are built once and reused by every case; each case resets the tables,
    // log, maker, memo and bar first.
    ui::PageControl tabs;
    auto* tab = new QWidget;
    tabs.addTab(tab, QStringLiteral("Статусы"));
    ui::ProgressBar progress;
    QPlainTextEdit memo;
    for (const WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM invoices"));
        exec(QStringLiteral("DELETE FROM history WHERE idSender = 1"));
        for (const Row& r : c.rows)
            insert(r);
        // A fresh log before script, because the maker captures the log that is current at
        // registration.
        log = std::make_shared<CallLog>();
        if (c.registered)
            script(c.script);
        else
            RegisterConnectorMaker(kConnectorProgId.toString(), {});
        // Snapshot to compare against for every row the case does not list in stored.
        const std::map<qint64, Stored> before = history();
        memo.clear();
        progress.setPosition(0);
        // One second of slack, so a stored date rounded to whole seconds still compares at or
        // after the start.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

        db::Dataset& rows = openList();
        // The memo pointer is null when the case runs without a memo.
        TThreadStatus::Start(*DM, rows, nullptr, &progress, tab, c.withMemo ? &memo : nullptr, c.config);
        waitForRuns();

        EXPECT_EQ(log->taken(), c.calls);
        // Every connector call must come from the worker thread.
        EXPECT_FALSE(log->anyInGuiThread) << "the connector is called in the worker";
        EXPECT_EQ(log->connectors, c.registered ? 1 : 0);
        const QStringList lines = memo.toPlainText().split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(std::vector<QString>(lines.begin(), lines.end()), c.memo);
        std::vector<QString> shown;
        for (const Box& b : takeBoxes()) {
            // Every box of these paths is an information box shown in the main thread, even when
            // its text is an error.
            EXPECT_EQ(b.kind, ui::BoxKind::Information);
            EXPECT_TRUE(b.inGuiThread);
            shown.push_back(b.text);
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(progress.value(), c.progress);
        // After every path, errors included, the tab is enabled again with no hold left on it.
        EXPECT_TRUE(ui::isControlEnabled(tab));
        EXPECT_EQ(ui::disabledHolds(tab), 0);

        // Rows listed in stored must carry the expected status and a fresh date; all others keep
        // status and date exactly.
        for (const auto& [number, now] : history()) {
            SCOPED_TRACE(number);
            const auto written = c.stored.find(number);
            if (written == c.stored.end()) {
                EXPECT_EQ(now.status, before.at(number).status);
                EXPECT_EQ(now.date, before.at(number).date);
            } else {
                EXPECT_EQ(now.status, written->second);
                EXPECT_GE(now.date, started);
            }
        }
    }
}

// The nine words map to 1 through 9 only when spelled exactly. A case change, a trailing space, a
// different spelling, a digit string or the empty word gives 0.
TEST(PortalStatusCode, NineWordsCaseSensitivelyElseZero)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"IN_PROGRESS", 1}, {"IN_PROGRESS_ERROR", 2}, {"COMPLETED", 3}, {"ON_AGREEMENT", 4},
        {"COMPLETED_SIGNED", 5}, {"CANCELLED", 6}, {"ON_AGREEMENT_CANCEL", 7}, {"NOT_FOUND", 8},
        {"ERROR", 9}, {"", 0}, {"Completed", 0}, {"COMPLETED ", 0}, {"CANCELED", 0}, {"10", 0},
    };
    for (const auto& [word, code] : cases)
        EXPECT_EQ(PortalStatusCode(QString::fromLatin1(word)), code) << word;
}

// Registering an empty maker behaves as no connector: CreateConnector throws the same message,
// naming the ProgID asked for.
TEST(PortalConnectorFactory, WithoutAMakerCreationFailsAsWithoutTheConnector)
{
    RegisterConnectorMaker(QStringLiteral("Other.Connector"), {});
    try {
        CreateConnector(QStringLiteral("Other.Connector"));
        FAIL() << "created";
    } catch (const EConnectorError& e) {
        EXPECT_EQ(e.message(), u8("Недопустимая строка с указанием класса, ProgID: \"Other.Connector\""));
    }
}

// ---- the status panel of the invoice tab ------------------------------------------------

TEST_F(StatusWorker, PanelRunWalksTheInvoiceListWithTheTabHeldAndTheGridFrozen)
{
    // Adds a proxy section, which the run passes to SetProxy with mode "1".
    writeFile(QDir(demo->dir.path()).filePath("Vorn.ini"),
              "[Path]\r\nPath=\r\n[Status]\r\nRemote=0\r\n[Proxy]\r\nIp=10.1.1.1\r\nSocket=3128\r\n"
              "Login=op\r\nPassword=pw\r\n");
    // Prior statuses 1, NULL and 9; none is final, so all three are asked.
    for (const Row& r : {Row{1000000001, 1}, Row{1000000002, std::nullopt}, Row{1000000003, 9}})
        insert(r);
    Script s;
    // The worker pauses inside its second GetStatus.
    s.gateAt = 2;
    s.answers = {{1000000003, {Answer::Valid, "COMPLETED_SIGNED", u8("Подписан")}}};
    script(s);

    // The panel button is disabled until the invoice list holds rows.
    EXPECT_FALSE(w->UpdateStatusBtn->isEnabled());
    w->Inv->RefreshInvoicesBtnClick();
    ASSERT_EQ(DM->InvoiceList().rowCount(), 3);
    ASSERT_TRUE(w->UpdateStatusBtn->isEnabled());
    EXPECT_TRUE(w->StatusUpdatePanel->isHidden());
    w->UpdateStatusBtn->click();
    EXPECT_FALSE(w->StatusUpdatePanel->isHidden());
    // Text left from an earlier run; the start must clear it, as the first memo check shows.
    w->StatusMemo->setPlainText(QStringLiteral("a line of the run before"));

    w->StartUpdateStatusBtn->click();
    // The worker waits inside its second GetStatus: the first row is done, the second asked.
    ASSERT_TRUE(waitFor([&] { return log->atGate.tryAcquire(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui::isControlEnabled(w->InvoicesSheet));
    EXPECT_FALSE(w->InvoicesDBGridEh->view()->updatesEnabled());
    EXPECT_EQ(w->StatusMemo->toPlainText(), line(1000000001, "COMPLETED", "Выставлен"));
    // Two thirds of 100, truncated: the second of three rows is being asked.
    EXPECT_EQ(w->MainProgressBar->value(), 66);
    // A second click while the run goes on starts nothing.
    w->StartUpdateStatusBtnClick();
    EXPECT_EQ(ui::WorkerThread::runningCount(), 1);
    log->gate.release();
    waitForRuns();

    EXPECT_TRUE(ui::isControlEnabled(w->InvoicesSheet));
    EXPECT_TRUE(w->InvoicesDBGridEh->view()->updatesEnabled());
    EXPECT_EQ(w->MainProgressBar->value(), 100);
    EXPECT_EQ(log->taken(), (std::vector<QString>{kLogin, QStringLiteral("SetProxy(10.1.1.1,3128,op,pw,1)"), kConnect,
                                                  asked(1000000001), asked(1000000002), asked(1000000003)}));
    EXPECT_EQ(w->StatusMemo->toPlainText(),
              QStringList({line(1000000001, "COMPLETED", "Выставлен"), line(1000000002, "COMPLETED", "Выставлен"),
                           line(1000000003, "COMPLETED_SIGNED", "Подписан")})
                  .join(u'\n'));
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, summary(3, 3));
    const auto stored = history();
    EXPECT_EQ(stored.at(1000000001).status, 3);
    EXPECT_EQ(stored.at(1000000002).status, 3);
    EXPECT_EQ(stored.at(1000000003).status, 5);
    // The list shows the new statuses at its next refresh, which hides the panel again.
    DM->InvoiceList().last();
    // Before a refresh the list still shows the old status 9 text; the stored 5 appears only after
    // the refresh below.
    EXPECT_EQ(DM->InvoiceList().field("status").asString(), u8("Ошибка"));
    w->Inv->RefreshInvoicesBtnClick();
    EXPECT_TRUE(w->StatusUpdatePanel->isHidden());
    DM->InvoiceList().last();
    EXPECT_EQ(DM->InvoiceList().field("status").asString(), u8("Выставлен.Подписан"));

    // The next start clears the memo; the panel button hides and shows the panel.
    script(Script{});
    w->UpdateStatusBtn->click();
    w->StartUpdateStatusBtn->click();
    waitForRuns();
    EXPECT_EQ(w->StatusMemo->toPlainText().count(u'\n'), 2);
    // The panel button toggles: a second click hides the panel again.
    w->UpdateStatusBtn->click();
    EXPECT_TRUE(w->StatusUpdatePanel->isHidden());
}

// For the invoice sheet and the statistics dialog's status sheet, a run must keep the tab the user
// is on current and its tab enabled, with the contents and start button disabled until the run
// ends.
TEST_F(StatusWorker, ARunKeepsTheUsersTabCurrentWithItsContentsDisabled)
{
    for (int i = 1; i <= 2; ++i)
        insert({1000000000 + i, std::nullopt});
    w->show();
    w->Inv->RefreshInvoicesBtnClick();
    w->UpdateStatusBtn->click();   // the status panel
    TfrmStatistic dlg(*DM, false, w);
    dlg.FirstPicker->setDate(QDate(2026, 11, 1));
    dlg.SecondPicker->setDate(QDate(2026, 11, 30));
    struct Place {
        const char* name;
        QTabWidget* tabs;
        QWidget* sheet;
        QPushButton* start;
    };
    const Place places[] = {
        {"Счета-фактуры, Запустить обновление", w->MainPageControl, w->InvoicesSheet, w->StartUpdateStatusBtn},
        {"Статистика, Статусы, Обновить", dlg.PageControl, dlg.StatusSheet, dlg.UpdateStatusBtn},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        p.tabs->window()->show();
        p.tabs->setCurrentWidget(p.sheet);   // where the user is
        const int current = p.tabs->currentIndex();
        // A fresh log and gate for each place, registered afterwards so the new maker captures
        // them.
        log = std::make_shared<CallLog>();
        Script s;
        s.gateAt = 1;
        script(s);
        p.start->setFocus();
        p.start->click();
        // The run waits inside its first GetStatus.
        ASSERT_TRUE(waitFor([&] { return log->atGate.tryAcquire(); }));
        QCoreApplication::processEvents();
        // Checked while the run is paused in its first GetStatus, after pending events have been
        // processed.
        EXPECT_EQ(p.tabs->currentIndex(), current);
        EXPECT_TRUE(p.tabs->isTabEnabled(current));
        EXPECT_FALSE(p.sheet->isEnabled());
        EXPECT_FALSE(p.start->isEnabled());
        log->gate.release();
        waitForRuns();
        EXPECT_EQ(p.tabs->currentIndex(), current);
        EXPECT_TRUE(p.sheet->isEnabled());
        EXPECT_TRUE(p.start->isEnabled());
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, summary(2, 2));
    }
}

// No script is registered in this test, so the run finds no connector. It shows the error, writes
// nothing, leaves the memo empty and re-enables the sheet.
TEST_F(StatusWorker, TheShippedProgramReportsTheMissingConnectorAndChangesNothing)
{
    insert({1000000001, 3});
    w->Inv->RefreshInvoicesBtnClick();
    const auto before = history();
    w->StartUpdateStatusBtn->click();
    waitForRuns();
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kNoConnector);
    EXPECT_EQ(history().at(1000000001).status, before.at(1000000001).status);
    EXPECT_EQ(history().at(1000000001).date, before.at(1000000001).date);
    EXPECT_TRUE(ui::isControlEnabled(w->InvoicesSheet));
    EXPECT_TRUE(w->StatusMemo->toPlainText().isEmpty());
}

TEST_F(StatusWorker, WithRemoteStatusThePanelButtonStaysDisabled)
{
    // Remote=-1; FormCreate is called again so the window reads it, which also means the pickers
    // are set once more.
    writeFile(QDir(demo->dir.path()).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n[Status]\r\nRemote=-1\r\n");
    w->FormCreate();
    w->FirstPicker->setDate(QDate(2026, 11, 1));
    w->SecondPicker->setDate(QDate(2026, 11, 30));
    insert({1000000001, std::nullopt});
    w->Inv->RefreshInvoicesBtnClick();
    EXPECT_EQ(DM->InvoiceList().rowCount(), 1);
    EXPECT_FALSE(w->UpdateStatusBtn->isEnabled());
}

// The first run pauses in its first GetStatus. A second run on its own list, with a new maker and
// its own connector, runs to the end meanwhile. Both log into the same CallLog, since log is not
// replaced.
TEST_F(StatusWorker, TwoRunsOverlapEachWithItsOwnConnectorAndCommand)
{
    for (int i = 1; i <= 3; ++i)
        insert({1000000000 + i, std::nullopt});
    w->Inv->RefreshInvoicesBtnClick();
    Script s;
    s.gateAt = 1;   // the first connector stops in its first GetStatus
    s.answers = {{1000000003, {Answer::Valid, "ERROR", u8("Ошибка")}}};
    script(s);
    w->StartUpdateStatusBtn->click();
    ASSERT_TRUE(waitFor([&] { return log->atGate.tryAcquire(); }));

    // A second run, as the statistics dialog starts one, over a list of its own.
    Script second;
    second.answers = {{1000000003, {Answer::Valid, "IN_PROGRESS", u8("В работе")}}};
    // Replacing the maker does not touch the paused run: its connector keeps the first Script.
    script(second);
    ui::PageControl tabs;
    auto* tab = new QWidget;
    tabs.addTab(tab, QStringLiteral("Статусы"));
    QPlainTextEdit memo;
    // No progress bar for this run; the list is a fresh Query from openList.
    TThreadStatus::Start(*DM, openList(), nullptr, nullptr, tab, &memo, {});
    // Waits until only the paused first run remains and the second run's tab is enabled again.
    ASSERT_TRUE(waitFor([&] { return ui::WorkerThread::runningCount() == 1 && ui::isControlEnabled(tab); }));
    EXPECT_EQ(memo.toPlainText().count(u'\n'), 2);
    // The second run stored IN_PROGRESS (1) for 1000000003 while the first is paused.
    EXPECT_EQ(history().at(1000000003).status, 1);
    EXPECT_FALSE(ui::isControlEnabled(w->InvoicesSheet)) << "still held by the first run";

    log->gate.release();
    waitForRuns();
    EXPECT_EQ(log->connectors, 2);
    // When released, the first run writes its ERROR (9) for the same invoice after the second
    // run's 1.
    EXPECT_EQ(history().at(1000000003).status, 9) << "the later update wins";
    EXPECT_TRUE(ui::isControlEnabled(w->InvoicesSheet));
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, summary(3, 3));
    EXPECT_EQ(shown[1].text, summary(3, 3));
}

TEST_F(StatusWorker, TheStatisticsDialogsChoiceDecidesWhichInvoicesAreAsked)
{
    // 1 signed (5), 2 issued (3), 3 cancelled (6), 4 without status, 5 cancelled by the
    // supplier (7): "Все" leaves out the cancelled ones, "Неподписанные" the signed one too.
    const std::vector<Row> rows = {{1000000001, 5}, {1000000002, 3}, {1000000003, 6}, {1000000004, std::nullopt},
                                   {1000000005, 7}};
    for (const Row& r : rows)
        insert(r);
    struct Case {
        const char* name;
        bool all;
        std::set<QString> asked;
    };
    const Case cases[] = {
        {"Все", true, {asked(1000000001), asked(1000000002), asked(1000000004)}},
        {"Неподписанные", false, {asked(1000000002), asked(1000000004)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statuses as they were: the run before stored its answers.
        for (const Row& r : rows)
            exec(QStringLiteral("UPDATE history SET invStatus = :s WHERE idSender = 1 AND number = :number"),
                 {{"s", r.status ? QVariant(*r.status) : QVariant()}, {"number", r.number}});
        log = std::make_shared<CallLog>();
        script({});
        TfrmStatistic dlg(*DM, false, w);
        dlg.FirstPicker->setDate(QDate(2026, 11, 1));
        dlg.SecondPicker->setDate(QDate(2026, 11, 30));
        (c.all ? dlg.AllRB : dlg.NotFinalRB)->setChecked(true);
        dlg.UpdateStatusBtn->click();
        waitForRuns();
        // The order of calls is ignored here; only which invoices were asked counts.
        std::set<QString> got;
        for (const QString& call : log->taken())
            if (call.startsWith(QLatin1String("GetStatus")))
                got.insert(call);
        EXPECT_EQ(got, c.asked);
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.startsWith(u8("Операция завершена успешно"))) << shown[0].text.toStdString();
    }
}

TEST_F(StatusWorker, EveryWayTheDatabaseStopsEndsTheStatisticsRunWithOneRussianMessage)
{
    for (int i = 1; i <= 3; ++i)
        insert({1000000000 + i, std::nullopt});
    // Each way the database can become unavailable gets its own fault object, cleared before the
    // history is read.
    for (const testing_support::Unavailability& c : testing_support::kUnavailabilities) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<CallLog>();
        testing_support::DatabaseFault fault(c, DM->MDBConnect, *demo);
        Script s;
        // A lock is held from the start; any other fault comes while the portal is asked for
        // the first invoice (the list of the run is read by then).
        if (c.fault == testing_support::Fault::HeldLock)
            fault.arm();
        else
            s.onGetStatus = [&] { fault.arm(); };
        script(s);
        TfrmStatistic dlg(*DM, false, w);
        dlg.FirstPicker->setDate(QDate(2026, 11, 1));
        dlg.SecondPicker->setDate(QDate(2026, 11, 30));
        dlg.UpdateStatusBtn->click();
        waitForRuns();
        fault.clear();
        // The first write stopped the run: one box, in Russian, nothing stored.
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.contains(u8(c.text))) << shown[0].text.toStdString();
        // None of the usual English SQLite error words may reach the box.
        for (const char* english : {"locked", "database", "unable", "disk", "malformed", "readonly"})
            EXPECT_FALSE(shown[0].text.contains(QLatin1String(english), Qt::CaseInsensitive)) << shown[0].text.toStdString();
        // Exactly one GetStatus: the fault stops the run at the first row's write.
        EXPECT_EQ(log->count(QStringLiteral("GetStatus")), 1);
        for (const auto& [number, stored] : history())
            EXPECT_FALSE(stored.status.has_value()) << number;
        EXPECT_TRUE(dlg.StatusSheet->isEnabled());
    }
}

// The close is queued to the main thread from inside the first GetStatus. The run must stop before
// the next row and show no summary box.
TEST_F(StatusWorker, ClosingDuringARunStopsItAtTheNextRowWithoutABox)
{
    for (int i = 1; i <= 5; ++i)
        insert({1000000000 + i, std::nullopt});
    w->show();
    w->Inv->RefreshInvoicesBtnClick();
    Script s;
    // The user closes the window while the first invoice is being asked.
    s.onGetStatus = [this] { QMetaObject::invokeMethod(w, [this] { w->close(); }, Qt::QueuedConnection); };
    script(s);
    w->StartUpdateStatusBtn->click();
    ASSERT_TRUE(waitFor([&] { return w->isHidden(); }));
    // Once the window is hidden no worker is running any more.
    EXPECT_EQ(ui::WorkerThread::runningCount(), 0);
    ws->stop();   // the window, then the data module and its connection
    // stop destroys the window, so the pointer is cleared before any later use.
    w = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(log->count(QStringLiteral("GetStatus")), 1);
    // Boxes other than the summary may appear; only a successful summary is ruled out.
    for (const Box& b : takeBoxes())
        EXPECT_FALSE(b.text.startsWith(u8("Операция завершена"))) << b.text.toStdString();
}

} // namespace
