/*
 * The marquee style sets the range to 0..0, which QProgressBar shows as a busy bar. position_ is
 * kept throughout.
 */
#include "ProgressBar.h"

namespace ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressBar::setMarquee(bool marquee)
{
    if (marquee == marquee_)
        return;
    marquee_ = marquee;
    if (marquee) {
        setRange(0, 0);
    } else {
        setRange(0, 100);
        setValue(position_);
    }
    emit styleChanged(marquee);
}

void ProgressBar::setPosition(int position)
{
    // Clamped to 0..100 and stored even in marquee, so setMarquee(false) restores the latest
    // position.
    position_ = qBound(0, position, 100);
    if (!marquee_)
        setValue(position_);
}

} // namespace ui
