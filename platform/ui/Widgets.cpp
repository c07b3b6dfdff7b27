#include "Widgets.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>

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

} // namespace ui
