#pragma once
// Shared fixtures: a fresh temporary folder with the demo databases made by the project's
// own schema and generator, and a connection opened on them.

#include "Connection.h"

#include <QString>

class QApplication;
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testing_support {

struct DemoDb {
    QTemporaryDir dir;
    QString mainFile;   // absolute path of the trade database
    QString buhFile;    // absolute path of the accounting database
    QString connectionString() const; // "Provider=SQLite;Data Source=...;Buh=..."
};

// Creates the demo databases in a new temporary folder (`documents` trade and as many
// accounting documents; legacy: the old schema that start-up upgrades).
std::unique_ptr<DemoDb> makeDemoDb(int documents = 40, bool legacy = false);

// Opens a connection on a demo database.
std::unique_ptr<db::Connection> openDemo(const DemoDb& demo);

// The test program's QApplication (offscreen), created on first use.
QApplication* ensureApplication();

// Serves the event loop until `done` holds; false after two minutes (a guard against
// hanging, not a timing check).
bool waitFor(const std::function<bool()>& done);

// Writes a file (throws on failure).
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testing_support
