#pragma once
// The table of the T-SQL functions the translator accepts: what each becomes on SQLite,
// what its arguments are converted to and what type it gives. Operators are written in
// ExpressionEmitter.cpp by their operands' types; both are listed by acceptedConstructs().

#include <QString>

namespace tsql::detail {

// What an argument is brought to before the SQLite function sees it.
enum class ArgKind : unsigned char {
    Any,      // as it is
    Text,     // a character value: numbers are converted as SQL Server converts them to varchar
    Integer,  // an integer: a text is converted strictly
    Date,     // a date: a text is read as the session's DATEFORMAT reads it
    Number,   // a number as it is; a text is refused
};

// The type of the call's result.
enum class ResultKind : unsigned char {
    Int,
    BigInt,
    DateTime,
    TextOfFirst,  // the first argument's character type
    LongText,     // varchar(8000) or nvarchar(4000) after the first argument
    SameAsFirst,
    Special,      // decided by the function's own rule in FunctionEmitter.cpp
};

// Functions whose translation has logic of its own.
enum class Special : unsigned char { None, IsNull, Coalesce, Round, Count, MinMax, Sum };

struct FunctionRow {
    const char* tsql;       // upper case
    int minArgs;
    int maxArgs;
    const char* sqlite;     // the SQLite function
    ArgKind args[3];        // per argument; the last one stands for the rest
    ResultKind result;
    Special special;
    const char* meaning;    // what the SQLite side does, for the table of constructs
};

// The row of a function by its upper-case name; null when the translator does not know it.
const FunctionRow* findFunction(const QString& upperName);

} // namespace tsql::detail
