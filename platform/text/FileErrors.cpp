/*
 * Turns failed file operations into Russian reasons for messages that already name the file.
 * fileErrorText looks first at what lies at the device's path when the error is an open, read,
 * write or unspecified one, and otherwise falls back to a fixed phrase for each Qt error code.
 * systemErrorText does the same for errno values of POSIX calls and returns the same phrases for
 * missing rights and for a folder, so both kinds of failure are worded alike.
 */
#include "text/FileErrors.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

namespace text {

namespace {

// NoAccess and IsFolder are also returned by systemErrorText for EACCES/EPERM and EISDIR.
const QString NotFound = QStringLiteral("файл не найден");
const QString NoFolder = QStringLiteral("нет такой папки");
const QString IsFolder = QStringLiteral("это папка, а не файл");
const QString NoAccess = QStringLiteral("нет прав доступа");

// What lies at the path explains most failed opens; empty when nothing there does.
QString reasonAtPath(const QFileDevice& file)
{
    const QString name = file.fileName();
    // A device without a file name has no path to inspect, so the caller falls back to the error
    // code.
    if (name.isEmpty())
        return {};
    const QFileInfo info(name);
    if (info.isDir())
        return IsFolder;
    // For a missing file the parent folder decides: "/a/b/x.ini" with /a/b present gives NotFound,
    // with /a/b absent NoFolder; a relative name is resolved against the current directory.
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? NotFound : NoFolder;
    // A failed open leaves the device NotOpen, so read access is what gets checked then.
    const QIODevice::OpenMode mode = file.openMode() != QIODevice::NotOpen ? file.openMode() : QIODevice::ReadOnly;
    if (((mode & QIODevice::ReadOnly) && !info.isReadable()) || ((mode & QIODevice::WriteOnly) && !info.isWritable()))
        return NoAccess;
    // The file exists with the rights asked for, so the error code has to explain the failure.
    return {};
}

} // namespace

QString fileErrorText(const QFileDevice& file)
{
    const QFileDevice::FileError error = file.error();
    // A failed open, or a QSaveFile refusing its target, is best explained by the path.
    if (error == QFileDevice::OpenError || error == QFileDevice::UnspecifiedError
        || error == QFileDevice::ReadError || error == QFileDevice::WriteError) {
        // An empty reason falls through to the switch, so a ReadError on a readable file still
        // gives the read-error phrase.
        if (const QString reason = reasonAtPath(file); !reason.isEmpty())
            return reason;
    }
    switch (error) {
    case QFileDevice::NoError:
        // NoError and an UnspecifiedError that the path did not explain both end in the generic
        // phrase after the switch.
        break;
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::FatalError:
        return QStringLiteral("неустранимая ошибка");
    case QFileDevice::ResourceError:
        return QStringLiteral("недостаточно ресурсов (места на диске или памяти)");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не удалось открыть");
    case QFileDevice::AbortError:
        return QStringLiteral("операция прервана");
    case QFileDevice::TimeOutError:
        return QStringLiteral("истекло время ожидания");
    case QFileDevice::UnspecifiedError:
        break;
    case QFileDevice::RemoveError:
        return QStringLiteral("файл не удалось удалить");
    case QFileDevice::RenameError:
        return QStringLiteral("файл не удалось переименовать");
    case QFileDevice::PositionError:
        return QStringLiteral("ошибка позиционирования в файле");
    case QFileDevice::ResizeError:
        return QStringLiteral("не удалось изменить размер файла");
    case QFileDevice::PermissionsError:
        return QStringLiteral("не удалось изменить права доступа к файлу");
    case QFileDevice::CopyError:
        return QStringLiteral("файл не удалось скопировать");
    }
    return QStringLiteral("неизвестная ошибка");
}

QString systemErrorText(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case EACCES:
    case EPERM:
        return NoAccess;
    case EISDIR:
        return IsFolder;
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case ENOSPC:
        return QStringLiteral("нет места на диске");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("файл больше допустимого размера");
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EXDEV:
        return QStringLiteral("файл нельзя перенести на другой диск");
    default:
        // Unlisted errno values keep their number in the message.
        return QStringLiteral("системная ошибка %1").arg(code);
    }
}

} // namespace text
