#pragma once
// Icons and type names of the files a file dialog lists, from the name and the directory
// entry alone.
//
// The trap: on Linux, closing any descriptor of a file drops every POSIX lock the process
// holds on it, and SQLite keeps its locks on the database files that way. Qt's stock
// provider finds a file's type and icon by reading its first bytes when the name does not
// decide them (sarvik.db, its -wal and -shm files), so a dialog showing the database's
// folder would take the engine's locks away while it still believes it holds them. This
// provider only looks at the name and at what stat() tells, which never drops a lock.
//
// Made in the GUI thread; a file model's gatherer thread calls it.

#include <QAbstractFileIconProvider>

namespace ui {

class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    // The one provider, for the program's life: a dialog's file model outlives the dialog's
    // own destructor and cannot be handed a null provider.
    static NameOnlyIconProvider* instance();

    // A listed entry's type name, in Russian: "Папка", the comment of the type its name's
    // extension gives, else "Файл".
    static QString typeName(const QFileInfo& info);

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    NameOnlyIconProvider() = default;
};

} // namespace ui
