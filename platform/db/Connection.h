#pragma once
// The program's one database connection, shared by the main thread and the workers.
// Any thread may call execute(); one recursive mutex makes each batch, with the fetching
// of all its rows, atomic. Hold a Connection::Lock to keep other threads out for longer.

#include "Backend.h"
#include "ConnectionString.h"
#include "DbError.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace db {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Folder against which relative file names of the embedded database are resolved
    // (the executable's folder).
    void setBaseDir(const QString& dir);
    void setConnectionString(const QString& text); // kept in memory only; never shown or logged
    // Opens with the current connection string; `Provider` picks the backend. Makes one
    // attempt; its failure is remembered until close(), open() or a new connection string.
    void open();
    void close();
    // How long a statement waits for another workstation's lock (embedded database: 30 s
    // unless set); kept across reopening.
    void setBusyTimeout(int milliseconds);
    bool isOpen() const;
    // Whether the connection string names the embedded engine (Provider=SQLite), open or not:
    // a query text with a SQLite twin loads the twin there.
    bool isEmbedded() const;

    // Opens on demand, then runs the batch. Throws DbError. After a failed open the same
    // error is thrown again at once, without a new attempt: a silent server would otherwise
    // make every query wait out the login timeout.
    RawResult execute(const QString& component, const QString& tsql, const Params& params);
    // The same for a query object, with its cache of the translated and prepared batch
    // (see Backend::run).
    Result run(const QString& component, const QString& tsql, const Params& params,
               std::shared_ptr<BatchCache>& cache, int extra);
    // The same, the result's rows handed to `sink` one by one (Backend::each); and a run
    // with typed values (Backend::execValues).
    void each(const QString& component, const QString& tsql, const Params& params, std::shared_ptr<BatchCache>& cache,
              RowSink& sink);
    qint64 execValues(const QString& component, const QString& tsql, const Params& params,
                      std::shared_ptr<BatchCache>& cache, const std::vector<BindValue>& values);

    // Keeps every other thread's statements off the connection while alive.
    class Lock {
    public:
        explicit Lock(Connection& c) : lock_(c.mutex_) {}
    private:
        std::unique_lock<std::recursive_mutex> lock_;
    };

    // A transaction that rolls back unless committed; holds the connection's lock for its life.
    // Shared: it writes the shared tables and takes their write lock at once. Local: it writes
    // only the connection's temporary tables and takes no lock on the shared ones.
    class Transaction {
    public:
        enum class Scope { Shared, Local };
        explicit Transaction(Connection& c, Scope scope = Scope::Shared);
        ~Transaction();
        void commit();
    private:
        Connection& c_;
        Lock lock_;
        bool done_ = false;
    };

    // One state of the database for a run of reads, e.g. a list with the lines of each of
    // its documents, and SQLite's read locks taken once for the run. Holds the connection's
    // lock for its life: a thread that must wait for another one (a box shown by the main
    // thread) ends its snapshot first and begins a new one after.
    // Not nested in a Lock or Transaction of the same thread.
    class Snapshot {
    public:
        explicit Snapshot(Connection& c);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        void begin();
        void end() noexcept;

        Connection& c_;
        std::unique_lock<std::recursive_mutex> lock_;
        bool reading_ = false;
    };

private:
    void openOnDemand();
    void openBackend();

    std::unique_ptr<Backend> backend_;
    int busyTimeoutMs_ = -1;
    std::optional<DbError> openFailure_;
    QString connectionString_;
    bool embedded_ = false;   // the string's Provider is SQLite
    QString baseDir_;
    mutable std::recursive_mutex mutex_;
};

} // namespace db
