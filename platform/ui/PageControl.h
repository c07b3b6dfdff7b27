#pragma once
// Tabs whose change events come only from the user (clicks, keys), never from code:
// userChanging(index of the tab being left), then userChanged(new index). The active
// tab's header is highlighted.
// GUI thread only.

#include <QTabWidget>

namespace ui {

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    // Selects a tab from code: no change events.
    void setActivePage(int index);
    // The highlighted header (-1: none).
    int highlightedPage() const { return highlighted_; }
    void highlightPage(int index);
signals:
    void userChanging(int leaving);
    void userChanged(int index);
private:
    int last_ = -1;
    int highlighted_ = -1;
    bool programmatic_ = false;
};

} // namespace ui
