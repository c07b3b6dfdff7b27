#pragma once
// Invoice preparation: each picked document of a document list becomes an e-invoice in the
// invoice tables. Main thread only; reports everything to the operator through an Operator.

#include "AppError.h"
#include "Operator.h"
#include "uDM.h"

#include <QDate>
#include <optional>

// Runs the preparation over the picked rows of the side's offered list (with the
// operator's edits); returns the number of invoices completed, or nullopt when nothing
// was done (blankCode.xml missing or unreadable). Every failure and the closing summary go
// to `op`; its progress gets 0..100 per row, before the row is read, so it may serve the
// GUI's event loop.
std::optional<int> PrepareInvoices(TDM& dm, DocSide side, Operator& op);

// The contract of a counterparty's contract text "number dd.mm.yyyy": nullopt when the
// text does not follow that pattern.
struct Contract {
    QString number;
    QDate date;
};
std::optional<Contract> ParseContract(const QString& dogovor);

// Document code of a blank code: 603 for the TTN-1 forms, 602 for any other integer;
// throws AppError when the text is no integer.
int DocumentCodeOf(const QString& blankCode);

// Invoice type: 4 with the "Доп." mark, 2 for incoming kinds (1, 9), else 1.
int InvoiceTypeOf(bool dopPick, int vidDoc);
