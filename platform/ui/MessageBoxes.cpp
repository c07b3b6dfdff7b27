/*
 * Shows modal message boxes from any thread. showMessage first hands the request to a test hook
 * set by setMessageHook; without one, it builds a QMessageBox on the GUI thread through
 * runInGuiThread and waits for the pressed button.
 */
#include "MessageBoxes.h"

#include "GuiThread.h"

#include <QPointer>
#include <mutex>

namespace ui {

namespace {
std::mutex hookMutex;
MessageHook hook;
} // namespace

void setMessageHook(MessageHook h)
{
    std::lock_guard lock(hookMutex);
    hook = std::move(h);
}

QMessageBox::StandardButton showMessage(QWidget* owner, BoxKind kind, const QString& caption, const QString& text)
{
    {
        std::lock_guard lock(hookMutex);
        // The hook runs with hookMutex held, so a hook that calls showMessage or setMessageHook
        // would block on it.
        if (hook)
            return hook(kind, caption, text);
    }
    QMessageBox::StandardButton result = QMessageBox::Ok;
    // The QPointer becomes null if the owner is destroyed before the GUI thread runs the box, and
    // the box then has no parent.
    QPointer<QWidget> guardedOwner(owner);
    runInGuiThread([&] {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (kind) {
        case BoxKind::Error: icon = QMessageBox::Critical; break;
        case BoxKind::Warning: icon = QMessageBox::Warning; break;
        case BoxKind::Information: icon = QMessageBox::Information; break;
        case BoxKind::Plain: icon = QMessageBox::NoIcon; break;
        case BoxKind::Question:
            icon = QMessageBox::Question;
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        }
        QMessageBox box(icon, caption, text, buttons, guardedOwner.data());
        // The reference captures stay valid because runInGuiThread returns only after this lambda
        // has run.
        result = QMessageBox::StandardButton(box.exec());
    });
    return result;
}

} // namespace ui
