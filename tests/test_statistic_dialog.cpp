// The statistics dialog on the demo database with the demo's invoices: the status counts of
// both directions, the status-run list, the print list grouped by recipient with its sums
// (each invoice once), the recipient choice, the status filter, the preview, the remote
// flag, the close refused during a run and the minimise rule.

#include "DemoData.h"
#include "DemoFacts.h"
#include "DemoInvoices.h"
#include "TestSupport.h"
#include "uDM.h"
#include "uMain.h"
#include "uSearch.h"
#include "uStatistic.h"
#include "ui/DataGrid.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

// Demo invoice numbers are this base plus a small index n. The helpers subtract it again, so
// 1000000009 reads as invoice 9, and the expected lists below are written in these indices.
constexpr qint64 kBase = 1000000000;

// Each test gets a fresh demo database and a running workstation with the demo invoices written.
// Every message box is recorded in `boxes` and answered OK, so nothing blocks on a modal box and
// tests can count and read what was shown.
class StatisticDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ensureApplication();
        demo = testing_support::makeDemoDb(0);
        testing_support::writeFile(demo->dir.path() + "/Vorn.ini", "[Path]\r\nPath=\r\n");
        // The hook is installed before the workstation starts, so a box shown during start-up is
        // caught as well. It captures `this`, which is why TearDown clears it.
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            boxes.emplace_back(kind, text);
            return QMessageBox::Ok;
        });
        // startWorkstation sets the global DM that the rest of the fixture and the tests use.
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
        // The assertion pins the size of the demo set that later expected lists and sums are
        // written against.
        ASSERT_EQ(WriteDemoInvoices(*DM, demo::kOwnPayerId, demo::pinnedToday()), 13);
        november = demo::demoMonthStart(demo::pinnedToday());
    }
    // The workstation is destroyed while the hook still records into `boxes`. The hook is removed
    // only afterwards, before the fixture it points into goes away.
    void TearDown() override
    {
        ws.reset();
        ui::setMessageHook({});
    }

    // Sets the period to the whole demo month. For a 30-day month, the 1st plus 29 days gives the
    // 30th as the second date.
    void setNovember(TfrmStatistic& dlg)
    {
        dlg.FirstPicker->setDate(november);
        dlg.SecondPicker->setDate(november.addDays(november.daysInMonth() - 1));
    }
    // Changes the status of issued invoice n (key: own payer id, the pinned year, kBase + n),
    // dated the 21st of the demo month at 9:00. The payer id is narrowed to qint16 as the key
    // requires.
    void setStatus(int n, int status)
    {
        DM->SetInvoiceStatus({qint16(demo::kOwnPayerId), qint16(demo::pinnedToday().year()), kBase + n}, status,
                             QDateTime(november.addDays(20), QTime(9, 0)));
    }
    // Splitting on '\n' keeps empty lines as empty entries, which the expected lists match with
    // "".
    QStringList memo(QPlainTextEdit* m) { return m->toPlainText().split('\n'); }
    // Invoice numbers (n of 1000000000 + n) of the print list's shown rows, in order.
    std::vector<int> printed(TfrmStatistic& dlg)
    {
        // Group header and footer rows carry no invoice number and are skipped. Invoice 9, with
        // three documents, appears three times.
        std::vector<int> out;
        ui::DataGrid* g = dlg.InvDBGridEh;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->rowKind(r) == ui::RowKind::Data)
                out.push_back(int(g->cellValue(r, 0).toLongLong() - kBase));
        return out;
    }
    // Recipient text -> group footer texts of the four sums.
    std::map<QString, QStringList> groupSums(TfrmStatistic& dlg)
    {
        // A footer row does not carry its recipient here. The group is taken from the namePredpr
        // of the last data row above it, and columns 3 to 6 hold its four sums.
        std::map<QString, QStringList> out;
        ui::DataGrid* g = dlg.InvDBGridEh;
        QString group;
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->rowKind(r) == ui::RowKind::Data)
                group = g->value(g->gridModel()->positionOfRow(r), "namePredpr").toString();
            else if (g->rowKind(r) == ui::RowKind::GroupFooter)
                out[group] = {g->cellText(r, 3), g->cellText(r, 4), g->cellText(r, 5), g->cellText(r, 6)};
        }
        return out;
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    QDate november;
    std::vector<std::pair<ui::BoxKind, QString>> boxes;
};

TEST_F(StatisticDialog, OpensOnTheStatusTabWithTheOwnEnterpriseAndTodaysPeriod)
{
    // The second argument is the remote flag. The `remote` dialog below shows that it disables the
    // status run.
    TfrmStatistic dlg(*DM, false, w);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg.windowTitle(), "Статистика");
    EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.StatusSheet);
    // The period starts at the real current date, not at the pinned demo date.
    EXPECT_EQ(dlg.FirstPicker->date(), QDate::currentDate());
    EXPECT_EQ(dlg.SecondPicker->date(), QDate::currentDate());
    EXPECT_EQ(dlg.idPlat, demo::kOwnPayerId);
    EXPECT_EQ(dlg.namePredpr, QString::fromUtf8(demo::kOwnName));
    EXPECT_TRUE(dlg.NotFinalRB->isChecked());
    EXPECT_TRUE(dlg.UpdateStatusBtn->isEnabled());
    EXPECT_EQ(dlg.PrintComboBox->count(), 7);
    // No recipient is chosen at first, so the print list is empty and its print and filter
    // commands stay disabled until it is filled.
    EXPECT_TRUE(dlg.PrintComboBox->keyValue().isNull());
    EXPECT_FALSE(dlg.PrintButton->isEnabled());
    EXPECT_FALSE(dlg.FilterButton->isEnabled());
    EXPECT_FALSE(dlg.StatusCheckLB->isEnabled());
    // Ten statuses can be ticked. Item 7 shows the composite status name without a blank after the
    // dot.
    EXPECT_EQ(dlg.StatusCheckLB->count(), 10);
    EXPECT_EQ(dlg.StatusCheckLB->item(7)->text(), "Выставлен.Аннулирован");

    TfrmStatistic remote(*DM, true, w);
    EXPECT_FALSE(remote.UpdateStatusBtn->isEnabled());
}

