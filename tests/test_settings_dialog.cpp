// The settings dialog on the demo database and real files: the keys of Vorn.ini read and
// written whole, the blank code per subdivision in blankCode.xml, the operation-group flags
// written to tbGrOper at each change, the key filter, the folder browser, the buttons and
// the close box, and the failures it shows.

#include "DemoFacts.h"
#include "SettingsFiles.h"
#include "TestSupport.h"
#include "uDM.h"
#include "uMain.h"
#include "uSettings.h"
#include "ui/ComboBox.h"
#include "ui/DataGrid.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

namespace {

using testing_support::writeFile;

// Written to Vorn.ini before each test, with CRLF line ends, and read back in the first test:
// Path, the proxy address and port, DopUNN as "False" (a cleared box), Visible choice 2, the start
// number and Remote as -1 (a ticked box). Login and Password have no field in these tests, so a
// save must carry them over unchanged.
const QByteArray kVorn = "[Path]\r\nPath=/srv/export\r\n[Proxy]\r\nIp=10.0.0.1\r\nSocket=3128\r\nLogin=ivanov\r\n"
                         "Password=secret\r\n[DopUNN]\r\nValue=False\r\n[Visible]\r\nValue=2\r\n[Number]\r\n"
                         "StartNumber=1000000500\r\n[Status]\r\nRemote=-1\r\n";
// Subdivision 12 has blank 3, 14 has an entry "0" left by hand, 99 is no subdivision.
const QByteArray kBlankCodes = "<?xml version=\"1.0\"?>\n<root><divisionList>"
                               "<division><kodSkl>12</kodSkl><item>3</item></division>"
                               "<division><kodSkl>14</kodSkl><item>0</item></division>"
                               "<division><kodSkl>99</kodSkl><item>8</item></division>"
                               "</divisionList></root>\n";

// Each test gets a fresh demo database in its own folder, with Vorn.ini and blankCode.xml written
// from the constants above, a started workstation whose main window is `w`, and every message box
// recorded in `boxes` in the order it was raised.
class SettingsDialog : public ::testing::Test {
protected:
    // The files are written and the hook installed before the workstation starts, so any box
    // raised from then on is recorded and answered with Ok.
    void SetUp() override
    {
        testing_support::ensureApplication();
        demo = testing_support::makeDemoDb(0);
        // The demo's temporary folder: both settings files and every path built below live in it,
        // and each test's dialog is given it as its folder.
        dir = demo->dir.path();
        writeFile(vornPath(), kVorn);
        writeFile(blankPath(), kBlankCodes);
        // Every box kind is answered Ok; tests check the kind and the text, and the dialog's title
        // argument is ignored.
        ui::setMessageHook([this](ui::BoxKind kind, const QString&, const QString& text) {
            boxes.emplace_back(kind, text);
            return QMessageBox::Ok;
        });
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
    }
    // The workstation is released first so that boxes raised while it shuts down still reach the
    // hook. The hook is cleared next because its lambda captures `this`, which must not outlive
    // the fixture.
    void TearDown() override
    {
        ws.reset();
        ui::setMessageHook({});
    }

