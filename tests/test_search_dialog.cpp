// The enterprise search dialog on the demo database: by name and by УНП in both modes (the
// main window's counterparty combo and a recipient lookup box), the navigator, the status
// bar, no hit, an empty text, an apostrophe and LIKE characters in the text.

#include "DemoData.h"
#include "DemoFacts.h"
#include "DemoInvoices.h"
#include "TestSupport.h"
#include "uDM.h"
#include "uMain.h"
#include "uSearch.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A counterparty of its own payer whose name holds an apostrophe.
constexpr int kApostropheId = 131;
const char kApostropheName[] = "ООО «Д'Артаньян и партнёры»";

class SearchDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ensureApplication();
        demo = testing_support::makeDemoDb(0);
        {
            auto conn = testing_support::openDemo(*demo);
            conn->execute("test",
                          QStringLiteral("INSERT INTO tbPredpr (idPredpr, idPlat, UNN, namePredpr, idGrPredpr) "
                                         "VALUES (%1, %1, '191000777', 'ООО «Д''Артаньян и партнёры»', 51)")
                              .arg(kApostropheId),
                          {});
        }
        testing_support::writeFile(demo->dir.path() + "/Vorn.ini", "[Path]\r\nPath=\r\n");
        ui::setMessageHook([this](ui::BoxKind, const QString&, const QString& text) {
            boxes << text;
            return QMessageBox::Ok;
        });
        ws = testing_support::startWorkstation(*demo);
        w = ws->window.get();
        ASSERT_EQ(WriteDemoInvoices(*DM, demo::kOwnPayerId, demo::pinnedToday()), 13);
    }
    void TearDown() override
    {
        ws.reset();
        ui::setMessageHook({});
    }

    void search(TfrmSearch& dlg, int mode, const QString& text)
    {
        dlg.SearchRG->button(mode)->click();
        dlg.SearchEdit->setText(text);
        dlg.SearchBtn->click();
    }
    QString hit(TfrmSearch& dlg) { return dlg.SearchStatusBar->panelText(0); }
    // Every hit of the last search, stepping with the navigator from the first.
    QStringList allHits(TfrmSearch& dlg)
    {
        QStringList out;
        if (hit(dlg).isEmpty())
            return out;
        out << hit(dlg);
        while (dlg.DBNavigatorNext->isEnabled()) {
            dlg.DBNavigatorNext->click();
            if (!dlg.DBNavigatorNext->isEnabled())
                break;   // stepped past the last hit: the last one stays current
            out << hit(dlg);
        }
        return out;
    }

    std::unique_ptr<testing_support::DemoDb> demo;
    std::unique_ptr<testing_support::Workstation> ws;
    TfrmMain* w = nullptr;
    QStringList boxes;
};