// Digits typed into a period picker edit its date, whether the picker got the focus by Tab
// or by a click into its text: the part clicked on is replaced and the rest follows.
TEST_F(StatisticDialog, DigitsTypedIntoAPeriodPickerEditItsDate)
{
    // The dialog is shown and made active so that focus and key events reach the picker's line
    // edit.
    TfrmStatistic dlg(*DM, false, w);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QDateEdit* picker = dlg.FirstPicker;
    auto* text = picker->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // x of a point inside the displayed text after its first `chars` characters.
    const auto after = [&](int chars) {
        return text->contentsRect().left() + text->textMargins().left() + 2
               + text->fontMetrics().horizontalAdvance(text->text().left(chars)) - 1;
    };
    // Each case starts from 14.03.2024. Tab starts editing at the day, so all eight digits make
    // 05.06.2023. A click into the month replaces only the month, giving 14.06.2024. A click into
    // the year gives 14.03.2025.
    const struct {
        const char* how;
        int clickAfter;   // -1: Tab
        const char* digits;
        QDate expected;
    } cases[] = {
        {"Tab", -1, "05062023", QDate(2023, 6, 5)},
        {"click into the day", 1, "05062023", QDate(2023, 6, 5)},
        {"click into the month", 4, "06", QDate(2024, 6, 14)},
        {"click into the year", 8, "2025", QDate(2025, 3, 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Focus is moved away first, so that each case gives the picker a new focus with the
        // stated reason.
        dlg.SecondPicker->setFocus(Qt::OtherFocusReason);
        picker->setDate(QDate(2024, 3, 14));
        ASSERT_EQ(text->text(), "14.03.2024");
        if (c.clickAfter < 0) {
            picker->setFocus(Qt::TabFocusReason);
        } else {
            picker->setFocus(Qt::MouseFocusReason);
            testing_support::clickAt(text, QPoint(after(c.clickAfter), text->height() / 2));
        }
        ASSERT_TRUE(picker->hasFocus());
        for (const char* d = c.digits; *d; ++d)
            testing_support::pressKey(picker, Qt::Key_0 + (*d - '0'), QString(QChar(*d)));
        EXPECT_EQ(picker->date(), c.expected) << picker->text().toStdString();
    }
}

TEST_F(StatisticDialog, CountsEachDirectionByStatusWithTheTotals)
{
    // An incoming invoice of counterparty 101, "На согласовании"; one issued invoice moves to
    // status 2, which has no line and is in no total.
    InvoiceHeader in;
    // The sender part of the key is counterparty 101, so the invoice counts in the incoming block.
    // Its number is far from the demo's issued numbers.
    in.key = {101, qint16(demo::pinnedToday().year()), 1000000417};
    in.dateTransaction = november.addDays(9);
    in.idProvider = 101;
    in.idRecipient = demo::kOwnPayerId;
    DM->InsertInvoice(in);
    DM->MarkInvoiceComplete(in.key);
    // Status 4 is the status shown as "На согласовании", the only non-zero incoming line.
    DM->SetInvoiceStatus(in.key, 4, QDateTime(november.addDays(10), QTime(8, 0)));
    // With invoice 6 in status 2, the issued lines add up to 2+3+1+1+2+1 = 10, one fewer than the
    // 11 demo invoices.
    setStatus(6, 2);

    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.GetStatisticBtn->click();
    EXPECT_TRUE(boxes.empty());
    // Issued in November: 1 and 10 in development, 1, 7, 9 issued, 2 signed, 4 not found,
    // 8 (no status) and 11 no data, 5 error; 6 in status 2.
    EXPECT_EQ(memo(dlg.StatisticMemo), (QStringList{
        QString::fromUtf8(demo::kOwnName),
        "Поступившие:",
        "   В разработке - 0",
        "   Выставлен - 0",
        "   На согласовании - 1",
        "   Выставлен. Подписан получателем - 0",
        "   Аннулирован - 0",
        "   Выставлен. Аннулирован поставщиком - 0",
        "   Не найдено - 0",
        "   Нет данных - 0",
        "Итого: 1",
        "",
        "Выставленные:",
        "   В разработке - 2",
        "   Выставлен - 3",
        "   На согласовании - 0",
        "   Выставлен. Подписан получателем - 1",
        "   Аннулирован - 0",
        "   Выставлен. Аннулирован поставщиком - 0",
        "   Не найдено - 1",
        "   Нет данных - 2",
        "   Ошибка при отправке - 1",
        "Итого: 10",
    }));

    // A period without invoices: every count 0.
    dlg.FirstPicker->setDate(QDate(2020, 1, 1));
    // A period with no invoices, checked by counting line endings rather than listing every line.
    dlg.SecondPicker->setDate(QDate(2020, 1, 31));
    dlg.GetStatisticBtn->click();
    const QStringList empty = memo(dlg.StatisticMemo);
    // 17 zero lines: 8 in the incoming block and 9 in the issued block, which alone has the
    // sending-error line.
    EXPECT_EQ(empty.filter(QRegularExpression(" - 0$")).size(), 17);
    EXPECT_EQ(empty.filter("Итого: ").size(), 2);
    EXPECT_EQ(empty.filter("Итого: 0").size(), 2);
}

TEST_F(StatisticDialog, TheStatusRunListLeavesOutTheFinalStatuses)
{
    // Invoice 1 becomes cancelled (6) and invoice 3 cancelled by the supplier (7). Final statuses
    // leave both out of either list.
    setStatus(1, 6);
    setStatus(3, 7);
    auto listed = [](db::Dataset& rows) {
        std::set<int> out;
        for (rows.first(); !rows.eof(); rows.next())
            out.insert(int(rows.field("number").asInt() - kBase));
        return out;
    };
    const QDate last = november.addDays(november.daysInMonth() - 1);
    // 1 cancelled, 3 cancelled by the supplier, 2 signed.
    EXPECT_EQ(listed(DM->OpenStatusRunList(november, last, false)), (std::set<int>{2, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(listed(DM->OpenStatusRunList(november, last, true)), (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    // StatusRunList returns the dataset opened last, here the one with the flag set.
    db::Dataset& rows = DM->StatusRunList();
    rows.first();
    // fieldIndex returns -1 for a missing column, so each column the status run reads must be
    // present.
    for (const char* column : {"senderUNP", "idSender", "compilingYear", "number", "invStatus"})
        EXPECT_GE(rows.fieldIndex(column), 0) << column;
    EXPECT_EQ(rows.field("senderUNP").asString(), demo::kOwnUnn);
}

TEST_F(StatisticDialog, TheDialogCannotCloseWhileItsStatusRunIsUnderWay)
{
    // open() shows the dialog modelessly, so the test keeps control while the dialog is visible.
    TfrmStatistic dlg(*DM, false, w);
    dlg.open();
    QThread run;
    run.start();
    // A running thread assigned as StatusRun stands for a run under way. Both reject() and close()
    // must then refuse.
    dlg.StatusRun = &run;
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    // Each refused attempt shows one warning. The close after the thread has finished shows none,
    // so two boxes in all.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Warning);
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    run.quit();
    run.wait();
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(StatisticDialog, TheStatusRunGoesThroughThePortalWorker)
{
    // No connector exists here: the run reports it as the invoice tab's run does, gives the
    // tab back and changes no status.
    TfrmStatistic dlg(*DM, false, w);
    dlg.open();
    dlg.FirstPicker->setDate(november);
    dlg.SecondPicker->setDate(november.addDays(november.daysInMonth() - 1));
    // Counts history rows with a stored status before the run, to prove afterwards that the run
    // wrote none.
    const qint64 before = DM->MDBConnect.execute("test", "SELECT count(*) FROM history WHERE invStatus IS NOT NULL", {})
                              .rows.at(0).at(0).toLongLong();
    dlg.UpdateStatusBtn->click();
    // The run ends on the worker. The status page is enabled again only when it has finished, so
    // both conditions are waited for.
    ASSERT_TRUE(testing_support::waitFor([&] { return !dlg.StatusRunActive() && dlg.StatusSheet->isEnabled(); }));
    ASSERT_EQ(boxes.size(), 1u);
    // The one box names the connector that could not be created.
    EXPECT_TRUE(boxes[0].second.contains(QStringLiteral("ProgID: \"EInvVatService.Connector\""))) << boxes[0].second.toStdString();
    EXPECT_EQ(DM->MDBConnect.execute("test", "SELECT count(*) FROM history WHERE invStatus IS NOT NULL", {})
                  .rows.at(0).at(0).toLongLong(),
              before);
}

TEST_F(StatisticDialog, MinimizingTheDialogMinimizesTheMainWindowAndClosingRestoresIt)
{
    // The main window must be shown for its minimised state to mean anything.
    w->show();
    TfrmStatistic dlg(*DM, false, w);
    dlg.open();
    // The dialog refuses its own minimised state and minimises its parent instead. Closing the
    // dialog restores the parent.
    dlg.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(dlg.isMinimized());
    dlg.close();
    EXPECT_FALSE(w->isMinimized());
    w->hide();
}

TEST_F(StatisticDialog, PrintListGroupsByRecipientAndSumsEachInvoiceOnce)
{
    // Invoice 1 gets status 7, whose full name is checked in column 8 at the end.
    setStatus(1, 7);
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.UpdatePrintButton->click();
    EXPECT_TRUE(boxes.empty());
    // One row per document: the ninth invoice has two documents and an act.
    std::vector<int> rows = printed(dlg);
    // Invoice 9 has three rows, one per document, but its sums count once in the totals.
    EXPECT_EQ(std::multiset<int>(rows.begin(), rows.end()), (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 10, 11}));
    EXPECT_TRUE(dlg.PrintButton->isEnabled());
    EXPECT_TRUE(dlg.FilterButton->isEnabled());
    EXPECT_TRUE(dlg.StatusCheckLB->isEnabled());
    EXPECT_EQ(dlg.PrintPredprLabel->text(), "") << "no recipient chosen";

    // Sums by hand from the demo lines: the ninth invoice (375.00, VAT 43.20) once.
    ui::DataGrid* g = dlg.InvDBGridEh;
    // Footer totals: 2003.50 plus VAT 230.05 gives 2233.55 in column 6.
    EXPECT_EQ(g->footerText(0), "Итого:");
    EXPECT_EQ(g->footerText(3), "2003.50");
    EXPECT_EQ(g->footerText(4), "0.00");
    EXPECT_EQ(g->footerText(5), "230.05");
    EXPECT_EQ(g->footerText(6), "2233.55");
    const std::map<QString, QStringList> sums = groupSums(dlg);
    // Seven recipient groups. For the bakery, 528.00 plus 64.20 gives 592.20.
    EXPECT_EQ(sums.size(), 7u);
    EXPECT_EQ(sums.at("100123456 - ОАО «Хлебозавод №2»"), (QStringList{"528.00", "0.00", "64.20", "592.20"}));
    EXPECT_EQ(sums.at("590011223 - ООО «Молочный край»"), (QStringList{"636.00", "0.00", "63.60", "699.60"}));
    EXPECT_EQ(sums.count("190777555 2 - ЗАО «Торговая сеть Корзинка»"), 1u) << "the branch code after the УНП";
    // Status names in full, the seventh too.
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->rowKind(r) == ui::RowKind::Data && g->cellValue(r, 0).toLongLong() == kBase + 1) {
            EXPECT_EQ(g->cellText(r, 8), "Выставлен.Аннулирован");
        }
    }
}

TEST_F(StatisticDialog, RecipientChoiceLimitsTheListAndAnUnknownTextListsNothing)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    // The bakery, key 102, has invoice 2 and the three rows of invoice 9.
    const std::multiset<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 10, 11};
    const std::multiset<int> bakery{2, 9, 9, 9};
    const QString bakeryName = QStringLiteral("ОАО «Хлебозавод №2»");
    // `title` is the expected recipient label. `notFound` expects the one "Получатель не найден"
    // box and an empty list.
    struct Case {
        const char* name;
        std::function<void()> choose;
        std::multiset<int> rows;
        QString title;
        bool notFound;
    };
    const Case cases[] = {
        {"chosen from the list", [&] { dlg.PrintComboBox->setKeyValue(102); }, bakery, bakeryName, false},
        {"typed and completed", [&] {
             // Clears any chosen item, so that only typing can select the recipient.
             dlg.PrintComboBox->setKeyValue({});
             QLineEdit* edit = dlg.PrintComboBox->lineEdit();
             // The dialog is shown on its print page and made active so that key presses reach the
             // edit and its completion.
             dlg.show();
             dlg.PageControl->setCurrentWidget(dlg.PrintSheet);
             QApplication::setActiveWindow(&dlg);
             edit->setFocus();
             // Cyrillic letters have no Qt key code, so each key is sent as code 0 with its text.
             for (const QChar ch : QStringLiteral("ОАО «Х"))
                 testing_support::pressKey(edit, 0, QString(ch));
             // The typed prefix is completed to the full name in place, but no item is chosen. The
             // list is then limited by the text matching a recipient's name.
             ASSERT_EQ(dlg.PrintComboBox->text(), bakeryName) << "completed inline";
             ASSERT_TRUE(dlg.PrintComboBox->keyValue().isNull()) << "typing chooses no item";
         }, bakery, bakeryName, false},
        {"typed in full", [&] { dlg.PrintComboBox->setText(bakeryName); }, bakery, bakeryName, false},
        {"empty", [&] { dlg.PrintComboBox->setText(QString()); }, all, QString(), false},
        {"no such recipient", [&] { dlg.PrintComboBox->setText("Нет такого получателя"); }, {}, QString(), true},
        {"a name cut short", [&] { dlg.PrintComboBox->setText("ОАО «Хлебозавод"); }, {}, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a filled list.
        dlg.PrintComboBox->setKeyValue({});
        dlg.UpdatePrintButton->click();
        ASSERT_EQ(printed(dlg).size(), all.size());
        boxes.clear();
        c.choose();
        dlg.UpdatePrintButton->click();
        if (c.notFound) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].second, "Получатель не найден");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        const std::vector<int> rows = printed(dlg);
        EXPECT_EQ(std::multiset<int>(rows.begin(), rows.end()), c.rows);
        EXPECT_EQ(dlg.PrintPredprLabel->text(), c.title);
        // Print and filter are offered only when the list has rows.
        EXPECT_EQ(dlg.PrintButton->isEnabled(), !c.rows.empty());
        EXPECT_EQ(dlg.FilterButton->isEnabled(), !c.rows.empty());
    }

    // A period without invoices: an empty list, the commands disabled.
    dlg.PrintComboBox->setKeyValue({});
    dlg.FirstPicker->setDate(QDate(2020, 1, 1));
    dlg.SecondPicker->setDate(QDate(2020, 1, 31));
    dlg.UpdatePrintButton->click();
    EXPECT_EQ(printed(dlg).size(), 0u);
    EXPECT_FALSE(dlg.PrintButton->isEnabled());
    EXPECT_FALSE(dlg.FilterButton->isEnabled());
}

TEST_F(StatisticDialog, DoesNotOpenWithoutTheOwnEnterprise)
{
    // With the settings table emptied and reloaded, the data module has no own enterprise.
    DM->MDBConnect.execute("test", "DELETE FROM tbNastrPredpr", {});
    DM->LoadOwnEnterprise();
    // The dialog's constructor throws in that state.
    EXPECT_ANY_THROW(TfrmStatistic(*DM, false, w));
    // From the main menu: one error box and no dialog.
    boxes.clear();
    bool seen = false;
    // The menu command runs modally. If a statistics dialog became the active modal widget, the
    // timer would record it and close it so that trigger() returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<TfrmStatistic*>(QApplication::activeModalWidget())) {
            seen = true;
            dlg->close();
        }
    });
    poll.start(20);
    w->MenuStatBtn->trigger();
    poll.stop();
    EXPECT_FALSE(seen);
    ASSERT_EQ(boxes.size(), 1u);
    // The constructor's failure reaches the operator as one error box.
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
}

