#include "EnableHolds.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

namespace ui {

namespace {

const char* const kHolds = "ui_disabledHolds";

QTabWidget* tabsOfPage(const QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

} // namespace

void setControlEnabled(QWidget* w, bool enabled)
{
    if (!w)
        return;
    if (QTabWidget* tabs = tabsOfPage(w); tabs && tabs->indexOf(w) >= 0)
        tabs->setTabEnabled(tabs->indexOf(w), enabled);
    else
        w->setEnabled(enabled);
}

bool isControlEnabled(const QWidget* w)
{
    if (!w)
        return false;
    if (QTabWidget* tabs = tabsOfPage(w); tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0)
        return tabs->isTabEnabled(tabs->indexOf(const_cast<QWidget*>(w)));
    return w->isEnabled();
}

int disabledHolds(const QWidget* w)
{
    return w ? w->property(kHolds).toInt() : 0;
}

void holdDisabled(QWidget* w)
{
    if (!w)
        return;
    w->setProperty(kHolds, disabledHolds(w) + 1);
    setControlEnabled(w, false);
}

void releaseDisabled(QWidget* w)
{
    if (!w)
        return;
    const int left = qMax(0, disabledHolds(w) - 1);
    w->setProperty(kHolds, left);
    if (left == 0)
        setControlEnabled(w, true);
}

} // namespace ui
