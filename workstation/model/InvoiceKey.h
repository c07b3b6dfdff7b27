#pragma once
// The key of an e-invoice in every invoice table: sender, year of the number, number.

#include <QtGlobal>
#include <compare>

struct InvoiceKey {
    qint16 idSender = 0;       // the sending enterprise (smallint)
    qint16 compilingYear = 0;  // the year of the number (smallint)
    qint64 number = 0;         // shown with ten digits (bigint)

    auto operator<=>(const InvoiceKey&) const = default;
};
