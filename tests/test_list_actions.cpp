// The invoice tab's commands on the demo database with the demo's invoices: copy, renumber,
// additional information, year renumbering, picks, delete and the search by document number.

#include "DemoData.h"
#include "DemoFacts.h"
#include "DemoInvoices.h"
#include "InvoiceExceptions.h"
#include "TestSupport.h"
#include "WorkstationFixture.h"
#include "uDM.h"
#include "uAddAkt.h"
#include "uAddVendorInvoice.h"
#include "uForeignInfo.h"
#include "uInvDocs.h"
#include "uMain.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace {

using testing_support::writeFile;

// Drives the invoice tab of a started workstation against a demo database and checks each list
// command end to end: copying the full number, renumbering through the input box, additional
// information, moving last year's picked December invoices into this year, the three pick
// commands, deletion and the search by document number. Each case works through the window's
// actions and buttons, then checks the permanent tables and the connection's list table
// #invoicesout by SQL, and the reopened dataset by its row position and picks. The fixture swaps
// the tab's input box for a recorder that returns a scripted reply, and message boxes collect in
// the inherited boxes list, so a case sets reply or answer before it triggers a command. Demo
// invoice numbers are kBase plus a small index. Failures come from dropping the list table, from
// SQLite triggers written straight on the file, or from the support library's armed unavailability
// conditions.
constexpr qint64 kBase = 1000000000;
// Read once when the binary loads, so every year-move case builds its dates from this same year
// and from kYear - 1.
const int kYear = QDate::currentDate().year();   // the server's year (GETDATE) of the year move

// The writers the invoice tab gives the reference dialog: the data module's.
TfrmAddVendorInvoice::Writers referenceWriters()
{
    // bind_front fixes DM as the object argument of both data-module writers, so a dialog built
    // directly in a case saves exactly as one opened from the tab would.
    return {std::bind_front(&TDM::SetVendorReference, DM), std::bind_front(&TDM::SetInitialInvoiceReference, DM)};
}

// The rows of the given selects as one text: what a write could have changed, to compare before
// and after.
QString rowsText(std::initializer_list<const char*> selects)
{
    // Each row becomes its cells' strings joined by colons, and all rows of all selects are joined
    // by commas: a row (2026, 1000000004, NULL) reads "2026:1000000004:". A NULL and an empty text
    // therefore print alike, and the comparison is only as stable as each select's ORDER BY.
    QStringList parts;
    for (const char* sql : selects)
        for (const auto& row : DM->MDBConnect.execute("test", QString::fromLatin1(sql), {}).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            parts << cells.join(u':');
        }
    return parts.join(u',');
}

// Each case gets a fresh workstation from WorkstationFixture. SetUp then keeps the program's
// InputQuery and installs a recorder in its place, so every input box answers from reply unless a
// case puts the real box back.
class ListActions : public testing_support::WorkstationFixture {
protected:
    ListActions() : WorkstationFixture({}) {}

    // The base SetUp runs first, because the recorder is installed on w->Inv. The program's box is
    // saved before the swap so that it can be restored later.
    void SetUp() override
    {
        WorkstationFixture::SetUp();
        programInputQuery = w->Inv->InputQuery;
        // Every call is logged with its caption, prompt and prefilled text, and reply is returned
        // unchanged. An empty optional stands for Cancel, so a case that never sets reply cancels
        // every box.
        w->Inv->InputQuery = [this](const QString& caption, const QString& prompt, const QString& text) {
            asked.push_back({caption, prompt, text});
            return reply;
        };
    }

    // Clicks the refresh button, then drops every box the rebuild showed, so a case counts only
    // the boxes of the command it triggers next.
    void refresh()
    {
        w->RefreshInvoicesBtn->click();
        boxes.clear();
    }
    // Locates by compilingYear and number together, since one number can exist in two years. On
    // success the grid is synced to the dataset's row, so commands that act on the current row act
    // on this invoice. Returns false when no row matches.
    bool gotoInvoice(qint64 number, int year = 2026)
    {
        if (!DM->InvoiceList().locate({"compilingYear", "number"}, {year, number}))
            return false;
        w->InvoicesDBGridEh->syncToDataset();
        return true;
    }
    // The invoice of the current row.
    qint64 current() { return DM->InvoiceList().field("number").asInt(); }
    // Returns demo indices (number minus kBase) as a multiset, so an invoice listed on two rows,
    // such as invoice 9 with two documents, appears twice. A renumbered 1000000600 shows as 600.
    // With pickedOnly set, only rows whose pick field is true are kept.
    std::multiset<qint64> listed(bool pickedOnly = false)
    {
        std::multiset<qint64> out;
        db::Dataset& rows = DM->InvoiceList();
        for (int p = 0; p < rows.rowCount(); ++p)
            if (!pickedOnly || rows.valueAt(p, rows.fieldIndex("pick")).toBool())
                out.insert(rows.valueAt(p, rows.fieldIndex("number")).toLongLong() - kBase);
        return out;
    }
    // Returns the first column of the first row, or an invalid QVariant when the query returns no
    // rows. count turns that invalid value, and a NULL, into 0.
    QVariant value(const QString& sql)
    {
        const db::RawResult r = DM->MDBConnect.execute("test", sql, {});
        return r.rows.empty() ? QVariant() : r.rows.at(0).at(0);
    }
    qint64 count(const QString& sql) { return value(sql).toLongLong(); }
    // Goes through the connection's own execute, so it reaches the connection's list table
    // #invoicesout; raw writes on the database file and bypasses this connection, the way another
    // workstation would.
    void exec(const QString& sql) { DM->MDBConnect.execute("test", sql, {}); }
    // SQL that the translator does not take (test faults): straight on the database file.
    void raw(const char* sql) { testing_support::execOnDemo(*demo, sql); }

    // One record for each call of the input box, as the recorder received it.
    struct Asked {
        QString caption, prompt, text;
    };
    std::vector<Asked> asked;
    // Returned by every recorded box; nullopt means the operator pressed Cancel.
    std::optional<QString> reply;
    decltype(TInvoicesTab::InputQuery) programInputQuery;   // the program's own input box
};

TEST_F(ListActions, CopiesTheFullNumber)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 7));
    w->CopyInvNumberBtn->trigger();
    // The copied text is the own UNN, the compiling year and the ten-digit number joined by
    // hyphens; for invoice 7 of 2026 that is UNN-2026-1000000007.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(demo::kOwnUnn) + "-2026-1000000007");
}

