#pragma once
// The names a clause of a statement sees: the sources of its FROM clause, those of the
// statements it is nested in and, for ORDER BY, the select's own columns; a column
// reference's declared type is looked up through them.

#include "TranslatorParts.h"

namespace tsql::detail {

// A source of columns in a FROM clause: its qualifier and its columns.
struct Source {
    QString qualifier;                 // lower case: the alias, else the table's name
    std::vector<OutputColumn> columns;
};

struct Scope {
    const Scope* outer = nullptr;
    std::vector<Source> sources;
    const std::vector<OutputColumn>* aliases = nullptr; // the select's own columns (ORDER BY)
};

// The declared type of a column reference; Unknown where the name is not found or is
// found twice.
SqlType columnType(const Expr& e, const Scope* s, bool orderBy);

} // namespace tsql::detail
