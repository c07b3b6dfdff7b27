#pragma once
// The embedded demo: two SQLite files (trade database and accounting database Buh) with the
// host tables, the workstation's tables and plausible data dated in the month before a
// reference date and in the reference date's month up to and including it.
// Deterministic: the same options (the date included) give byte-identical files. Callable
// from any thread; each call opens and closes its own handles.

#include "DemoFacts.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace demo {

struct Options {
    // Trade documents and, as many again, accounting documents of the previous month. The
    // fixed documents of DemoFacts.h are always made and count towards this number; the rest
    // are generated. The current month's documents come on top (see DemoFacts.h).
    int documents = 40;
    // Average number of lines of a generated document (between 1 and 2n-1 lines each).
    int linesPerDocument = 10;
    // Old schema for the start-up upgrade: tbGrOper.ESCFPrizn, history without StatusDate.
    bool legacy = false;
    quint32 seed = 20261101;
    // The reference date. The fixed documents and `documents` per side lie in the month
    // before its month; more generated documents lie in its month up to it, some dated it.
    QDate today = QDate::currentDate();
};

// The reference date of tests and benchmarks, 2026-12-13: the previous month is then
// November 2026, where every value the tests check by hand lies.
QDate pinnedToday();

// The first day of the month before `today`'s: the month of the fixed documents.
QDate demoMonthStart(const QDate& today);

// Creates (overwrites) the two SQLite files. Throws std::runtime_error with a clear message.
void createDemoDatabases(const QString& mainFile, const QString& buhFile, const Options& options);

} // namespace demo
