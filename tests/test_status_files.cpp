// Status request and answer files on the demo database, through the main window's menu
// commands: the request's exact text for both commands, the period, cancelled dialogs, the
// answer's reading rules, its checks before anything is written, ambiguous senders, the
// round trip from a request to the statuses of the invoice list, and the program's file
// dialogs, which leave the database's locks in place.

#include "StatusFiles.h"
#include "Query.h"
#include "TestSupport.h"
#include "uDM.h"
#include "uMain.h"
#include "uSettings.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/RussianLocale.h"
#include "ui/Widgets.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

// Tests the status request and answer commands by driving the main window's actions on a demo
// database and checking what they write, store and show. The fixture gives each test its own
// database and a running workstation, routes every message box into `boxes` and replaces the
// status file dialog with a callback that returns `chosen`. A test therefore sets `chosen`,
// triggers an action, then reads the written file, the history rows or the boxes from takeBoxes.
// Answer tests start from fixed invoices whose history rows are saved in `before`, and each check
// compares against that snapshot. The lock test runs this same binary again as a probe process,
// selected by an environment variable, and closes the program's real file dialogs from an
// application-wide event filter once their folder has been listed.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using testing_support::writeFile;

// The Russian literals in this file are UTF-8 byte strings, so they are decoded explicitly before
// they are compared with the QStrings the program shows.
QString u8(const char* s) { return QString::fromUtf8(s); }
QDate day(int y, int m, int d) { return QDate(y, m, d); }

// One message box caught by the hook: its kind and text. The title the hook receives is dropped,
// because no test checks it.
struct Box {
    ui::BoxKind kind;
    QString text;
};

// One invoice for insert(), keyed by sender, compiling year and number. The date decides whether
// it falls inside the period.
struct Inv {
    int sender;
    int year;
    qint64 number;
    QDate date;
    std::optional<int> status = std::nullopt;   // history.invStatus (NULL when none)
    bool history = true;                        // false: no history row
};

// Status and date of one history row as history() reads them. The defaulted == lets whole maps of
// rows be compared with EXPECT_EQ, and a default QDateTime is what the cases expect for a cleared
// date.
struct Stored {
    std::optional<int> status;
    QDateTime date;
    bool operator==(const Stored&) const = default;
};
// Lets GoogleTest print a Stored in failure messages; a missing status prints as NULL.
std::ostream& operator<<(std::ostream& os, const Stored& s)
{
    return os << (s.status ? std::to_string(*s.status) : std::string("NULL")) << " @ "
              << s.date.toString(Qt::ISODate).toStdString();
}

// Every history row that insert() keeps gets this date. A row the import leaves alone therefore
// still shows it, while a row that was written shows the new date or none.
const QDateTime kOldDate(QDate(2026, 1, 1), QTime(0, 0));

