#pragma once
// "Сформировать .xml": writes every picked invoice of the invoice list as one e-invoice XML
// file, named by its full number, into the export folder of Vorn.ini. Main thread only.

#include "Operator.h"

#include <QDate>

class TDM;
namespace db {
class Dataset;
}

// Runs the export over the rows of `list` (the data module's invoice list, TDM::InvoiceList(),
// whose rows are read through `dm`) in the order it shows them; rows whose `pick` is set are
// exported, each invoice once even when it is listed on several rows. Settings are read from
// Vorn.ini in `dm.exeDir()`. Every message goes to `op`, and its progress gets the run's
// percent (0..100) for every row of the list. The run closes with "Операция завершена
// успешно. Счёт-фактур выгружено: " and the count when every picked invoice got its file,
// else with a warning that counts the files written and the invoices refused. A file that
// cannot be written whole (a full disk) ends the run at once with one message naming the
// file, the cause and the count written; the file is then absent, or an earlier one of that
// name intact. No summary when the export folder is missing. The list stays on the row
// where the run stopped.
// `issued`: the date written as dateIssuance; an invalid date means today.
// Returns the number of files written. Throws (without the summary) when Vorn.ini cannot be
// read (ini::IniError), or when a key column of the list or the refund check fails
// (db::DbError): errors outside the handling of one invoice, for the caller's error box.
int ExportInvoices(db::Dataset& list, TDM& dm, Operator& op, const QDate& issued = QDate());
