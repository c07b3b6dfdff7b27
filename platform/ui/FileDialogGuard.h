#pragma once
// Every file dialog of the process, Qt's own included, lists files without reading them and
// is Qt's widget, never the desktop's dialog.
//
// Qt opens file dialogs we never get to configure: the print dialog's output-file button
// calls QFileDialog::getSaveFileName, and its output-file field completes typed paths from a
// file model of its own. Either would list with the stock icon provider, which reads the
// files whose name does not decide their type, and on Linux that drops the process's locks
// on the database files (see NameOnlyIconProvider.h); the desktop's dialog could do the same
// from its own helpers.
//
// The guard is an event filter on the application. A QFileDialog makes its file model and
// hands it the stock provider, then builds its layout and widgets, and only after that gives
// the model a folder to list. Its widgets and plain objects reach the dialog as ChildAdded
// events in between: at the first of them the model is complete and has listed nothing, and
// it gets the name-only provider (any later ChildAdded puts it back if something replaced
// it). The model's own setter is used: QFileDialog::setIconProvider also refreshes the
// sidebar, which does not exist yet at that moment. A line edit that completes from a file
// model gets the name-only provider on that model when the edit is polished, before it is
// first shown.
//
// GUI thread only.

#include <QObject>

namespace ui {

class FileDialogGuard final : public QObject {
public:
    // Rules out the desktop's dialogs and installs the guard on the application object, once
    // per application object; does nothing without one. Call it before a file dialog can be
    // made: where the program starts, and before any call that may open one.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace ui