// Fixture shared by every request test and, through StatusAnswers, by every answer test; each test
// starts from its own database and workstation.
class StatusFiles : public ::testing::Test {
protected:
    // The widgets need one application object per process, made before any test of the suite runs.
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        demo = testing_support::makeDemoDb(0);
        // Written before the workstation starts, so it reads these settings. The lock test later
        // rewrites Path to the database folder so that the dialogs open there.
        writeFile(QDir(demo->dir.path()).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n[Status]\r\nRemote=-1\r\n");
        // Every message box goes to this hook instead of a real dialog. It records the kind and
        // text and answers Ok, so no box waits for a user.
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            boxes.push_back({kind, text});
            return QMessageBox::Ok;
        });
        // Started only after the ini file and the hook are in place.
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
        // The period is November 2026; the test invoices are dated on, just inside and just
        // outside its two ends.
        w->FirstPicker->setDate(day(2026, 11, 1));
        w->SecondPicker->setDate(day(2026, 11, 30));
        // Replaces the status file dialog. It records whether a save dialog was asked for and
        // returns `chosen`; an empty `chosen` is how the tests cancel the dialog.
        w->ChooseStatusFile = [this](bool save) {
            lastDialogWasSave = save;
            return chosen;
        };
    }

    void TearDown() override
    {
        // The workstation is closed while the hook is still set, so any box it shows while closing
        // goes to the hook and not to a real dialog.
        ws.reset();
        ui::setMessageHook({});
    }

    // Runs one statement on the program's own connection, binding each named parameter by its
    // name.
    void exec(const QString& sql, const std::vector<std::pair<const char*, QVariant>>& params = {})
    {
        db::Query q(DM->MDBConnect, QStringLiteral("test"), {sql});
        for (const auto& [name, value] : params)
            q.setParam(QLatin1String(name), value);
        q.exec();
    }

    // Adds an invoice together with its document row, then sets its history row. The history row
    // is updated or deleted, never inserted, so insert() expects one to exist already after the
    // invoices insert.
    void insert(const Inv& i)
    {
        // Every column except the key and the date is fixed. The recipient is always enterprise
        // 102, so only the sender differs between invoices.
        exec(QStringLiteral("INSERT INTO invoices(idSender, compilingYear, number, documentType, dateTransaction,"
                            " idProvider, providerStatus, specialDealGoods, idRecipient, recipientStatus,"
                            " totalCostVat, totalExcise, totalVat, totalCost, completed)"
                            " VALUES (:sender, :year, :number, 1, :day, 1, 1, 0, 102, 1, 0, 0, 0, 0, 1)"),
             {{"sender", i.sender}, {"year", i.year}, {"number", i.number}, {"day", i.date}});
        // The document's number is the invoice number written as text.
        exec(QStringLiteral("INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc,"
                            " idPredpr, refund) VALUES (:sender, :year, :number, 1, :day, :doc, 1, 102, 0)"),
             {{"sender", i.sender}, {"year", i.year}, {"number", i.number}, {"day", i.date},
              {"doc", QString::number(i.number)}});
        const std::vector<std::pair<const char*, QVariant>> key = {
            {"sender", i.sender}, {"year", i.year}, {"number", i.number}};
        const QString where = QStringLiteral(" WHERE idSender = :sender AND compilingYear = :year AND number = :number");
        // history = false deletes the row, which gives the invoice status 0 in the request;
        // otherwise the status is set, NULL when absent, together with kOldDate.
        if (!i.history) {
            exec(QStringLiteral("DELETE FROM history") + where, key);
        } else {
            auto params = key;
            // A null QVariant binds SQL NULL.
            params.push_back({"s", i.status ? QVariant(*i.status) : QVariant()});
            params.push_back({"d", kOldDate});
            exec(QStringLiteral("UPDATE history SET invStatus = :s, StatusDate = :d") + where, params);
        }
    }

    // Reads back every history row, keyed like Inv, so a test can compare all rows at once.
    std::map<std::tuple<int, int, qint64>, Stored> history()
    {
        std::map<std::tuple<int, int, qint64>, Stored> rows;
        const db::RawResult r = DM->MDBConnect.execute(
            "test", "SELECT idSender, compilingYear, number, invStatus, StatusDate FROM history", {});
        for (const auto& row : r.rows)
            rows[{row[0].toInt(), row[1].toInt(), row[2].toLongLong()}] = {
                row[3].isNull() ? std::nullopt : std::optional<int>(row[3].toInt()),
                db::convertToFieldType(row[4], db::FieldType::DateTime).toDateTime()};
        return rows;
    }

    // Files of the test live beside the demo database.
    QString path(const char* name) const { return demo->dir.filePath(QLatin1String(name)); }

    QByteArray read(const QString& file) const
    {
        QFile f(file);
        // "<missing>" lets a comparison tell an absent file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Returns the boxes shown so far and empties the list, so each check sees only the boxes of
    // its own step.
    std::vector<Box> takeBoxes() { return std::exchange(boxes, {}); }

    // Runs an import of `text` (the answer's elements, each on its own line).
    std::vector<Box> importAnswer(const QByteArray& text)
    {
        // Each answer is written to the same file and picked through the replaced dialog.
        chosen = path("answer.xml");
        writeFile(chosen, text);
        w->MenuUpdateStatXMLBtn->trigger();
        // Reading an answer must ask for an open dialog, not a save dialog.
        EXPECT_FALSE(lastDialogWasSave);
        return takeBoxes();
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    std::vector<Box> boxes;
    // What the replaced file dialog returns next; empty means it was cancelled.
    QString chosen;
    // Set by the replaced dialog; true when a save dialog was asked for.
    bool lastDialogWasSave = false;
};

// ---- request ----------------------------------------------------------------------------

// Senders (tbPredpr of the demo): 1 the own enterprise 190542189 (branch number NULL),
// 101 590011223 (NULL), 108 101777888 (2), 110 190777555 (2); 200 has no УНП.
TEST_F(StatusFiles, RequestsListThePeriodsInvoicesSenderBySenderExactly)
{
    // A sender with a NULL УНП: its invoice must not appear in the request.
    exec(QStringLiteral("INSERT INTO tbPredpr(idPredpr, idPlat, UNN, dopUNN, namePredpr) VALUES (200, 200, NULL, NULL, 'Без УНП')"));
    // A УНП holding the five characters XML escapes in attributes. The expected file carries it as
    // 9&lt;&amp;&quot;&gt;.
    exec(QStringLiteral("INSERT INTO tbPredpr(idPredpr, idPlat, UNN, dopUNN, namePredpr) VALUES (201, 201, :unn, 0, 'Разметка')"),
         {{"unn", QStringLiteral("9<&\">")}});
    for (const Inv& i : std::initializer_list<Inv>{
             {1, 2026, 1000000001, day(2026, 11, 1)},             // first day of the period
             {1, 2026, 7, day(2026, 11, 30), 5},                  // last day; signed; short number
             {1, 2026, 1000000003, day(2026, 11, 15), 6},         // final statuses: never asked
             {1, 2026, 1000000004, day(2026, 11, 15), 7},
             {1, 2026, 1000000005, day(2026, 12, 1), 0},          // after the period
             {1, 2026, 1000000006, day(2026, 10, 31), 0},         // before it
             {1, 2025, 1000000009, day(2026, 11, 10), 3},         // last year's number first
             {1, 2026, 1000000002, day(2026, 11, 20), std::nullopt, false},   // no history row: status 0
             {108, 2026, 55, day(2026, 11, 5), 9},
             {110, 2026, 1000000010, day(2026, 11, 5), 5},        // only signed: an empty sender
             {101, 2026, 12, day(2026, 11, 6), 1},
             {200, 2026, 1, day(2026, 11, 6)},                    // sender without УНП: left out
             {201, 2026, 3, day(2026, 11, 7)},                    // markup in the УНП
         })
        insert(i);

    // The request uses CRLF line endings and indents two spaces per level, so the comparison is
    // byte for byte.
    const QByteArray head = "<?xml version=\"1.0\"?>\r\n<root>\r\n  <invoices>\r\n";
    const QByteArray tail = "  </invoices>\r\n</root>\r\n";
    // Numbers are padded to ten digits (7 becomes 0000000007), and status and date are left empty
    // for the answer to fill.
    const auto inv = [](const char* year, const char* number) {
        return QByteArray("      <invoice compilingYear=\"") + year + "\" number=\"" + number
            + "\" invstatus=\"\" statusdate=\"\"/>\r\n";
    };
    // Senders come in the order of their УНП as text: 101777888, 190542189, 190777555, 590011223,
    // then the one starting with 9. Within the own enterprise 2025 comes before 2026, then numbers
    // ascend: 7, 1000000001, 1000000002. Statuses 6 and 7, dates outside the period and sender 200
    // are left out. A NULL branch number becomes an empty attribute.
    const QByteArray all = head
        + "    <sender senderunn=\"101777888\" senderdopunn=\"2\">\r\n" + inv("2026", "0000000055") + "    </sender>\r\n"
        + "    <sender senderunn=\"190542189\" senderdopunn=\"\">\r\n" + inv("2025", "1000000009")
        + inv("2026", "0000000007") + inv("2026", "1000000001") + inv("2026", "1000000002") + "    </sender>\r\n"
        + "    <sender senderunn=\"190777555\" senderdopunn=\"2\">\r\n" + inv("2026", "1000000010") + "    </sender>\r\n"
        + "    <sender senderunn=\"590011223\" senderdopunn=\"\">\r\n" + inv("2026", "0000000012") + "    </sender>\r\n"
        + "    <sender senderunn=\"9&lt;&amp;&quot;&gt;\" senderdopunn=\"0\">\r\n" + inv("2026", "0000000003")
        + "    </sender>\r\n" + tail;
    // Same as `all` but without invoices of status 5: number 7 goes, and sender 190777555, whose
    // only invoice has status 5, stays as an empty element. Statuses 1, 3 and 9 are still asked
    // for.
    const QByteArray notSigned = head
        + "    <sender senderunn=\"101777888\" senderdopunn=\"2\">\r\n" + inv("2026", "0000000055") + "    </sender>\r\n"
        + "    <sender senderunn=\"190542189\" senderdopunn=\"\">\r\n" + inv("2025", "1000000009")
        + inv("2026", "1000000001") + inv("2026", "1000000002") + "    </sender>\r\n"
        + "    <sender senderunn=\"190777555\" senderdopunn=\"2\"/>\r\n"
        + "    <sender senderunn=\"590011223\" senderdopunn=\"\">\r\n" + inv("2026", "0000000012") + "    </sender>\r\n"
        + "    <sender senderunn=\"9&lt;&amp;&quot;&gt;\" senderdopunn=\"0\">\r\n" + inv("2026", "0000000003")
        + "    </sender>\r\n" + tail;

    struct Case {
        QAction* command;
        // Refers to the two local arrays above, which outlive the loop.
        const QByteArray& expected;
    };
    // The all-statuses command runs again after the other one, which shows that the narrower run
    // leaves nothing behind that changes the next full file.
    for (const Case& c : {Case{w->AllStatBtn, all}, Case{w->NotAllStatBtn, notSigned}, Case{w->AllStatBtn, all}}) {
        SCOPED_TRACE(c.command->text().toStdString());
        chosen = path("request.xml");
        // The request must replace an older file completely, not append to it or merge with it.
        writeFile(chosen, "an older file of that name");
        // Reset so that 100 afterwards can only come from this run.
        w->MainProgressBar->setPosition(0);
        c.command->trigger();
        EXPECT_TRUE(lastDialogWasSave);
        EXPECT_EQ(read(chosen), c.expected);
        EXPECT_EQ(w->MainProgressBar->value(), 100);
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Information);
        EXPECT_EQ(shown[0].text, u8("Формирование файла завершено"));
    }
}