TEST_F(ListActions, RenumberingRefusesWhatItMustAndWritesNothing)
{
    refresh();
    // Statuses other than 8 and 9 (5 issued and signed, 0 no data) are not renumbered.
    for (qint64 n : {2, 11}) {
        ASSERT_TRUE(gotoInvoice(kBase + n));
        boxes.clear();
        w->ChangeInvNumberBtn->trigger();
        EXPECT_EQ(texts(), QStringList{"ЭСЧФ имеет конечный статус или о ней нет информации"}) << n;
        // A refusal by status comes before the input box, so the recorder is never called.
        EXPECT_TRUE(asked.empty());
    }
    struct Case {
        std::optional<QString> entered;   // none: Cancel
        const char* message;              // nullptr: none
    };
    // The rejected inputs, in order: Cancel (no box at all), eleven digits, a ten-digit number
    // above the upper bound, non-digits, zero, a negative value and the number of an existing
    // invoice. Each one must leave invoice 4 as it was.
    const Case cases[] = {
        {std::nullopt, nullptr},
        {"12345678901", "Номер ЭСЧФ не может содержать больше 10 символов"},
        {"9999990001", "Введённый номер слишком велик"},
        {"номер", "Введено неверное значение"},
        {"0", "Введено неверное значение"},
        {"-5", "Введено неверное значение"},
        {"1000000003", "Номер 1000000003 уже существует"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.value_or("<cancel>").toStdString());
        ASSERT_TRUE(gotoInvoice(kBase + 4));
        boxes.clear();
        asked.clear();
        reply = c.entered;
        w->ChangeInvNumberBtn->trigger();
        // The box is asked exactly once per trigger. Its prefilled text is the highest number of
        // the invoice's year plus one, 1000000014 here; the next case shows the same rule with
        // 2025's 1000000500 giving 1000000501.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Изменение номера");
        EXPECT_EQ(asked[0].prompt, "Введите новый номер. Последний свободный номер: ");
        EXPECT_EQ(asked[0].text, "1000000014");
        EXPECT_EQ(texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // Both the permanent history row and the list row keep the old number, and the cursor
        // stays on invoice 4.
        EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE idSender = 1 AND number = 1000000004"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM #invoicesout WHERE number = 1000000004"), 1);
        EXPECT_EQ(current(), kBase + 4);
    }
}

TEST_F(ListActions, RenumberedInvoiceKeepsItsRowsAndExportsUnderTheNewNumber)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 5));   // status 9
    // Taken together with the rejected 9999990001 above, this shows that the upper bound is
    // inclusive.
    reply = QStringLiteral("9999990000");  // the largest number taken
    w->ChangeInvNumberBtn->trigger();
    EXPECT_TRUE(boxes.empty()) << texts().join('\n').toStdString();
    // Both tables at once; the list is reopened at its first row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM #invoicesout WHERE number = 9999990000"), 1);
    EXPECT_EQ(DM->InvoiceList().recNo(), 0);
    // Each table keyed by number must hold at least one row under the new number, so the invoice's
    // rows followed it.
    for (const char* table : {"history", "invoices", "roster", "documents", "consignors", "consignees"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE number = 9999990000").arg(table)), 0) << table;

    refresh();
    ASSERT_TRUE(gotoInvoice(9999990000));
    // The lines are read by the key of the current row, which now carries the new number; the
    // invoice still has its one line.
    EXPECT_EQ(DM->OpenInvoiceListLines(InvoiceListKey(DM->InvoiceList())).rowCount(), 1);
    db::Dataset& rows = DM->InvoiceList();
    // Picks only the renumbered row, so the export writes exactly one file.
    for (int p = 0; p < rows.rowCount(); ++p)
        rows.setValueAt(p, rows.fieldIndex("pick"), rows.valueAt(p, rows.fieldIndex("number")).toLongLong() == 9999990000);
    w->CreateXMLBtn->click();
    // The file name has the same form as the copied number, plus the .xml extension.
    const QString name = QString::fromLatin1(demo::kOwnUnn) + "-2026-9999990000.xml";
    EXPECT_EQ(QDir(outDir).entryList({"*.xml"}, QDir::Files), QStringList{name});
    QFile xml(QDir(outDir).filePath(name));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("9999990000"));
}

TEST_F(ListActions, RenumberingOffersTheFreeNumberOfTheInvoicesOwnYear)
{
    // Invoice 4 moves to 2025, and invoice 8 moves there too as 1000000500. 2025's highest number
    // is then 1000000500, while 2026 would offer 1000000014, so an offer of 1000000501 proves that
    // the current invoice's own year is used.
    exec("UPDATE history SET compilingYear = 2025 WHERE idSender = 1 AND number = 1000000004");
    exec("UPDATE history SET compilingYear = 2025, number = 1000000500 WHERE idSender = 1 AND number = 1000000008");
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 4, 2025));
    w->ChangeInvNumberBtn->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "1000000501");
}

TEST_F(ListActions, RenumberingIsOneTransactionAndOtherErrorsSpeakForThemselves)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 4));
    // With the list table gone, the update of history succeeds and the update of the list fails.
    exec("DROP TABLE #invoicesout");   // the second write fails
    reply = QStringLiteral("1000000777");
    w->ChangeInvNumberBtn->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
    // The failure of the list write is reported with its own error, not as a duplicate number.
    EXPECT_FALSE(boxes[0].text.contains("уже существует")) << boxes[0].text.toStdString();
    // history keeps the old number and has nothing under the new one, so the first write was
    // rolled back together with the failed second one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE idSender = 1 AND number = 1000000004"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE idSender = 1 AND number = 1000000777"), 0);
}

