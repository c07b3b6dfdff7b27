/*
 * Keeps the application's title in Qt's application name and turns an error escaping a handler
 * into an error box. guarded() catches std::exception, takes its text from db::errorMessage,
 * tidies it with defaultErrorText and shows it through showMessage, captioned with that title.
 */
#include "Guard.h"

#include "MessageBoxes.h"
#include "db/DbError.h"

#include <QApplication>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace ui {

void setApplicationTitle(const QString& title)
{
    QCoreApplication::setApplicationName(title);
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

QString defaultErrorText(const QString& message)
{
    QString text = message.trimmed();
    // An empty or blank message stays empty; "Disk full" becomes "Disk full.", while "Disk full!"
    // stays as it is.
    if (!text.isEmpty() && text.back().isLetterOrNumber())
        text += u'.';
    return text;
}

QString errorClassName(const std::exception& e)
{
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free; if it fails, the mangled name is
    // used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    // For "db::DbError" this gives "DbError"; a name without "::" comes back whole.
    return colon < 0 ? name : name.mid(colon + 2);
}

bool guarded(QWidget* owner, const std::function<void()>& handler)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        // Only std::exception is caught; anything else propagates past the box.
        message = db::errorMessage(e);
    }
    showMessage(owner, BoxKind::Error, applicationTitle(), defaultErrorText(message));
    return false;
}

} // namespace ui
