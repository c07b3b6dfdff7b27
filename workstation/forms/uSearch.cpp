/*
 * Builds the enterprise search dialog and steps through the hits of the last search.
 * SearchBtnClick asks the data module for matches in the scope set by findType_ and the mode
 * chosen in SearchRG. ShowHit then writes the current hit to the status bar and to the caller's
 * control, and UpdateNavigator enables the arrows from searched_, bof_ and eof_. The two public
 * constructors delegate to the private one to build the layout, then set CB or LookupCB.
 */
#include "uSearch.h"

#include "ui/Guard.h"
#include "ui/Widgets.h"
#include "uDM.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSearch::TfrmSearch(TDM& dm, quint8 findType, QWidget* parent) : QDialog(parent), dm_(dm), findType_(findType)
{
    setWindowTitle(QStringLiteral("Поиск предприятия"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    auto* modes = new QGroupBox(QStringLiteral("Режим поиска"), this);
    auto* modesLayout = new QHBoxLayout(modes);
    SearchRG = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("Наименование"), QStringLiteral("УНП")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(captions[i], modes);
        SearchRG->addButton(b, i);
        modesLayout->addWidget(b);
    }
    // Name mode (id 0) is the starting choice; id 1 makes SearchBtnClick search by УНП.
    SearchRG->button(0)->setChecked(true);
    layout->addWidget(modes);

    auto* row = new QHBoxLayout;
    SearchEdit = new QLineEdit(this);
    SearchBtn = new QPushButton(QStringLiteral("Поиск"), this);
    SearchBtn->setDefault(true);
    DBNavigatorPrior = new QToolButton(this);
    DBNavigatorPrior->setArrowType(Qt::LeftArrow);
    DBNavigatorPrior->setToolTip(QStringLiteral("Предыдущая запись"));
    DBNavigatorNext = new QToolButton(this);
    DBNavigatorNext->setArrowType(Qt::RightArrow);
    DBNavigatorNext->setToolTip(QStringLiteral("Следующая запись"));
    row->addWidget(SearchEdit, 1);
    row->addWidget(SearchBtn);
    row->addWidget(DBNavigatorPrior);
    row->addWidget(DBNavigatorNext);
    layout->addLayout(row);

    SearchStatusBar = new ui::PanelStatusBar({360}, this);
    SearchStatusBar->setSizeGripEnabled(false);
    layout->addWidget(SearchStatusBar);
    // Before any search, searched_ is false, so both arrows start disabled.
    UpdateNavigator();

    connect(SearchBtn, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SearchBtnClick(); }); });
    connect(SearchRG, &QButtonGroup::idClicked, this, [this] { SearchRGClick(); });
    connect(DBNavigatorPrior, &QToolButton::clicked, this,
            [this] { ui::guarded(this, [this] { DBNavigator1Click(NavigateBtn::Prior); }); });
    connect(DBNavigatorNext, &QToolButton::clicked, this,
            [this] { ui::guarded(this, [this] { DBNavigator1Click(NavigateBtn::Next); }); });

    // The width is fixed at 400; the height follows the layout's size hint.
    setFixedSize(400, sizeHint().height());
}

TfrmSearch::TfrmSearch(TDM& dm, LookupComboBox* lookup, QWidget* parent) : TfrmSearch(dm, quint8(1), parent)
{
    LookupCB = lookup;
}

TfrmSearch::TfrmSearch(TDM& dm, ui::ComboBox* combo, QWidget* parent) : TfrmSearch(dm, quint8(0), parent)
{
    CB = combo;
}

void TfrmSearch::SearchBtnClick()
{
    // Cleared first so that, if SearchEnterprises throws, the arrows stay disabled and navigation
    // is ignored until a search completes.
    searched_ = false;
    UpdateNavigator();
    const auto by = SearchRG->checkedId() == 1 ? TDM::SearchBy::Unn : TDM::SearchBy::Name;
    const auto scope = findType_ == 1 ? TDM::SearchScope::InvoiceRecipients : TDM::SearchScope::Counterparties;
    hits_ = dm_.SearchEnterprises(scope, by, SearchEdit->text());
    searched_ = true;
    // With three hits, hit_ is 0, bof_ is true and eof_ is false, so only Next is enabled; with no
    // hits, hit_ is -1 and both ends are marked.
    hit_ = hits_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = hits_.empty();
    ShowHit();
}

void TfrmSearch::SearchRGClick()
{
    SearchEdit->setFocus();
}

void TfrmSearch::DBNavigator1Click(NavigateBtn Button)
{
    if (!searched_)
        return;
    if (!hits_.empty()) {
        const int to = Button == NavigateBtn::Prior ? hit_ - 1 : hit_ + 1;
        // A step outside the list keeps hit_ and marks that end: Next on the last of three hits
        // (hit_ 2) sets eof_ and disables Next.
        if (to >= 0 && to < int(hits_.size())) {
            hit_ = to;
            bof_ = eof_ = false;
        } else {
            (Button == NavigateBtn::Prior ? bof_ : eof_) = true;
        }
    }
    ShowHit();
}

void TfrmSearch::ShowHit()
{
    const bool any = searched_ && !hits_.empty();
    const QString name = any ? hits_[size_t(hit_)].namePredpr : QString();
    SearchStatusBar->setPanelText(0, name);
    // In combo mode the hit is matched by its name text; with no match or no hit, the index
    // becomes -1.
    if (findType_ == 0 && CB) {
        int index = -1;
        if (any)
            for (int i = 0; i < CB->count(); ++i)
                if (CB->itemText(i) == name) {
                    index = i;
                    break;
                }
        CB->setItemIndex(index);
    } else if (LookupCB) {
        // Lookup mode selects by enterprise id and clears the selection with an empty variant when
        // there is no hit.
        LookupCB->setKeyValue(any ? QVariant(qint64(hits_[size_t(hit_)].idPredpr)) : QVariant());
    }
    UpdateNavigator();
}

void TfrmSearch::UpdateNavigator()
{
    const bool any = searched_ && !hits_.empty();
    DBNavigatorPrior->setEnabled(any && !bof_);
    DBNavigatorNext->setEnabled(any && !eof_);
}