TEST_F(StatisticDialog, StatusFilterShowsTheTickedStatusesAndStaysOverARefresh)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    // The button toggles the filter panel and switches its caption between show and hide.
    dlg.ShowFiltersBtn->click();
    EXPECT_FALSE(dlg.FiltersPanel->isHidden());
    EXPECT_EQ(dlg.ShowFiltersBtn->text(), "Скрыть фильтры");
    dlg.UpdatePrintButton->click();
    // 4 not found (8), 5 error (9).
    dlg.StatusCheckLB->item(8)->setCheckState(Qt::Checked);
    dlg.StatusCheckLB->item(9)->setCheckState(Qt::Checked);
    dlg.FilterButton->click();
    EXPECT_EQ(printed(dlg), (std::vector<int>{4, 5}));
    EXPECT_EQ(dlg.InvDBGridEh->footerText(3), "236.50");
    // A refresh of the list keeps the filter ticked before it.
    dlg.UpdatePrintButton->click();
    EXPECT_EQ(printed(dlg), (std::vector<int>{4, 5})) << "the filter stays over a refresh";
    dlg.StatusCheckLB->item(8)->setCheckState(Qt::Unchecked);
    dlg.StatusCheckLB->item(9)->setCheckState(Qt::Unchecked);
    dlg.FilterButton->click();
    // With nothing ticked, all 13 rows are shown again.
    EXPECT_EQ(printed(dlg).size(), 13u);
    dlg.ShowFiltersBtn->click();
    EXPECT_TRUE(dlg.FiltersPanel->isHidden());
    EXPECT_EQ(dlg.ShowFiltersBtn->text(), "Показать фильтры");

    // The next dialog starts without the filter of an earlier one.
    dlg.StatusCheckLB->item(3)->setCheckState(Qt::Checked);
    dlg.FilterButton->click();
    TfrmStatistic next(*DM, false, w);
    setNovember(next);
    next.UpdatePrintButton->click();
    EXPECT_EQ(printed(next).size(), 13u);
}