    QString vornPath() const { return dir + "/Vorn.ini"; }
    QString blankPath() const { return dir + "/blankCode.xml"; }
    // A missing file, or a folder in the file's place, reads as an empty array, so byte
    // comparisons never throw and a folder shows up as an empty value.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // kodSkl -> item of the saved blankCode.xml, in file order.
    std::vector<std::pair<QString, QString>> entries()
    {
        QDomDocument doc;
        // EXPECT rather than ASSERT: a file that does not parse is recorded as a failure and the
        // loop below returns an empty list.
        EXPECT_TRUE(doc.setContent(read(blankPath())));
        std::vector<std::pair<QString, QString>> out;
        // Walks root, then divisionList, then each division in file order; with kBlankCodes the
        // result is {12,3}, {14,0}, {99,8}.
        for (QDomElement d = doc.documentElement().firstChildElement("divisionList").firstChildElement("division");
             !d.isNull(); d = d.nextSiblingElement("division"))
            out.emplace_back(d.firstChildElement("kodSkl").text(), d.firstChildElement("item").text());
        return out;
    }
    // Takes the first column of the first row, so the query must return at least one row.
    qint64 scalar(const QString& sql) { return DM->MDBConnect.execute("test", sql, {}).rows.at(0).at(0).toLongLong(); }
    // The pair is (ESCFPriznak, ESCFPriznakBuh): the trade flag first, then the flag the "Бухучёт"
    // choice edits.
    std::pair<int, int> flags(int idGrOper)
    {
        return {int(scalar(QStringLiteral("SELECT ESCFPriznak FROM tbGrOper WHERE idGrOper = %1").arg(idGrOper))),
                int(scalar(QStringLiteral("SELECT ESCFPriznakBuh FROM tbGrOper WHERE idGrOper = %1").arg(idGrOper)))};
    }
    // Moves the subdivision grid to the subdivision, as the operator's click does.
    void gotoSubdivision(TfrmSettings& dlg, int id)
    {
        // The rows are searched by idPredpr rather than by position because the grid orders them
        // by name.
        db::Dataset* rows = dlg.PredprsDBGridEh->dataset();
        ASSERT_TRUE(rows);
        for (int p = 0; p < rows->rowCount(); ++p)
            if (rows->valueAt(p, rows->fieldIndex("idPredpr")).toInt() == id) {
                // Moving the current row makes the dialog switch the blank combo to that
                // subdivision, as the checks in the blank tests show.
                dlg.PredprsDBGridEh->setCurrentPosition(p);
                return;
            }
        // A fatal failure in a helper returns only from the helper; the calling test goes on, so
        // its later checks may fail as well.
        FAIL() << "no subdivision " << id;
    }
    void chooseAction(TfrmSettings& dlg, const QString& name)
    {
        // The name must match exactly one item. Selecting it makes the dialog fill the
        // operation-group grid and enable it and the select-all box.
        const auto found = dlg.OperDBLookupLB->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dlg.OperDBLookupLB->setCurrentItem(found.first());
    }
    // name -> shown flag of the operation-group grid.
    std::map<QString, bool> shownGroups(TfrmSettings& dlg)
    {
        // Keyed by the trimmed group name in column 1, with the check state of column 0 as its
        // value; two groups with the same name would collapse into one entry.
        std::map<QString, bool> out;
        ui::DataGrid* g = dlg.OperDBGridEh;
        for (int r = 0; r < g->rowCount(); ++r)
            out[g->cellText(r, 1).trimmed()] = g->cellValue(r, 0).toBool();
        return out;
    }
    // Ticks or clears the flag box of the group, as a click in the grid does.
    void setFlag(TfrmSettings& dlg, const QString& name, bool on)
    {
        ui::DataGrid* g = dlg.OperDBGridEh;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->cellText(r, 1).trimmed() == name) {
                // The check state is set through the model, not the view, so whatever watches the
                // model sees the same change a click makes, and it writes tbGrOper at once.
                g->gridModel()->setData(g->gridModel()->index(r, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                return;
            }
        FAIL() << "no group " << name.toStdString();
    }
    // Runs the main menu's settings command; `act` handles the dialog once it is shown.
    bool runCommand(const std::function<void(TfrmSettings&)>& act)
    {
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Stops at the first modal widget found, whatever its type, so `act` runs at most
            // once.
            poll.stop();
            if (auto* dlg = qobject_cast<TfrmSettings*>(modal)) {
                seen = true;
                act(*dlg);
            }
            // `act` may already have closed the dialog. Any modal still visible is closed here so
            // the modal loop ends and trigger() returns.
            if (modal->isVisible())
                modal->close();
        });
        poll.start(20);
        // When the command refuses to open, no modal appears: trigger() returns, the local timer
        // is destroyed, and `seen` stays false.
        w->MenuSettBtn->trigger();
        return seen;
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    QString dir;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    // Each box as (kind, text), in the order raised; tests clear it before the step they check.
    std::vector<std::pair<ui::BoxKind, QString>> boxes;
};

TEST_F(SettingsDialog, OpensWithTheStoredKeysOnTheFirstTab)
{
    // Built directly and never shown: the constructor alone has read Vorn.ini, blankCode.xml and
    // the database into the fields checked below.
    TfrmSettings dlg(*DM, dir, w);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dlg.windowTitle(), "Настройки");
    EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.MainSheet);
    EXPECT_EQ(dlg.EditPuth->text(), "/srv/export");
    EXPECT_EQ(dlg.Ip->text(), "10.0.0.1");
    EXPECT_EQ(dlg.Socket->text(), "3128");
    EXPECT_FALSE(dlg.BranchCodePrincipal->isChecked()) << "\"False\" reads as cleared";
    EXPECT_EQ(dlg.VisibleRadioGroup->checkedId(), 2);
    EXPECT_EQ(dlg.StartNumberEdit->text(), "1000000500");
    EXPECT_TRUE(dlg.RemoteStatusCB->isChecked());
    // The subdivisions of the own payer and of the trade groups, by name.
    db::Dataset* rows = dlg.PredprsDBGridEh->dataset();
    ASSERT_TRUE(rows);
    // A set, so the check ignores the name order of the rows.
    std::set<int> ids;
    for (int p = 0; p < rows->rowCount(); ++p)
        ids.insert(rows->valueAt(p, rows->fieldIndex("idPredpr")).toInt());
    EXPECT_EQ(ids, (std::set<int>{11, 12, 13, 14, 15, 16}));
    // The operation groups wait for an action.
    EXPECT_EQ(dlg.OperDBLookupLB->count(), 4);
    EXPECT_EQ(dlg.OperDBLookupLB->currentItem(), nullptr);
    EXPECT_FALSE(dlg.OperDBGridEh->isEnabled());
    EXPECT_FALSE(dlg.SelAllOperCB->isEnabled());
    EXPECT_EQ(dlg.OperDBGridEh->rowCount(), 0);
}

TEST_F(SettingsDialog, VisibleValuesOutsideTheChoicesShowAll)
{
    for (const char* stored : {"0", "1", "3", "-1", "x", "257"}) {
        SCOPED_TRACE(stored);
        writeFile(vornPath(), QByteArray("[Path]\r\n[Visible]\r\nValue=") + stored + "\r\n");
        TfrmSettings dlg(*DM, dir, w);
        // Only "1" and "257" are expected to select choice 1. "0", "3", "-1" and the non-number
        // "x" all land on choice 0, the show-all one.
        const int expected = QByteArray(stored) == "1" ? 1 : QByteArray(stored) == "257" ? 1 : 0;
        EXPECT_EQ(dlg.VisibleRadioGroup->checkedId(), expected);
    }
}

TEST_F(SettingsDialog, ABadBooleanStopsTheOpeningThereAndIsShown)
{
    writeFile(vornPath(), "[Path]\r\nPath=/a\r\n[Status]\r\nRemote=\xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC\r\n"); // cp1251 "может быть"
    TfrmSettings dlg(*DM, dir, w);
    // Exactly one error box for the bad Remote value.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
    // Path sits above Status in the file, so its value had already been read when the read
    // stopped.
    EXPECT_EQ(dlg.EditPuth->text(), "/a") << "the keys before it are read";
    EXPECT_EQ(dlg.PredprsDBGridEh->rowCount(), 0) << "the steps after it are skipped";
}

