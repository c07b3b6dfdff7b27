#pragma once
// Why a file operation failed, in Russian, for messages that name the file themselves.
// Qt's errorString() and strerror() speak English ("Permission denied", "file to open is
// a directory") and must not reach a Russian message box. Any thread.

#include <QString>

class QFileDevice;

namespace text {

// The reason of the last error of `file` (a QFile or QSaveFile), judged from its error code
// and, for a failed open, from what lies at its path: a folder, nothing, a missing folder,
// a file without the rights asked for.
QString fileErrorText(const QFileDevice& file);

// The reason for an errno value of a POSIX file call.
QString systemErrorText(int code);

} // namespace text
