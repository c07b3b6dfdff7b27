#pragma once
// SQL Server through unixODBC (FreeTDS by default). The T-SQL texts run unchanged; named
// parameters become "?" markers bound by type. Results are fully fetched.
// Called with the connection's mutex held (one thread at a time). Everything throws DbError
// carrying the driver's SQLSTATE, native code and message — never the connection string.

#include "../Backend.h"
#include "../ConnectionString.h"

#include <QStringList>
#include <memory>

namespace db {

// The ODBC connection string for an ADO one: Driver={FreeTDS} (or the `Driver` key),
// Server=Data Source (as written: "host,port", "host\instance"), Database=Initial Catalog,
// UID/PWD=User ID/Password, or Trusted_Connection=Yes for Integrated Security=SSPI;
// TDS_Version=7.4. Values with ; { } are braced. Holds the password: never show or log it.
// Throws DbError when there is no Data Source.
QString odbcConnectionString(const ConnectionString& ado);

// A T-SQL text with each named parameter (":name" or ":[name]", found by the tokenizer, so
// strings, [names] and comments are never touched) replaced by "?"; `names` lists the
// parameter of each marker in order, as written. Throws DbError (with `component`) when
// the text does not tokenize.
struct OdbcStatementText {
    QString text;
    QStringList names;
};
OdbcStatementText rewriteParameters(const QString& tsql, const QString& component = {});

class OdbcBackend : public Backend {
public:
    // How long one connection attempt waits for a silent server.
    static constexpr int kLoginTimeoutSeconds = 15;

    // Connects at once, without a prompt: one attempt.
    explicit OdbcBackend(const ConnectionString& ado, int loginTimeoutSeconds = kLoginTimeoutSeconds);
    ~OdbcBackend() override;
    OdbcBackend(const OdbcBackend&) = delete;
    OdbcBackend& operator=(const OdbcBackend&) = delete;

    // A batch without parameter markers runs with SQLExecDirect as written (so #temp tables
    // and SET survive it); with markers, every marker is bound (a name without a value is an
    // error). The last result set with columns is returned; rowsAffected is the count of the
    // last statement without a result set that reported one.
    RawResult execute(const QString& component, const QString& tsql, const Params& params) override;
    // Autocommit off until commit or rollback; one transaction at a time.
    void beginTransaction() override;
    void commit() override;
    void rollback() override;

    // Connection attempts (SQLDriverConnect calls) made in this process, and the login
    // timeout that the connection handle held for the last one. Any thread.
    struct Attempts {
        int count = 0;
        int lastLoginTimeout = -1;
    };
    static Attempts attempts();

private:
    struct Handles;
    void endTransaction(bool commit);
    std::unique_ptr<Handles> h_;
    bool inTransaction_ = false;
};

} // namespace db
