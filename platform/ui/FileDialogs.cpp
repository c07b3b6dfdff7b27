#include "FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace ui {

namespace {

// Icons and types from the name and the directory entry alone: stat() never drops a lock,
// opening and closing the file would.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer: return standard(QStyle::SP_ComputerIcon);
        case Desktop: return standard(QStyle::SP_DesktopIcon);
        case Trashcan: return standard(QStyle::SP_TrashIcon);
        case Network: return standard(QStyle::SP_DriveNetIcon);
        case Drive: return standard(QStyle::SP_DriveHDIcon);
        case Folder: return standard(QStyle::SP_DirIcon);
        case File: break;
        }
        return standard(QStyle::SP_FileIcon);
    }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return standard(info.isSymLink() ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon);
        return standard(info.isSymLink() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Папка");
        // By the name's extension only (MatchExtension never reads the file).
        const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        if (!mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
        return QStringLiteral("Файл");
    }

private:
    static QIcon standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

    QMimeDatabase mimes_;
};

// The desktop's dialog is ruled out before QFileDialog's constructor runs: that constructor
// already makes the native helper and hands it the folder, which it may begin to list.
QString withoutNativeDialogs(const QString& folder)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return folder;
}

// One for every dialog, for the program's life: a dialog's model outlives the dialog's own
// destructor and cannot be handed a null provider.
QAbstractFileIconProvider* nameOnlyIcons()
{
    static NameOnlyIconProvider provider;
    return &provider;
}

} // namespace

FileDialog::FileDialog(QWidget* owner, const QString& caption, const QString& folder)
    : QFileDialog(owner, caption, withoutNativeDialogs(QDir::rootPath()))
{
    // The model's gatherer thread starts listing the constructor's folder at once, with the
    // stock provider: so the dialog is made on the root folder, which holds no database, and
    // is moved to its folder only once it names types from file names alone.
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(nameOnlyIcons());
    setDirectory(startFolder(folder));
}

QString FileDialog::startFolder(const QString& preferred)
{
    const QFileInfo info(preferred);
    if (!preferred.trimmed().isEmpty() && info.isDir())
        return info.absoluteFilePath();
    return QDir::homePath();
}

} // namespace ui