// The program's input box shows its caption whole in the title bar (bold title font, beside
// an icon and three buttons of at least 24 pixels each) and its prompt whole inside the box.
TEST_F(ListActions, InputBoxesAreWideEnoughForTheirCaptionAndPrompt)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 4));   // status 8: open to renumbering
    // Puts back the program's real input box for this case only; the timer below answers it.
    w->Inv->InputQuery = programInputQuery;
    const struct {
        QAction* command;
        const char* caption;
        const char* prompt;
    } boxesShown[] = {
        {w->AddDescriptionBtn, "Изменение дополнительных сведений", "Введите доп. сведения (П. 31): "},
        {w->ChangeInvNumberBtn, "Изменение номера", "Введите новый номер. Последний свободный номер: "},
    };
    // The expected minimum width is the caption's advance in the bold system title font plus 4 ×
    // 24 pixels, for the icon and three buttons of at least 24 pixels each.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    for (const auto& b : boxesShown) {
        SCOPED_TRACE(b.caption);
        bool seen = false;
        // trigger blocks while the modal box runs its own event loop. A 20 ms timer that fires
        // inside that loop inspects the first modal QInputDialog it finds, then stops itself.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            seen = true;
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(b.caption));
            // Compares the box's width with the width the title bar needs to show the whole
            // caption.
            EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 4 * 24);
            QLabel* prompt = nullptr;
            // The prompt label is found by its exact text, so a changed prompt fails the ASSERT
            // below instead of measuring some other label.
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(b.prompt))
                    prompt = l;
            ASSERT_NE(prompt, nullptr);
            EXPECT_GE(prompt->width(), prompt->fontMetrics().horizontalAdvance(prompt->text()));
            // The prompt's rectangle, mapped into the box's coordinates, must lie entirely inside
            // the box.
            EXPECT_TRUE(box->rect().contains(QRect(prompt->mapTo(box, QPoint(0, 0)), prompt->size())));
            // Rejecting acts as Cancel, so neither command writes; the history check after the
            // loop confirms it.
            box->reject();
        });
        poll.start(20);
        b.command->trigger();
        // If seen stayed false, the command never opened a modal input dialog.
        EXPECT_TRUE(seen);
    }
    EXPECT_TRUE(boxes.empty()) << texts().join('\n').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE idSender = 1 AND number = 1000000004"), 1) << "cancelled";
}

TEST_F(ListActions, AdditionalInformationReachesBothTables)
{
    refresh();
    ASSERT_TRUE(gotoInvoice(kBase + 11));
    // Remembered so that each reopen can be checked to land on the same row.
    const int position = DM->InvoiceList().recNo();
    struct Case {
        std::optional<QString> entered;
        QVariant stored;
    };
    // The cases run in order on one invoice. The Cancel case expects the demo's existing text,
    // which the later cases then overwrite.
    const Case cases[] = {
        {std::nullopt, "Возврат части товара по акту от 14-го числа"},   // Cancel writes nothing
        {"Поставка по договору № 7", "Поставка по договору № 7"},
        {"", ""},                                                          // empty text, not NULL
    };
    for (const Case& c : cases) {
        asked.clear();
        reply = c.entered;
        w->AddDescriptionBtn->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Изменение дополнительных сведений");
        EXPECT_EQ(asked[0].prompt, "Введите доп. сведения (П. 31): ");
        const QVariant stored = value("SELECT description FROM invoices WHERE number = 1000000011");
        // The empty reply must be stored as an empty text; a NULL would come back as a null
        // QVariant.
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(stored.toString(), c.stored.toString());
        EXPECT_EQ(value("SELECT description FROM #invoicesout WHERE number = 1000000011").toString(), c.stored.toString());
        // Reopened at the same row, showing the new text.
        EXPECT_EQ(DM->InvoiceList().recNo(), position);
        EXPECT_EQ(DM->InvoiceList().field("description").asString(), c.stored.toString());
    }
    EXPECT_TRUE(boxes.empty());

    // With the list table gone, the write to the permanent table must not stay either: invoices
    // keeps the empty text of the last case.
    exec("DROP TABLE #invoicesout");
    reply = QStringLiteral("не записано");
    w->AddDescriptionBtn->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    // The error box starts with a fixed prefix, followed by the text that could not be written.
    EXPECT_TRUE(boxes[0].text.startsWith("Ошибка при обновление доп. сведений с текстом: ")) << boxes[0].text.toStdString();
    EXPECT_EQ(value("SELECT description FROM invoices WHERE number = 1000000011").toString(), "");
}

// Helpers for the command that moves picked invoices of last year into this year. They age demo
// invoices, set the list's date range and fix today's date.
class YearMove : public ListActions {
protected:
    // Invoice 4 (status 8) becomes last year's with a December waybill and a status date of
    // this year, as an invoice not found on the portal in January.
    void lastYearsInvoice(qint64 number, int status, const QString& statusDate, const QString& docDate)
    {
        exec(QStringLiteral("UPDATE history SET compilingYear = %1 WHERE idSender = 1 AND number = %2").arg(kYear - 1).arg(number));
        exec(QStringLiteral("UPDATE history SET invStatus = %1, StatusDate = '%2' WHERE idSender = 1 AND number = %3")
                 .arg(status).arg(statusDate).arg(number));
        exec(QStringLiteral("UPDATE documents SET docDate = '%1' WHERE idSender = 1 AND number = %2").arg(docDate).arg(number));
    }
    // The list covers 1 December of last year to 31 December of this year, and today is fixed at
    // 10 February of this year.
    void listDecemberToNow()
    {
        w->FirstPicker->setDate(QDate(kYear - 1, 12, 1));
        w->SecondPicker->setDate(QDate(kYear, 12, 31));
        w->Inv->Today = [] { return QDate(kYear, 2, 10); };
    }
    // Counts the history rows with that number in that year: 1 while the invoice is there, 0 once
    // it has moved.
    qint64 numberOf(qint64 oldNumber, int year)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM history WHERE idSender = 1 AND compilingYear = %1 AND number = %2")
                         .arg(year).arg(oldNumber));
    }
    const QString decemberDoc = QStringLiteral("%1-12-20 00:00:00").arg(kYear - 1);
    const QString statusThisYear = QStringLiteral("%1-01-15 10:30:00").arg(kYear);
};