// A УНП holding a character that XML 1.0 cannot carry (a control character, a noncharacter)
// would make the file malformed: the request is refused with one box, and an older file of
// that name stays as it was.
TEST_F(StatusFiles, AValueThatXmlCannotCarryWritesNoRequest)
{
    exec(QStringLiteral("INSERT INTO tbPredpr(idPredpr, idPlat, UNN, dopUNN, namePredpr) VALUES (201, 201, '1', 0, 'Знаки')"));
    insert({201, 2026, 3, day(2026, 11, 7)});
    // One value with a control character and one with a noncharacter, each set in turn on the same
    // sender.
    for (const QString& unn : {u8("19\x01""01"), u8("19\xEF\xBF\xBF""01")}) {
        SCOPED_TRACE(unn.toStdString());
        exec(QStringLiteral("UPDATE tbPredpr SET UNN = :unn WHERE idPredpr = 201"), {{"unn", unn}});
        chosen = path("request.xml");
        writeFile(chosen, "an older file of that name");
        w->AllStatBtn->trigger();
        // The refusal comes before the file is touched, so the older content survives.
        EXPECT_EQ(read(chosen), QByteArray("an older file of that name"));
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
        EXPECT_EQ(shown[0].text, u8("Значение «") + unn + u8("» содержит управляющий символ, недопустимый в XML."));
    }
}

TEST_F(StatusFiles, NoFileWithoutInvoicesOrWhenTheDialogIsCancelled)
{
    insert({200, 2026, 1, day(2026, 11, 6)});   // 200 is not in tbPredpr: no УНП
    // The own enterprise's only invoice is dated after the period, so no sender has an invoice to
    // ask for.
    insert({1, 2026, 1000000001, day(2026, 12, 1)});
    struct Case {
        const char* file;
        QString warning;
    };
    // First a chosen file but nothing to ask, then a cancelled dialog; each shows exactly one
    // warning.
    for (const Case& c : {Case{"request.xml", u8("За указанный период нет ЭСЧФ")},
                          Case{"", u8("Сохранение файла было отменено.")}}) {
        // An empty file name plays the cancelled dialog.
        chosen = *c.file ? path(c.file) : QString();
        w->NotAllStatBtn->trigger();
        // In the first case the chosen file is not even created.
        EXPECT_FALSE(QFile::exists(path("request.xml")));
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Warning);
        EXPECT_EQ(shown[0].text, c.warning);
    }
}

