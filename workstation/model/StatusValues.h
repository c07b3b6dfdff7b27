#pragma once
// The invoices of a portal status run and of the status request file: plain values.

#include <QString>
#include <QtGlobal>
#include <optional>

// One invoice of a status run's list (the invoice list or StatusRunList): its status
// (null: 0), the sender's УНП and the key's parts as stored.
struct StatusRunItem {
    qint64 invStatus = 0;
    QString senderUNP;
    qint64 idSender = 0, compilingYear = 0, number = 0;
};

// A sender of the status request file.
struct StatusSender {
    qint32 idPredpr = 0;
    QString unn;
    std::optional<qint64> dopUnn;   // the branch number
};

// An invoice of a sender to ask for in the status request file.
struct StatusRequestInvoice {
    qint64 compilingYear = 0;
    qint64 number = 0;
};
