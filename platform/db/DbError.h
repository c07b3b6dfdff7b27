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

// Why the database as a whole cannot be used; None for an error of the statement alone.
enum class Unavailability {
    None,
    Busy,          // another writer's lock did not clear in time, a deadlock
    NoAnswer,      // the server took the connection but did not answer the login
    Lost,          // the connection is lost or cannot be made, the file does not open
    DiskFailure,   // reading or writing the database's file failed
    Damaged,       // the database is damaged
    NotADatabase,  // the file is no database (damaged at its very start, or another file)
    DiskFull,      // no room left for the database
    ReadOnly,      // the database may be read but not written
};

class DbError : public AppError {
public:
    using Codes = DbErrorCodes;

    explicit DbError(const QString& message, const QString& component = {},
                     const QString& action = {}, Codes codes = {});

    // message(): the driver's (or the translator's) message alone; for an error of the
    // database as a whole a box shows unavailableText() in its place (errorMessage).
    const QString& component() const { return component_; }
    const QString& action() const { return action_; }
    int nativeCode() const { return codes_.native; }
    const QString& sqlState() const { return codes_.sqlState; }
    // True for a unique or primary key violation (both backends).
    bool isDuplicateKey() const;

    Unavailability unavailability() const { return unavailability_; }
    // The database is held by another writer (a lock that did not clear in time, a deadlock).
    bool isBusy() const { return unavailability_ == Unavailability::Busy; }
    // The database cannot be reached: the connection is lost or cannot be made, its file
    // does not open or cannot be read or written.
    bool isConnectionLost() const
    {
        return unavailability_ == Unavailability::Lost || unavailability_ == Unavailability::DiskFailure;
    }
    // The server took the connection but did not answer the login in time.
    bool isNoAnswer() const { return unavailability_ == Unavailability::NoAnswer; }
    // Any of the kinds above: an error of the database as a whole, not of the statement,
    // which every further statement would meet too. A run ends at the first one.
    bool isUnavailable() const { return unavailability_ != Unavailability::None; }
    // For an error of the database as a whole, the one Russian explanation shown in place
    // of the driver's text (which is English and means nothing to the operator); empty for
    // any other error.
    QString unavailableText() const;
    // The same at start-up, where the failing file or server is the one that the key
    // Data Source of MdbConnect.ini names: the key is named (never its value).
    QString startUpText() const;

private:
    QString component_;
    QString action_;
    Codes codes_;
    Unavailability unavailability_;
};

// Which kind of unavailability the codes of an error mean (None for an error of the
// statement alone).
Unavailability unavailabilityOf(const DbErrorCodes& codes);

// The message an error carries: for a database that is busy or cannot be reached the one
// Russian explanation, the driver's text for other database errors, what() otherwise.
QString errorMessage(const std::exception& e);

} // namespace db
