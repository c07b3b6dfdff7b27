#pragma once
// Modal message boxes of the kinds the programs use, owned by a window (normally the main
// window). Callable from any thread: off the GUI thread the box is shown through the
// synchronised call, and the caller waits until it is closed.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class BoxKind {
    Error,        // error icon, OK
    Warning,      // warning icon, OK
    Information,  // information icon, OK
    Plain,        // no icon, OK
    Question,     // question icon, Yes and No
};

// Returns the button pressed (QMessageBox::Ok, Yes or No).
QMessageBox::StandardButton showMessage(QWidget* owner, BoxKind kind, const QString& caption, const QString& text);

// Tests replace the boxes: the hook gets what would be shown and returns the button to
// "press". Pass an empty function to show real boxes again.
using MessageHook = std::function<QMessageBox::StandardButton(BoxKind, const QString& caption, const QString& text)>;
void setMessageHook(MessageHook hook);

} // namespace ui