TEST_F(SettingsDialog, SaveWritesEveryKeyInOrderAndOnlyOkHandsTheRemoteFlag)
{
    // Starting from false makes a true after Save prove that Save handed the box's state to the
    // main window.
    w->RemoteStatus = false;
    ASSERT_TRUE(runCommand([](TfrmSettings& dlg) {
        dlg.EditPuth->setText("/home/op/ЭСЧФ");
        dlg.Ip->setText("192.168.1.10");
        dlg.Socket->setText("8080");
        dlg.BranchCodePrincipal->setChecked(true);
        dlg.VisibleRadioGroup->button(1)->click();
        dlg.StartNumberEdit->setText("2000000000");
        dlg.RemoteStatusCB->setChecked(true);
        dlg.SaveBtn->click();
    }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(w->RemoteStatus);
    // Login and Password stay; the edited keys get their new values; the file is the
    // owner's alone.
    VornIni ini(dir);
    EXPECT_EQ(ini.exportPath(), "/home/op/ЭСЧФ");
    EXPECT_EQ(ini.proxyIp(), "192.168.1.10");
    EXPECT_EQ(ini.proxySocket(), "8080");
    EXPECT_EQ(ini.proxyLogin(), "ivanov");
    EXPECT_EQ(ini.proxyPassword(), "secret");
    // Compared exactly from [DopUNN] to the end: the ticked box is written as -1, and the sections
    // keep their order.
    EXPECT_EQ(read(vornPath()).mid(read(vornPath()).indexOf("[DopUNN]")),
              "[DopUNN]\r\nValue=-1\r\n[Visible]\r\nValue=1\r\n[Number]\r\nStartNumber=2000000000\r\n[Status]\r\nRemote=-1\r\n");
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(vornPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // "Закрыть" saves as well but leaves the main window's flag.
    ASSERT_TRUE(runCommand([](TfrmSettings& dlg) {
        dlg.RemoteStatusCB->setChecked(false);
        dlg.StartNumberEdit->setText("3000000000");
        dlg.CancelBtn->click();
    }));
    // The main window keeps true although the box was cleared, while the file gets the cleared
    // value, so "Закрыть" writes the file without touching the flag.
    EXPECT_TRUE(w->RemoteStatus);
    EXPECT_FALSE(VornIni(dir).remoteStatus());
    EXPECT_EQ(VornIni(dir).startNumberText(), "3000000000");

    // A new file begins with section Path.
    QFile::remove(vornPath());
    ASSERT_TRUE(runCommand([](TfrmSettings& dlg) { dlg.SaveBtn->click(); }));
    EXPECT_TRUE(read(vornPath()).startsWith("[Path]\r\nPath=\r\n[Proxy]\r\nIp=\r\nSocket=\r\n"));
    // With no file, the Remote box starts cleared, so Save hands false to the main window.
    EXPECT_FALSE(w->RemoteStatus);
}

TEST_F(SettingsDialog, EscIsTheCloseButtonAndTheCloseBoxSavesNothing)
{
    {
        TfrmSettings dlg(*DM, dir, w);
        dlg.open();
        dlg.StartNumberEdit->setText("4000000000");
        // Esc closes with Rejected, yet the typed start number is in the file: Esc acts as
        // "Закрыть", which saves.
        testing_support::pressKey(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(VornIni(dir).startNumberText(), "4000000000");
    }
    const QByteArray vorn = read(vornPath());
    const QByteArray blank = read(blankPath());
    TfrmSettings dlg(*DM, dir, w);
    dlg.open();
    dlg.StartNumberEdit->setText("5000000000");
    gotoSubdivision(dlg, 13);
    dlg.blankCodeCB->setCurrentIndex(6);
    chooseAction(dlg, "1. Поставщики");
    // Group 11 starts with the trade flag off and the other flag on.
    ASSERT_EQ(flags(11), std::make_pair(0, 1));
    setFlag(dlg, "Поступление тары", true);
    // The close box neither saves nor changes the blank choice on disk, but the flag change made
    // earlier stays in the database.
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(read(vornPath()), vorn);
    EXPECT_EQ(read(blankPath()), blank);
    EXPECT_EQ(flags(11), std::make_pair(1, 1)) << "a ticked flag is in the database at once";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialog, BlankChoicesAreStoredPerSubdivisionAndDefaultsDroppedAtSave)
{
    TfrmSettings dlg(*DM, dir, w);
    struct Shown {
        int subdivision;
        int index;
    };
    // 12 has blank 3, 14 an explicit 0, 11 and 13 no entry.
    for (const Shown& s : {Shown{12, 3}, Shown{11, 0}, Shown{14, 0}, Shown{13, 0}}) {
        gotoSubdivision(dlg, s.subdivision);
        EXPECT_EQ(dlg.blankCodeCB->itemIndex(), s.index) << s.subdivision;
    }
    EXPECT_EQ(dlg.blankCodeCB->count(), 9);
    // Item 0 is the blank whose code, 402861, stands for "no entry" at save time.
    EXPECT_EQ(dlg.blankCodeCB->itemText(0), "402861 - ТТН-1 ПЭВМ (книж.) а4");

    // The first blank for 12 stores "0"; a first choice for 13 appends an entry; a typed text
    // that names no blank stores "-1" for 11.
    gotoSubdivision(dlg, 12);
    dlg.blankCodeCB->setCurrentIndex(0);
    gotoSubdivision(dlg, 13);
    dlg.blankCodeCB->setCurrentIndex(5);
    gotoSubdivision(dlg, 11);
    dlg.blankCodeCB->setCurrentIndex(2);
    // Setting the edit text and emitting textEdited stands in for typing; blankCodeCBExit then
    // runs what leaving the combo runs, and stores "-1" for subdivision 11.
    dlg.blankCodeCB->setEditText("ТТН-9");
    emit dlg.blankCodeCB->lineEdit()->textEdited("ТТН-9");
    dlg.blankCodeCBExit();
    gotoSubdivision(dlg, 13);
    EXPECT_EQ(dlg.blankCodeCB->itemIndex(), 5) << "the choice lives in the loaded document";
    EXPECT_EQ(entries(), (std::vector<std::pair<QString, QString>>{{"12", "3"}, {"14", "0"}, {"99", "8"}}))
        << "nothing is written before a button";

    dlg.SaveBtn->click();
    EXPECT_TRUE(boxes.empty());
    // At save the entries holding defaults are removed: 12 (now "0"), 14 ("0") and the "-1" of 11.
    // Entry 99 keeps its place although it is no subdivision, and 13 is appended with 5.
    EXPECT_EQ(entries(), (std::vector<std::pair<QString, QString>>{{"99", "8"}, {"13", "5"}}));
    BlankCodes saved(dir);
    saved.load();
    // With no entry left, 12 resolves to the code of item 0.
    EXPECT_EQ(saved.blankCodeFor(12), "402861");
    EXPECT_EQ(saved.blankCodeFor(13), "402962");
}

TEST_F(SettingsDialog, AChoiceInTheFocusedComboIsStoredWhenTheFocusMovesToTheList)
{
    TfrmSettings dlg(*DM, dir, w);
    // The dialog is shown and made active because focus moves only in an active window, and the
    // checks below depend on real focus.
    dlg.show();
    dlg.activateWindow();
    QApplication::setActiveWindow(&dlg);
    dlg.PageControl->setCurrentWidget(dlg.BlankSheet);
    gotoSubdivision(dlg, 16);
    dlg.blankCodeCB->setFocus();
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg.blankCodeCB->hasFocus(); }));
    // Choosing an item while the combo has focus moves the focus to the subdivision list, which is
    // when the choice is stored.
    dlg.blankCodeCB->setCurrentIndex(7);
    EXPECT_TRUE(dlg.PredprsDBGridEh->view()->hasFocus());
    dlg.SaveBtn->click();
    EXPECT_TRUE(boxes.empty());
    // Three entries after the save: 12 with 3 and 99 stay, 14's "0" is dropped, and 16 is appended
    // once with 7.
    EXPECT_EQ(entries().back(), std::make_pair(QStringLiteral("16"), QStringLiteral("7")));
    EXPECT_EQ(entries().size(), 3u) << "stored once";
}

TEST_F(SettingsDialog, AnItemThatIsNoNumberIsShownAndTheComboKeepsItsIndex)
{
    // Entry 15 holds a word instead of a number, next to a valid entry for 12.
    writeFile(blankPath(), "<root><divisionList><division><kodSkl>12</kodSkl><item>3</item></division>"
                           "<division><kodSkl>15</kodSkl><item>три</item></division></divisionList></root>");
    TfrmSettings dlg(*DM, dir, w);
    gotoSubdivision(dlg, 12);
    ASSERT_EQ(dlg.blankCodeCB->itemIndex(), 3);
    // Cleared so that only the box raised by moving to 15 is counted.
    boxes.clear();
    gotoSubdivision(dlg, 15);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(boxes[0].second.contains("три")) << boxes[0].second.toStdString();
    // The combo keeps the index it had for subdivision 12 instead of showing something for 15.
    EXPECT_EQ(dlg.blankCodeCB->itemIndex(), 3);
}

TEST_F(SettingsDialog, WithoutBlankCodeXmlTheCommandRefusesToOpen)
{
    QFile::remove(blankPath());
    // False means no settings dialog ever became modal: the command stopped after its error box.
    EXPECT_FALSE(runCommand([](TfrmSettings&) {}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::make_pair(ui::BoxKind::Error, QStringLiteral("Нет файла blankCode.xml.")));
    // The refusal does not create the missing file.
    EXPECT_FALSE(QFile::exists(blankPath()));
}

TEST_F(SettingsDialog, AFailedWriteIsShownAndTheDialogStaysOpen)
{
    // Each file in its turn becomes a folder, which no file can replace.
    struct Case {
        const char* broken;
        bool vornWritten;
    };
    // Vorn.ini is written before blankCode.xml: when Vorn.ini fails, blankCode.xml is never
    // attempted; when blankCode.xml fails, Vorn.ini has already been written.
    for (const Case& c : {Case{"Vorn.ini", false}, Case{"blankCode.xml", true}}) {
        SCOPED_TRACE(c.broken);
        writeFile(vornPath(), kVorn);
        writeFile(blankPath(), kBlankCodes);
        boxes.clear();
        TfrmSettings dlg(*DM, dir, w);
        dlg.open();
        dlg.StartNumberEdit->setText("7000000000");
        gotoSubdivision(dlg, 12);
        dlg.blankCodeCB->setCurrentIndex(0);
        const QString broken = dir + "/" + c.broken;
        // The file's bytes are kept so it can be restored after the folder takes its place.
        const QByteArray before = read(broken);
        QFile::remove(broken);
        // A folder under the file's own name makes every write to that name fail.
        ASSERT_TRUE(QDir().mkdir(broken));
        dlg.SaveBtn->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
        EXPECT_TRUE(boxes[0].second.contains(c.broken)) << boxes[0].second.toStdString();
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
        // The folder is removed and the original bytes put back, so the second click can succeed.
        QDir(broken).removeRecursively();
        writeFile(broken, before);
        if (c.vornWritten)
            EXPECT_EQ(VornIni(dir).startNumberText(), "7000000000");
        else
            EXPECT_EQ(entries().front(), std::make_pair(QStringLiteral("12"), QStringLiteral("3"))) << "the next file waits";
        // Once the files can be written, the same button closes the dialog.
        boxes.clear();
        dlg.SaveBtn->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(VornIni(dir).startNumberText(), "7000000000");
        // After a full save, 12 (now "0") and 14 ("0") are dropped, so 99 comes first.
        EXPECT_EQ(entries().front(), std::make_pair(QStringLiteral("99"), QStringLiteral("8")));
        // No temporary file is left behind.
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // filter() matches substrings, so any leftover whose name contains either file name raises
        // the sum above two.
        EXPECT_EQ(left.filter("Vorn.ini").size() + left.filter("blankCode.xml").size(), 2) << left.join(' ').toStdString();
    }
}

TEST_F(SettingsDialog, AValueThatCannotBeStoredWritesNoKeyAtAll)
{
    const QByteArray vorn = read(vornPath());
    TfrmSettings dlg(*DM, dir, w);
    dlg.open();
    dlg.EditPuth->setText("/new/export");
    dlg.Ip->setText("1.2.3.4");
    dlg.Socket->setText("80");
    dlg.StartNumberEdit->setText("1\r\n[Status]");   // a line break would add a section
    // Every key is checked before any is written, which is why Path, Ip and Socket, edited before
    // the bad start number, are not saved either.
    dlg.SaveBtn->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(boxes[0].second.contains("Vorn.ini")) << boxes[0].second.toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(read(vornPath()), vorn) << "the keys before the bad one are not written either";
}

// A character that Vorn.ini (cp1251) cannot hold would come back as '?' and point the export
// at a folder that does not exist: the save is refused with the field and the character
// named, and neither file is written.
TEST_F(SettingsDialog, ATextCp1251CannotHoldIsRefusedNamingTheFieldAndTheCharacter)
{
    struct Case {
        const char* name;
        std::function<QLineEdit*(TfrmSettings&)> field;
        QString typed;
        QString message;
    };
    // Every message in this test ends with this shared tail.
    const QString tail = QStringLiteral(", который нельзя сохранить в Vorn.ini.");
    const Case cases[] = {
        {"export folder", [](TfrmSettings& d) { return d.EditPuth; }, "/home/Zoë Müller",
         "Поле «Выгружать в» содержит символ «ë»" + tail},
        {"proxy address", [](TfrmSettings& d) { return d.Ip; }, "10.0.0.\uFFFD",
         "Поле «Адрес прокси» содержит символ «\uFFFD»" + tail},
        {"proxy port", [](TfrmSettings& d) { return d.Socket; }, "31٢8",
         "Поле «Порт прокси» содержит символ «٢»" + tail},
        {"start number", [](TfrmSettings& d) { return d.StartNumberEdit; }, "1０00000000",
         "Поле «Начальный номер ЭСЧФ» содержит символ «０»" + tail},
    };
    // Both files' bytes before any save; each case must leave them untouched.
    const QByteArray vorn = read(vornPath());
    const QByteArray blank = read(blankPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        TfrmSettings dlg(*DM, dir, w);
        dlg.open();
        gotoSubdivision(dlg, 12);
        // A pending blank change and the blank tab made current show that a refusal keeps
        // blankCode.xml untouched and switches back to the tab that holds the field.
        dlg.blankCodeCB->setCurrentIndex(5);
        dlg.PageControl->setCurrentWidget(dlg.BlankSheet);
        c.field(dlg)->setText(c.typed);
        dlg.SaveBtn->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::make_pair(ui::BoxKind::Error, c.message));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.MainSheet) << "the field is shown";
        EXPECT_EQ(read(vornPath()), vorn);
        EXPECT_EQ(read(blankPath()), blank);
    }
    // A byte that cp1251 leaves undefined, read from the file, is not written back as '?'.
    writeFile(vornPath(), "[Path]\r\nPath=D:\\\x98\r\n");
    boxes.clear();
    TfrmSettings dlg(*DM, dir, w);
    dlg.open();
    dlg.SaveBtn->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Поле «Выгружать в» содержит символ «\uFFFD»" + tail);
    // The file keeps its bytes, undefined byte included.
    EXPECT_EQ(read(vornPath()), QByteArray("[Path]\r\nPath=D:\\\x98\r\n"));
}

