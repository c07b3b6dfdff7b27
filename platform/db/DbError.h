#pragma once
// The one exception type of the database layer. Carries the driver's message (never
// the connection string), the native codes, the query component and the action.

#include "AppError.h"

#include <QString>
#include <stdexcept>

namespace db {

struct DbErrorCodes {
    int native = 0;         // SQLite extended result code, or the ODBC native error
    QString sqlState;       // ODBC SQLSTATE; empty for SQLite
    // Raised while the connection was being made: a time-out then means that the server
    // never answered the login, not that another writer's lock held a statement.
    bool connecting = false;
};

class DbError : public AppError {
public:
    using Codes = DbErrorCodes;

    explicit DbError(const QString& message, const QString& component = {},
                     const QString& action = {}, Codes codes = {});

    // message(): the driver's (or the translator's) message alone, what an error box shows.
    const QString& component() const { return component_; }
    const QString& action() const { return action_; }
    int nativeCode() const { return codes_.native; }
    const QString& sqlState() const { return codes_.sqlState; }
    // True for a unique or primary key violation (both backends).
    bool isDuplicateKey() const;
    // The database is held by another writer (a lock that did not clear in time, a deadlock).
    bool isBusy() const;
    // The database cannot be reached: the connection is lost or cannot be made.
    bool isConnectionLost() const;
    // The server took the connection but did not answer the login in time.
    bool isNoAnswer() const;
    // Any of the three: an error of the database as a whole, not of the statement.
    bool isUnavailable() const { return isBusy() || isConnectionLost() || isNoAnswer(); }
    // For an error of the database as a whole, the one Russian explanation shown in place
    // of the driver's text (which is English and means nothing to the operator); empty for
    // any other error.
    QString unavailableText() const;

private:
    QString component_;
    QString action_;
    Codes codes_;
};

} // namespace db
