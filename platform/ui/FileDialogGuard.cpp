#include "FileDialogGuard.h"

#include "NameOnlyIconProvider.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>

namespace ui {

namespace {

bool listsByName(const QFileSystemModel* files)
{
    return files->iconProvider() == NameOnlyIconProvider::instance();
}

// The print dialog's output-file field completes a typed path from a file model of its own,
// made with the stock provider and set to list the home folder before any event reaches
// us; a path typed into the database's folder would have that folder listed. The model asks
// its provider in the GUI thread, as each listing comes in through the event loop: the
// name-only provider is in time when the field is polished, before it is first shown.
void guardCompleter(QLineEdit* edit)
{
    QCompleter* completer = edit->completer();
    auto* files = completer ? qobject_cast<QFileSystemModel*>(completer->model()) : nullptr;
    if (files && !listsByName(files))
        files->setIconProvider(NameOnlyIconProvider::instance());
}

} // namespace

void FileDialogGuard::install()
{
    // The application object owns the guard: a new application object gets a new one.
    static QPointer<FileDialogGuard> guard;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || guard)
        return;
    // Read by QFileDialog's constructor, which makes the desktop's dialog before anything
    // else and hands it the folder.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    guard = new FileDialogGuard(app);
    app->installEventFilter(guard);
}

bool FileDialogGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (!dialog)
            return false;
        // The model's own ChildAdded comes while it is still being made: it is no file model
        // yet then, and is taken at the next event.
        for (QObject* child : dialog->children()) {
            auto* files = qobject_cast<QFileSystemModel*>(child);
            if (files && !listsByName(files))
                files->setIconProvider(NameOnlyIconProvider::instance());
        }
    } else if (event->type() == QEvent::Polish) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            guardCompleter(edit);
    }
    return false;
}

} // namespace ui