// The save of the dialog on a disk that fails: one box names Vorn.ini and the cause, both
// files stay whole, nothing temporary is left, the dialog stays open; once the disk is well
// again the same button saves and closes.
TEST_F(SettingsDialog, AFailingDiskKeepsBothFilesWhole)
{
    const QString folder = dir + "/disk";
    for (const testing_support::FailingDisk::Kind kind : testing_support::kDiskFaults) {
        testing_support::FailingDisk disk(kind, folder);
        SCOPED_TRACE(disk.name());
        // Fault kinds that cannot be set up on this machine are skipped.
        if (!disk.available())
            continue;
        writeFile(folder + "/Vorn.ini", kVorn);
        writeFile(folder + "/blankCode.xml", kBlankCodes);
        boxes.clear();
        TfrmSettings dlg(*DM, folder, w);
        dlg.open();
        dlg.StartNumberEdit->setText("7000000000");
        gotoSubdivision(dlg, 12);
        dlg.blankCodeCB->setCurrentIndex(5);
        // The disk fails only around the click and is healed before the checks, so the reads below
        // see the real files.
        disk.fail();
        dlg.SaveBtn->click();
        disk.heal();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::make_pair(ui::BoxKind::Error,
                                           "Ошибка записи файла " + folder + "/Vorn.ini: " + disk.cause() + "."));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(read(folder + "/Vorn.ini"), kVorn);
        EXPECT_EQ(read(folder + "/blankCode.xml"), kBlankCodes);
        // Exactly the two settings files are in the folder: the failed save left nothing temporary
        // behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"blankCode.xml", "Vorn.ini"}));
        boxes.clear();
        dlg.SaveBtn->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(VornIni(folder).startNumberText(), "7000000000");
        BlankCodes codes(folder);
        codes.load();
        // The second save, on a healed disk, stores item 5 for subdivision 12.
        EXPECT_EQ(codes.itemFor(12), 5);
    }
}