TEST_F(StatisticDialog, ThePrintListOpensWithEveryColumnWholeAtItsTopWithTheFiltersUnderIt)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.show();
    dlg.PageControl->setCurrentWidget(dlg.PrintSheet);
    QCoreApplication::processEvents();
    ui::DataGrid* g = dlg.InvDBGridEh;
    QTableView* v = g->view();
    // The first pass checks the opening layout. The second checks that a refresh scrolls back to
    // the top after the list was scrolled down.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        dlg.UpdatePrintButton->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(testing_support::cutColumns(g), QStringList());
        // The list shows its top, its first row current (the first group's first row).
        ASSERT_EQ(g->rowKind(0), ui::RowKind::GroupHeader);
        EXPECT_EQ(v->verticalScrollBar()->value(), 0);
        EXPECT_EQ(g->currentRow(), 1);
        // rowCount() - 2 is the last group's data row above its footer. Moving there scrolls,
        // which proves the list is taller than its room and makes the next pass meaningful.
        g->setCurrentPosition(g->gridModel()->positionOfRow(g->rowCount() - 2));   // the last group's row
        QCoreApplication::processEvents();
        ASSERT_GT(v->verticalScrollBar()->value(), 0) << "the list is longer than its room";
    }

    // The filters open under the list, which keeps every column; nothing stands empty under them.
    dlg.ShowFiltersBtn->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::cutColumns(g), QStringList());
    const QRect list(g->mapTo(&dlg, QPoint(0, 0)), g->size());
    const QRect filters(dlg.FiltersPanel->mapTo(&dlg, QPoint(0, 0)), dlg.FiltersPanel->size());
    // The filters sit below the list, and the panel is no taller than the status box, so no empty
    // space is left under it.
    EXPECT_GE(filters.top(), list.bottom());
    EXPECT_LE(filters.height(), dlg.StatusCheckLB->height());
}

