#include "text/FileReplace.h"

#include "text/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace {

QString writeErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Ошибка записи файла %1: %2").arg(path, reason);
}

// The temporary file of a replacement: ".<name>.tmp" and a random number in base 36,
// hidden beside the file it replaces.
QString temporaryPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp");
}

// One attempt: writes `data` to a new file beside `path` and renames it over `path`, so
// that readers see either the old or the new file, never a half-written one. Returns false
// when the temporary file vanished before its rename (another program's clean-up took it).
bool writeAndRename(const QString& path, const QByteArray& data, bool ownerOnly)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(info.absolutePath() + u'/' + temporaryPrefix(info)
                                 + QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 lets the umask decide the mode of a new file, as for any file created.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throw FileWriteError(path, errno);
    }
    if (fd < 0)
        throw FileWriteError(path, EEXIST);

    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        throw FileWriteError(path, code);
    };

    if (ownerOnly) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            fail(errno);
    } else if (existed) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            fail(errno);
    }

    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            fail(EIO);
        p += n;
        left -= n;
    }
    // A file system that takes the bytes lazily (network shares, delayed allocation) reports
    // a full disk only here or at the close.
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        throw FileWriteError(path, code);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        if (code == ENOENT && QFileInfo(info.absolutePath()).isDir())
            return false;
        ::unlink(temp.constData());
        throw FileWriteError(path, code);
    }
    return true;
}

} // namespace

FileWriteError::FileWriteError(const QString& path, int code)
    : AppError(writeErrorText(path, systemErrorText(code))), code_(code)
{
}

FileWriteError::FileWriteError(const QString& path, const QString& reason) : AppError(writeErrorText(path, reason)) {}

void removeStaleTemporaryFiles(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = temporaryPrefix(info);
    const QDir folder = info.absoluteDir();
    // Only names of exactly this form: the prefix and 1 to 7 base-36 digits (a 32-bit number).
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView rest = QStringView(name).mid(prefix.size());
        const bool ours = name.startsWith(prefix) && !rest.isEmpty() && rest.size() <= 7
            && std::all_of(rest.begin(), rest.end(),
                           [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
        if (ours)
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

void replaceFile(const QString& path, const QByteArray& data, ReplaceOptions options)
{
    if (options.removeStale)
        removeStaleTemporaryFiles(path);
    // Another instance of the program cleaning up beside the same file may take this one's
    // temporary file between its writing and its rename: then it is written again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (writeAndRename(path, data, options.ownerOnly))
            return;
    throw FileWriteError(path, ENOENT);
}

} // namespace text