// A Vorn.ini that cannot be read is shown once, when the dialog opens: the buttons do not
// write it (nor say so again), so the file keeps every byte, whatever way the dialog closes.
TEST_F(SettingsDialog, AnUnreadableVornIniIsShownOnceAndNeverWritten)
{
    // Filled with the reason, once for each unreadable kind of file; the message also states that
    // the file is left as it is.
    const QString refused = " не прочитан: %1, а ожидается текст в кодировке Windows-1251. Файл оставлен без изменений.";
    struct File {
        const char* name;
        QByteArray bytes;   // empty: a folder of that name
        QString message;
    };
    const File files[] = {
        {"UTF-8", QByteArray("[Path]\r\nPath=/home/Zoë Müller\r\n[Proxy]\r\nIp=10.0.0.1\r\n"),
         "Файл " + vornPath() + refused.arg("он в кодировке UTF-8")},
        {"UTF-16", QByteArray("\xFF\xFE[\0P\0a\0t\0h\0]\0", 14), "Файл " + vornPath() + refused.arg("он в кодировке UTF-16")},
        {"NUL bytes", QByteArray("[Path]\r\nPath=a\0b\r\n", 17), "Файл " + vornPath() + refused.arg("в нём есть нулевые байты")},
        {"a folder", QByteArray(), "Ошибка чтения файла " + vornPath() + ": это папка, а не файл."},
    };
    struct Close {
        const char* name;
        std::function<void(TfrmSettings&)> act;
    };
    const Close closes[] = {
        {"Сохранить", [](TfrmSettings& d) { d.SaveBtn->click(); }},
        {"Закрыть", [](TfrmSettings& d) { d.CancelBtn->click(); }},
        {"Esc", [](TfrmSettings& d) { testing_support::pressKey(&d, Qt::Key_Escape); }},
        {"the close box", [](TfrmSettings& d) { d.close(); }},
    };
    const QByteArray blank = read(blankPath());
    // Four files times four ways of closing: sixteen runs, each with its own Vorn.ini.
    for (const File& f : files) {
        for (const Close& c : closes) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            // Both calls run because the previous run may have left either a file or a folder
            // under this name.
            QFile::remove(vornPath());
            QDir(vornPath()).removeRecursively();
            if (f.bytes.isEmpty())
                ASSERT_TRUE(QDir().mkdir(vornPath()));
            else
                writeFile(vornPath(), f.bytes);
            boxes.clear();
            bool closed = false;
            // Each way of closing, "Сохранить" included, must close the dialog; saving does not
            // keep it open here.
            ASSERT_TRUE(runCommand([&](TfrmSettings& dlg) {
                c.act(dlg);
                closed = !dlg.isVisible();
            }));
            EXPECT_TRUE(closed);
            // The one box is the one raised on opening; closing adds none.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::make_pair(ui::BoxKind::Error, f.message));
            // A folder stays a folder, and a file keeps every byte.
            if (f.bytes.isEmpty())
                EXPECT_TRUE(QFileInfo(vornPath()).isDir());
            else
                EXPECT_EQ(read(vornPath()), f.bytes);
            EXPECT_EQ(read(blankPath()), blank);
        }
    }
}