TEST_F(StatisticDialog, TabReachesEveryControlOfBothPagesAndTheTextsAreReadOnly)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.show();
    dlg.activateWindow();
    QCoreApplication::processEvents();
    // At start the focus is on the status text, which, like the statistics text, may not be
    // edited.
    EXPECT_EQ(dlg.focusWidget(), dlg.StatusMemo) << "the status text has the focus at start";
    EXPECT_TRUE(dlg.StatusMemo->isReadOnly());
    EXPECT_TRUE(dlg.StatisticMemo->isReadOnly());
    // The print page with its list, its buttons enabled and the filters shown.
    dlg.PageControl->setCurrentWidget(dlg.PrintSheet);
    dlg.UpdatePrintButton->click();
    dlg.ShowFiltersBtn->click();
    dlg.PageControl->setCurrentWidget(dlg.StatusSheet);
    QCoreApplication::processEvents();

    for (QWidget* page : {dlg.StatusSheet, dlg.PrintSheet}) {
        SCOPED_TRACE(page == dlg.StatusSheet ? "Статусы" : "Печать");
        dlg.PageControl->setCurrentWidget(page);
        QCoreApplication::processEvents();
        std::set<QWidget*> controls;
        // A widget with a focus proxy is skipped, since its proxy takes the focus for it.
        for (QWidget* c : page->findChildren<QWidget*>())
            if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy())
                controls.insert(c);
        ASSERT_GE(controls.size(), 5u);
        QWidget* first = *controls.begin();
        first->setFocus(Qt::TabFocusReason);
        std::set<QWidget*> reached;
        // Three times the number of controls plus ten presses goes round the Tab chain more than
        // once, whatever control starts it.
        for (size_t i = 0; i < 3 * controls.size() + 10; ++i) {
            QWidget* now = dlg.focusWidget();
            ASSERT_NE(now, nullptr);
            reached.insert(now);
            testing_support::pressKey(now, Qt::Key_Tab);
        }
        // Radio buttons of one group are one stop: the arrow keys choose among them.
        const auto stop = [](QWidget* c) -> QObject* {
            auto* radio = qobject_cast<QRadioButton*>(c);
            return radio && radio->autoExclusive() ? radio->parent() : c;
        };
        std::set<QObject*> stops;
        for (QWidget* c : reached)
            stops.insert(stop(c));
        for (QWidget* c : controls) {
            const auto* button = qobject_cast<QAbstractButton*>(c);
            // `stops` is a set, so the count is 0 or 1. Each collected control must have been
            // reached as a Tab stop.
            EXPECT_EQ(stops.count(stop(c)), 1u) << c->metaObject()->className() << " "
                                                << (button ? button->text().toStdString() : std::string());
        }
    }
}

