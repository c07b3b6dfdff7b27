#pragma once
// The program's file dialogs. Every one of them is a ui::FileDialog.
//
// The trap: on Linux, closing any descriptor of a file drops every POSIX lock the process
// holds on it, and SQLite keeps its locks on the database files that way. Qt's own dialog
// asks its icon provider for the type of each file it lists, and the stock provider finds
// a type by reading a file's first bytes when the name does not decide it (sarvik.db, its
// -wal and -shm files). A dialog showing the database's folder would so take the engine's
// locks away while it still believes it holds them. The dialogs here name types from the
// file name only and never open a listed file; they are always Qt's widgets, never the
// desktop's dialog, whose process-wide helpers could do the same.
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
