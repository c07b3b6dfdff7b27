// The invoice dialogs on the demo database with the demo's invoices: export data, vendor and
// initial-invoice references, the documents of an invoice and its acceptance acts; each
// opened from the invoice tab's command as the operator opens it.

#include "DemoData.h"
#include "DemoFacts.h"
#include "DemoInvoices.h"
#include "TestSupport.h"
#include "uAddAkt.h"
#include "uAddVendorInvoice.h"
#include "uDM.h"
#include "uForeignInfo.h"
#include "uInvDocs.h"
#include "uMain.h"
#include "ui/DataGrid.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using testing_support::writeFile;

// Invoice numbers in the demo are kBase plus a small index, so invoice 7 is 1000000007. This is
// the literal the SQL below uses, and kBase + n is what gotoInvoice and the dialogs' keys are
// built from.
constexpr qint64 kBase = 1000000000;

// The writers the invoice tab gives the reference dialog: the data module's.
TfrmAddVendorInvoice::Writers referenceWriters()
{
    // Both writers bind the data module DM as the object, so the dialog's calls reach DM's
    // SetVendorReference and SetInitialInvoiceReference with the dialog's own arguments. Tests
    // that build a dialog directly pass these to get the real write path, or {} to write nothing.
    return {std::bind_front(&TDM::SetVendorReference, DM), std::bind_front(&TDM::SetInitialInvoiceReference, DM)};
}

// Each test gets a fresh demo database and a workstation window with the invoice list loaded.
// Every message box the program raises is captured into boxes instead of being shown.
class InvoiceDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ensureApplication();
        demo = testing_support::makeDemoDb(0);
        // The ini file with an empty Path entry is written into the demo directory before the
        // workstation is started below.
        writeFile(QDir(demo->dir.path()).filePath("Vorn.ini"), "[Path]\r\nPath=\r\n");
        // The hook records the kind and text and always answers Ok, so no box blocks the test and
        // any question the code asks is taken as Ok.
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            boxes.emplace_back(kind, text);
            return QMessageBox::Ok;
        });
        ws = testing_support::startWorkstationWithInvoices(*demo);
        w = ws->window.get();
        // Clicking refresh loads the invoice list. The boxes from startup and loading are then
        // dropped, so each test sees only the messages its own steps raise.
        w->RefreshInvoicesBtn->click();
        boxes.clear();
    }
    void TearDown() override
    {
        // The workstation is destroyed while the hook is still set, so a box raised during
        // teardown is still captured rather than shown as a real modal.
        ws.reset();
        ui::setMessageHook({});
    }

    // Locates the invoice row by number in the data module's list, then syncs the grid so the
    // window's commands act on that row. A failed ASSERT here only returns from this helper; the
    // calling test goes on.
    void gotoInvoice(int n)
    {
        ASSERT_TRUE(DM->InvoiceList().locate({"number"}, {kBase + n}));
        w->InvoicesDBGridEh->syncToDataset();
    }
    // Opens the dialog of a command through the window and lets `drive` act on it; the
    // dialog's result is what `drive` leaves.
    template <class D>
    void run(QAction* command, const std::function<void(D&)>& drive)
    {
        // Set by the replacement ShowModal; if the command refuses without opening a dialog, it
        // stays false and the check after the trigger fails.
        bool shown = false;
        // Replaces the tab's modal seam: instead of a modal loop, drive acts on the dialog and its
        // result() becomes the modal result. Button clicks inside drive end the dialog exactly as
        // the operator's would.
        w->Inv->ShowModal = [&](QDialog& d) {
            shown = true;
            // dynamic_cast checks that the command opened the expected dialog type; on a mismatch
            // the test fails and drive is skipped.
            auto* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                drive(*dialog);
            return d.result();
        };
        w->Inv->InvoicesDBEhGridPopupPopup();   // the menu sets its items for the row first
        command->trigger();
        EXPECT_TRUE(shown);
    }
    // Returns the first column of the first row, or a null QVariant when the query returns no row,
    // so a missing row reads as null or as an empty string.
    QVariant value(const QString& sql)
    {
        const db::RawResult r = DM->MDBConnect.execute("test", sql, {});
        return r.rows.empty() ? QVariant() : r.rows.at(0).at(0);
    }
    // NULL columns become the text "NULL", so expectations can tell NULL apart from an empty
    // string. A query with no row gives an empty list.
    QStringList row(const QString& sql)
    {
        QStringList out;
        const db::RawResult r = DM->MDBConnect.execute("test", sql, {});
        if (!r.rows.empty())
            for (const QVariant& v : r.rows.at(0))
                out << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        return out;
    }
    // exec uses DM's own connection, the one #invoicesout is reached through. raw goes to
    // execOnDemo on the demo database instead; the tests use it for changes made by another
    // workstation.
    void exec(const QString& sql) { DM->MDBConnect.execute("test", sql, {}); }
    void raw(const char* sql) { testing_support::execOnDemo(*demo, sql); }
    // Only the texts, in the order the boxes were raised, for comparison with a whole expected
    // list.
    QStringList texts() const
    {
        QStringList out;
        for (const auto& b : boxes)
            out << b.second;
        return out;
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    // Every captured message box as its kind and text, in order; cleared by tests before the step
    // they check.
    std::vector<std::pair<ui::BoxKind, QString>> boxes;
};

// ---- export data ------------------------------------------------------------------------