TEST_F(StatisticDialog, TheStatusFilterShowsEveryStatusInTwoColumnsAtTheOpeningSize)
{
    TfrmStatistic dlg(*DM, false, w);
    dlg.show();
    dlg.PageControl->setCurrentWidget(dlg.PrintSheet);
    dlg.ShowFiltersBtn->click();
    QCoreApplication::processEvents();
    QListWidget* box = dlg.StatusCheckLB;
    ASSERT_TRUE(box->isVisible());
    // Neither scroll bar is shown: at the opening size all ten statuses fit without scrolling.
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    EXPECT_TRUE(dlg.rect().contains(QRect(box->mapTo(&dlg, QPoint(0, 0)), box->size())));
    const QRect viewport = box->viewport()->rect();
    ASSERT_EQ(box->count(), 10);
    for (int i = 0; i < box->count(); ++i) {
        SCOPED_TRACE(box->item(i)->text().toStdString());
        const QRect r = box->visualItemRect(box->item(i));
        EXPECT_TRUE(viewport.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // An item at least as wide as its size hint shows its whole name.
        EXPECT_GE(r.width(), box->sizeHintForIndex(box->model()->index(i, 0)).width()) << "the whole name";
    }
    // Two columns, "Нет данных" to "На согласовании" in the first, side by side with
    // "Выставлен.Подписан" to "Ошибка" in the second.
    for (int i = 0; i < 5; ++i) {
        const QRect left = box->visualItemRect(box->item(i));
        const QRect right = box->visualItemRect(box->item(i + 5));
        EXPECT_EQ(left.x(), box->visualItemRect(box->item(0)).x()) << i;
        EXPECT_EQ(right.x(), box->visualItemRect(box->item(5)).x()) << i + 5;
        EXPECT_GE(right.x(), left.right()) << i;
        EXPECT_EQ(right.y(), left.y()) << i;
    }
}

TEST_F(StatisticDialog, PreviewPrintsTheGroupsWithTheRecipientAsTitle)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    // Key 102, the bakery, gives one group of four rows.
    dlg.PrintComboBox->setKeyValue(102);
    dlg.UpdatePrintButton->click();
    // The groups are collapsed on screen, yet the printed list expands every group.
    dlg.InvDBGridEh->collapseAllGroups();
    bool inspected = false;
    int pages = 0;
    QTimer poll;
    // The preview is modal. The timer inspects the printer's pages while it is open and rejects it
    // so that click() returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        inspected = true;
        pages = int(dlg.InvPrintDBGridEh.pages().size());
        preview->reject();
    });
    poll.start(20);
    dlg.PrintButton->click();
    ASSERT_TRUE(inspected);
    EXPECT_GE(pages, 1);
    // The chosen recipient's name is the print title.
    EXPECT_EQ(dlg.InvPrintDBGridEh.options().title, "ОАО «Хлебозавод №2»");
    using Kind = ui::GridPrinter::LineKind;
    std::vector<Kind> kinds;
    QStringList data;
    for (const auto& page : dlg.InvPrintDBGridEh.pages())
        for (const auto& line : page.lines) {
            if (line.kind == Kind::Data)
                data << line.cells.value(0);
            if (line.kind != Kind::ColumnTitles)
                kinds.push_back(line.kind);
        }
    EXPECT_EQ(data, (QStringList{"1000000002", "1000000009", "1000000009", "1000000009"})) << "every group expanded";
    ASSERT_FALSE(kinds.empty());
    // Column title lines are skipped. What remains must start with the title, hold one group
    // header and one group footer for the one recipient, and end with the totals footer.
    EXPECT_EQ(kinds.front(), Kind::Title);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::GroupHeader), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::GroupFooter), 1);
    EXPECT_EQ(kinds.back(), Kind::Footer);
}