// A request file that cannot be written whole is not reported done: one box names the file
// and the cause, an older file of that name stays whole, a new one is not made, and nothing
// temporary is left.
TEST_F(StatusFiles, AFailingDiskWritesNoRequestAndSaysWhy)
{
    insert({1, 2026, 1000000001, day(2026, 11, 1)});
    const QString folder = path("disk");
    // Each fault the support code can cause is tried both over an older file and for a new one.
    for (const testing_support::FailingDisk::Kind kind : testing_support::kDiskFaults) {
        for (const bool older : {true, false}) {
            testing_support::FailingDisk disk(kind, folder);
            SCOPED_TRACE(std::string(disk.name()) + (older ? ", over an older file" : ", a new file"));
            // A fault this machine cannot produce skips both runs of that kind, because break
            // leaves the inner loop.
            if (!disk.available())
                break;
            chosen = folder + u8("/request.xml");
            if (older)
                writeFile(chosen, "an older file of that name");
            // The fault starts only after the older file is in place, and ends before the checks
            // read the folder.
            disk.fail();
            w->AllStatBtn->trigger();
            disk.heal();
            const std::vector<Box> shown = takeBoxes();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
            EXPECT_EQ(shown[0].text, u8("Ошибка записи файла ") + chosen + u8(": ") + disk.cause() + u8("."));
            EXPECT_EQ(read(chosen), older ? QByteArray("an older file of that name") : QByteArray("<missing>"));
            // Hidden files are listed too, so a leftover temporary file of either kind would fail
            // the check.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      older ? QStringList({u8("request.xml")}) : QStringList());
        }
    }
}

// ---- answer -----------------------------------------------------------------------------

class StatusAnswers : public StatusFiles {
protected:
    void SetUp() override
    {
        StatusFiles::SetUp();
        // Senders are chosen to cover a plain match, a branch number, a УНП shared by a branch and
        // a head office, and one УНП shared by two enterprises.
        for (const Inv& i : std::initializer_list<Inv>{
                 {1, 2026, 1000000001, day(2026, 11, 1)},
                 {1, 2026, 7, day(2026, 11, 2), 1},
                 {1, 2026, 1000000002, day(2026, 11, 2), std::nullopt, false},
                 {102, 2026, 1000000001, day(2026, 11, 3), 1},   // 100123456, branch number 1
                 {101, 2026, 21, day(2026, 11, 3), 1},           // 590011223, no branch number
                 {121, 2026, 21, day(2026, 11, 3), 1},           // 590011223, branch 2
                 {105, 2026, 31, day(2026, 11, 3), 1},           // 7714567890, as 123 is
             })
            insert(i);
        // The rows every answer test compares against; an import that is refused must leave
        // exactly these.
        before = history();
    }

    std::map<std::tuple<int, int, qint64>, Stored> before;
};

QByteArray answer(const QByteArray& senders)
{
    return "<?xml version=\"1.0\"?>\n<root>\n<invoices>\n" + senders + "</invoices>\n</root>\n";
}
QByteArray sender(const char* attributes, const QByteArray& invoices)
{
    return QByteArray("<sender ") + attributes + ">\n" + invoices + "</sender>\n";
}
QByteArray invoice(const char* attributes) { return QByteArray("<invoice ") + attributes + "/>\n"; }
QString done() { return u8("Обновление статусов завершено"); }
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

using Key = std::tuple<int, int, qint64>;

