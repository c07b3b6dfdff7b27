#include "FileDialogs.h"

#include "RussianLocale.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QStyle>
#include <iterator>

namespace ui {

namespace {

// A listed entry's type name, in Russian: by the name's extension only (MatchExtension
// never reads the file).
QString typeByName(const QFileInfo& info)
{
    if (info.isDir())
        return QStringLiteral("Папка");
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    return QStringLiteral("Файл");
}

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

    QString type(const QFileInfo& info) const override { return typeByName(info); }

private:
    static QIcon standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }
};

// Types, sizes and dates in Russian whatever the environment's locale: the file model
// formats sizes and dates with the system locale (C under LANG=C: "30 bytes", "14 Dec
// 2026"), and entries listed before the dialog had its provider carry the stock provider's
// untranslated types ("Folder"). Read from the model's directory entries; nothing is opened.
class RussianFileTexts final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            if (!files->isDir(source))
                return size(files->size(source));
            break;
        case kTypeColumn:
            return typeByName(files->fileInfo(source));
        case kDateColumn: {
            const QDateTime modified = files->lastModified(source);
            if (modified.isValid())
                return russianLocale().toString(modified, QStringLiteral("dd.MM.yyyy HH:mm"));
            break;
        }
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The file model's columns: name, size, type, date modified.
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;

    static QString size(qint64 bytes)
    {
        if (bytes < 1024)
            return QString::number(bytes) + QStringLiteral(" байт");
        static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
        double value = double(bytes) / 1024;
        size_t unit = 0;
        while (value >= 1024 && unit + 1 < std::size(units)) {
            value /= 1024;
            ++unit;
        }
        return russianLocale().toString(value, 'f', 2) + u' ' + QString::fromUtf8(units[unit]);
    }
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
    setProxyModel(new RussianFileTexts(this));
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