// An address is four numbers 0-255 with points between them, a port a number 1-65535;
// either may be empty. Anything else is refused with a message naming the field, and
// nothing is saved.
TEST_F(SettingsDialog, TheProxyAddressAndPortAreCheckedBeforeAnythingIsSaved)
{
    struct Case {
        const char* ip;
        const char* socket;
        const char* refused;   // the field the message names; nullptr: saved
    };
    const Case cases[] = {
        {"192.168.0.1", "3128", nullptr},
        {"0.0.0.0", "1", nullptr},
        {"255.255.255.255", "65535", nullptr},
        {"", "", nullptr},
        {"10.0.0.7", "", nullptr},
        {"", "8080", nullptr},
        {"1.2.3.45999.999", "80", "«Адрес»"},   // what the key filter leaves of "abc1.2.3.4,5;999.999.999.999"
        {"999.999.999.999", "80", "«Адрес»"},
        {"1.2.3", "80", "«Адрес»"},
        {"1.2.3.4.", "80", "«Адрес»"},
        {"1..3.4", "80", "«Адрес»"},
        {"1.2.3.256", "80", "«Адрес»"},
        {"10.0.0.1", "80801", "«Порт»"},
        {"10.0.0.1", "0", "«Порт»"},
        {"10.0.0.1", "65536", "«Порт»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.socket);
        writeFile(vornPath(), kVorn);
        writeFile(blankPath(), kBlankCodes);
        boxes.clear();
        TfrmSettings dlg(*DM, dir, w);
        dlg.open();
        dlg.Ip->setText(QString::fromUtf8(c.ip));
        dlg.Socket->setText(QString::fromUtf8(c.socket));
        dlg.StartNumberEdit->setText("2000000000");
        // Save is tried first. An accepted value closes the dialog there and the loop stops. A
        // refused one keeps the dialog open, and "Закрыть", which saves as well, is then refused
        // the same way.
        for (QPushButton* button : {dlg.SaveBtn, dlg.CancelBtn}) {
            button->click();
            if (!c.refused) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_FALSE(dlg.isVisible());
                EXPECT_EQ(VornIni(dir).proxyIp(), QString::fromUtf8(c.ip));
                EXPECT_EQ(VornIni(dir).proxySocket(), QString::fromUtf8(c.socket));
                EXPECT_EQ(VornIni(dir).startNumberText(), "2000000000");
                break;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
            EXPECT_TRUE(boxes[0].second.contains(QString::fromUtf8(c.refused))) << boxes[0].second.toStdString();
            EXPECT_TRUE(dlg.isVisible());
            // The focus moves to the refused field: Ip for the address, Socket for the port.
            EXPECT_EQ(dlg.focusWidget(), std::string(c.refused) == "«Адрес»" ? dlg.Ip : dlg.Socket);
            EXPECT_EQ(read(vornPath()), kVorn) << "nothing is saved";
            EXPECT_EQ(read(blankPath()), kBlankCodes);
            boxes.clear();
        }
    }
}

TEST_F(SettingsDialog, IpTakesDigitsAndPointsUpToFifteen)
{
    TfrmSettings dlg(*DM, dir, w);
    dlg.Ip->clear();
    // Letters, a Cyrillic letter, a space and '-' are dropped. The digits and points left form
    // "19.2.168.1.1.1.1.1.1.1", and typing stops at 15 characters, giving "19.2.168.1.1.1.".
    const QString typed = "1a9.2б.16 8-.1.1.1.1.1.1.1";
    for (const QChar c : typed)
        testing_support::pressKey(dlg.Ip, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    EXPECT_EQ(dlg.Ip->text(), "19.2.168.1.1.1.");
    // Backspace still works when the field is at its limit.
    testing_support::pressKey(dlg.Ip, Qt::Key_Backspace, "\b");
    EXPECT_EQ(dlg.Ip->text(), "19.2.168.1.1.1");
    for (QChar c : {u'a', u'Ж', u' ', u'-', u',', u'é'})
        EXPECT_FALSE(TfrmSettings::IpKeyPress(c));
    for (QChar c : {u'0', u'5', u'9', u'.', u'\b'})
        EXPECT_TRUE(TfrmSettings::IpKeyPress(c));
}

// In the proxy address Tab, Shift+Tab, Esc and Enter keep their meaning in the dialog. The
// 15-character limit holds for typing: a longer stored value is shown whole and saved as
// it is unless the operator edits it.
TEST_F(SettingsDialog, IpKeepsTheDialogKeysAndALongerStoredValue)
{
    QByteArray vorn = kVorn;
    // "proxy.corp.local" has 16 characters, one more than typing allows.
    vorn.replace("Ip=10.0.0.1", "Ip=proxy.corp.local");
    writeFile(vornPath(), vorn);
    // Sends the press and the release straight to the widget, with the given modifiers and text.
    const auto key = [](QWidget* to, int code, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, mods, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, code, mods, text);
        QApplication::sendEvent(to, &release);
    };
    {
        TfrmSettings dlg(*DM, dir, w);
        dlg.show();
        EXPECT_EQ(dlg.Ip->text(), "proxy.corp.local");
        dlg.Ip->setFocus();
        // The cursor goes to the end so a typed key would be appended.
        dlg.Ip->end(false);
        testing_support::pressKey(dlg.Ip, Qt::Key_1, "1");
        EXPECT_EQ(dlg.Ip->text(), "proxy.corp.local") << "typing stops at 15 characters";

        key(dlg.Ip, Qt::Key_Tab, Qt::NoModifier, "\t");
        EXPECT_EQ(dlg.focusWidget(), dlg.Socket);
        // Shift+Tab moves back to the folder button whether or not the event carries a tab
        // character.
        for (const QString& text : {QString(), QStringLiteral("\t")}) {
            dlg.Ip->setFocus();
            key(dlg.Ip, Qt::Key_Backtab, Qt::ShiftModifier, text);
            EXPECT_EQ(dlg.focusWidget(), dlg.SelectFolderBtn);
        }

        // Return and keypad Enter both reach the field as returnPressed, and neither closes the
        // dialog.
        int entered = 0;
        QObject::connect(dlg.Ip, &QLineEdit::returnPressed, [&] { ++entered; });
        key(dlg.Ip, Qt::Key_Return, Qt::NoModifier, "\r");
        key(dlg.Ip, Qt::Key_Enter, Qt::KeypadModifier, "\r");
        EXPECT_EQ(entered, 2);
        EXPECT_TRUE(dlg.isVisible());

        // Esc is "Закрыть", which saves: the stored address comes back whole.
        dlg.Ip->setFocus();
        key(dlg.Ip, Qt::Key_Escape, Qt::NoModifier, "\x1b");
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(VornIni(dir).proxyIp(), "proxy.corp.local");
        EXPECT_EQ(VornIni(dir).proxyPassword(), "secret");
    }
    {
        // Closing without any edit also keeps the 16-character address whole.
        TfrmSettings dlg(*DM, dir, w);
        dlg.CancelBtn->click();
        EXPECT_EQ(VornIni(dir).proxyIp(), "proxy.corp.local");
    }
    {
        // An edit is the operator's: removing a character is taken, and so is a new address.
        TfrmSettings dlg(*DM, dir, w);
        // Backspace from 16 characters leaves 15, and the shortened text is what would be saved.
        dlg.Ip->end(false);
        testing_support::pressKey(dlg.Ip, Qt::Key_Backspace, "\b");
        EXPECT_EQ(dlg.Ip->text(), "proxy.corp.loca");
        dlg.Ip->selectAll();
        for (const QChar c : QStringLiteral("10.1.2.3"))
            testing_support::pressKey(dlg.Ip, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_Period, QString(c));
        EXPECT_EQ(dlg.Ip->text(), "10.1.2.3");
        dlg.Ip->insert("x4"); // pasted text holds to the typed characters too
        EXPECT_EQ(dlg.Ip->text(), "10.1.2.3");
        dlg.SaveBtn->click();
        EXPECT_EQ(VornIni(dir).proxyIp(), "10.1.2.3");
    }
}

TEST_F(SettingsDialog, TheFolderBrowserStartsAtTheSavedFolder)
{
    QDir(dir).mkpath("saved");
    QDir(dir).mkpath("chosen");
    // The saved folder is written as UTF-8, which is the same as cp1251 for this ASCII path.
    writeFile(vornPath(), ("[Path]\r\nPath=" + dir + "/saved\r\n").toUtf8());
    TfrmSettings dlg(*DM, dir, w);
    // The typed text differs from the saved folder, so the browser's start shows which of the two
    // it takes.
    dlg.EditPuth->setText("/typed/by/hand");
    QString startedAt, title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!browser)
            return;
        poll.stop();
        startedAt = browser->directory().absolutePath();
        title = browser->windowTitle();
        browser->setDirectory(dir + "/chosen");
        // Accepting through the slot ends the browser's modal loop with the chosen folder.
        QMetaObject::invokeMethod(browser, "accept");
    });
    poll.start(20);
    dlg.SelectFolderBtn->click();
    EXPECT_EQ(startedAt, dir + "/saved");
    EXPECT_EQ(title, "Выберите каталог");
    EXPECT_EQ(dlg.EditPuth->text(), dir + "/chosen");
    EXPECT_EQ(VornIni(dir).exportPath(), dir + "/saved") << "nothing is written yet";
}

