#pragma once
// Invoices of the embedded demo, written through the data module's own store: every type,
// colour and counter of the invoice tab appears in the demo's periods.

#include <QDate>

class TDM;

// Writes the demo invoices of the own enterprise (payer `idPlat`) into an open database:
// most dated in the month before `today`, two dated `today`. Numbers follow the first
// free one of `today`'s year from 1000000001. Returns the number of invoices written.
// Throws what the store throws.
int WriteDemoInvoices(TDM& dm, qint16 idPlat, const QDate& today);
