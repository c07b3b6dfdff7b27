#pragma once
// The embedded demo: two SQLite files (trade database and accounting database Buh) with the
// host tables, the workstation's tables and one month of plausible data.
// Deterministic: the same options give byte-identical files. Callable from any thread; each
// call opens and closes its own handles.

#include "DemoFacts.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace demo {

struct Options {
    // Trade documents and, as many again, accounting documents. The fixed documents of
    // DemoFacts.h are always made and count towards this number; the rest are generated.
    int documents = 40;
    // Average number of lines of a generated document (between 1 and 2n-1 lines each).
    int linesPerDocument = 10;
    // Old schema for the start-up upgrade: tbGrOper.ESCFPrizn, history without StatusDate.
    bool legacy = false;
    quint32 seed = 20261101;
};

// The demo month: November 2026 (documents dated 2026-11-01 .. 2026-11-30).
QDate demoMonthStart();

// Creates (overwrites) the two SQLite files. Throws std::runtime_error with a clear message.
void createDemoDatabases(const QString& mainFile, const QString& buhFile, const Options& options);

} // namespace demo
