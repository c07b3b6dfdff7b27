#pragma once
// What the embedded engine's files share besides the run's data: the profile counters and
// the conversion of a value for a declared variable type.

#include <QString>
#include <QVariant>
#include <atomic>

namespace db::sqlite {

// Counters of SqliteBackend::profile(), over all connections, while profiling is on.
inline std::atomic<bool> profiling{false};
inline std::atomic<qint64> profBatches{0}, profStatements{0}, profBatchNs{0}, profStepNs{0}, profTransactionNs{0};

// Storage form of a value for a variable of a declared T-SQL type.
QVariant convertForType(const QString& type, const QVariant& v);

} // namespace db::sqlite