// Printing the list to a file from the preview: Qt's print dialog browses with Qt's file
// dialog and completes a typed path from a file model of its own. Opened on the database's
// folder during a read, neither opens a database file nor takes a lock of the engine away.
TEST_F(StatisticDialog, ChoosingThePrintFileOnTheDatabaseFolderKeepsItsLocks)
{
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.UpdatePrintButton->click();
    ASSERT_TRUE(dlg.PrintButton->isEnabled());
    const QString folder = demo->dir.path();
    // The names of the database files whose opening is watched in the folder.
    const QStringList files = testing_support::databaseFiles(*demo);
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();

    // A read in progress: its snapshot keeps the read locks of the log.
    db::Connection::Snapshot reading(DM->MDBConnect);
    DM->MDBConnect.execute("test", "SELECT count(*) FROM invoices", {});
    const QStringList locks = testing_support::locksHeldOn(files);
    ASSERT_FALSE(locks.isEmpty());

    testing_support::OpenWatch opens(folder, names);
    // choosePrintFile drives the print dialog from the preview, browses to the folder and types a
    // path there. It reports which steps happened.
    const testing_support::PrintFileChoice met = testing_support::choosePrintFile(folder, [&] { dlg.PrintButton->click(); });
    EXPECT_TRUE(met.printDialog);
    EXPECT_EQ(met.browsedIn, folder);
    EXPECT_TRUE(met.listed) << "the file dialog did not list the folder";
    EXPECT_TRUE(met.completed) << "the output-file field did not complete in the folder";
    // No watched database file may have been opened by the file dialog or its completion.
    EXPECT_EQ(opens.opened().join(u' ').toStdString(), "");
    EXPECT_EQ(testing_support::locksHeldOn(files).join(u'\n').toStdString(), locks.join(u'\n').toStdString());
    EXPECT_TRUE(boxes.empty());
}

// The printed list shows every text whole: each column is at least as wide as its longest
// cell (data in the print font, sums in its bold) and as each word of its title (bold; titles
// wrap between words). Printed to a PDF file as the preview prints.
TEST_F(StatisticDialog, PrintedColumnsFitTheirLongestTexts)
{
    // Both statuses produce the long composite names that the widths must fit.
    setStatus(1, 7);   // "Выставлен.Аннулирован"
    setStatus(2, 2);   // "В разработке.Ошибка"
    TfrmStatistic dlg(*DM, false, w);
    setNovember(dlg);
    dlg.UpdatePrintButton->click();
    // Groups are expanded so that every data row is printed and measured.
    dlg.InvDBGridEh->expandAllGroups();

    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file measures the same pages the preview would print.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("list.pdf"));
    ui::GridPrinter& print = dlg.InvPrintDBGridEh;
    print.print(&printer);
    ASSERT_GT(QFileInfo(out.filePath("list.pdf")).size(), 0);

    const QFont font = print.printFont();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics plain(font), strong(bold);
    const auto& columns = print.columns();
    // Eight printed columns, each checked against every printed data, group-footer and footer
    // cell.
    ASSERT_EQ(columns.size(), 8u);
    using Kind = ui::GridPrinter::LineKind;
    QSet<QString> seen;
    for (const auto& page : print.pages())
        for (const auto& line : page.lines) {
            if (line.kind != Kind::Data && line.kind != Kind::GroupFooter && line.kind != Kind::Footer)
                continue;
            // Data cells are printed in the plain font and the sums in bold. Each cell is measured
            // in its own font.
            const QFontMetrics& fm = line.kind == Kind::Data ? plain : strong;
            for (size_t i = 0; i < columns.size(); ++i) {
                const QString cell = line.cells.value(int(i));
                seen.insert(cell);
                // Two pixels of margin on either side of the text.
                EXPECT_LE(fm.horizontalAdvance(cell) + 4, columns[i].width)
                    << columns[i].title.toStdString() << ": " << cell.toStdString();
            }
        }
    // Titles wrap only between words, so each word of a title must fit its column in bold.
    for (const auto& c : columns)
        for (const QString& word : c.title.split(u' ', Qt::SkipEmptyParts))
            EXPECT_LE(strong.horizontalAdvance(word) + 4, c.width) << c.title.toStdString();
    // The texts of the complaint are among those checked.
    EXPECT_TRUE(seen.contains(QDate(2026, 11, 4).toString("dd.MM.yyyy")));
    EXPECT_TRUE(seen.contains("Выставлен.Аннулирован"));
    EXPECT_TRUE(seen.contains("В разработке.Ошибка"));
    // Still fitted to the page width.
    qreal total = 0;
    for (const auto& c : columns)
        total += c.width;
    // Scaled to the printer, the widths together fill the page's paintable width within one pixel.
    EXPECT_NEAR(total * print.scale(), printer.pageLayout().paintRectPixels(printer.resolution()).width(), 1.0);
}