TEST_F(InvoiceDialogs, ExportDataOpensOnTheStoredKind)
{
    // d1 is the stored taxes date and d2 the declaration date; the third date in each case is the
    // stored actual-export date.
    const QDateTime d1(QDate(2026, 11, 3), QTime()), d2(QDate(2026, 11, 9), QTime());
    struct Case {
        QString taxes, declaration;
        int kind;
        QString number, label;
        QDate first;
        bool second;
    };
    // A non-blank taxes number opens on Russia even when a declaration is also stored (third
    // case). A declaration alone opens on Eaeu with the second date shown. A taxes number of
    // blanks counts as empty, giving Russia with an empty number and today's date.
    const Case cases[] = {
        {"РФ-1", "", TfrmForeignInfo::Russia, "РФ-1", "Номер косвенных налогов", d1.date(), false},
        {"", "ДТ-7", TfrmForeignInfo::Eaeu, "ДТ-7", "Регистрационный номер выпуска товаров", d2.date(), true},
        {"РФ-1", "ДТ-7", TfrmForeignInfo::Russia, "РФ-1", "Номер косвенных налогов", d1.date(), false},
        {"  ", "", TfrmForeignInfo::Russia, "", "Номер косвенных налогов", QDate::currentDate(), false},
    };
    for (const Case& c : cases) {
        // The first braces are the invoice key (sender, year, number) and the second the stored
        // export data; the empty writer means nothing can be written.
        TfrmForeignInfo f(w, {1, 2026, kBase + 8}, {c.taxes, d1.date(), c.declaration, d2.date(), QDate(2026, 11, 10)}, {});
        EXPECT_EQ(f.windowTitle(), "Зарубежные данные");
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_EQ(f.NumberEdit->text(), c.number);
        EXPECT_EQ(f.NumberLbl->text(), c.label);
        EXPECT_EQ(f.FirstDateDTP->date(), c.first);
        // isVisibleTo(&f) is used because f is never shown, and isVisible() would be false for
        // every child.
        EXPECT_EQ(f.SecondDateDTP->isVisibleTo(&f), c.second);
        if (c.second) {
            EXPECT_EQ(f.FirstDateLbl->text(), "Дата выпуска товаров");
            EXPECT_EQ(f.SecondDateLbl->text(), "Дата разрешения на убытие товаров ");
            EXPECT_EQ(f.SecondDateDTP->date(), QDate(2026, 11, 10));
        }
    }
}

