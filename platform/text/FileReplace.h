#pragma once
// The one way the programs write a file: whole or not at all. The new bytes go to a
// temporary file beside the target, every write, the flush to disk and the close are
// checked, and only then is the temporary file renamed over the target. A failure removes
// the temporary file and leaves the target as it was (or absent). Any thread; two writers of
// one file at the same time each leave a whole file, the later rename wins.
//
// Not QSaveFile: it buffers, and the write that fails on a full disk happens inside
// commit(), which then renames the short file over the target and reports success (Qt 6.4);
// nor does it keep the system's error code that says why.

#include "AppError.h"

#include <QByteArray>
#include <QString>

namespace text {

// A file that could not be written whole. The message is Russian, names the file and the
// cause ("Ошибка записи файла <path>: нет места на диске"); code() is the errno value.
class FileWriteError : public AppError {
public:
    FileWriteError(const QString& path, int code);
    // For a reason that is no system error (an unstorable value, say); code() is 0.
    FileWriteError(const QString& path, const QString& reason);
    int code() const noexcept { return code_; }

private:
    int code_ = 0;
};

struct ReplaceOptions {
    // The file gets mode 0600 (it may hold a password); otherwise a new file gets the
    // umask's mode and a replaced one keeps its own.
    bool ownerOnly = false;
    // First removes what killed replacements of this file left (removeStaleTemporaryFiles).
    bool removeStale = false;
};

// Replaces the file at `path` with `data`. Throws FileWriteError.
void replaceFile(const QString& path, const QByteArray& data, ReplaceOptions options = {});

// Removes the temporary files that replacements of `path` left when they were killed:
// ".<file name>.tmp" followed by 1 to 7 digits and small Latin letters, in the file's
// folder. Leaves every other file alone; never throws (a file that cannot be removed stays).
void removeStaleTemporaryFiles(const QString& path);

} // namespace text