TEST_F(StatisticDialog, TheSearchButtonChoosesTheRecipient)
{
    TfrmStatistic dlg(*DM, false, w);
    bool seen = false;
    QTimer poll;
    // The search form runs modally. The timer checks it opened in recipient mode (FindType 1),
    // searches for "рыба" and closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* search = qobject_cast<TfrmSearch*>(QApplication::activeModalWidget());
        if (!search)
            return;
        poll.stop();
        seen = search->FindType() == 1;
        search->SearchEdit->setText("рыба");
        search->SearchBtn->click();
        search->close();
    });
    poll.start(20);
    dlg.FindForm->click();
    EXPECT_TRUE(seen);
    // The search result chosen by the form becomes the recipient: key 105.
    EXPECT_EQ(dlg.PrintComboBox->keyValue().toInt(), 105);
}

TEST_F(StatisticDialog, TheMainMenuOpensIt)
{
    // With the main window in remote mode, the dialog it opens must not offer the status run.
    w->RemoteStatus = true;
    // statusRunOffered starts true, so the check fails if the dialog never opened.
    bool seen = false, statusRunOffered = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TfrmStatistic*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        seen = true;
        statusRunOffered = dlg->UpdateStatusBtn->isEnabled();
        dlg->close();
    });
    poll.start(20);
    w->MenuStatBtn->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(statusRunOffered);
}

// Every status against every line of the statistics: in a period of its own, one incoming
// and two issued invoices stand in one status; each line counts exactly the status it names
// (a missing status reads as "Нет данных"), status 2 and unknown values none, and the incoming
// block has no line for status 9.
TEST_F(StatisticDialog, EachLineCountsItsOwnStatusOnly)
{
    struct Line {
        int status;
        const char* text;
        bool issuedOnly;
    };
    // A status of 0 is the "Нет данных" line. The sending-error line (9) appears only in the
    // issued block.
    const Line lines[] = {
        {1, "   В разработке - ", false},
        {3, "   Выставлен - ", false},
        {4, "   На согласовании - ", false},
        {5, "   Выставлен. Подписан получателем - ", false},
        {6, "   Аннулирован - ", false},
        {7, "   Выставлен. Аннулирован поставщиком - ", false},
        {8, "   Не найдено - ", false},
        {0, "   Нет данных - ", false},
        {9, "   Ошибка при отправке - ", true},
    };
    const QDate day(2025, 3, 10);
    const qint16 year = 2025;
    const auto insert = [&](const InvoiceKey& key, int provider, int recipient) {
        InvoiceHeader h;
        h.key = key;
        h.dateTransaction = day;
        h.idProvider = provider;
        h.idRecipient = recipient;
        DM->InsertInvoice(h);
        DM->MarkInvoiceComplete(h.key);
    };
    // One incoming invoice (101 to the own enterprise) and two issued ones. The incoming invoice
    // and the first issued one share a number but differ in their sender key.
    insert({101, year, 1000000501}, 101, demo::kOwnPayerId);
    insert({qint16(demo::kOwnPayerId), year, 1000000501}, demo::kOwnPayerId, 101);
    insert({qint16(demo::kOwnPayerId), year, 1000000502}, demo::kOwnPayerId, 102);

    TfrmStatistic dlg(*DM, false, w);
    dlg.FirstPicker->setDate(QDate(2025, 3, 1));
    dlg.SecondPicker->setDate(QDate(2025, 3, 31));
    // nullopt: no status stored (NULL).
    const std::optional<int> statuses[] = {std::nullopt, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12};
    for (const std::optional<int>& status : statuses) {
        SCOPED_TRACE(status ? std::to_string(*status) : std::string("NULL"));
        // One statement stores the same status for every history row of the year, or NULL when the
        // optional is empty.
        DM->MDBConnect.execute("test", "UPDATE history SET invStatus = :status WHERE compilingYear = :year",
                               {{"status", status ? QVariant(*status) : QVariant()}, {"year", year}});
        // A missing status counts as 0, so NULL is expected on the "Нет данных" line.
        const int counted = status.value_or(0);
        QStringList expected{QString::fromUtf8(demo::kOwnName)};
        struct Block {
            const char* header;
            bool issued;
            int invoices;
        };
        // The issued block is preceded by an empty line.
        for (const Block& b : {Block{"Поступившие:", false, 1}, Block{"Выставленные:", true, 2}}) {
            if (b.issued)
                expected << "";
            expected << QString::fromUtf8(b.header);
            int total = 0;
            for (const Line& l : lines) {
                if (l.issuedOnly && !b.issued)
                    continue;
                // For status 4, this gives "На согласовании - 1" and a total of 1 in the incoming
                // block, and "- 2" with a total of 2 in the issued block. For status 9, only the
                // issued block counts: "Ошибка при отправке - 2".
                const int n = l.status == counted ? b.invoices : 0;
                total += n;
                expected << QString::fromUtf8(l.text) + QString::number(n);
            }
            expected << "Итого: " + QString::number(total);
        }
        boxes.clear();
        dlg.GetStatisticBtn->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(memo(dlg.StatisticMemo), expected);
    }
}

} // namespace