TEST_F(YearMove, MovesPickedDecemberInvoicesOfLastYearOnlyAndOneAfterTheOther)
{
    struct Candidate {
        qint64 number;
        int status;
        QString statusDate, docDate;
        bool picked, moves;
    };
    const QString statusLastYear = QStringLiteral("%1-12-28 10:30:00").arg(kYear - 1);
    const QString novemberDoc = QStringLiteral("%1-11-20 00:00:00").arg(kYear - 1);
    // Only 4 and 5 meet every condition: status 8 or 9, a status date in this year, a December
    // document and a pick. Each other row breaks exactly one condition.
    const Candidate candidates[] = {
        {kBase + 4, 8, statusThisYear, decemberDoc, true, true},
        {kBase + 5, 9, statusThisYear, decemberDoc, true, true},
        {kBase + 6, 8, statusLastYear, decemberDoc, true, false},   // status date of last year
        {kBase + 7, 3, statusThisYear, decemberDoc, true, false},   // issued
        {kBase + 8, 8, statusThisYear, novemberDoc, true, false},   // no December document
        {kBase + 1, 8, statusThisYear, decemberDoc, false, false},  // not picked
    };
    for (const Candidate& c : candidates)
        lastYearsInvoice(c.number, c.status, c.statusDate, c.docDate);
    listDecemberToNow();
    refresh();
    EXPECT_TRUE(w->UpdateYearInvNumbersBtn->isEnabled());
    // Unpicks through the list table after refresh, because the rebuild picks every row.
    for (const Candidate& c : candidates)
        if (!c.picked)
            exec(QStringLiteral("UPDATE #invoicesout SET pick = 0 WHERE number = %1").arg(c.number));
    // Read before the move: the two moved invoices take next and next + 1 of this year, one after
    // the other.
    const qint64 next = count(QStringLiteral("SELECT MAX(number) + 1 FROM history WHERE idSender = 1 AND compilingYear = %1").arg(kYear));
    w->UpdateYearInvNumbersBtn->trigger();
    EXPECT_TRUE(boxes.empty()) << texts().join('\n').toStdString();
    // The two moved ones take the next two free numbers of this year, with their rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history WHERE compilingYear = %1 AND number IN (%2, %3)")
                        .arg(kYear).arg(next).arg(next + 1)), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE compilingYear = %1 AND number IN (%2, %3)")
                        .arg(kYear).arg(next).arg(next + 1)), 2);
    for (const Candidate& c : candidates)
        EXPECT_EQ(numberOf(c.number, kYear - 1), c.moves ? 0 : 1) << c.number;
    // The list was rebuilt, every row picked again.
    EXPECT_EQ(listed(true), listed());
}

TEST_F(YearMove, TheFirstOfAYearWithoutNumbersTakesTheStartNumber)
{
    // writeVorn puts the ini text in place; StartNumber is the first number given when this year
    // has no number yet.
    writeVorn("[Number]\r\nStartNumber=1000000700\r\n");
    // Nothing of this year: every demo invoice goes to last year.
    exec(QStringLiteral("UPDATE history SET compilingYear = %1 WHERE idSender = 1").arg(kYear - 1));
    lastYearsInvoice(kBase + 4, 8, statusThisYear, decemberDoc);
    lastYearsInvoice(kBase + 5, 9, statusThisYear, decemberDoc);
    listDecemberToNow();
    refresh();
    w->UpdateYearInvNumbersBtn->trigger();
    EXPECT_TRUE(boxes.empty()) << texts().join('\n').toStdString();
    // No moved row is left without a number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history WHERE compilingYear = %1 AND number IS NULL").arg(kYear)), 0);
    // The first moved invoice takes the start number 1000000700, and the second takes 1000000701.
    EXPECT_EQ(numberOf(1000000700, kYear), 1);
    EXPECT_EQ(numberOf(1000000701, kYear), 1);
}

TEST_F(YearMove, AFailureMovesNothingAndKeepsTheList)
{
    lastYearsInvoice(kBase + 4, 8, statusThisYear, decemberDoc);
    lastYearsInvoice(kBase + 5, 9, statusThisYear, decemberDoc);
    listDecemberToNow();
    refresh();
    // The second move fails inside the database.
    raw("CREATE TRIGGER testFault BEFORE UPDATE OF number ON history WHEN old.number = 1000000005 "
        "BEGIN SELECT RAISE(ABORT, 'сбой записи'); END;");
    w->UpdateYearInvNumbersBtn->trigger();
    // The trigger's text is the only box, with a period added.
    EXPECT_EQ(texts(), QStringList{"сбой записи."});
    // Invoice 4 is still last year's invoice, so its move was rolled back together with the failed
    // one.
    EXPECT_EQ(numberOf(kBase + 4, kYear - 1), 1);
    EXPECT_EQ(numberOf(kBase + 5, kYear - 1), 1);
}

TEST_F(YearMove, AMalformedStartNumberIsReadOnlyForAYearWithoutNumbers)
{
    struct Case {
        const char* name;
        bool yearHasNumbers;
    };
    for (const Case c : {Case{"this year has numbers", true}, Case{"this year has no number", false}}) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case.
        ws.reset();
        demo = testing_support::makeDemoDb(0);
        exeDir = demo->dir.path();
        writeVorn("[Number]\r\nStartNumber=12ab\r\n");
        ws = testing_support::startWorkstationWithInvoices(*demo);
        w = ws->window.get();
        if (!c.yearHasNumbers)
            exec(QStringLiteral("UPDATE history SET compilingYear = %1 WHERE idSender = 1").arg(kYear - 1));
        lastYearsInvoice(kBase + 4, 8, statusThisYear, decemberDoc);
        // Taken after the move to last year. When this year has no numbers, MAX gives NULL, NULL +
        // 1 is NULL and count turns it into 0; that value is used only in the first case.
        const qint64 next = count(QStringLiteral("SELECT MAX(number) + 1 FROM history WHERE idSender = 1 AND compilingYear = %1").arg(kYear));
        listDecemberToNow();
        refresh();
        w->UpdateYearInvNumbersBtn->trigger();
        if (c.yearHasNumbers) {
            EXPECT_TRUE(boxes.empty()) << texts().join('\n').toStdString();
            // When this year already has numbers, the malformed start number is never read, and
            // invoice 4 takes this year's next number.
            EXPECT_EQ(numberOf(kBase + 4, kYear - 1), 0);
            EXPECT_EQ(numberOf(next, kYear), 1);
        } else {
            // One box that names the key; nothing moved and no lock left behind.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, ui::BoxKind::Error);
            // The box names the file, the section, the key and the bad value.
            for (const char* part : {"Vorn.ini", "[Number]", "StartNumber", "12ab"})
                EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(part))) << boxes[0].text.toStdString();
            EXPECT_EQ(numberOf(kBase + 4, kYear - 1), 1);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM history WHERE idSender = 1 AND compilingYear = %1").arg(kYear)), 0);
            // A write straight on the file succeeds, so the failed command left no transaction
            // holding the database.
            EXPECT_NO_THROW(raw("UPDATE history SET invStatus = invStatus WHERE number = 1000000004"));
        }
    }
}

