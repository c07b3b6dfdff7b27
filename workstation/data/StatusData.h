#pragma once
// The data module's side of the portal status run and of the status files: the history
// writer of one run, the reader of a run's list, the senders and invoices of a status
// request, and the writer of an answer's statuses.

#include "Dataset.h"
#include "InvoiceKey.h"
#include "StatusValues.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace db { class Connection; class Query; }
namespace dm_detail { struct Queries; }

class StatusData {
public:
    StatusData(db::Connection& connection, dm_detail::Queries& queries);

    // The history writer of one portal status run: a command of its own on the shared
    // connection, so that two runs that overlap share no statement state. Made in the
    // starter's thread, then used by the run's thread only; it must go before the data
    // module does. Write() lets the database error pass.
    class StatusUpdateCommand {
    public:
        explicit StatusUpdateCommand(db::Connection& connection);
        ~StatusUpdateCommand();
        // The status and the moment of the answer into the invoice's history row; false when
        // the invoice has no history row.
        bool Write(const InvoiceKey& key, int status, const QDateTime& when);
    private:
        std::unique_ptr<db::Query> q_;
    };
    std::unique_ptr<StatusUpdateCommand> CreateStatusUpdateCommand();
    // Reads the rows of such a list as values, each where the list's cursor stands; the
    // columns are resolved once, when it is made (db::DbError names a missing one). Used by
    // the thread that walks the list.
    class StatusRunReader {
    public:
        explicit StatusRunReader(db::Dataset& list);
        StatusRunItem Current() const;
    private:
        db::Dataset& list_;
        int invStatus_, senderUNP_, compilingYear_, number_, idSender_;
    };
    // Status request file (main thread): the senders with a УНП that have invoices dated in
    // the period (by UNN, then dopUNN), and the invoices of one of them to ask for (by year,
    // then number): those not in a final status (6, 7) and, unless `withSigned`, not signed
    // (5) either. Invoices without a history row count as status 0.
    std::vector<StatusSender> ReadStatusSenders(const QDate& first, const QDate& second);
    std::vector<StatusRequestInvoice> ReadStatusRequestInvoices(qint32 idSender, const QDate& first,
                                                                const QDate& second, bool withSigned);
    // Status answer file (main thread): the enterprises of a УНП and branch number, as the
    // answer names a sender (a NULL branch number of the enterprise matches 1; a null value
    // matches nothing). The status and its date (each may be null) into the history row of
    // the invoice; false when it has none. The caller holds the transaction.
    std::vector<qint32> FindStatusSender(const QVariant& unn, const QVariant& dopUnn);
    bool WriteAnswerStatus(const InvoiceKey& key, std::optional<int> status, const std::optional<QDateTime>& date);

private:
    // The rows of ReadStatusSenders (idPredpr, UNN, dopUNN) and ReadStatusRequestInvoices
    // (compilingYear, number).
    db::Dataset& OpenStatusSenders(const QDate& first, const QDate& second);
    db::Dataset& OpenStatusRequestInvoices(qint32 idSender, const QDate& first, const QDate& second, bool withSigned);

    db::Connection& connection_;
    dm_detail::Queries* q_;
};
