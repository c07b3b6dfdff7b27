#pragma once
// Status request and answer files: the other road of portal statuses besides the status
// worker (the only one on Linux, where the portal's connector does not exist).
//
//   <?xml version="1.0"?>
//   <root>
//     <invoices>
//       <sender senderunn="190542189" senderdopunn="">
//         <invoice compilingYear="2026" number="1000000001" invstatus="" statusdate=""/>
//       </sender>
//     </invoices>
//   </root>
//
// A request lists the invoices of a period sender by sender with empty statuses; an answer
// is the same file with invstatus (0 to 255) and statusdate filled. Main thread only.
// Errors are StatusFileError with a Russian message meant for the user, or the database's.

#include "AppError.h"
#include "InvoiceKey.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TDM;

class StatusFileError : public AppError {
public:
    using AppError::AppError;
};

// Called with a percentage (0 to 100) as the work goes on.
using StatusFileProgress = std::function<void(int percent)>;

// ---- request ---------------------------------------------------------------------------

// The request for the invoices dated in the period: every invoice not in a final status
// (6, 7) and, unless `withSigned`, not signed (5) either. UTF-8, version 1.0 without an
// encoding, one element per line indented by two blanks a level, CR LF line ends.
// None when the period has no invoice of a sender with a УНП. Database errors pass on.
std::optional<QByteArray> BuildStatusRequest(TDM& dm, const QDate& first, const QDate& second, bool withSigned,
                                             const StatusFileProgress& progress = {});

// Replaces the file only once the new one is written whole; a write that fails (a full
// disk) leaves the old file, or none, and throws StatusFileError naming the file and why.
void SaveStatusFile(const QString& path, const QByteArray& bytes);

// ---- answer ----------------------------------------------------------------------------

// Larger answer files are refused unread.
inline constexpr qint64 kMaxAnswerFileSize = 64LL * 1024 * 1024;

struct StatusAnswerInvoice {
    InvoiceKey key;                    // idSender is set when the sender is found
    std::optional<int> status;         // null: stored as NULL
    std::optional<QDateTime> date;     // null: stored as NULL
};

struct StatusAnswerSender {
    QVariant unn;       // senderunn as it stands; null when absent
    QVariant dopUnn;    // the branch number: 1 for the empty text, null when absent
    QString unnText;    // for messages
    QString dopUnnText;
    int position = 0;   // among the child elements of `invoices`
    std::vector<StatusAnswerInvoice> invoices;
};

struct StatusAnswer {
    int nodes = 0;      // child elements of `invoices`
    std::vector<StatusAnswerSender> senders;
};

// Reads and checks a whole answer file: the document element (any name), its first child
// `invoices`, that one's `sender` children and their `invoice` children (other elements
// are passed over). Throws StatusFileError naming the sender and invoice of a value that
// does not fit (a number that is no decimal integer, a status that is no whole number 0
// to 255, a year that is none, a date that is none), for a file that is missing, too
// large, not well-formed or carries a DTD.
// Dates: dd.mm.yyyy or yyyy-mm-dd, each with an optional time hh:mm[:ss] (after a blank,
// or after "T" in the second form).
StatusAnswer ReadStatusAnswer(const QString& path);

struct StatusImportResult {
    qint64 stored = 0;   // history rows written
    struct Skipped {
        QString unn, dopUnn;
        int enterprises = 0;
        int invoices = 0;
    };
    std::vector<Skipped> ambiguous;   // senders matching two or more enterprises
};

// Writes the statuses of a read answer into history in one transaction: all or nothing.
// A sender that matches no enterprise is passed over; one that matches several is passed
// over and reported. Database errors pass on (nothing is stored then).
StatusImportResult ImportStatusAnswer(TDM& dm, const StatusAnswer& answer, const StatusFileProgress& progress = {});

// The closing message of an import: "Обновление статусов завершено", then a line for each
// sender passed over as ambiguous.
QString StatusImportSummary(const StatusImportResult& result);