// Each case is imported from the same starting rows; `changed` lists the rows it must write, and
// every other row must still equal `before`.
TEST_F(StatusAnswers, ReadingRulesAndWhatIsStored)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::map<Key, Stored> changed;   // every other history row stays as it was
        QString summary;
    };
    const Case cases[] = {
        {"statuses with dates in every accepted form; numbers with and without leading zeros",
         answer(sender("senderunn=\"190542189\" senderdopunn=\"\"",
                       invoice("compilingYear=\"2026\" number=\"1000000001\" invstatus=\"3\" statusdate=\"17.11.2026\"")
                           + invoice("compilingYear=\"2026\" number=\"0000000007\" invstatus=\"05\" "
                                     "statusdate=\"2026-11-18T13:45\"")
                           + invoice("compilingYear=\"2026\" number=\"1000000002\" invstatus=\"3\" "
                                     "statusdate=\"17.11.2026\""))
                + sender("senderunn=\"100123456\" senderdopunn=\"\"",
                         invoice("compilingYear=\"2026\" number=\"1000000001\" invstatus=\"10\" "
                                 "statusdate=\"1.2.2026 8:05:09\""))
                + sender("senderunn=\"590011223\" senderdopunn=\"2\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"9\" statusdate=\"2026-11-19 10:00:30\""))),
         {{{1, 2026, 1000000001}, {3, at(2026, 11, 17)}},
          {{1, 2026, 7}, {5, at(2026, 11, 18, 13, 45)}},
          {{102, 2026, 1000000001}, {10, at(2026, 2, 1, 8, 5, 9)}},
          {{121, 2026, 21}, {9, at(2026, 11, 19, 10, 0, 30)}}},
         done()},
        {"any document element, other elements passed over, only the first invoices element",
         "<answer>\n<meta/>\n<invoices>\n<note/>\n"
             + sender("senderdopunn=\"\" senderunn=\"590011223\"",
                      "<extra number=\"21\"/>\n"
                          + invoice("statusdate=\"20.11.2026\" invstatus=\"4\" number=\"21\" compilingYear=\"2026\""))
             + "</invoices>\n<invoices>\n"
             + sender("senderunn=\"190542189\" senderdopunn=\"\"",
                      invoice("compilingYear=\"2026\" number=\"7\" invstatus=\"9\" statusdate=\"20.11.2026\""))
             + "</invoices>\n</answer>\n",
         {{{101, 2026, 21}, {4, at(2026, 11, 20)}}},
         done()},
        {"without an invoices element nothing is read",
         "<root>\n<sender senderunn=\"190542189\" senderdopunn=\"\">\n"
             + invoice("compilingYear=\"2026\" number=\"7\" invstatus=\"9\" statusdate=\"20.11.2026\"")
             + "</sender>\n</root>\n",
         {},
         done()},
        {"an empty status clears status and date; an absent one stores NULL with the date as given",
         answer(sender("senderunn=\"190542189\" senderdopunn=\"\"",
                       invoice("compilingYear=\"2026\" number=\"7\" invstatus=\"\" statusdate=\"17.11.2026\"")
                           + invoice("compilingYear=\"2026\" number=\"1000000001\" statusdate=\"18.11.2026\""))
                + sender("senderunn=\"100123456\" senderdopunn=\"\"",
                         invoice("compilingYear=\"2026\" number=\"1000000001\""))
                + sender("senderunn=\"590011223\" senderdopunn=\"\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"2\""))),
         {{{1, 2026, 7}, {std::nullopt, {}}},
          {{1, 2026, 1000000001}, {std::nullopt, at(2026, 11, 18)}},
          {{102, 2026, 1000000001}, {std::nullopt, {}}},
          {{101, 2026, 21}, {2, {}}}},
         done()},
        {"senders that match no enterprise are passed over",
         answer(sender("senderunn=\"999999999\" senderdopunn=\"\"",
                       invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))
                + sender("senderdopunn=\"\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))
                + sender("senderunn=\"590011223\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))
                + sender("senderunn=\"590011223\" senderdopunn=\"5\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))),
         {},
         done()},
        {"a sender of two enterprises is not guessed and is named",
         answer(sender("senderunn=\"7714567890\" senderdopunn=\"\"",
                       invoice("compilingYear=\"2026\" number=\"31\" invstatus=\"3\" statusdate=\"17.11.2026\"")
                           + invoice("compilingYear=\"2026\" number=\"32\" invstatus=\"3\" statusdate=\"17.11.2026\""))
                + sender("senderunn=\"590011223\" senderdopunn=\"\"",
                         invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))),
         {{{101, 2026, 21}, {3, at(2026, 11, 17)}}},
         done() + u8("\nОтправителю с УНП «7714567890» соответствует несколько предприятий (2); его ЭСЧФ (2) пропущены.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same rows.
        for (const auto& [key, s] : before)
            exec(QStringLiteral("UPDATE history SET invStatus = :s, StatusDate = :d WHERE idSender = :a AND"
                                " compilingYear = :b AND number = :c"),
                 {{"s", s.status ? QVariant(*s.status) : QVariant()},
                  {"d", s.date.isValid() ? QVariant(s.date) : QVariant()},
                  {"a", std::get<0>(key)}, {"b", std::get<1>(key)}, {"c", std::get<2>(key)}});
        w->MainProgressBar->setPosition(0);
        const std::vector<Box> shown = importAnswer(c.file);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Information);
        EXPECT_EQ(shown[0].text, c.summary);
        // The number without a history row is not in `changed`. If the import created a row for
        // it, before.at would throw, so the check also proves that no rows are added.
        for (const auto& [key, now] : history()) {
            SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(std::get<0>(key)).arg(std::get<1>(key)).arg(std::get<2>(key)).toStdString());
            const auto it = c.changed.find(key);
            // The case's first one: status "05" is read as 5, and "0000000007" finds number 7.
            // Dates are taken as dd.MM.yyyy, d.M.yyyy H:mm:ss, yyyy-MM-ddTHH:mm and yyyy-MM-dd
            // HH:mm:ss.
            EXPECT_EQ(now, it == c.changed.end() ? before.at(key) : it->second);
        }
    }
}

TEST_F(StatusAnswers, ABadValueNamesItsInvoiceAndNothingIsStored)
{
    struct Case {
        const char* invoiceAttributes;
        const char* fragment;   // what the error box says, after the file's name
    };
    const Case cases[] = {
        {"compilingYear=\"2026\" number=\"12a\" invstatus=\"3\" statusdate=\"17.11.2026\"",
         "отправитель с УНП «590011223», ЭСЧФ номер «12a»: номер ЭСЧФ не является целым десятичным числом"},
        {"compilingYear=\"2026\" number=\"0x15\" invstatus=\"3\" statusdate=\"17.11.2026\"",
         "ЭСЧФ номер «0x15»: номер ЭСЧФ не является целым десятичным числом"},
        {"compilingYear=\"2026\" invstatus=\"3\" statusdate=\"17.11.2026\"",
         "ЭСЧФ номер (нет): номер ЭСЧФ не является целым десятичным числом"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"256\" statusdate=\"17.11.2026\"",
         "ЭСЧФ номер «21»: статус «256» не является целым числом от 0 до 255"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"-1\" statusdate=\"17.11.2026\"",
         "статус «-1» не является целым числом от 0 до 255"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"3.0\" statusdate=\"17.11.2026\"",
         "статус «3.0» не является целым числом от 0 до 255"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"31.02.2026\"",
         "ЭСЧФ номер «21»: дата статуса «31.02.2026» не является датой"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"2026/11/17\"",
         "дата статуса «2026/11/17» не является датой"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"\"", "дата статуса «» не является датой"},
        {"compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026 25:00\"",
         "дата статуса «17.11.2026 25:00» не является датой"},
        {"compilingYear=\"\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\"",
         "ЭСЧФ номер «21»: год «» не является целым числом от 0 до 32767"},
        {"number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\"", "год (нет) не является целым числом"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoiceAttributes);
        // A good status before the bad one: it is not stored either.
        const std::vector<Box> shown = importAnswer(
            answer(sender("senderunn=\"190542189\" senderdopunn=\"\"",
                          invoice("compilingYear=\"2026\" number=\"7\" invstatus=\"3\" statusdate=\"17.11.2026\""))
                   + sender("senderunn=\"590011223\" senderdopunn=\"\"", invoice(c.invoiceAttributes))));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
        // "Строка 8" is the bad invoice's line traced above, and the box says the whole file was
        // refused.
        EXPECT_TRUE(shown[0].text.contains(u8("не принят, статусы не записаны. Строка 8, "))) << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains(u8(c.fragment))) << shown[0].text.toStdString();
        EXPECT_EQ(history(), before);
    }
    // A branch number that is no number names its sender.
    const std::vector<Box> shown = importAnswer(answer(sender(
        "senderunn=\"590011223\" senderdopunn=\"II\"",
        invoice("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"17.11.2026\""))));
    ASSERT_EQ(shown.size(), 1u);
    // The error names the sender with its branch number, since no invoice is at fault.
    EXPECT_TRUE(shown[0].text.contains(u8("отправитель с УНП «590011223» (доп. номер «II»): доп. номер отправителя «II» "
                                          "не является целым числом")))
        << shown[0].text.toStdString();
    EXPECT_EQ(history(), before);
}

