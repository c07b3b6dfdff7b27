#pragma once
// ODBC pieces shared by the backend's files: handles, wide text, diagnostics, the driver, parameter buffers.

#include "OdbcBackend.h"

#include <QString>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 2-byte SQLWCHAR (UTF-16) expected");

namespace db::odbc {

// ---- handles ----

// Owns an ODBC handle from the moment SQLAllocHandle writes it, before its return code
// is looked at. Never throws.
class Handle {
public:
    explicit Handle(SQLSMALLINT type) : type_(type) {}
    ~Handle()
    {
        if (h_ != SQL_NULL_HANDLE)
            SQLFreeHandle(type_, h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return h_; }
    SQLHANDLE* out() { return &h_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

inline SQLWCHAR* wide(const QString& s)
{
    // QString's storage is UTF-16 and null-terminated, as the W functions want.
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
}

inline QString fromWide(const SQLWCHAR* s, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), chars);
}

inline QString fromWideZ(const SQLWCHAR* s)
{
    qsizetype n = 0;
    while (s[n])
        ++n;
    return fromWide(s, n);
}

// ---- diagnostics (OdbcDiagnostics.cpp) ----

struct Diag {
    QString state;
    int native = 0;
    QString text;
};

std::vector<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE h);
[[noreturn]] void throwDiag(SQLSMALLINT type, SQLHANDLE h, const QString& component, const QString& action,
                            const QString& fallback, bool connecting = false);
[[noreturn]] void throwLoginFailure(SQLHDBC dbc);

// ---- the driver (OdbcConnectionString.cpp) ----

QString driverName(const ConnectionString& ado);
bool driverRegistered(SQLHENV env, const QString& name);

// ---- parameters (OdbcParameters.cpp) ----

struct ParamBuffer {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    std::vector<char> data = std::vector<char>(8, 0); // operator new storage: aligned for any scalar
    SQLLEN indicator = SQL_NULL_DATA;
};

ParamBuffer makeParam(const QString& name, const QVariant& v, const QString& component);
const QVariant* findParam(const Params& params, const QString& name);

} // namespace db::odbc