TEST_F(SettingsDialog, OperationGroupFlagsAreWrittenPerGroupAndForAll)
{
    TfrmSettings dlg(*DM, dir, w);
    // A snapshot of both flags of groups 1 to 12, taken before any change.
    const std::map<int, std::pair<int, int>> before = [&] {
        std::map<int, std::pair<int, int>> m;
        for (int id = 1; id <= 12; ++id)
            m[id] = flags(id);
        return m;
    }();
    // The groups named in the map must hold the given pair; every other group must still hold its
    // snapshot.
    auto expectOnly = [&](std::map<int, std::pair<int, int>> changed) {
        for (int id = 1; id <= 12; ++id)
            EXPECT_EQ(flags(id), changed.count(id) ? changed[id] : before.at(id)) << "group " << id;
    };

    // "1. Поставщики", incoming: the groups of "Приход от поставщика", trade flag.
    chooseAction(dlg, "1. Поставщики");
    EXPECT_TRUE(dlg.OperDBGridEh->isEnabled());
    EXPECT_TRUE(dlg.SelAllOperCB->isEnabled());
    EXPECT_EQ(shownGroups(dlg), (std::map<QString, bool>{
                                    {"Поступление от поставщика", true}, {"Поступление по розничным ценам", true},
                                    {"Поступление тары", false}}));
    setFlag(dlg, "Поступление тары", true);
    // Only group 11's trade flag changes, from 0 to 1; the other flag stays 1.
    expectOnly({{11, {1, 1}}});

    // "Бухучёт": the same groups with ESCFPriznakBuh; a change writes only that column.
    dlg.ARMSelect->button(1)->click();
    EXPECT_EQ(shownGroups(dlg), (std::map<QString, bool>{
                                    {"Поступление от поставщика", true}, {"Поступление по розничным ценам", true},
                                    {"Поступление тары", true}}));
    setFlag(dlg, "Поступление от поставщика", false);
    // Group 1's second flag goes to 0, and its trade flag stays 1.
    expectOnly({{11, {1, 1}}, {1, {1, 0}}});

    // All off for "Бухучёт", outgoing: the groups of "Расход: возврат поставщику" only.
    dlg.TypeOperRG->button(1)->click();
    // Switching to outgoing shows a single group.
    EXPECT_EQ(shownGroups(dlg), (std::map<QString, bool>{{"Возврат поставщику", true}}));
    dlg.SelAllOperCB->click();   // on: no change
    dlg.SelAllOperCB->click();   // off
    EXPECT_FALSE(dlg.SelAllOperCB->isChecked());
    EXPECT_EQ(shownGroups(dlg), (std::map<QString, bool>{{"Возврат поставщику", false}}));
    // The map shows this group is 2: only its second flag went to 0.
    expectOnly({{11, {1, 1}}, {1, {1, 0}}, {2, {1, 0}}});
    // The box is a command: it keeps its state when another action is chosen.
    chooseAction(dlg, "2. Покупатели");
    EXPECT_FALSE(dlg.SelAllOperCB->isChecked());

    // An action without groups of the type: the empty text, grid and box disabled.
    chooseAction(dlg, "4. Списание");
    dlg.TypeOperRG->button(0)->click();
    EXPECT_EQ(dlg.OperDBGridEh->rowCount(), 0);
    // With no rows, the grid shows this empty text.
    EXPECT_EQ(dlg.OperDBGridEh->emptyText(), "Операции не найдены");
    EXPECT_FALSE(dlg.OperDBGridEh->isEnabled());
    EXPECT_FALSE(dlg.SelAllOperCB->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialog, AFlagTheDatabaseRefusesIsShownAndTheStoredValueComesBack)
{
    // The database itself refuses the change of group 11's trade flag.
    sqlite3* raw = nullptr;
    // A separate connection to the demo's main file, outside the application's own, adds a trigger
    // that aborts updates of ESCFPriznak for group 11 only.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(demo->mainFile).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse_flag BEFORE UPDATE OF ESCFPriznak ON tbGrOper "
                           "WHEN NEW.idGrOper = 11 BEGIN SELECT RAISE(ABORT, 'изменение запрещено'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the dialog is built, so the application meets the trigger on its first write.
    sqlite3_close(raw);

    TfrmSettings dlg(*DM, dir, w);
    chooseAction(dlg, "1. Поставщики");
    setFlag(dlg, "Поступление тары", true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, ui::BoxKind::Error);
    EXPECT_TRUE(boxes[0].second.contains("изменение запрещено")) << boxes[0].second.toStdString();
    // The refused tick is rolled back in the grid, and the database keeps (0,1).
    EXPECT_FALSE(shownGroups(dlg).at("Поступление тары")) << "the grid shows the stored value";
    EXPECT_EQ(flags(11), std::make_pair(0, 1));
    // Another group goes through.
    setFlag(dlg, "Поступление от поставщика", false);
    // An update of another group passes the trigger, and no new box is raised.
    EXPECT_EQ(flags(1), std::make_pair(0, 1));
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