// A status date is read only with its four-digit year: "49" could be 1949, 2049 or the year
// 49, so a two-digit year is refused rather than guessed, and nothing is stored.
TEST_F(StatusAnswers, TwoDigitYearsOfStatusDatesAreRefused)
{
    // Both dotted and dashed forms with two-digit years are tried, with and without a time.
    for (const char* date : {"17.11.49", "01.01.50", "17.11.26 10:15", "49-11-17"}) {
        SCOPED_TRACE(date);
        const QByteArray attributes = QByteArray("compilingYear=\"2026\" number=\"21\" invstatus=\"3\" statusdate=\"") + date + "\"";
        const std::vector<Box> shown =
            importAnswer(answer(sender("senderunn=\"590011223\" senderdopunn=\"\"", invoice(attributes.constData()))));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
        EXPECT_TRUE(shown[0].text.contains(u8("дата статуса «%1» не является датой").arg(u8(date)))) << shown[0].text.toStdString();
        // A refused date leaves every row as it was, like any other bad value.
        EXPECT_EQ(history(), before);
    }
}

TEST_F(StatusAnswers, UnreadableFilesAreRefusedWithTheirReason)
{
    const QString big = path("big.xml");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over kMaxAnswerFileSize without writing the bytes, so the size check is met
        // without a large write.
        ASSERT_TRUE(f.resize(kMaxAnswerFileSize + 1));   // sparse: nothing is written
    }
    struct Case {
        const char* name;
        std::optional<QByteArray> content;   // none: no file
        QString fragment;
    };
    const Case cases[] = {
        {"not well-formed", QByteArray("<root>\n<invoices>\n<sender senderunn=\"1\">\n</invoices>\n</root>\n"),
         u8("не прочитан: файл не является правильным XML-документом (строка 4")},
        {"cut off", QByteArray("<root>\n<invoices>\n"), u8("не прочитан: файл обрывается до конца документа")},
        {"empty", QByteArray(), u8("не прочитан: файл обрывается до конца документа")},
        {"a DTD with an external entity",
         QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                    "<root><invoices><sender senderunn=\"&x;\" senderdopunn=\"\"/></invoices></root>\n"),
         u8("в файле есть объявление DTD; такие файлы не принимаются")},
        {"missing", std::nullopt, u8("Не удалось открыть файл")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen = path("answer.xml");
        // Removed first so the "missing" case really has no file, and other cases start clean.
        QFile::remove(chosen);
        if (c.content)
            writeFile(chosen, *c.content);
        w->MenuUpdateStatXMLBtn->trigger();
        const std::vector<Box> shown = takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, ui::BoxKind::Error);
        EXPECT_TRUE(shown[0].text.contains(c.fragment)) << shown[0].text.toStdString();
        EXPECT_EQ(history(), before);
    }
    // Refused for its size alone, before its content is read.
    chosen = big;
    w->MenuUpdateStatXMLBtn->trigger();
    std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.contains(u8("больше 64 МБ и не читается"))) << shown[0].text.toStdString();

    // An empty `chosen` cancels the answer dialog; the warning text differs from the request's
    // cancel warning.
    chosen.clear();
    w->MenuUpdateStatXMLBtn->trigger();
    shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ui::BoxKind::Warning);
    EXPECT_EQ(shown[0].text, u8("Выбор файла отменён"));
    EXPECT_EQ(history(), before);
}

TEST_F(StatusFiles, ARequestFilledByHandComesBackAsTheListsStatuses)
{
    // Three invoices of the own enterprise with no status; the request lists all three.
    for (qint64 n : {1000000001, 1000000002, 1000000003})
        insert({1, 2026, n, day(2026, 11, 10)});
    chosen = path("request.xml");
    w->AllStatBtn->trigger();
    takeBoxes();
    QByteArray text = read(chosen);
    // The program's own request, with only its empty attributes filled in, must be accepted as an
    // answer.
    text.replace("number=\"1000000001\" invstatus=\"\" statusdate=\"\"",
                 "number=\"1000000001\" invstatus=\"3\" statusdate=\"17.11.2026 12:00\"");
    text.replace("number=\"1000000002\" invstatus=\"\" statusdate=\"\"",
                 "number=\"1000000002\" invstatus=\"5\" statusdate=\"18.11.2026\"");
    text.replace("number=\"1000000003\" invstatus=\"\" statusdate=\"\"",
                 "number=\"1000000003\" invstatus=\"9\" statusdate=\"19.11.2026\"");
    chosen = path("answer.xml");
    writeFile(chosen, text);
    w->MenuUpdateStatXMLBtn->trigger();
    const std::vector<Box> shown = takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, done());
    EXPECT_EQ(w->MainProgressBar->value(), 100);

    // Reloads the invoice list so it reads the statuses just stored.
    w->Inv->RefreshInvoicesBtnClick();
    db::Dataset& rows = DM->InvoiceList();
    std::vector<QString> statuses;
    for (rows.first(); !rows.eof(); rows.next())
        statuses.push_back(rows.field("status").asString());
    // The names the list gives to the stored statuses 3, 5 and 9, in the dataset's order.
    EXPECT_EQ(statuses, (std::vector<QString>{u8("Выставлен"), u8("Выставлен.Подписан"), u8("Ошибка")}));
    // Panel 4 counts the invoices in error: here the one with status 9.
    EXPECT_EQ(w->MainStatusBar->panelText(4), u8("Ошибка: 1"));
}


