// The table of functions and operators the translator accepts, one row each. A function
// that is not here is refused with the fragment that calls it.
#include "Constructs.h"

#include "Translator.h"

#include <vector>

namespace tsql::detail {

namespace {

using A = ArgKind;
using R = ResultKind;
using S = Special;

// One row per function the translator accepts: its upper-case T-SQL name, the minimum and maximum
// argument counts, the SQLite function written in its place, the kinds its arguments are brought
// to, the result kind, its special handling and the text shown in the list of constructs. Only
// three argument kinds are stored. Entries left out of a short brace list are value-initialised to
// Any, the enum's first member. Every later argument uses the third entry, so COALESCE's lone
// {A::Any} covers all of its up to 64 arguments.
const FunctionRow kFunctions[] = {
    // name, args, SQLite function, argument kinds, result, special, meaning
    {"ISNULL", 2, 2, "ifnull", {A::Any, A::Any}, R::Special, S::IsNull,
     "ifnull(a, b converted to a's type, a text cut to a's length); the type of a"},
    {"COALESCE", 2, 64, "coalesce", {A::Any}, R::Special, S::Coalesce,
     "coalesce(...) with each argument converted to the type of highest precedence"},
    {"LEN", 1, 1, "tsql_len", {A::Text}, R::Int, S::None, "characters without the trailing blanks"},
    {"LEFT", 2, 2, "tsql_left", {A::Text, A::Integer}, R::TextOfFirst, S::None,
     "the first n characters; the whole text past its length; a negative n fails"},
    {"RIGHT", 2, 2, "tsql_right", {A::Text, A::Integer}, R::TextOfFirst, S::None,
     "the last n characters; the whole text past its length; a negative n fails"},
    {"SUBSTRING", 3, 3, "tsql_substring", {A::Text, A::Integer, A::Integer}, R::TextOfFirst, S::None,
     "positions before 1 count towards the length; a negative length fails"},
    {"UPPER", 1, 1, "tsql_upper", {A::Text}, R::TextOfFirst, S::None, "upper case over all of Unicode"},
    {"LOWER", 1, 1, "tsql_lower", {A::Text}, R::TextOfFirst, S::None, "lower case over all of Unicode"},
    {"LTRIM", 1, 1, "ltrim", {A::Text}, R::TextOfFirst, S::None, "leading blanks removed"},
    {"RTRIM", 1, 1, "rtrim", {A::Text}, R::TextOfFirst, S::None, "trailing blanks removed"},
    {"REPLACE", 3, 3, "tsql_replace", {A::Text, A::Text, A::Text}, R::LongText, S::None,
     "occurrences found under the case-insensitive collation TSQL_CI"},
    {"REPLICATE", 2, 2, "tsql_replicate", {A::Text, A::Integer}, R::LongText, S::None,
     "the text n times; a negative n gives NULL; typed as its text"},
    {"SPACE", 1, 1, "tsql_space", {A::Integer}, R::LongText, S::None, "n blanks; a negative n gives NULL"},
    {"YEAR", 1, 1, "tsql_year", {A::Date}, R::Int, S::None, "the year of a date"},
    {"MONTH", 1, 1, "tsql_month", {A::Date}, R::Int, S::None, "the month of a date"},
    {"DAY", 1, 1, "tsql_day", {A::Date}, R::Int, S::None, "the day of a date"},
    {"GETDATE", 0, 0, "tsql_getdate", {A::Any}, R::DateTime, S::None, "local time"},
    {"ISNUMERIC", 1, 1, "tsql_isnumeric", {A::Any}, R::Int, S::None, "1 for a text T-SQL reads as a number"},
    {"ABS", 1, 1, "abs", {A::Number}, R::SameAsFirst, S::None, "the magnitude"},
    {"ROUND", 2, 3, "tsql_round_to", {A::Number, A::Integer, A::Integer}, R::Special, S::Round,
     "half away from zero (truncation with a third argument) at the type's scale; overflow fails"},
    {"COUNT", 1, 1, "count", {A::Any}, R::Int, S::Count, "count(*), count(x), count(DISTINCT x)"},
    {"MAX", 1, 1, "max", {A::Any}, R::SameAsFirst, S::MinMax, "texts compared under TSQL_CI"},
    {"MIN", 1, 1, "min", {A::Any}, R::SameAsFirst, S::MinMax, "texts compared under TSQL_CI"},
    {"SUM", 1, 1, "sum", {A::Number}, R::Special, S::Sum, "exact at the decimal's scale; int overflow fails"},
    {"OBJECT_ID", 1, 2, "tsql_object_id", {A::Text, A::Text}, R::Int, S::None,
     "rowid of the table in sqlite_master (#x in temp); NULL when absent"},
    {"SCOPE_IDENTITY", 0, 0, "last_insert_rowid", {A::Any}, R::BigInt, S::None, "the last identity"},
    {"QELGETPRUCH", 1, 1, "qelgetpruch", {A::Any}, R::Int, S::None, "Buh.dbo.qelGetPrUch: the retail-price flag"},
};

} // namespace

// A linear scan comparing the caller's name exactly with each row's tsql field. A lower- or
// mixed-case name matches nothing, so the caller must upper-case it first. The pointer returned
// refers into the static table and stays valid for the program's life.
const FunctionRow* findFunction(const QString& upperName)
{
    for (const FunctionRow& r : kFunctions)
        if (upperName == QLatin1String(r.tsql))
            return &r;
    // A null result is what callExpr turns into a refusal that names the function and marks its
    // call.
    return nullptr;
}

} // namespace tsql::detail

