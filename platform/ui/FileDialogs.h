#pragma once
// The program's file dialogs. Every one of them is a ui::FileDialog.
//
// They never open a file they list: on Linux that would drop the process's locks on the
// database files. FileDialogGuard (installed by the constructor, if the program has not
// already) gives every file dialog of the process the name-only icon provider before it
// lists anything and keeps the desktop's dialog out; see FileDialogGuard.h.
//
// They speak Russian whatever the environment's locale: type names come from the name-only
// provider, sizes and dates are written in Russian, and the rest is Qt's own Russian
// translation (loaded at start with the programs' locale).
//
// GUI thread only.

#include <QFileDialog>

namespace ui {

class FileDialog : public QFileDialog {
public:
    // Opens in `folder` (see startFolder).
    FileDialog(QWidget* owner, const QString& caption, const QString& folder);

    // The folder a dialog opens in: `preferred` when it is an existing folder, else the
    // user's home folder, never the working folder (which may be the program's, where the
    // database lies).
    static QString startFolder(const QString& preferred);
};

} // namespace ui