// The program's file dialogs speak Russian whatever the environment's locale (the tests run
// under LANG=C or C.UTF-8): column titles, type names, sizes and dates of what they list.
TEST(StatusFileDialogs, SpeakRussianWhateverTheEnvironment)
{
    QApplication* app = testing_support::ensureApplication();
    // As the program sets itself up at start; undone at the end for the other tests.
    const QLocale before;
    const QList<QTranslator*> translatorsBefore = app->findChildren<QTranslator*>();
    ui::setUpRussian(*app);

    QTemporaryDir dir;
    // A Cyrillic folder name also checks that names are listed correctly.
    ASSERT_TRUE(QDir(dir.path()).mkdir("архив"));
    const QDateTime stamp(QDate(2026, 12, 14), QTime(9, 5));
    const struct {
        const char* name;
        qint64 bytes;
        const char* size;
    } files[] = {{"ответ", 30, "30 байт"}, {"запрос", 3000, "2,93 КБ"}, {"выгрузка", 5 * 1024 * 1024 + 512 * 1024, "5,50 МБ"}};
    for (const auto& f : files) {
        QFile file(QDir(dir.path()).filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.bytes, 'x'));
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    {
        ui::FileDialog dialog(nullptr, "Выбор", dir.path());
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* shown = view->model();
        // The row of `name` in the listed folder once its details have arrived.
        const auto row = [&](const QString& name) -> QStringList {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < shown->rowCount(root); ++r) {
                if (shown->index(r, 0, root).data().toString() != name)
                    continue;
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << shown->index(r, c, root).data().toString();
                return cells[3].isEmpty() ? QStringList() : cells;
            }
            return {};
        };
        // Waits until every file and the folder show their details, so the checks below do not
        // read half-filled rows.
        ASSERT_TRUE(testing_support::waitFor([&] {
            for (const auto& f : files)
                if (row(QString::fromUtf8(f.name)).isEmpty())
                    return false;
            return !row("архив").isEmpty();
        }));
        QStringList titles;
        for (int c = 0; c < 4; ++c)
            titles << shown->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{"Имя", "Размер", "Тип", "Дата изменения"}));
        const QStringList folder = row("архив");
        // A folder has no size, only the type Папка.
        EXPECT_EQ(folder.value(1), "");
        EXPECT_EQ(folder.value(2), "Папка");
        // The folders on the way, listed before the dialog reached its own.
        auto* listing = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(listing, nullptr);
        const auto* proxy = qobject_cast<QAbstractProxyModel*>(shown);
        // Climbs from the temporary folder towards the root, checking each ancestor's type; the
        // root itself is left out because the loop breaks first.
        for (QDir up(dir.path()); up.cdUp();) {
            const QModelIndex type = listing->index(up.absolutePath()).siblingAtColumn(2);
            if (up.isRoot())
                break;
            // The listing's index is mapped through the view's proxy when there is one, so the
            // text read is the one the view shows.
            EXPECT_EQ((proxy ? proxy->mapFromSource(type) : type).data().toString(), "Папка") << up.absolutePath().toStdString();
        }
        for (const auto& f : files) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(row(QString::fromUtf8(f.name)), (QStringList{QString::fromUtf8(f.name), QString::fromUtf8(f.size),
                                                                   "Файл", "14.12.2026 09:05"}));
        }
    }

    // Restores the default locale and deletes only the translators added by setUpRussian.
    QLocale::setDefault(before);
    for (QTranslator* t : app->findChildren<QTranslator*>())
        if (!translatorsBefore.contains(t))
            delete t;
}

// ---- the program's file dialogs and the database's locks --------------------------------

