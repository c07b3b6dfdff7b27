/*
 * A tab widget that tells user page changes from programmatic ones and colours the current tab's
 * text dark blue.
 */
#include "PageControl.h"

#include <QColor>
#include <QTabBar>

namespace ui {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int leaving = last_;
        last_ = index;
        highlightPage(index);
        // Programmatic switches, and a change from no page (a negative last_), emit nothing.
        if (programmatic_ || leaving < 0)
            return;
        emit userChanging(leaving);
        emit userChanged(index);
    });
}

void PageControl::setActivePage(int index)
{
    programmatic_ = true;
    setCurrentIndex(index);
    programmatic_ = false;
    // When index is already current, no currentChanged fires, so last_ and the highlight are set
    // here too.
    last_ = currentIndex();
    highlightPage(last_);
}

void PageControl::highlightPage(int index)
{
    QTabBar* bar = tabBar();
    for (int i = 0; i < count(); ++i)
        bar->setTabTextColor(i, i == index ? QColor(0, 0, 160) : QColor());
    highlighted_ = index;
}

} // namespace ui
