/*
 * Builds one sunken plain-text label per given width, in order, so index 0 is the leftmost panel.
 * setPanelText widens a panel only as far as its text needs and emits panelTextChanged for every
 * accepted index.
 */
#include "PanelStatusBar.h"

#include <QLabel>

namespace ui {

PanelStatusBar::PanelStatusBar(const QList<int>& widths, QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int w : widths) {
        auto* label = new QLabel(this);
        label->setFixedWidth(w);
        // The design width is kept on the label so that setPanelText can shrink the panel back to
        // it once shorter text fits.
        label->setProperty("designWidth", w);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        addWidget(label);
        panels_ << label;
    }
}

QString PanelStatusBar::panelText(int index) const
{
    return index >= 0 && index < panels_.size() ? panels_[index]->text() : QString();
}

void PanelStatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= panels_.size())
        return;
    QLabel* panel = panels_[index];
    panel->setText(text);
    // A panel keeps its width unless its text needs more: a count is never cut off.
    const int needed = panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() + 6;
    panel->setFixedWidth(qMax(panel->property("designWidth").toInt(), needed));
    emit panelTextChanged(index, text);
}

} // namespace ui
