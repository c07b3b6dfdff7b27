#pragma once
// The kinds the data module's operations are asked by: the document side, the lists with a
// pick flag, the table an invoice attribute is written to, and the invoice list's filters.

#include <QtGlobal>
#include <optional>

// The two sources of documents: the trade tables ("Товаровед") and the accounting
// database ("Бухучёт").
enum class DocSide { Trade, Buh };

// A list whose rows carry a `pick` flag in a temporary table of the connection.
enum class PickList { Trade, Buh, Invoices };

// Where an attribute change of an invoice is written: the permanent table, then the
// connection's invoice list, so that the list shows it without being rebuilt.
enum class InvTable { Permanent, List };

// The filters of the invoice list; none set lists every invoice of the period.
struct InvoiceListFilter {
    std::optional<qint32> subdivision;   // invoices with this consignor only
    std::optional<qint32> counterparty;  // invoices to this recipient only
    int mode = 0;                        // 1: of trade documents, 2: of accounting documents
};