namespace tsql {

// Builds the list of accepted constructs once and returns it by reference. It holds the operators
// written here by hand, followed by one row per function in kFunctions, in table order. The
// function-local static is initialised on the first call; C++11 makes that initialisation happen
// once even when threads race, and the vector lives until the program exits.
const std::vector<Construct>& acceptedConstructs()
{
    static const std::vector<Construct> table = [] {
        std::vector<Construct> out = {
            {"a + b (texts)", "a || b", "joined"},
            {"a + b (numbers)", "a + b", "int types checked for overflow (tsql_range), decimals exact at the result's scale (tsql_dec)"},
            {"text + number, number + text", "tsql_convert(text, 'number type', ...) + b", "the text converted strictly to the number's type"},
            {"a - b, a * b", "a - b, a * b", "as + of numbers; a text converted to the other operand's number type"},
            {"a / b (integers, float)", "a / tsql_nonzero(b)", "integer division truncates; division by zero fails"},
            {"a % b (integers)", "a % tsql_nonzero(b)", "the remainder takes the dividend's sign; by zero fails"},
            {"-a, +a", "-a, a", "numbers only"},
            {"a & b, a | b, ~a (integers)", "the same", "SQLite's own on the same values"},
            {"a = b, <>, !=, <, >, <=, >=, !<, !> (texts)", "a COLLATE TSQL_CI op b", "case-insensitive, trailing blanks ignored; != as <>, !< as >=, !> as <="},
            {"comparisons of a text with a number or a date", "the text converted to the other type", "as SQL Server's precedence converts it"},
            {"a [NOT] BETWEEN b AND c", "the same", "as the comparisons"},
            {"a [NOT] IN (list), a [NOT] IN (SELECT ...)", "the same", "as the comparisons"},
            {"a [NOT] LIKE b [ESCAPE c]", "like(b, a[, c])", "T-SQL patterns ([...] classes) under TSQL_CI"},
            {"a IS [NOT] NULL, [NOT] EXISTS (SELECT ...), AND, OR, NOT", "the same", ""},
            {"CASE ... END", "CASE ... END", "each branch converted to the type of highest precedence; a simple CASE compares as = does"},
            {"CAST(x AS t), CONVERT(t, x)", "tsql_convert(x, 't', 'type of x')", "length, precision and scale kept; left out where SQLite's value is already T-SQL's"},
            {"CAST(x AS bit)", "tsql_bit(x)", "0 or 1"},
            {"CAST(text AS datetime)", "tsql_datetime(x)", "read under the session's DATEFORMAT"},
            {"SELECT TOP n", "SELECT ... LIMIT n", ""},
            {"alias = value in a select list", "value AS alias", ""},
            {"UPDATE a SET ... FROM t a JOIN ...", "UPDATE t AS a SET ... WHERE a.rowid IN (SELECT a.rowid FROM ...)", "the joins keep their meaning"},
        };
        // Each function row shows its T-SQL name, the SQLite function and its meaning. Argument
        // and result kinds are not shown.
        for (const detail::FunctionRow& r : detail::kFunctions)
            out.push_back({r.tsql, r.sqlite, r.meaning});
        return out;
    }();
    return table;
}

} // namespace tsql
