#pragma once
// The data module's side of the line price rules (PriceRules.h) and the document totals:
// the field definitions of the line queries, their calculated prices, and the calculated
// totals of the document queries with the zero-quantity warnings those collect.
//
// Threads. The document queries are loaded by the document-list worker or, in tests and
// tools, by any thread; their totals run in that thread. Each side's totals read their
// lines through a line query of their own (TotalsLinesQ, TotalsLinesQBuh), never the
// shared SpecQ / SpecQBuh, which belong to the main thread (invoice preparation); the
// document query is one object loaded by one thread at a time, and its totals' line query
// keeps the same discipline. The price flag is one PriceContext per document, local to the
// call.

#include "DataKinds.h"
#include "Dataset.h"
#include "PriceRules.h"

#include <QString>
#include <functional>

namespace db { class Query; }
namespace dm_detail { struct Queries; }
class Operator;

class DocumentPrices {
public:
    // Defines the line queries' fields and the document queries' calculated totals.
    explicit DocumentPrices(dm_detail::Queries& queries);

    // OnCalcFields of the line queries: the price rules of the current line, with the header
    // values of the current row of the side's document query (preparation positions it
    // first) and the price flag as the line before left it; the flag as this line leaves it
    // goes back into `priceIncludesVat`. A zero quantity has `op` told of it before the
    // line's values are stored. Main thread only.
    void SpecQCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op);
    void SpecQBuhCalcFields(db::Dataset& DataSet, bool& priceIncludesVat, Operator& op);

    // OnCalcFields of the document queries: the totals of the row being loaded, in whichever
    // thread loads the document query. Each call runs the side's own line query with its own
    // price flag, so a worker shares no query object and no flag with the main thread. The
    // document's zero-quantity lines go to `warn` (the warning's text, how many lines) once
    // its lines are read, before its totals are stored. A database error of the line query
    // passes out to whoever loads the document query.
    using ZeroQuantityWarning = std::function<void(const QString& text, int lines)>;
    void DocumentTotals(DocSide side, db::Dataset& DataSet, const ZeroQuantityWarning& warn);

    // Field definitions of a line query of either kind (also for the totals' own copies).
    static void DefineSpecQFields(db::Query& q);
    static void DefineSpecQBuhFields(db::Query& q);

private:
    dm_detail::Queries* q_;
};

// ---- Reading the rules' inputs from the data module's datasets ----
// Values convert as the fields' types do: Null reads as 0 / false / the empty text; a value
// that cannot be read (junk text in a money column) throws db::DbError, as Field does.
namespace prices {
// The header values of the current row of DataQ or DataQBuh.
DocumentHeader readDocumentHeader(const db::Dataset& doc);
// The rules' inputs of the current line of SpecQ or SpecQBuh, with the header values of
// `header`.
LineInput readLineInput(const db::Dataset& lines, const LineInput& header);
} // namespace prices
