#pragma once
// The platform's default error handler: an error that escapes an event handler is shown
// in an error box captioned with the application's title, and the program goes on.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace ui {

// The application's title, the caption of the default error boxes. Kept as the application
// name, not the display name: a display name would be appended to every window title on
// the desktop ("Настройки — Электронные счета-фактуры"), and the windows carry their own.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Text of the default error box: the message with a full stop added when it ends in a
// letter or a digit.
QString defaultErrorText(const QString& message);

// The unqualified name of the error's class ("DbError", "runtime_error").
QString errorClassName(const std::exception& e);

// Runs `handler`; an escaping error goes to the default error box (owned by `owner`) and
// the rest of the handler is skipped. Returns whether the handler ran to its end.
// Any thread (the box goes through the GUI thread).
bool guarded(QWidget* owner, const std::function<void()>& handler);

} // namespace ui
