#pragma once
// An invoice as the store writes it and as the invoice list, its dialogs and the export read
// it: plain values, filled and written by the data module.

#include "InvoiceKey.h"
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The header of a stored invoice, as preparation writes it.
struct InvoiceHeader {
    InvoiceKey key;
    quint8 documentType = 1;
    std::optional<QDate> dateTransaction;
    qint32 idProvider = 0;
    quint8 providerStatus = 1;
    bool specialDealGoods = false;
    std::optional<qint64> principalNumber;
    std::optional<QDate> principalDate;
    std::optional<QString> pDeclaration;
    std::optional<QDate> dateRelease, dateActualExport;
    std::optional<QString> pTaxesNumber;
    std::optional<QDate> pTaxesDate;
    qint32 idRecipient = 0;
    quint8 recipientStatus = 1;
    std::optional<QString> rDeclaration, rTaxesNumber;
    std::optional<QDate> rTaxesDate, dateImport;
    std::optional<QString> contractNumber;
    std::optional<QDate> contractDate;
    std::optional<QString> description;
    Money totalCostVat, totalExcise, totalVat, totalCost;
};

// A line of a stored invoice.
struct RosterLine {
    InvoiceKey key;
    std::optional<qint32> pnt;
    qint32 itemNumber = 0;
    QString nameTov;
    std::optional<QString> code, code_oced;
    std::optional<qint16> units;
    std::optional<Money> countTov, price;
    Money cost;
    std::optional<Money> summaExcise, rate;
    std::optional<quint8> idRateType;
    Money summaVat, costVat;
};

// A source document of a stored invoice.
struct DocumentRow {
    InvoiceKey key;
    qint32 code = 0;
    QDate docDate;
    std::optional<QString> blankCode, seria;
    QString docNumber;
    quint8 VidDoc = 0;
    std::optional<qint32> KodSkl, idPredpr;
    bool refund = false;   // not written by UpdateDocument
};

// The export data of an invoice (the "Заруб. инфо." of the list).
struct ForeignInfo {
    std::optional<QString> pTaxesNumber;
    std::optional<QDate> pTaxesDate;
    std::optional<QString> pDeclaration;
    std::optional<QDate> dateRelease, dateActualExport;
};

// The seller's own invoice that an invoice refers to.
struct VendorReference {
    InvoiceKey key;          // the seller's invoice: its sender, year and number
    QDate date;
    QString unp;             // the seller's УНП (the list's vUNP)
};

// One row of the invoice list as the tab's commands, the export and the dialogs read it.
struct InvoiceListRow {
    InvoiceKey key;
    bool pick = false;
    QString fullNumber, fullvendor;        // calculated: the invoice's and the seller's
    qint64 documentType = 0;               // null: 0
    qint64 invStatus = 0;                  // null: 0
    qint64 badR10Count = 0;
    qint32 idRecipient = 0;
    QString senderUNP;
    QString description;
    QString invoice;                       // the initial invoice's full number
    QDateTime vendorDate;                  // null: invalid
    ForeignInfo foreign;
    QString pCountryCode, rCountryCode;
    Money totalCost, totalExcise, totalVat, totalCostVat;   // null: 0
};

// The fields of a document that the documents dialog edits in place.
struct DocumentEdit {
    std::optional<QString> blankCode, seria;
    bool refund = false;
    std::optional<QString> additionalValue;
};

// One row of an invoice's documents as the documents dialog reads it.
struct InvoiceDocument {
    static constexpr qint64 kActCode = 606, kActKind = 7;   // an acceptance act
    qint64 idDocument = 0;
    qint64 code = 0;                       // null: 0
    qint64 vidDoc = 0;                     // null: 0
    QString docNumber;
    std::optional<QDate> docDate;
    DocumentEdit editable;
    bool isAct() const { return code == kActCode && vidDoc == kActKind; }
};

// An act as the act dialog takes and gives it back: none for idDocument is a new act.
struct ActEdit {
    std::optional<qint64> idDocument;
    QString docNumber;
    QDate docDate;
};

// One hit of the initial-invoice search.
struct InitialInvoiceHit {
    qint64 number = 0;   // null: 0
};