// Run by FileDialogsKeepTheDatabaseLocks in a process of its own (SARVIK_LOCK_PROBE names
// the database file): tries to take the file for itself, as a program does that then
// checkpoints and deletes a log it believes nobody else has open. Prints what it met.
TEST(DatabaseLockProbe, FromAnotherProcess)
{
    const QByteArray file = qgetenv("SARVIK_LOCK_PROBE");
    // Normal runs skip this test; only the child started by probeFromAnotherProcess sets the
    // variable.
    if (file.isEmpty())
        GTEST_SKIP() << "run by FileDialogs.DialogsOnTheDatabaseFolderKeepItsLocks";
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A zero busy timeout makes a held lock fail at once with SQLITE_BUSY instead of waiting.
    sqlite3_busy_timeout(h, 0);
    // Exclusive locking mode: a log-mode database is then read under an exclusive lock of
    // the main file, which no other process may hold any lock of.
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Starting an exclusive transaction and then reading forces the lock to be taken. SQLITE_BUSY
    // means another process still holds a lock on the file.
    const int rc = sqlite3_exec(h, "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // The line the parent looks for; anything other than busy or OK is printed as the engine's
    // error text.
    std::printf("probe:%s\n", rc == SQLITE_BUSY ? "held" : rc == SQLITE_OK ? "free" : sqlite3_errstr(rc));
    std::fflush(stdout);
    // Gives up whatever it took, so the probe never changes the database.
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// What another process meets when it tries to take the database file for itself: "held"
// while this process keeps its locks on it.
QString probeFromAnotherProcess(const QString& dbFile)
{
    // Runs this same test binary with the probe test selected and the database file passed in the
    // environment.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SARVIK_LOCK_PROBE"), dbFile);
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DatabaseLockProbe.*")});
    // Two minutes for a child that also starts a test runner; past that the result says it did not
    // end.
    if (!probe.waitForFinished(120000))
        return QStringLiteral("<probe did not end>");
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("probe:"));
    // Skips the six characters of "probe:" and keeps the rest of that line.
    return at < 0 ? QStringLiteral("<no answer>") : out.mid(at + 6).section(u'\n', 0, 0).trimmed();
}

// Closes the next file dialog once its model has listed `folder`, and tells where it opened.
class DialogCloser : public QObject {
public:
    // Installed on the whole application, since the dialog to close does not exist yet when the
    // closer is made.
    explicit DialogCloser(const QString& folder) : folder_(folder) { qApp->installEventFilter(this); }
    ~DialogCloser() override { qApp->removeEventFilter(this); }

    // Folder the dialog showed when it first appeared; the test compares it with the database
    // folder.
    QString openedIn;
    // Set once the dialog's model reports `folder_` loaded; it also stops a repeated report from
    // rejecting twice.
    bool listed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Shown from exec() before its event loop runs: the listing, which reaches the model
        // through queued events, cannot have arrived yet.
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // Acts only on the first Show of each file dialog; every other event passes through
        // unchanged.
        if (e->type() != QEvent::Show || !dialog || dialog == seen_)
            return false;
        seen_ = dialog;
        openedIn = dialog->directory().absolutePath();
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return false;
        // The connection lives as long as the dialog, so it ends with it.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [this, dialog](const QString& path) {
            if (QDir(path) != QDir(folder_) || listed)
                return;
            listed = true;
            // Rejected from the event loop rather than inside the signal, so the model finishes
            // its own handling first.
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        // A guard against a listing that never comes, not a time limit of the test.
        QTimer::singleShot(60000, dialog, &QDialog::reject);
        // Returns false so the dialog is still shown normally.
        return false;
    }

private:
    QString folder_;
    // The dialog already handled, so its later Show events are ignored.
    QFileDialog* seen_ = nullptr;
};

// On Linux closing any descriptor of a file drops all of the process's POSIX locks on it.
// Each file dialog of the program, opened on the database's folder during a read and let
// list it, opens none of the database files and leaves every lock of the engine in place:
// the process holds the same locks on them before and after, and another process still
// cannot take the database for itself. The dialogs open in the export folder of Vorn.ini.
TEST_F(StatusFiles, FileDialogsOnTheDatabaseFolderKeepItsLocks)
{
    const QString folder = demo->dir.path();
    // Points the export folder at the database folder, so every dialog opens beside the database
    // files.
    writeFile(path("Vorn.ini"), ("[Path]\r\nPath=" + folder + "\r\n").toUtf8());
    writeFile(path("blankCode.xml"), "<?xml version=\"1.0\"?>\n<root><divisionList/></root>\n");
    // No replacement: the program's own dialogs open, and DialogCloser cancels them.
    w->ChooseStatusFile = nullptr;
    // A settings form provides the third dialog, the export folder choice.
    TfrmSettings settings(*DM, folder, w);
    const QStringList files = testing_support::databaseFiles(*demo);
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();

    const struct {
        const char* name;
        std::function<void()> open;
        const char* afterCancel; // the warning of a cancelled status dialog
    } dialogs[] = {
        {"status request file", [&] { w->AllStatBtn->trigger(); }, "Сохранение файла было отменено."},
        {"status answer file", [&] { w->MenuUpdateStatXMLBtn->trigger(); }, "Выбор файла отменён"},
        {"export folder", [&] { settings.SelectFolderBtn->click(); }, nullptr},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        // A read in progress: its snapshot keeps the read locks of the log.
        db::Connection::Snapshot reading(DM->MDBConnect);
        DM->MDBConnect.execute("test", "SELECT count(*) FROM invoices", {});
        // Checks the starting point first: another process must already be shut out before any
        // dialog opens.
        ASSERT_EQ(probeFromAnotherProcess(demo->mainFile), "held");
        // The locks taken before the dialog; the same list must be there afterwards.
        const QStringList locks = testing_support::locksHeldOn(files);
        ASSERT_FALSE(locks.isEmpty());

        // Records any opening of a database file in the folder while the dialog runs.
        testing_support::OpenWatch opens(folder, names);
        DialogCloser closer(folder);
        d.open();
        EXPECT_TRUE(closer.listed) << "the dialog did not list the folder";
        EXPECT_EQ(closer.openedIn, folder);
        const std::vector<Box> shown = takeBoxes();
        // The two status dialogs report cancellation with one warning; the folder choice shows
        // nothing.
        if (d.afterCancel) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, u8(d.afterCancel));
        } else {
            EXPECT_TRUE(shown.empty());
        }

        // No database file was opened, so no descriptor could be closed that would drop the locks.
        EXPECT_EQ(opens.opened(), QStringList());
        EXPECT_EQ(testing_support::locksHeldOn(files), locks);
        // The locks still work as locks, not merely as entries in the list.
        EXPECT_EQ(probeFromAnotherProcess(demo->mainFile), "held");
    }
}

} // namespace
