#pragma once
// The tax portal's connector: an automation object of an outside party, created by ProgID
// and called by member name. This is the seam through which the status worker calls it,
// with exactly the members, arguments and results the worker relies on, and nothing more.
//
// Connectors come from a registry of makers, the stand-in for the system's object
// registry. The program registers none: the connector does not exist on Linux, so
// creation fails as it does on a machine where the connector is not installed.
// The registry may be used from any thread; a connector and its status objects belong to
// the thread that created the connector.

#include "AppError.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

// The ProgID under which the status worker asks for the connector.
inline constexpr QStringView kConnectorProgId = u"EInvVatService.Connector";

// An error raised by the connector or by one of its objects (an automation exception).
// It ends a status run with its message.
class EConnectorError : public AppError {
public:
    using AppError::AppError;
};

// A status object whose reading faults (what a memory access violation is on the
// original platform). The run counts the invoice as unreadable and goes on.
class EStatusReadFault : public AppError {
public:
    using AppError::AppError;
};

// The answer of GetStatus for one invoice.
class IInvVatStatus {
public:
    virtual ~IInvVatStatus() = default;
    virtual int Verify() = 0;        // 0: the answer is valid
    virtual QString Message() = 0;   // free text of the portal
    virtual QString status() = 0;    // the portal's status word
};

class IEVatService {
public:
    virtual ~IEVatService() = default;
    // Called with the empty text and 0; 0 means logged in.
    virtual int Login(const QString& text, int mode) = 0;
    // Called with "1" as `mode`; the result is not read.
    virtual void SetProxy(const QString& ip, const QString& port, const QString& user, const QString& password,
                          const QString& mode) = 0;
    // The address of the portal's invoice web service; 0 means connected.
    virtual int Connect(const QString& address) = 0;
    // The status of the invoice of this full number; may be null.
    virtual std::shared_ptr<IInvVatStatus> GetStatus(const QString& fullNumber) = 0;
    // The text of the last failure (read after Verify failed).
    virtual QString LastError() = 0;
};

using ConnectorMaker = std::function<std::unique_ptr<IEVatService>()>;

// Registers (or replaces) the maker of a ProgID; an empty maker removes it.
void RegisterConnectorMaker(const QString& progId, ConnectorMaker maker);

// Creates the connector of a ProgID in the calling thread. Without a maker: throws
// EConnectorError with the system's text for an unknown class, then ", ProgID: " and the
// ProgID in double quotes. Whatever a maker throws passes on.
std::unique_ptr<IEVatService> CreateConnector(const QString& progId);