TEST_F(ListActions, DeletionSaysHowManyPickedInvoicesWereNotFoundAndRereadsTheList)
{
    refresh();
    // Every question box is answered Yes, which confirms the deletion.
    answer = QMessageBox::Yes;
    // Invoices 4, 5 and 9 (on two rows) picked; meanwhile another workstation renumbers 4
    // and deletes 5.
    exec("UPDATE #invoicesout SET pick = 0 WHERE number NOT IN (1000000004, 1000000005, 1000000009)");
    // Reopened so that the dataset's picks match the table.
    ws->dm->ReopenInvoiceList();
    // These raw writes go around this connection, so the list still shows 4 and 5 under their old
    // state.
    raw("UPDATE history SET number = 1000000600 WHERE idSender = 1 AND number = 1000000004");
    raw("DELETE FROM invoices WHERE number = 1000000005");
    w->DeleteInvoiceBtn->click();
    // Two boxes: the confirmation question and then a warning.
    ASSERT_EQ(boxes.size(), 2u) << texts().join('\n').toStdString();
    EXPECT_EQ(boxes[1].kind, ui::BoxKind::Warning);
    // Invoices are counted, not rows: 4, 5 and 9 are three, although 9 is listed twice. Only 9 was
    // found and deleted, and the other two count as not found.
    EXPECT_TRUE(boxes[1].text.contains("1 из 3")) << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains("Не найдено в базе данных: 2")) << boxes[1].text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE number = 1000000009"), 0);
    // The invoice renumbered elsewhere survives, because it was picked under its old number.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE number = 1000000600"), 1);
    // Re-read: the renumbered invoice under its new number, every row picked.
    const std::multiset<qint64> now = listed();
    EXPECT_EQ(now.count(600), 1u);
    EXPECT_EQ(now.count(4) + now.count(5) + now.count(9), 0u);
    EXPECT_EQ(listed(true), now);

    // Everything found: no word about it.
    boxes.clear();
    // With only 1000000600 picked and present, the confirmation is the only box.
    exec("UPDATE #invoicesout SET pick = 0 WHERE number <> 1000000600");
    ws->dm->ReopenInvoiceList();
    w->DeleteInvoiceBtn->click();
    EXPECT_EQ(texts(), QStringList{"Вы действительно хотите удалить выбранные записи?"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE number = 1000000600"), 0);
}

// Another workstation renumbers or deletes an invoice after this one read the list; then the
// operator writes to it through each command. Nothing of the write may stay anywhere, one
// box says so while no transaction is open, and the list is read again from the database.
TEST_F(ListActions, AWriteToAnInvoiceRenumberedOrDeletedElsewhereIsRolledBackSaidOnceAndTheListReread)
{
    exec("UPDATE invoices SET documentType = 2 WHERE number = 1000000009");   // a second additional invoice
    refresh();
    enum class Elsewhere { Deleted, Renumbered };
    // The dialog of a command, driven as the operator fills it in and saves.
    const auto dialog = [this](std::function<void(QDialog&)> fill) {
        return [this, fill] {
            w->Inv->ShowModal = [fill](QDialog& d) {
                fill(d);
                EXPECT_NE(d.result(), QDialog::Accepted);
                return d.result();
            };
        };
    };
    struct Case {
        const char* name;
        qint64 invoice;
        Elsewhere elsewhere;
        QAction* command;
        std::function<void()> prepare;   // the answer of the input box or the dialog's filling
        const char* written;             // counts the written value in the list and the permanent table
    };
    // Each command is tried on one invoice deleted elsewhere and on another renumbered elsewhere.
    // The written query adds up the matches in the permanent table and in the list, so any
    // leftover of the value makes it non-zero.
    const Case cases[] = {
        {"renumber", 4, Elsewhere::Deleted, w->ChangeInvNumberBtn, [&] { reply = QStringLiteral("1000000777"); },
         "SELECT (SELECT COUNT(*) FROM history WHERE number = 1000000777) + (SELECT COUNT(*) FROM invoices WHERE "
         "number = 1000000777) + (SELECT COUNT(*) FROM #invoicesout WHERE number = 1000000777)"},
        {"renumber", 5, Elsewhere::Renumbered, w->ChangeInvNumberBtn, [&] { reply = QStringLiteral("1000000777"); },
         "SELECT (SELECT COUNT(*) FROM history WHERE number = 1000000777) + (SELECT COUNT(*) FROM invoices WHERE "
         "number = 1000000777) + (SELECT COUNT(*) FROM #invoicesout WHERE number = 1000000777)"},
        {"additional information", 6, Elsewhere::Deleted, w->AddDescriptionBtn, [&] { reply = QStringLiteral("не записать"); },
         "SELECT (SELECT COUNT(*) FROM invoices WHERE description = 'не записать') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE description = 'не записать')"},
        {"additional information", 1, Elsewhere::Renumbered, w->AddDescriptionBtn, [&] { reply = QStringLiteral("не записать"); },
         "SELECT (SELECT COUNT(*) FROM invoices WHERE description = 'не записать') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE description = 'не записать')"},
        {"export data", 7, Elsewhere::Deleted, w->AddForeignCountyInfoBtn, dialog([](QDialog& d) {
             auto& f = dynamic_cast<TfrmForeignInfo&>(d);
             f.NumberEdit->setText("РФ-777");
             f.SaveRussiaBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE pTaxesNumber = 'РФ-777') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE pTaxesNumber = 'РФ-777')"},
        {"export data", 8, Elsewhere::Renumbered, w->AddForeignCountyInfoBtn, dialog([](QDialog& d) {
             auto& f = dynamic_cast<TfrmForeignInfo&>(d);
             f.setKind(TfrmForeignInfo::Eaeu);
             f.NumberEdit->setText("РФ-777");
             f.SaveRussiaBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE pDeclaration = 'РФ-777') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE pDeclaration = 'РФ-777')"},
        {"vendor reference", 2, Elsewhere::Deleted, w->AddVendoInvoiceBtn, dialog([](QDialog& d) {
             auto& v = dynamic_cast<TfrmAddVendorInvoice&>(d);
             v.UNP->setText("590011223");
             v.NumberESCF->setText("0000000777");
             v.SaveBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE vendorNumber = 777) + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE vendorNumber = 777)"},
        {"vendor reference", 3, Elsewhere::Renumbered, w->AddVendoInvoiceBtn, dialog([](QDialog& d) {
             auto& v = dynamic_cast<TfrmAddVendorInvoice&>(d);
             v.NumberESCF->setText("0000000777");
             v.SaveBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE vendorNumber = 777) + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE vendorNumber = 777)"},
        {"initial invoice reference", 10, Elsewhere::Deleted, w->AddVendoInvoiceBtn, dialog([](QDialog& d) {
             auto& v = dynamic_cast<TfrmAddVendorInvoice&>(d);
             v.NumberESCF->setText("0000000777");
             v.SaveBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE invoice LIKE '%-0000000777') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE invoice LIKE '%-0000000777')"},
        {"initial invoice reference", 9, Elsewhere::Renumbered, w->AddVendoInvoiceBtn, dialog([](QDialog& d) {
             auto& v = dynamic_cast<TfrmAddVendorInvoice&>(d);
             v.NumberESCF->setText("0000000777");
             v.SaveBtn->click();
         }),
         "SELECT (SELECT COUNT(*) FROM invoices WHERE invoice LIKE '%-0000000777') + "
         "(SELECT COUNT(*) FROM #invoicesout WHERE invoice LIKE '%-0000000777')"},
    };
    // What the permanent tables hold of the invoices' attributes and keys.
    const auto fingerprint = [] {
        return rowsText({"SELECT compilingYear, number, description, pTaxesNumber, pDeclaration, vendorNumber, invoice "
                         "FROM invoices ORDER BY idSender, compilingYear, number",
                         "SELECT compilingYear, number FROM history ORDER BY idSender, compilingYear, number"});
    };
    for (const Case& c : cases) {
        const bool deleted = c.elsewhere == Elsewhere::Deleted;
        SCOPED_TRACE(std::string(c.name) + (deleted ? ", deleted" : ", renumbered") + " elsewhere: " + std::to_string(c.invoice));
        ASSERT_TRUE(gotoInvoice(kBase + c.invoice));
        w->Inv->InvoicesDBEhGridPopupPopup();   // the menu sets its items for the row first
        // The command must be enabled for this row; otherwise the trigger would do nothing and
        // every check below would pass without a write being tried.
        ASSERT_TRUE(c.command->isEnabled());
        // The other workstation's new number is kBase + 700 + index; for invoice 5 that is
        // 1000000705.
        const qint64 elsewhere = kBase + 700 + c.invoice;
        if (deleted)
            raw(QStringLiteral("DELETE FROM invoices WHERE idSender = 1 AND compilingYear = 2026 AND number = %1")
                    .arg(kBase + c.invoice).toUtf8().constData());
        else
            raw(QStringLiteral("UPDATE history SET number = %1 WHERE idSender = 1 AND compilingYear = 2026 AND number = %2")
                    .arg(elsewhere).arg(kBase + c.invoice).toUtf8().constData());
        const QString before = fingerprint();
        boxes.clear();
        // Each box tries a write on the file from outside. If that throws, a transaction was still
        // holding the database while the box waited.
        bool unlocked = true;   // another workstation could write while each box waited
        ui::setMessageHook([&](ui::BoxKind kind, const QString& caption, const QString& text) {
            boxes.push_back({kind, caption, text, true});
            try {
                raw("UPDATE history SET invStatus = invStatus WHERE number = 1000000011");
            } catch (const std::exception&) {
                unlocked = false;
            }
            return QMessageBox::Ok;
        });
        c.prepare();
        c.command->trigger();

        // Exactly one box per command, with no second box from the rollback or the reread.
        EXPECT_EQ(boxes.size(), 1u) << texts().join('\n').toStdString();
        // The message names the invoice by its full number, in the same form as the clipboard
        // copy.
        const QString fullNumber = QString::fromLatin1(demo::kOwnUnn) + QStringLiteral("-2026-%1").arg(kBase + c.invoice);
        for (const auto& [kind, caption, text, inGuiThread] : boxes) {
            EXPECT_EQ(kind, ui::BoxKind::Error);
            EXPECT_TRUE(text.contains(fullNumber)) << text.toStdString();
            EXPECT_TRUE(text.contains("на другом рабочем месте")) << text.toStdString();
        }
        EXPECT_TRUE(unlocked);
        EXPECT_EQ(count(QString::fromUtf8(c.written)), 0);
        // The permanent tables hold exactly what they held after the change made elsewhere, so
        // nothing of the write stayed.
        EXPECT_EQ(fingerprint(), before);
        // Read again from the database: the invoice as the other workstation left it.
        const std::multiset<qint64> now = listed();
        EXPECT_EQ(now.count(c.invoice), 0u);
        EXPECT_EQ(now.count(700 + c.invoice) > 0, !deleted);
    }
    // The status writer checks its row too.
    EXPECT_THROW(DM->SetInvoiceStatus({1, 2026, kBase + 704}, 3, QDateTime(QDate(2026, 12, 1), QTime(9, 0))),
                 EInvoiceChangedElsewhereException);
    EXPECT_NO_THROW(DM->SetInvoiceStatus({1, 2026, kBase + 705}, 9, QDateTime(QDate(2026, 12, 1), QTime(9, 0))));
}

TEST_F(ListActions, EveryWayTheDatabaseStopsEndsEveryWriteWithOneRussianMessage)
{
    w->Inv->Today = [] { return QDate(kYear, 2, 10); };   // the year renumbering is offered
    refresh();
    answer = QMessageBox::Yes;
    // The idDocument of invoice 9's act, the document that the act cases change and delete.
    const qint64 act = count("SELECT idDocument FROM documents WHERE number = 1000000009 AND code = 606");
    ASSERT_GT(act, 0);
    const QDateTime day(QDate(2026, 11, 4), QTime());
    struct Case {
        const char* name;
        std::function<void()> run;
        // Changes the shared file here for certain; the others write the connection's list
        // only, or nothing: a full disk or a write-protected file need not stop them.
        bool changesFile = true;
    };
    bool mustStop = true;   // the case at hand is stopped by the condition at hand
    const Case cases[] = {
        {"renumber", [&] { reply = QStringLiteral("1000000777"); w->ChangeInvNumberBtn->trigger(); }},
        {"additional information", [&] { reply = QStringLiteral("текст"); w->AddDescriptionBtn->trigger(); }},
        {"year renumbering", [&] { w->UpdateYearInvNumbersBtn->trigger(); }, false},
        {"pick errors", [&] { w->SelInvWithErrorsBtn->trigger(); }, false},
        {"pick not issued", [&] { w->SelNotFoundInvBtn->trigger(); }, false},
        {"pick services", [&] { w->SelUslInvBtn->trigger(); }, false},
        {"delete", [&] { w->DeleteInvoiceBtn->click(); }},
        {"vendor reference", [&] {
             // Each dialog case builds its dialog directly with the data module's writers, then
             // saves or deletes as an operator would. Rejected is expected only when the condition
             // must stop the write.
             TfrmAddVendorInvoice d(w, *DM, {1, 2026, kBase + 3}, {103, "590011223-2026-1000000417", "", day, 1}, referenceWriters());
             d.NumberESCF->setText("0000000999");
             d.SaveBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"vendor reference deleted", [&] {
             TfrmAddVendorInvoice d(w, *DM, {1, 2026, kBase + 3}, {103, "590011223-2026-1000000417", "", day, 1}, referenceWriters());
             d.DelBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"initial invoice reference", [&] {
             TfrmAddVendorInvoice d(w, *DM, {1, 2026, kBase + 10}, {101, "", "", {}, 2}, referenceWriters());
             d.NumberESCF->setText("0000000001");
             d.SaveBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"export data", [&] {
             TfrmForeignInfo d(w, {1, 2026, kBase + 8}, {}, std::bind_front(&TDM::SetForeignInfo, DM));
             d.NumberEdit->setText("РФ-9");
             d.SaveRussiaBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"export data deleted", [&] {
             TfrmForeignInfo d(w, {1, 2026, kBase + 8}, {"РФ-1", day.date(), "", {}, {}}, std::bind_front(&TDM::SetForeignInfo, DM));
             d.DeleteRussiaBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }, false},
        {"document edited in place", [&] {
             TfrmInvDocs d(w, *DM, {1, 2026, kBase + 1}, 2);
             ui::GridModel* m = d.DocumentsDBGridEh->gridModel();
             if (m->rowCount() > 0) {   // none when the list could not be read
                 EXPECT_FALSE(m->setData(m->index(0, TfrmInvDocs::BlankCodeColumn), "401850"));
             }
         }},
        {"act added", [&] {
             TfrmAddAkt d(w, {1, 2026, kBase + 2}, std::bind_front(&TDM::SaveAct, DM));
             d.AktNumberEdit->setText("5");
             d.SaveBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"act changed", [&] {
             TfrmAddAkt d(w, {1, 2026, kBase + 9}, {act, "0009011", day.date()}, std::bind_front(&TDM::SaveAct, DM));
             d.AktNumberEdit->setText("5");
             d.SaveBtn->click();
             if (mustStop) {
                 EXPECT_EQ(d.result(), QDialog::Rejected);
             }
         }},
        {"act deleted", [&] {
             TfrmInvDocs d(w, *DM, {1, 2026, kBase + 9}, 1);
             db::Dataset& docs = DM->InvoiceDocuments();
             // Moves the grid to the act only when the documents list could be read and has that
             // row.
             if (docs.fieldIndex("idDocument") >= 0 && docs.locate({"idDocument"}, {act}))
                 d.DocumentsDBGridEh->setCurrentPosition(docs.recNo());
             d.DeleteAktBtn->click();
         }},
    };
    // Every way the database stops a run (see TestSupport.h).
    const auto fingerprint = [] {
        return rowsText({"SELECT number, description, pTaxesNumber, vendorNumber, invoice FROM invoices "
                         "ORDER BY idSender, compilingYear, number",
                         "SELECT idDocument, docNumber, blankCode FROM documents ORDER BY idDocument"});
    };
    const QString before = fingerprint();
    // Every condition is crossed with every case. The fault is armed, one command runs, and the
    // fault is cleared with a refresh before the next pair.
    for (const testing_support::Unavailability& condition : testing_support::kUnavailabilities)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(condition.name) + ": " + c.name);
            ASSERT_TRUE(gotoInvoice(kBase + 4));   // status 8: open to renumbering
            testing_support::DatabaseFault fault(condition, DM->MDBConnect, *demo);
            fault.arm([&] {   // on a read-only file the list is built again first
                refresh();
                ASSERT_TRUE(gotoInvoice(kBase + 4));
            });
            // A full disk or a read-only file may let through a command that does not change the
            // shared file. For such pairs mustStop is false.
            const bool refusesWrites = condition.fault == testing_support::Fault::DiskFull
                || condition.fault == testing_support::Fault::ReadOnlyFile;
            mustStop = !refusesWrites || c.changesFile;
            boxes.clear();
            c.run();
            std::vector<testing_support::Box> shown;
            // Question boxes, such as the delete confirmation, are not counted as messages.
            for (const auto& b : boxes)
                if (b.kind != ui::BoxKind::Question)
                    shown.push_back(b);
            // min(size, 1) equals size only when size is 0 or 1, so for pairs not bound to stop
            // this asserts at most one box, and for the others exactly one.
            EXPECT_EQ(shown.size(), mustStop ? 1u : std::min<size_t>(shown.size(), 1u)) << texts().join('\n').toStdString();
            for (const auto& b : shown) {
                // Each message carries the condition's Russian text, and none of SQLite's English
                // words.
                EXPECT_TRUE(b.text.contains(QString::fromUtf8(condition.text))) << b.text.toStdString();
                for (const char* english : {"locked", "database", "unable", "disk", "malformed", "readonly"})
                    EXPECT_FALSE(b.text.contains(QLatin1String(english), Qt::CaseInsensitive)) << b.text.toStdString();
            }
            fault.clear();
            refresh();   // the list may have gone with the connection, or with a failed rebuild
        }
    // After every condition and every command, the permanent data is unchanged.
    EXPECT_EQ(fingerprint(), before);
}

TEST_F(ListActions, PicksReplaceThePicksByStatusOrServices)
{
    // Invoice 9 lists two documents; its second becomes a services document.
    exec("UPDATE documents SET VidDoc = 6 WHERE docNumber = '0009010'");
    refresh();
    struct Case {
        QAction* item;
        std::multiset<qint64> picked;
    };
    // Errors picks the status-9 invoice 5, not issued picks invoice 4, and services picks both
    // rows of invoice 9 through its kind-6 document.
    const Case cases[] = {
        {w->SelInvWithErrorsBtn, {5}},
        {w->SelNotFoundInvBtn, {4}},
        {w->SelUslInvBtn, {9, 9}},   // both rows of the invoice
    };
    for (const Case& c : cases) {
        c.item->trigger();
        EXPECT_EQ(listed(true), c.picked) << c.item->text().toStdString();
        // Each pick reopens the list at its first row.
        EXPECT_EQ(DM->InvoiceList().recNo(), 0);
    }
    // No invoice in status 9: nothing picked, the select-all box keeps its state.
    exec("UPDATE #invoicesout SET invStatus = 3 WHERE invStatus = 9");
    w->SelInvWithErrorsBtn->trigger();
    EXPECT_TRUE(listed(true).empty());
    EXPECT_TRUE(w->InvSelAllCB->isChecked());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListActions, DeleteAsksAndDeletesThePickedInvoicesThenRebuilds)
{
    refresh();
    const std::multiset<qint64> all = listed();
    // No: nothing happens.
    answer = QMessageBox::No;
    w->DeleteInvoiceBtn->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::BoxKind::Question);
    EXPECT_EQ(boxes[0].text, "Вы действительно хотите удалить выбранные записи?");
    // The demo's 13 invoice rows are all still there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 13);

    // Nothing picked: nothing deleted, the list rebuilt with every row picked.
    answer = QMessageBox::Yes;
    // Unchecking select-all unpicks every row.
    w->InvSelAllCB->setChecked(false);
    EXPECT_TRUE(listed(true).empty());
    w->DeleteInvoiceBtn->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 13);
    // The rebuild after the delete picks every row again.
    EXPECT_EQ(listed(true), all);

    // Invoice 9 on two rows and invoice 4.
    exec("UPDATE #invoicesout SET pick = 0 WHERE number NOT IN (1000000004, 1000000009)");
    ws->dm->ReopenInvoiceList();
    boxes.clear();
    w->DeleteInvoiceBtn->click();
    // Only the confirmation box is shown.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE number IN (1000000004, 1000000009)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM roster WHERE number IN (1000000004, 1000000009)"), 0);
    // Two invoices are gone: 13 - 2 = 11 rows, although invoice 9 was listed twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 11);
    std::multiset<qint64> rest = all;
    rest.erase(4);
    rest.erase(9);
    EXPECT_EQ(listed(), rest);
}

TEST_F(ListActions, DeleteIsAllOrNoneAndRebuildsEitherWay)
{
    refresh();
    // Created straight on the file; deleting invoice 9 aborts with that text after invoice 4 may
    // already have gone.
    raw("CREATE TRIGGER testFault BEFORE DELETE ON invoices WHEN old.number = 1000000009 "
        "BEGIN SELECT RAISE(ABORT, 'сбой удаления'); END;");
    answer = QMessageBox::Yes;
    exec("UPDATE #invoicesout SET pick = 0 WHERE number NOT IN (1000000004, 1000000009)");
    w->DeleteInvoiceBtn->click();
    // The confirmation first, then the trigger's text with a period added.
    EXPECT_EQ(texts(), (QStringList{"Вы действительно хотите удалить выбранные записи?", "сбой удаления."}));
    // All 13 rows remain, invoice 4 included, so the whole deletion was rolled back.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 13);
    EXPECT_EQ(listed(true), listed());   // rebuilt: every row picked
}

TEST_F(ListActions, SearchFindsTheInvoiceOfADocumentByItsWholeKey)
{
    refresh();
    EXPECT_TRUE(w->SearchPanel->isHidden());
    w->SearchPanelBtn->click();
    EXPECT_FALSE(w->SearchPanel->isHidden());
    struct Case {
        const char* text;
        qint64 invoice;   // 0: not found
    };
    // Documents 0009001.. in invoice order; invoice 9 holds 0009009, 0009010 and its act 0009011.
    const Case cases[] = {
        {"9012", 10}, {"9011", 9}, {"90_3", 3}, {"", 1}, {"0009%7", 7}, {"zzz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(gotoInvoice(kBase + 2));
        boxes.clear();
        w->SearchEdit->setText(QString::fromUtf8(c.text));
        w->SearchBtn->click();
        if (c.invoice == 0) {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes.at(0).kind, ui::BoxKind::Warning);
            EXPECT_EQ(boxes.at(0).text, "Не найдено ЭСЧФ по данному документу");
            // A failed search leaves the cursor on invoice 2.
            EXPECT_EQ(current(), kBase + 2);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(current(), kBase + c.invoice);
        }
    }
    // The navigator walks the hits and the list follows.
    w->SearchEdit->setText("900");
    w->SearchBtn->click();
    EXPECT_EQ(current(), kBase + 1);
    w->SearchDBNavNext->click();
    EXPECT_EQ(current(), kBase + 2);
    w->SearchDBNavPrior->click();
    EXPECT_EQ(current(), kBase + 1);
    // A refresh closes the search and empties its text.
    refresh();
    // After a refresh the search dataset is closed and its text cleared.
    EXPECT_FALSE(DM->InvoiceSearchOpen());
    EXPECT_TRUE(w->SearchEdit->text().isEmpty());
}

TEST_F(ListActions, SearchTellsApartInvoicesOfDifferentYearsWithOneNumber)
{
    // Invoice 6 becomes last year's number 1000000005: listed before this year's invoice 5.
    exec("UPDATE history SET compilingYear = 2025, number = 1000000005 WHERE idSender = 1 AND number = 1000000006");
    refresh();
    db::Dataset& rows = DM->InvoiceList();
    // The 2025 row with number 1000000005 is listed first, before this year's invoice 5.
    rows.first();
    ASSERT_EQ(rows.field("compilingYear").asInt(), 2025);
    w->SearchEdit->setText("0009005");   // invoice 5's waybill
    w->SearchBtn->click();
    EXPECT_TRUE(boxes.empty());
    // The search lands on 2026's invoice 5 rather than the earlier 2025 row with the same number,
    // so it matches the year as well as the number.
    EXPECT_EQ(rows.field("compilingYear").asInt(), 2026);
    EXPECT_EQ(current(), kBase + 5);
}

} // namespace
