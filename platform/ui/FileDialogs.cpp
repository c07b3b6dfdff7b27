#include "FileDialogs.h"

#include "FileDialogGuard.h"
#include "RussianLocale.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <iterator>

namespace ui {

namespace {

// Sizes and dates in Russian whatever the environment's locale: the file model formats them
// with the system locale (C under LANG=C: "30 bytes", "14 Dec 2026"). Read from the model's
// directory entries; nothing is opened.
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

// The guard is in place before QFileDialog's constructor runs: that constructor already
// makes the desktop's dialog or the file model, and hands it the folder to list.
QString guarded(const QString& folder)
{
    FileDialogGuard::install();
    return folder;
}

} // namespace

FileDialog::FileDialog(QWidget* owner, const QString& caption, const QString& folder)
    : QFileDialog(owner, caption, guarded(startFolder(folder)))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new RussianFileTexts(this));
}

QString FileDialog::startFolder(const QString& preferred)
{
    const QFileInfo info(preferred);
    if (!preferred.trimmed().isEmpty() && info.isDir())
        return info.absoluteFilePath();
    return QDir::homePath();
}

} // namespace ui
