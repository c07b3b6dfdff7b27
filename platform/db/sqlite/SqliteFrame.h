#pragma once
// What the embedded engine's parts share while a batch runs: a prepared statement as the
// connection keeps it, the translated batch a query object keeps, and the frame of one run
// (its parameters, variables, cursors and result). Plain data; one thread at a time, under
// the connection's mutex.

#include "Backend.h"

#include "tsql/Translator.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace db::sqlite {

// A prepared statement with what is read of it once: its columns and, for each of its
// parameters, whether a T-SQL variable or a named parameter feeds it.
struct Prepared {
    sqlite3_stmt* st = nullptr;   // finalised with the connection (finalizeStatements)
    QString sql;
    std::shared_ptr<const std::vector<FieldDef>> columns;
    int reprepares = 0;           // SQLite's count when the columns were read
    struct Slot {
        bool variable = false;    // "@name"
        QString name;             // the variable with its '@'; a parameter without its ':'
        QString lower;            // a parameter's name in lower case, as a query keeps it
        mutable size_t hint = 0;  // where the parameter stood in the last run's list
    };
    std::vector<Slot> inputs;
};

// The translated batch of one query object and the statements of its nodes.
struct Batch : BatchCache {
    quint64 backendId = 0;
    std::shared_ptr<const tsql::Program> program;
    std::unordered_map<const tsql::Node*, Prepared*> prepared;
    quint64 catalogueGeneration = 0; // of the catalogue the tables' facts were checked against
};

struct Var {
    QString type;
    QVariant value;
};

// A batch's variables: a handful, looked up by their exact name (as QHash did) without
// a table to allocate for every run.
class Vars {
public:
    Var* find(const QString& name)
    {
        for (auto& [k, v] : vars_)
            if (k == name)
                return &v;
        return nullptr;
    }
    void insert(const QString& name, Var v)
    {
        if (Var* old = find(name))
            *old = std::move(v);
        else
            vars_.emplace_back(name, std::move(v));
    }
private:
    std::vector<std::pair<QString, Var>> vars_;
};

struct Cursor {
    QString sql;
    CellTable rows;
    int pos = -1;
    bool open = false;
};

// One run of a batch, set up by the call that started it.
struct Frame {
    const Params* params = nullptr;
    QString component;
    Batch* batch = nullptr;
    int extra = 0;
    RowSink* sink = nullptr;                          // each(): takes the result's rows
    bool streamed = false;                            // a result set went to the sink
    const std::vector<BindValue>* values = nullptr;   // execValues(): the parameters' values
    Vars vars;
    QHash<QString, Cursor> cursors;
    Result result;
};

} // namespace db::sqlite
