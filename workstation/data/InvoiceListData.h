#pragma once
// The invoice list of the "Счета-фактуры" tab: the connection's list of a period
// (#invoicesout) with its calculated fields, its rows as values, the detail lines, and one
// invoice as its XML document reads it.

#include "DataKinds.h"
#include "Dataset.h"
#include "InvoiceExceptions.h"
#include "InvoiceForXml.h"
#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace dm_detail { struct Queries; }
class EnterpriseData;

class InvoiceListData {
public:
    // `enterprises`: the own enterprise, whose УНП names an invoice the list no longer holds.
    InvoiceListData(dm_detail::Queries& queries, const EnterpriseData& enterprises);

    // Builds the connection's invoice list (#invoicesout) of the own payer's period and
    // opens it (main thread).
    db::Dataset& BuildInvoiceList(qint16 idPlat, const QDate& first, const QDate& second,
                                  const InvoiceListFilter& filter = {});
    db::Dataset& InvoiceList();
    bool InvoiceListOpen() const;
    void CloseInvoiceList();
    // A visible row of the list by its position; the cursor stays. Throws db::DbError when a
    // key column is out of range.
    InvoiceListRow InvoiceListRowAt(int position) const;
    // The current row; none when the list is closed or empty.
    std::optional<InvoiceListRow> CurrentInvoiceRow() const;
    // Every visible row in the list's order; none when the list is closed.
    std::vector<InvoiceListRow> InvoiceListRows() const;
    // The keys of the picked rows in the list's order (an invoice on two rows twice).
    std::vector<InvoiceKey> PickedInvoices() const;
    // Reads the list again and goes back to the row that was current, found by the invoice's
    // key in the list's present order (the nearest row when it is gone; the start when the
    // list was empty).
    db::Dataset& ReopenInvoiceList();
    // The lines of one invoice for the list's detail panel.
    db::Dataset& OpenInvoiceListLines(const InvoiceKey& key);
    void CloseInvoiceListLines();
    db::Dataset& InvoiceListLines();
    // UNP, "-", year, "-", number with zeros to 10 digits (never cut).
    static QString FullInvoiceNumber(const QString& unp, qint64 year, qint64 number);
    // One invoice as its XML document reads it: the header from the invoice list's row of
    // that key (the cursor stays where it is), the consignors, consignees, documents and
    // lines with their marks from the invoice tables (main thread). Throws db::DbError when
    // the list does not show the invoice, or from the database.
    InvoiceForXml ReadInvoiceForXml(const InvoiceKey& key);

    // The visible row of the list with the key (the current row first); -1: none.
    int Position(const InvoiceKey& key) const;
    // The error of a keyed write that did not find the invoice, naming it by its full number.
    EInvoiceChangedElsewhereException ChangedElsewhere(const InvoiceKey& key) const;

private:
    // Field definitions and calculated fields of the invoice list; run once by the constructor.
    void SetupInvoiceList();
    // OnCalcFields of the invoice list: fullNumber, fullvendor, invoicesType, status,
    // ForeingStatus of the current row. Runs in the thread that loads the list.
    static void invoicesSelQCalcFields(db::Dataset& ds);

    dm_detail::Queries* q_;
    const EnterpriseData& enterprises_;
};

// The key of the invoice on the current row of the invoice list (or a set of its columns);
// throws db::DbError when a key column is missing or out of range.
InvoiceKey InvoiceListKey(db::Dataset& list);
// The same for a visible row of the list by its position; the cursor stays where it is.
InvoiceKey InvoiceListKey(const db::Dataset& list, int position);
