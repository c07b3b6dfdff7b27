/*
 * Answers a file dialog's questions about icons and type names from an entry's name and directory
 * information alone. Icons are the current style's standard icons, chosen by the kind of entry and
 * whether it is a symbolic link. Type names come from the MIME type matched by extension. One
 * static instance serves every caller.
 */
#include "NameOnlyIconProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace ui {

namespace {

QIcon standard(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

} // namespace

NameOnlyIconProvider* NameOnlyIconProvider::instance()
{
    // Built on the first call and kept until the program exits.
    static NameOnlyIconProvider provider;
    return &provider;
}

QString NameOnlyIconProvider::typeName(const QFileInfo& info)
{
    if (info.isDir())
        return QStringLiteral("Папка");
    // MatchExtension never reads the file (the default match would).
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // An unknown extension yields the default type, application/octet-stream, which gets the
    // generic "Файл". A type whose comment is empty gets it as well.
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    return QStringLiteral("Файл");
}

QIcon NameOnlyIconProvider::icon(IconType type) const
{
    switch (type) {
    case Computer: return standard(QStyle::SP_ComputerIcon);
    case Desktop: return standard(QStyle::SP_DesktopIcon);
    case Trashcan: return standard(QStyle::SP_TrashIcon);
    case Network: return standard(QStyle::SP_DriveNetIcon);
    case Drive: return standard(QStyle::SP_DriveHDIcon);
    case Folder: return standard(QStyle::SP_DirIcon);
    // File takes the generic file icon below, as does any value not listed.
    case File: break;
    }
    return standard(QStyle::SP_FileIcon);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const
{
    if (info.isDir())
        return standard(info.isSymLink() ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon);
    return standard(info.isSymLink() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const
{
    return typeName(info);
}

} // namespace ui
