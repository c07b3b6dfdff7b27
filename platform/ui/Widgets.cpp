#include "Widgets.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>

namespace ui {

namespace {

// A click into the text selects the part under the pointer (day, month or year), so that
// digits typed next replace it and move on to the following part. Without it the click
// leaves a bare cursor in a full part, where every digit is refused.
class DatePicker final : public QDateEdit {
public:
    DatePicker(const QDate& date, QWidget* parent) : QDateEdit(date, parent) { lineEdit()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The press has placed the cursor; a drag that selected text keeps its selection.
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()
            && currentSection() != NoSection)
            setSelectedSection(currentSection());
        return QDateEdit::eventFilter(watched, e);
    }
};

} // namespace

QDateEdit* newDatePicker(QWidget* parent)
{
    auto* p = new DatePicker(QDate::currentDate(), parent);
    p->setCalendarPopup(true);
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return p;
}

std::optional<QString> inputQuery(QWidget* owner, const QString& caption, const QString& prompt, const QString& text)
{
    QInputDialog box(owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    // The window manager draws the caption, in its (often bold) title font, between the
    // window's icon and up to three buttons, each about a title bar high.
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const int bar = qMax(24, box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box));
    const int captionWidth = QFontMetrics(title).horizontalAdvance(caption) + 5 * bar;
    // The box's layout fixes its minimum size: the width goes to the edit.
    if (auto* edit = box.findChild<QLineEdit*>()) {
        const QMargins frame = box.layout() ? box.layout()->contentsMargins() : QMargins();
        edit->setMinimumWidth(captionWidth - frame.left() - frame.right());
    }
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

// ---- PanelStatusBar ----

PanelStatusBar::PanelStatusBar(const QList<int>& widths, QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int w : widths) {
        auto* label = new QLabel(this);
        label->setFixedWidth(w);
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

// ---- ProgressBar ----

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
    position_ = qBound(0, position, 100);
    if (!marquee_)
        setValue(position_);
}

// ---- PageControl ----

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int leaving = last_;
        last_ = index;
        highlightPage(index);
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
