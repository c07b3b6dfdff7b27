#pragma once
// 0..100 progress bar; the marquee style shows a running bar and keeps the position for
// the return to the normal style.
// GUI thread only.

#include <QProgressBar>

namespace ui {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setMarquee(bool marquee);
    bool isMarquee() const { return marquee_; }
    void setPosition(int position);
    int position() const { return position_; }
signals:
    void styleChanged(bool marquee);
private:
    bool marquee_ = false;
    int position_ = 0;
};

} // namespace ui
