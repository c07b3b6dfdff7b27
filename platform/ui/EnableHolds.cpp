#include "EnableHolds.h"

#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char* const kHolds = "ui_disabledHolds";

} // namespace

// QTabWidget::setTabEnabled is not used for pages: disabling the current tab makes the
// tab bar select a neighbour.
void setControlEnabled(QWidget* w, bool enabled)
{
    if (w)
        w->setEnabled(enabled);
}

bool isControlEnabled(const QWidget* w)
{
    return w && w->isEnabled();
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
