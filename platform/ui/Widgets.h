#pragma once
// Small controls with the behaviour the forms rely on: the date picker, the text input box,
// a status bar of fixed-width text panels, a progress bar with a marquee style, and a page
// control whose change events fire for the user's changes only. GUI thread only.

#include <QList>
#include <QProgressBar>
#include <QString>
#include <QStatusBar>
#include <QTabWidget>
#include <optional>

class QLabel;

class QDateEdit;

namespace ui {

// A date picker as the forms use it: short date form dd.MM.yyyy, a calendar to drop down,
// today's date.
QDateEdit* newDatePicker(QWidget* parent);

// The text input box: `caption` in the title bar, `prompt` above an edit filled with
// `text`; the entered text, or nothing on Cancel. Wide enough for the whole caption beside
// the frame's buttons and for the whole prompt.
std::optional<QString> inputQuery(QWidget* owner, const QString& caption, const QString& prompt, const QString& text);

// Status bar of text panels of fixed widths, addressed by index.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PanelStatusBar(const QList<int>& widths, QWidget* parent = nullptr);
    int panelCount() const { return int(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);   // out of range: ignored
signals:
    void panelTextChanged(int index, const QString& text);
private:
    QList<QLabel*> panels_;
};

// 0..100 progress bar; the marquee style shows a running bar and keeps the position for
// the return to the normal style.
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

// Tabs whose change events come only from the user (clicks, keys), never from code:
// userChanging(index of the tab being left), then userChanged(new index). The active
// tab's header is highlighted.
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