TEST_F(SearchDialog, ComboModeFindsCounterpartiesByNameOrUnnAndSelectsThemAtOnce)
{
    struct Case {
        int mode;            // 0 name, 1 УНП
        QString text;
        QString first;       // the hit shown and selected; empty: none
    };
    const Case cases[] = {
        {0, "хлеб", "ОАО «Хлебозавод №2»"},                  // part of the name, any letter case
        {1, "0011", "ООО «Молочный край»"},                  // part of УНП 590011223
        {0, "Д'Артаньян", QString::fromUtf8(kApostropheName)},
        {0, "Молоч%край", "ООО «Молочный край»"},             // % keeps its LIKE meaning
        {0, "Хлебозавод №_", "ОАО «Хлебозавод №2»"},          // so does _
        {0, "Филиал", ""},                                    // branches are not in the combo's list
        {0, "zzz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w->RecipientCB->setItemIndex(0);
        TfrmSearch dlg(*DM, w->RecipientCB, w);
        EXPECT_EQ(dlg.FindType(), 0);
        search(dlg, c.mode, c.text);
        EXPECT_EQ(hit(dlg), c.first);
        if (c.first.isEmpty()) {
            EXPECT_EQ(w->RecipientCB->itemIndex(), -1);
            EXPECT_FALSE(dlg.DBNavigatorNext->isEnabled());
        } else {
            ASSERT_GE(w->RecipientCB->itemIndex(), 1);
            EXPECT_EQ(w->RecipientCB->itemText(w->RecipientCB->itemIndex()), c.first);
            EXPECT_EQ(w->RecipientCB->currentText(), c.first);
        }
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(SearchDialog, NavigatorStepsThroughTheHitsInNameOrderAndTheComboFollows)
{
    TfrmSearch dlg(*DM, w->RecipientCB, w);
    // УНП containing 77: 7714567890, 302555777, 101777888, 190777555, 191000777.
    search(dlg, 1, "77");
    const QStringList hits = allHits(dlg);
    EXPECT_EQ(QSet<QString>(hits.begin(), hits.end()),
              (QSet<QString>{"ООО «Сибирская рыба»", "UAB «Baltic Foods»", "ОАО «Пивоварня Замковая»",
                             "ЗАО «Торговая сеть Корзинка»", QString::fromUtf8(kApostropheName)}));
    EXPECT_EQ(hits.size(), 5);
    EXPECT_EQ(w->RecipientCB->currentText(), hits.last());
    dlg.DBNavigatorPrior->click();
    EXPECT_EQ(hit(dlg), hits.at(hits.size() - 2));
    EXPECT_EQ(w->RecipientCB->currentText(), hits.at(hits.size() - 2));

    // An empty text matches every counterparty of the combo; the first by name is chosen.
    search(dlg, 0, "");
    EXPECT_EQ(allHits(dlg).size(), w->RecipientCB->count() - 1);
    search(dlg, 0, "");
    EXPECT_EQ(w->RecipientCB->itemIndex(), 1) << "the combo lists them in the same order";
}

TEST_F(SearchDialog, ComboModeLeavesNoSelectionForAnEnterpriseTheComboDoesNotList)
{
    ui::ComboBox combo;
    combo.addItemWithObject("<Все контрагенты>");
    combo.addItemWithObject("ОАО «Хлебозавод №2» (старое имя)", 102);
    combo.setItemIndex(0);
    TfrmSearch dlg(*DM, &combo, w);
    search(dlg, 0, "Хлебозавод");
    EXPECT_EQ(hit(dlg), "ОАО «Хлебозавод №2»");
    EXPECT_EQ(combo.itemIndex(), -1);
}

TEST_F(SearchDialog, LookupModeCoversTheRecipientsOfTheOwnInvoicesAndSetsTheKey)
{
    LookupComboBox box;
    box.fill(DM->InvoiceRecipientList());
    EXPECT_EQ(box.count(), 7);   // recipients 101, 102, 103, 105, 106, 108, 110
    TfrmSearch dlg(*DM, &box, w);
    EXPECT_EQ(dlg.FindType(), 1);
    struct Case {
        int mode;
        QString text;
        QVariant key;
    };
    const Case cases[] = {
        {0, "сибир", 105},
        {1, "302555", 106},
        {0, "Ковалёв", {}},        // a counterparty without invoices is no recipient
        {0, "Д'Артаньян", {}},
        {0, "zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        box.setKeyValue(101);
        search(dlg, c.mode, c.text);
        EXPECT_EQ(box.keyValue(), c.key);
        if (c.key.isNull()) {
            EXPECT_EQ(box.text(), "");
        }
    }
    search(dlg, 0, "");
    EXPECT_EQ(allHits(dlg).size(), 7);
}

TEST_F(SearchDialog, TheMainWindowsButtonOpensItOnTheCounterpartyCombo)
{
    bool seen = false;
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TfrmSearch*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll.stop();
        seen = true;
        title = dlg->windowTitle();
        dlg->SearchEdit->setText("Корзин");
        dlg->SearchBtn->click();
        dlg->close();
    });
    poll.start(20);
    w->FindFormBtn->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, "Поиск предприятия");
    EXPECT_EQ(w->RecipientCB->currentText(), "ЗАО «Торговая сеть Корзинка»");
    EXPECT_EQ(w->RecipientCB->itemObject(w->RecipientCB->itemIndex()).toInt(), 110);
}

} // namespace