TEST_F(InvoiceDialogs, ExportDataSavesOneKindClearsTheOtherAndDeletes)
{
    gotoInvoice(7);   // holds Russian data
    // The same five columns are read from the permanent invoices table and from #invoicesout;
    // after each step both must hold the same values.
    const QString invoices = "SELECT pTaxesNumber, pTaxesDate, pDeclaration, dateRelease, dateActualExport FROM %1 "
                             "WHERE number = 1000000007";
    run<TfrmForeignInfo>(w->AddForeignCountyInfoBtn, [&](TfrmForeignInfo& f) {
        EXPECT_EQ(f.kind(), TfrmForeignInfo::Russia);
        f.setKind(TfrmForeignInfo::Eaeu);
        EXPECT_EQ(f.NumberEdit->text(), "РФ-105");   // a switch keeps what was entered
        // A number of blanks is refused: the dialog stays Rejected and one warning names the Eaeu
        // label. boxes.size() == 1 afterwards shows that the second save raised nothing.
        f.NumberEdit->setText("   ");
        f.SaveRussiaBtn->click();
        EXPECT_EQ(f.result(), QDialog::Rejected);
        f.NumberEdit->setText(" ДТ-42");             // stored with its blank
        f.FirstDateDTP->setDate(QDate(2026, 11, 20));
        f.SecondDateDTP->setDate(QDate(2026, 11, 21));
        // The Eaeu save stores the declaration and both dates and sets the two Russian columns to
        // NULL, as the eaeu row expects.
        f.SaveRussiaBtn->click();
    });
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.at(0).first, ui::BoxKind::Warning);
    EXPECT_EQ(boxes.at(0).second, "Поле \"Регистрационный номер выпуска товаров\" не может быть пустым");
    // The dates come back as datetimes at midnight.
    const QStringList eaeu{"NULL", "NULL", " ДТ-42", "2026-11-20 00:00:00", "2026-11-21 00:00:00"};
    EXPECT_EQ(row(invoices.arg("invoices")), eaeu);
    EXPECT_EQ(row(invoices.arg("#invoicesout")), eaeu);
    // After saving, the list is read again and positioned back on invoice 7, so its fields already
    // show the new declaration.
    EXPECT_EQ(DM->InvoiceList().field("number").asInt(), kBase + 7);   // reopened at its row
    EXPECT_EQ(DM->InvoiceList().field("pDeclaration").asString(), " ДТ-42");

    boxes.clear();
    run<TfrmForeignInfo>(w->AddForeignCountyInfoBtn, [&](TfrmForeignInfo& f) {
        // Reopening on Eaeu shows that the kind the dialog opens on follows the stored data.
        EXPECT_EQ(f.kind(), TfrmForeignInfo::Eaeu);
        // The number is cleared first, showing that deleting does not need the field filled and
        // raises no warning.
        f.NumberEdit->clear();
        f.DeleteRussiaBtn->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(boxes.empty());
    const QStringList none{"NULL", "NULL", "NULL", "NULL", "NULL"};
    EXPECT_EQ(row(invoices.arg("invoices")), none);
    EXPECT_EQ(row(invoices.arg("#invoicesout")), none);
    // With every export column NULL, the list's status field reads "Не заполнена".
    EXPECT_EQ(DM->InvoiceList().field("ForeingStatus").asString(), "Не заполнена");
}

// Whichever kind the dialog opens on and whichever the user switches to, every label is
// shown whole inside the window.
TEST_F(InvoiceDialogs, ExportDataShowsEveryLabelWholeInBothKinds)
{
    const QDateTime d(QDate(2026, 11, 3), QTime());
    const struct {
        const char* opensOn;
        QString taxes, declaration;
    } openings[] = {{"Россия", "РФ-1", ""}, {"ЕАС", "", "ДТ-7"}, {"empty", "", ""}};
    // Each opening switches Eaeu, Russia, Eaeu, so each kind is measured both right after opening
    // and after switching back from the other.
    for (const auto& o : openings) {
        TfrmForeignInfo f(w, {1, 2026, kBase + 8}, {o.taxes, d.date(), o.declaration, d.date(), d.date()}, {});
        f.show();
        for (int kind : {TfrmForeignInfo::Eaeu, TfrmForeignInfo::Russia, TfrmForeignInfo::Eaeu}) {
            SCOPED_TRACE(std::string(o.opensOn) + (kind == TfrmForeignInfo::Eaeu ? " -> ЕАС" : " -> Россия"));
            f.setKind(kind);
            // Posted events are flushed and the layout activated so label geometry reflects the
            // new kind before it is measured.
            QCoreApplication::sendPostedEvents();
            f.layout()->activate();
            const QList<QLabel*> labels = f.findChildren<QLabel*>();
            ASSERT_FALSE(labels.isEmpty());
            int shown = 0;
            for (QLabel* l : labels) {
                // Hidden labels are skipped. The visible count is 3 for Eaeu (number and two
                // dates) and 2 for Russia (number and first date).
                if (!l->isVisible())
                    continue;
                ++shown;
                // The label width must be at least the text's advance, so the text is not clipped.
                // Its rectangle mapped into the dialog must lie inside the dialog's rect.
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
                const QRect inDialog(l->mapTo(&f, QPoint(0, 0)), l->size());
                EXPECT_TRUE(f.rect().contains(inDialog)) << l->text().toStdString();
            }
            EXPECT_EQ(shown, kind == TfrmForeignInfo::Eaeu ? 3 : 2);
        }
    }
}

TEST_F(InvoiceDialogs, ExportDataFailureWritesNeitherTableAndStaysOpen)
{
    gotoInvoice(8);
    // Dropping #invoicesout on DM's connection makes any write that touches it fail. The checks
    // below show the permanent table is not written either.
    exec("DROP TABLE #invoicesout");
    // Unlike the earlier direct constructions, this dialog gets SetForeignInfo bound to DM, so its
    // buttons really write.
    TfrmForeignInfo f(w, {1, 2026, kBase + 8}, {}, std::bind_front(&TDM::SetForeignInfo, DM));
    f.NumberEdit->setText("РФ-9");
    f.SaveRussiaBtn->click();
    EXPECT_TRUE(value("SELECT pTaxesNumber FROM invoices WHERE number = 1000000008").isNull());
    // The declaration is set directly so the delete has something to clear; after the failed
    // delete it is still there.
    exec("UPDATE invoices SET pDeclaration = 'ДТ-1' WHERE number = 1000000008");
    f.DeleteRussiaBtn->click();
    EXPECT_EQ(value("SELECT pDeclaration FROM invoices WHERE number = 1000000008").toString(), "ДТ-1");
    // One error box per failed write, each with its own prefix followed by the database's text,
    // and the dialog is never ended.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].second.startsWith("Ошибка при обновлении зарубежной информации с текстом: "));
    EXPECT_TRUE(boxes[1].second.startsWith("Ошибка при удалении зарубежной информации с текстом: "));
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

// ---- vendor and initial-invoice references ---------------------------------------------

TEST_F(InvoiceDialogs, VendorReferenceOpensFilledOrEmpty)
{
    const QDateTime date(QDate(2026, 11, 4), QTime());
    // The stored reference is split at its dashes into UNP, year and number. The date fills the
    // picker, and an existing reference gets the delete button, the "Изменить" title and a
    // disabled search group.
    TfrmAddVendorInvoice filled(w, *DM, {1, 2026, kBase + 3}, {103, "123456789-2021-0000000042", "", date, 1}, {});
    EXPECT_EQ(filled.UNP->text(), "123456789");
    EXPECT_EQ(filled.YearCB->currentText(), "2021");
    EXPECT_EQ(filled.NumberESCF->text(), "0000000042");
    EXPECT_EQ(filled.DateTimePicker1->date(), date.date());
    EXPECT_TRUE(filled.DelBtn->isVisibleTo(&filled));
    EXPECT_EQ(filled.windowTitle(), "Изменить");
    EXPECT_FALSE(filled.SearchGB->isEnabled());

    // With no stored reference: the "Добавить" title, empty UNP, the current year among four
    // offered years, today's date and no delete button.
    TfrmAddVendorInvoice empty(w, *DM, {1, 2026, kBase + 1}, {101, "", "", {}, 1}, {});
    EXPECT_EQ(empty.windowTitle(), "Добавить");
    EXPECT_TRUE(empty.UNP->text().isEmpty());
    EXPECT_EQ(empty.YearCB->currentText(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(empty.YearCB->count(), 4);
    EXPECT_EQ(empty.DateTimePicker1->date(), QDate::currentDate());
    EXPECT_FALSE(empty.DelBtn->isVisibleTo(&empty));
}

TEST_F(InvoiceDialogs, VendorReferenceSaveChecksInOrderAndWritesBothTables)
{
    gotoInvoice(1);
    struct Case {
        const char* unp;
        const char* year;
        const char* number;
        const char* message;
    };
    // Each case breaks at least one rule, and the message shows which check runs first. The first
    // case has both an 8-character UNP and a 5-character number but gets only the UNP message. So
    // the order is: UNP length 9, then number length 10, then a 4-digit year, then lookup of the
    // UNP in the directory.
    const Case refused[] = {
        {"59001122", "2026", "00000", "УНП организации должно быть 9 символов"},
        {"590011223", "2026", "000000004", "Номер ЭСЧФ должен быть 10 символов"},
        {"590011223", "26", "0000000417", "Год должен состоять из 4 цифр"},
        {"999999999", "2026", "0000000417", "В справочнике нет предприятия с таким УНП"},
    };
    run<TfrmAddVendorInvoice>(w->AddVendoInvoiceBtn, [&](TfrmAddVendorInvoice& d) {
        for (const Case& c : refused) {
            d.UNP->setText(c.unp);
            d.YearCB->setEditText(c.year);
            d.NumberESCF->setText(c.number);
            d.SaveBtn->click();
            EXPECT_EQ(d.result(), QDialog::Rejected) << c.message;
        }
        // Check УНП: empty, unknown, known.
        d.UNP->clear();
        d.CheckUnnBtn->click();
        d.UNP->setText("999999999");
        d.CheckUnnBtn->click();
        EXPECT_EQ(d.CheckUNNPredprNameLbl->text(), "Предприятие не найдено");
        d.UNP->setText("590011223");
        d.CheckUnnBtn->click();
        EXPECT_EQ(d.CheckUNNPredprNameLbl->text(), "ООО «Молочный край»");
        d.YearCB->setEditText("2025");
        d.NumberESCF->setText("0000000417");
        d.DateTimePicker1->setDate(QDate(2026, 11, 2));
        // The accepted save stores the number "0000000417" as the integer 417, and vendorId is the
        // directory entry the UNP found. The list's fullvendor rebuilds the number padded back to
        // ten digits.
        d.SaveBtn->click();
    });
    QStringList expected;
    for (const Case& c : refused)
        expected << QString::fromUtf8(c.message);
    expected << "Поле УНП не заполнено";
    EXPECT_EQ(texts(), expected);
    // vendorDate is a date; the list also keeps the vendor's УНП and shows the full number.
    EXPECT_EQ(row("SELECT vendorId, vendorYear, vendorNumber, vendorDate FROM invoices WHERE number = 1000000001"),
              (QStringList{"101", "2025", "417", "2026-11-02 00:00:00"}));
    // #invoicesout additionally keeps the vendor's UNP in vUNP.
    EXPECT_EQ(row("SELECT vendorId, vendorYear, vendorNumber, vendorDate, vUNP FROM #invoicesout WHERE number = 1000000001"),
              (QStringList{"101", "2025", "417", "2026-11-02 00:00:00", "590011223"}));
    EXPECT_EQ(DM->InvoiceList().field("fullvendor").asString(), "590011223-2025-0000000417");
}

TEST_F(InvoiceDialogs, VendorReferenceDeleteClearsBothTablesAndEndsWithNo)
{
    gotoInvoice(3);   // has a vendor reference
    int result = -1;
    run<TfrmAddVendorInvoice>(w->AddVendoInvoiceBtn, [&](TfrmAddVendorInvoice& d) {
        EXPECT_TRUE(d.DelBtn->isVisibleTo(&d));
        d.DelBtn->click();
        result = d.result();
    });
    // Deleting ends the dialog with ResultNo rather than Accepted, so the caller can tell a
    // deletion from a save.
    EXPECT_EQ(result, TfrmAddVendorInvoice::ResultNo);
    EXPECT_EQ(row("SELECT vendorId, vendorYear, vendorNumber, vendorDate FROM invoices WHERE number = 1000000003"),
              (QStringList{"NULL", "NULL", "NULL", "NULL"}));
    EXPECT_EQ(row("SELECT vendorId, vendorYear, vendorNumber, vendorDate, vUNP FROM #invoicesout WHERE number = 1000000003"),
              (QStringList{"NULL", "NULL", "NULL", "NULL", "NULL"}));
    EXPECT_TRUE(DM->InvoiceList().field("fullvendor").asString().isEmpty());   // reopened
}

TEST_F(InvoiceDialogs, ReferenceWriteFailuresLeaveTheDialogOpenAndNothingWritten)
{
    // With #invoicesout gone, every reference write below fails.
    exec("DROP TABLE #invoicesout");
    TfrmAddVendorInvoice vendor(w, *DM, {1, 2026, kBase + 3},
                                {103, "590011223-2026-1000000417", "", QDateTime(QDate(2026, 11, 4), QTime()), 1},
                                referenceWriters());
    // Delete and then Save each fail with one box, leaving the dialog Rejected and open. The
    // permanent table still holds the original number 1000000417, so neither write is left half
    // done.
    vendor.DelBtn->click();
    EXPECT_EQ(vendor.result(), QDialog::Rejected);
    vendor.NumberESCF->setText("0000000999");
    vendor.SaveBtn->click();
    EXPECT_EQ(vendor.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(row("SELECT vendorNumber FROM invoices WHERE number = 1000000003"), QStringList{"1000000417"});

    // Type 2 is the initial-invoice reference. Its save fails the same way, and the invoice column
    // keeps the reference stored before the test: own UNP, year and invoice 1.
    TfrmAddVendorInvoice initial(w, *DM, {1, 2026, kBase + 10}, {101, "", "", {}, 2}, referenceWriters());
    initial.NumberESCF->setText("0000000001");
    initial.SaveBtn->click();
    EXPECT_EQ(initial.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(row("SELECT invoice FROM invoices WHERE number = 1000000010"),
              QStringList{QString::fromLatin1(demo::kOwnUnn) + "-2026-1000000001"});
}

// Удалить in either dialog, for an invoice another workstation renumbered or deleted after the
// list was read: nothing written, one box, the dialog ended and the list read again.
TEST_F(InvoiceDialogs, DeletingFromAnInvoiceChangedElsewhereWritesNothingAndRereadsTheList)
{
    const QString unp = QString::fromLatin1(demo::kOwnUnn);
    struct Case {
        const char* name;
        int invoice;
        const char* elsewhere;   // the other workstation's change
        std::function<void()> open;
        const char* kept;        // what the permanent table still holds, as it held it
        QString value;
    };
    std::vector<int> results;
    const Case cases[] = {
        {"vendor reference", 3, "UPDATE history SET number = 1000000703 WHERE idSender = 1 AND number = 1000000003",
         [&] {
             run<TfrmAddVendorInvoice>(w->AddVendoInvoiceBtn, [&](TfrmAddVendorInvoice& d) {
                 d.DelBtn->click();
                 results.push_back(d.result());
             });
         },
         "SELECT vendorNumber FROM invoices WHERE number = 1000000703", "1000000417"},
        {"export data", 7, "DELETE FROM invoices WHERE idSender = 1 AND number = 1000000007",
         [&] {
             run<TfrmForeignInfo>(w->AddForeignCountyInfoBtn, [&](TfrmForeignInfo& d) {
                 d.DeleteRussiaBtn->click();
                 results.push_back(d.result());
             });
         },
         "SELECT COUNT(*) FROM invoices WHERE number = 1000000007", "0"},
    };
    // The row is located first and only then changed elsewhere, so the list and the dialog still
    // show the old number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gotoInvoice(c.invoice);
        raw(c.elsewhere);
        boxes.clear();
        results.clear();
        c.open();
        // Exactly one Error box, naming the invoice as own UNP, year and old full number, and
        // saying it changed at another workstation.
        EXPECT_EQ(boxes.size(), 1u) << texts().join('\n').toStdString();
        for (const auto& [kind, text] : boxes) {
            EXPECT_EQ(kind, ui::BoxKind::Error);
            EXPECT_TRUE(text.contains(unp + QStringLiteral("-2026-%1").arg(kBase + c.invoice))) << text.toStdString();
            EXPECT_TRUE(text.contains("на другом рабочем месте")) << text.toStdString();
        }
        // Ended, neither as saved or deleted nor as closed by the operator.
        ASSERT_EQ(results.size(), 1u);
        // The result is none of Accepted, ResultNo or Rejected: a separate code for a dialog ended
        // by this case.
        EXPECT_NE(results[0], QDialog::Accepted);
        EXPECT_NE(results[0], TfrmAddVendorInvoice::ResultNo);
        EXPECT_NE(results[0], QDialog::Rejected);
        EXPECT_EQ(value(QString::fromUtf8(c.kept)).toString(), c.value);
        // The list read again from the database: the invoice no longer under its old number.
        EXPECT_FALSE(DM->InvoiceList().locate({"number"}, {kBase + c.invoice}));
    }
    // The reference in #invoicesout, under the new number 703, is not cleared by the refused
    // delete.
    EXPECT_EQ(value("SELECT vendorNumber FROM #invoicesout WHERE number = 1000000703").toLongLong(), 1000000417);
}

TEST_F(InvoiceDialogs, InitialInvoiceReferenceIsFoundAndStoredAsTyped)
{
    gotoInvoice(10);   // additional invoice to recipient 101, refers to invoice 1
    const QString unp = QString::fromLatin1(demo::kOwnUnn);
    run<TfrmAddVendorInvoice>(w->AddVendoInvoiceBtn, [&](TfrmAddVendorInvoice& d) {
        // Type 2 opens from the stored reference on the own UNP, the year and invoice 1's number.
        // The date picker and delete button are hidden, and the waybill search group stays
        // disabled until its checkbox is set.
        EXPECT_EQ(d.windowTitle(), "Изменить");
        EXPECT_EQ(d.UNP->text(), unp);
        EXPECT_EQ(d.YearCB->currentText(), "2026");
        EXPECT_EQ(d.NumberESCF->text(), "1000000001");
        EXPECT_FALSE(d.DateTimePicker1->isVisibleTo(&d));
        EXPECT_FALSE(d.DelBtn->isVisibleTo(&d));
        EXPECT_FALSE(d.TNNSearchGB->isEnabled());
        // The recipient's type-1 invoices with a document in November: 1 and 6.
        d.SearchDatePicker1->setDate(QDate(2026, 11, 1));
        d.SearchDatePicker2->setDate(QDate(2026, 11, 30));
        d.RefreshBtn->click();
        db::Dataset& hits = DM->InitialInvoiceHits();
        // Hit numbers go into a set, so the check does not depend on the order the search returns
        // them.
        std::set<qint64> found;
        for (int p = 0; p < hits.rowCount(); ++p)
            found.insert(hits.valueAt(p, hits.fieldIndex("number")).toLongLong());
        EXPECT_EQ(found, (std::set<qint64>{kBase + 1, kBase + 6}));
        // By waybill: a blank number is refused, invoice 6's waybill finds it.
        d.SearchCheckBox1->setChecked(true);
        EXPECT_TRUE(d.TTNNumber->isEnabled());
        // A waybill number of blanks is refused with "Номер не введён", the only box of this test,
        // and the hits are left empty.
        d.TTNNumber->setText("  ");
        d.RefreshBtn->click();
        EXPECT_TRUE(DM->InitialInvoiceHits().isEmpty());
        d.TTNNumber->setText("0009006");
        d.TTNDateTimePicker->setDate(QDate(2026, 11, 8));
        d.RefreshBtn->click();
        ASSERT_EQ(DM->InitialInvoiceHits().rowCount(), 1);
        // SetBtn copies the selected hit's number into NumberESCF; the save then stores the
        // reference as own UNP, year and that ten-digit number in both tables and the list.
        d.SetBtn->click();
        EXPECT_EQ(d.NumberESCF->text(), "1000000006");
        d.SaveBtn->click();
    });
    EXPECT_EQ(texts(), QStringList{"Номер не введён"});
    const QString reference = unp + "-2026-1000000006";
    EXPECT_EQ(row("SELECT invoice FROM invoices WHERE number = 1000000010"), QStringList{reference});
    EXPECT_EQ(row("SELECT invoice FROM #invoicesout WHERE number = 1000000010"), QStringList{reference});
    EXPECT_EQ(DM->InvoiceList().field("invoice").asString(), reference);
}

TEST_F(InvoiceDialogs, OtherTypesSaveNothingAndEndWithOk)
{
    // Type 4 is neither a vendor nor an initial-invoice reference. Even with real writers and
    // filled fields, Save accepts with no box and writes neither column.
    TfrmAddVendorInvoice d(w, *DM, {1, 2026, kBase + 11}, {103, "", "", {}, 4}, referenceWriters());
    d.UNP->setText("590011223");
    d.NumberESCF->setText("0000000001");
    d.SaveBtn->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(row("SELECT invoice, vendorId FROM invoices WHERE number = 1000000011"), (QStringList{"NULL", "NULL"}));
}

TEST_F(InvoiceDialogs, BothReferenceFormsOpenWithEveryColumnOfTheSearchWhole)
{
    for (quint8 type : {1, 2}) {
        SCOPED_TRACE(int(type));
        TfrmAddVendorInvoice d(w, *DM, {1, 2026, kBase + 10}, {101, "", "", {}, type}, referenceWriters());
        // The dialog is shown and events processed so the grid has real geometry before columns
        // are checked; cutColumns must report none.
        d.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(testing_support::cutColumns(d.OriginalsDBGridEh), QStringList());
    }
}

// ---- documents and acceptance acts ----------------------------------------------------

TEST_F(InvoiceDialogs, DocumentsOpenWithEveryColumnWholeAndKeepTheirMinimum)
{
    for (quint8 type : {1, 2}) {
        SCOPED_TRACE(int(type));
        // Both types must fit every documents column and keep a 542×476 minimum, opening at
        // exactly that height.
        TfrmInvDocs d(w, *DM, {1, 2026, kBase + 9}, type);
        d.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(testing_support::cutColumns(d.DocumentsDBGridEh), QStringList());
        EXPECT_EQ(d.minimumSize(), QSize(542, 476));
        EXPECT_EQ(d.height(), 476);
    }
}

TEST_F(InvoiceDialogs, DocumentsListTheInvoicesRowsWithTheRefundColumnByType)
{
    // The refund column is shown for types 2 and 4 only.
    for (const auto& [type, shown] : std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {3, false}, {4, true}}) {
        TfrmInvDocs d(w, *DM, {1, 2026, kBase + 9}, quint8(type));
        EXPECT_EQ(d.DocumentsDBGridEh->isColumnVisible(TfrmInvDocs::RefundColumn), shown) << type;
    }
    gotoInvoice(9);
    run<TfrmInvDocs>(w->ShowInvDocBtn, [&](TfrmInvDocs& d) {
        EXPECT_EQ(d.windowTitle(), "Документы ЭСЧФ");
        db::Dataset& docs = DM->InvoiceDocuments();
        // Ordered by code: the two waybills (602), then the act (606).
        ASSERT_EQ(docs.rowCount(), 3);
        EXPECT_EQ(docs.valueAt(2, docs.fieldIndex("docNumber")).toString(), "0009011");
        // The dataset is moved directly, so the after-scroll handler is called by hand. On a
        // waybill row, edit and delete are disabled. Moving the grid with setCurrentPosition
        // updates the buttons without such a call, as the act row shows.
        docs.first();
        d.SelectInvDocumentsAfterScroll();
        EXPECT_FALSE(d.EditAktBtn->isEnabled());
        EXPECT_FALSE(d.DeleteAktBtn->isEnabled());
        d.DocumentsDBGridEh->setCurrentPosition(2);
        EXPECT_TRUE(d.EditAktBtn->isEnabled());
        EXPECT_TRUE(d.DeleteAktBtn->isEnabled());
        EXPECT_TRUE(d.AddAktBtn->isEnabled());
    });
}

TEST_F(InvoiceDialogs, InPlaceEditsReachExactlyTheRowShown)
{
    // A twin row with the same displayed values: only the edited one may change.
    exec("INSERT INTO documents(idSender, compilingYear, number, code, docDate, blankCode, seria, docNumber, VidDoc, "
         "KodSkl, idPredpr, refund) SELECT idSender, compilingYear, number, 601, docDate, blankCode, seria, docNumber, "
         "VidDoc, KodSkl, idPredpr, refund FROM documents WHERE docNumber = '0009001'");
    exec("INSERT INTO documents(idSender, compilingYear, number, code, docDate, blankCode, seria, docNumber, VidDoc, "
         "KodSkl, idPredpr, refund) SELECT idSender, compilingYear, number, 601, docDate, blankCode, seria, docNumber, "
         "VidDoc, KodSkl, idPredpr, refund FROM documents WHERE docNumber = '0009001' AND code = 602");
    TfrmInvDocs d(w, *DM, {1, 2026, kBase + 1}, 2);
    ui::GridModel* m = d.DocumentsDBGridEh->gridModel();
    db::Dataset& docs = DM->InvoiceDocuments();
    ASSERT_EQ(docs.rowCount(), 3);   // 601, 601, 602
    // The database id of the row at position 1, used to check that the edits landed on that row
    // alone.
    const qint64 edited = docs.valueAt(1, docs.fieldIndex("idDocument")).toLongLong();
    const auto cell = [&](int row, int column) { return m->index(row, column); };

    // Blank code, series and the refund check state are written through the grid model straight to
    // the row.
    EXPECT_TRUE(m->setData(cell(1, TfrmInvDocs::BlankCodeColumn), "401850"));
    EXPECT_TRUE(m->setData(cell(1, TfrmInvDocs::SeriaColumn), "ВВ"));
    EXPECT_TRUE(m->setData(cell(1, TfrmInvDocs::RefundColumn), Qt::Checked, Qt::CheckStateRole));
    // Column 6 only after a click on it in a row of code 601.
    EXPECT_FALSE(m->flags(cell(1, TfrmInvDocs::AdditionalColumn)) & Qt::ItemIsEditable);
    d.DocumentsDBGridEhCellClick({1, 1, TfrmInvDocs::AdditionalColumn, TfrmInvDocs::AdditionalColumn});
    EXPECT_TRUE(m->setData(cell(1, TfrmInvDocs::AdditionalColumn), "Акт сверки"));
    d.DocumentsDBGridEhCellClick({2, 2, TfrmInvDocs::AdditionalColumn, TfrmInvDocs::AdditionalColumn});   // 602
    EXPECT_FALSE(m->flags(cell(2, TfrmInvDocs::AdditionalColumn)) & Qt::ItemIsEditable);
    d.DocumentsDBGridEhCellClick({1, 1, TfrmInvDocs::AdditionalColumn, TfrmInvDocs::AdditionalColumn});
    d.DocumentsDBGridEhCellClick({1, 1, TfrmInvDocs::SeriaColumn, TfrmInvDocs::SeriaColumn});
    EXPECT_FALSE(m->flags(cell(1, TfrmInvDocs::AdditionalColumn)) & Qt::ItemIsEditable);
    // Too long for its field: refused in the program's words, the old value back.
    EXPECT_FALSE(m->setData(cell(1, TfrmInvDocs::SeriaColumn), "ВВВ"));
    EXPECT_EQ(texts(), QStringList{"Поле \"Серия\" не может быть длиннее 2 символов."});
    EXPECT_EQ(docs.valueAt(1, docs.fieldIndex("seria")).toString(), "ВВ");

    EXPECT_EQ(row(QStringLiteral("SELECT blankCode, seria, refund, additionalValue FROM documents WHERE idDocument = %1").arg(edited)),
              (QStringList{"401850", "ВВ", "1", "Акт сверки"}));
    // The two other rows of invoice 1 keep their original blank code and series, no refund and no
    // additional value.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM documents WHERE number = 1000000001 AND idDocument <> %1 "
                                   "AND blankCode = '402861' AND seria = 'АА' AND refund = 0 AND additionalValue IS NULL")
                        .arg(edited)).toInt(), 2);
}

TEST_F(InvoiceDialogs, ActsAreAddedChangedAndDeleted)
{
    // Invoice 2 starts with a single document row.
    TfrmInvDocs d(w, *DM, {1, 2026, kBase + 2}, 1);
    db::Dataset& docs = DM->InvoiceDocuments();
    ASSERT_EQ(docs.rowCount(), 1);

    // Refused numbers keep the dialog open; 42 is stored as 0000042.
    d.ShowModal = [&](QDialog& dialog) {
        auto& a = dynamic_cast<TfrmAddAkt&>(dialog);
        EXPECT_EQ(a.windowTitle(), "Добавление акта приёмки");
        EXPECT_FALSE(a.Edit);
        // A blank number and one with a letter are each refused, in that order, with one box each
        // and the dialog left open.
        for (const char* bad : {"  ", "4a2"}) {
            a.AktNumberEdit->setText(bad);
            a.SaveBtn->click();
            EXPECT_EQ(a.result(), QDialog::Rejected) << bad;
        }
        // "42" is stored padded to seven digits, as an act row of code 606 and kind 7 with no
        // refund and the other columns NULL.
        a.AktNumberEdit->setText("42");
        a.AktDateTimePicker->setDate(QDate(2026, 11, 20));
        a.SaveBtn->click();
        return a.result();
    };
    d.AddAktBtn->click();
    EXPECT_EQ(texts(), (QStringList{"Поле с номером договора не может быть пустым", "Номер акта должен состоять из 1–7 цифр"}));
    ASSERT_EQ(docs.rowCount(), 2);
    EXPECT_EQ(row("SELECT code, VidDoc, docNumber, docDate, refund, blankCode, seria, KodSkl, idPredpr FROM documents "
                  "WHERE number = 1000000002 AND VidDoc = 7"),
              (QStringList{"606", "7", "0000042", "2026-11-20 00:00:00", "0", "NULL", "NULL", "NULL", "NULL"}));

    // A second act with the same number and date, and a non-act row of kind 7 with them:
    // changing and deleting reach only the row shown.
    exec("INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, refund) "
         "VALUES (1, 2026, 1000000002, 606, '2026-11-20 00:00:00', '0000042', 7, 0)");
    exec("INSERT INTO documents(idSender, compilingYear, number, code, docDate, docNumber, VidDoc, refund) "
         "VALUES (1, 2026, 1000000002, 601, '2026-11-20 00:00:00', '0000042', 7, 0)");
    // The documents are read again: four rows ordered by code, so the first row is the new 601
    // one.
    d.RefreshDocuments();
    ASSERT_EQ(docs.rowCount(), 4);   // 601, 602, 606, 606
    d.DocumentsDBGridEh->setCurrentPosition(0);
    EXPECT_FALSE(d.DeleteAktBtn->isEnabled());   // kind 7 but code 601: no act
    // Not an act: the deletion finds no act of that row and says so.
    EXPECT_THROW(DM->DeleteAct({1, 2026, kBase + 2}, docs.field("idDocument").asInt()), db::DbError);
    EXPECT_EQ(value("SELECT COUNT(*) FROM documents WHERE number = 1000000002 AND code = 601").toInt(), 1);

    // Position 2 is the first of the two 606 acts; its id is kept to check that only it changes.
    d.DocumentsDBGridEh->setCurrentPosition(2);
    const qint64 changed = docs.field("idDocument").asInt();
    d.ShowModal = [&](QDialog& dialog) {
        auto& a = dynamic_cast<TfrmAddAkt&>(dialog);
        EXPECT_TRUE(a.Edit);
        EXPECT_EQ(a.AktNumberEdit->text(), "0000042");
        EXPECT_EQ(a.AktDateTimePicker->date(), QDate(2026, 11, 20));
        // "7" is stored as 0000007. The twin act and the 601 row still carry 0000042, which makes
        // the count of 2.
        a.AktNumberEdit->setText("7");
        a.AktDateTimePicker->setDate(QDate(2026, 11, 21));
        a.SaveBtn->click();
        return a.result();
    };
    d.EditAktBtn->click();
    EXPECT_EQ(row(QStringLiteral("SELECT docNumber, docDate FROM documents WHERE idDocument = %1").arg(changed)),
              (QStringList{"0000007", "2026-11-21 00:00:00"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM documents WHERE number = 1000000002 AND docNumber = '0000042'").toInt(), 2);

    // Delete the act shown (ordered by date: the unchanged act comes first).
    boxes.clear();
    d.DocumentsDBGridEh->setCurrentPosition(2);
    ASSERT_EQ(docs.field("docNumber").asString(), "0000042");
    const qint64 gone = docs.field("idDocument").asInt();
    // Deleting the act shown raises no box and removes only its id. The invoice keeps three rows,
    // and the dataset is reread to three.
    d.DeleteAktBtn->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM documents WHERE idDocument = %1").arg(gone)).toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM documents WHERE number = 1000000002").toInt(), 3);
    EXPECT_EQ(docs.rowCount(), 3);
}

TEST_F(InvoiceDialogs, ActWriteFailuresKeepTheDialogOpenWithTheirMessages)
{
    // The trigger aborts every insert into documents, so saving a new act fails with the insert
    // error's prefix.
    raw("CREATE TRIGGER testFault BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'сбой вставки'); END;");
    TfrmAddAkt add(w, {1, 2026, kBase + 2}, std::bind_front(&TDM::SaveAct, DM));
    add.AktNumberEdit->setText("5");
    add.SaveBtn->click();
    EXPECT_EQ(add.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].second.startsWith("Ошибка вставки записи в таблицу Documents с текстом: "))
        << boxes[0].second.toStdString();

    // The act was deleted meanwhile: the change finds no row.
    TfrmAddAkt change(w, {1, 2026, kBase + 2}, {999999, "0000005", QDate(2026, 11, 1)}, std::bind_front(&TDM::SaveAct, DM));
    change.SaveBtn->click();
    EXPECT_EQ(change.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].second.startsWith("Произошла ошибка с текстом: ")) << boxes[1].second.toStdString();

    // Another workstation deleted the act shown: deleting it here says so.
    TfrmInvDocs docs(w, *DM, {1, 2026, kBase + 9}, 1);
    db::Dataset& rows = DM->InvoiceDocuments();
    ASSERT_TRUE(rows.locate({"docNumber"}, {"0009011"}));
    docs.DocumentsDBGridEh->setCurrentPosition(rows.recNo());
    // The act row is deleted on DM's connection after it is selected, so the delete button's write
    // finds no act and reports the general error.
    exec("DELETE FROM documents WHERE number = 1000000009 AND docNumber = '0009011'");
    docs.DeleteAktBtn->click();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].second.startsWith("Произошла ошибка с текстом: ")) << boxes[2].second.toStdString();
}

} // namespace
