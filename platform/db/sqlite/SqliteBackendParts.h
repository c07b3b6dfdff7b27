#pragma once
// The SQLite backend's pieces shared between its files: the batch cache, the profile counters, value conversion.

#include "SqliteBackend.h"

#include "tsql/Translator.h"

#include <atomic>
#include <unordered_map>

namespace db {

// The translated batch of one query object and the statements of its nodes.
struct SqliteBackend::Batch : BatchCache {
    quint64 backendId = 0;
    std::shared_ptr<const tsql::Program> program;
    std::unordered_map<const tsql::Node*, Prepared*> prepared;
    quint64 catalogueGeneration = 0; // of the catalogue the tables' facts were checked against
};

namespace sqlite {

// Counters of SqliteBackend::profile(), over all connections, while profiling is on.
inline std::atomic<bool> profiling{false};
inline std::atomic<qint64> profBatches{0}, profStatements{0}, profBatchNs{0}, profStepNs{0}, profTransactionNs{0};

// Storage form of a value for a variable of a declared T-SQL type.
QVariant convertForType(const QString& type, const QVariant& v);

} // namespace sqlite

} // namespace db
