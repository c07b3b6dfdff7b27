#pragma once
// One invoice as its e-invoice XML document reads it: the header as the invoice list shows
// it, the consignors and consignees, the documents, and the lines with their marks. A plain
// value: the data module fills it (TDM::ReadInvoiceForXml), a test may write it by hand.
// Texts are as stored, a NULL read as empty; values whose absence the document tells apart
// from an empty or zero one are optional.

#include "InvoiceKey.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

struct InvoiceForXml {
    // The seller or the buyer as the list names it.
    struct Party {
        QString dependentPerson, residentsOfOffshore, bigCompany;   // the stored texts ("true", "false")
        QString countryCode, unp, name, address;
        qint64 branchCode = 0;                                       // NULL: 0
    };
    // The seller's own invoice that this one refers to.
    struct Vendor {
        QString fullNumber;
        std::optional<QDate> date;
    };
    // The document on the payment of indirect taxes (import from the EAEU).
    struct Taxes {
        QString number;
        std::optional<QDate> date;
    };
    // The customs declaration of an export.
    struct Declaration {
        QString number;
        std::optional<QDate> dateRelease, dateActualExport;
    };
    // A consignor or a consignee.
    struct Place {
        QString countryCode, unp, name, address;
    };
    struct Document {
        qint64 code = 0;              // 601, 602, 603, 606 ...
        QString typeValue;            // the document type's name of the code
        std::optional<QDate> date;
        QString blankCode, seria, number;
        std::optional<bool> refund;
        QString additionalValue;      // code 601: written instead of the type's name when not blank
    };
    struct Line {
        qint64 itemNumber = 0;
        QString name, code;
        std::optional<Money> count, price, cost, summaExcise, rate;
        std::optional<QString> rateType;   // "DECIMAL", "ZERO", "CALCULATED" ...
        std::optional<Money> summaVat, costVat;
        std::vector<QString> descriptions; // the line's marks in stored order
    };

    InvoiceKey key;
    QString fullNumber;                // UNP-year-number of the invoice
    qint64 documentType = 0;           // 1 original, 2 additional, 3 corrected, 4 additional without reference
    QString senderUnp;
    std::optional<QDate> dateTransaction;
    QString initialInvoice;            // type 2: the full number of the invoice it adds to
    Party provider;
    QString specialDealGoods;
    std::optional<Vendor> vendor;
    std::optional<Taxes> taxes;
    std::optional<Declaration> declaration;
    bool recipientKnown = false;       // the list names a recipient
    Party recipient;
    std::vector<Place> consignors, consignees;
    QString contractNumber;
    std::optional<QDate> contractDate;
    std::vector<Document> documents;
    QString description;
    std::optional<Money> totalCostVat, totalExcise, totalVat, totalCost;
    std::vector<Line> lines;
};
