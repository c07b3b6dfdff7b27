#pragma once
// A source document (a trade or accounting waybill) as invoice preparation reads it: its row
// of the offered list and its lines priced by the rules (PriceRules.h). Plain values, filled
// by the data module (TDM::CurrentOfferedDocument, TDM::ReadDocumentLines).

#include "Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// A row of a side's offered list, with the operator's edits (pick, "Доп.", blank code).
struct OfferedDocument {
    bool pick = false;
    bool dopPick = false;                  // "Доп.": an additional invoice without reference
    qint32 idDoc = 0;
    int vidDoc = 0;                        // the document's kind
    QDate date;                            // NULL: invalid
    QString docNumber;                     // as the invoice's documents table stores it
    std::optional<QString> seria;
    QString blankCode;                     // as typed or listed (NULL: empty)
    std::optional<qint32> kodSkl;          // the subdivision
    std::optional<qint32> idPredpr;        // the counterparty
    qint32 idPlat = 0;                     // the counterparty's payer: the invoice's recipient
    QString namePredpr;
    QString dogovor;                       // the counterparty's contract, "number dd.mm.yyyy"
    std::optional<bool> prSrCen;           // the document's average-price mark
};

// A line of a document, priced by the rules as it loaded. Amounts whose NULL the invoice
// keeps apart are optional; the others read NULL as 0.
struct DocumentLine {
    std::optional<qint32> pnt;
    QString name;                          // NameVidTov
    std::optional<QString> tarnum;         // the commodity code
    std::optional<Money> quantity;         // KolF
    Money price;                           // as the rules set it
    Money cost;                            // as the rules set it (not set: 0)
    std::optional<Money> vatRate;          // NDS, in percent
    Money vat;                             // SumNDS
    std::optional<Money> excise;           // SumExcise
    qint64 idPrizLog = 0;                  // the line's kind (41: rate type CALCULATED in the invoice)
    bool priceIncludesVat = false;         // the price flag as the rules left it after this line
};

// The lines of one reading, in load order, and the price flag as the rules left it after
// the last of them (the flag the reading started from when there is no line).
struct PricedLines {
    std::vector<DocumentLine> lines;
    bool priceIncludesVat = false;
};

// The filter of a document-list run.
struct DocumentFilter {
    QDate first, second;                 // the period, both days included
    qint32 idPlat = 0;                   // the own payer
    std::optional<qint32> subdivision;   // none: every subdivision
    std::optional<qint32> counterparty;  // none: every counterparty
    bool onlyReport = false;             // trade side: only documents in a report
};
