/*
 * Finds the SQL Server type of a column reference by searching a statement's scopes from the
 * innermost outward, matching column names without regard to case.
 */
#include "Scope.h"

namespace tsql::detail {

namespace {

// The first column whose name matches wins, so a source with two columns of the same name yields
// the first.
const OutputColumn* findColumn(const std::vector<OutputColumn>& cols, const QString& name)
{
    for (const OutputColumn& c : cols)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

SqlType columnType(const Expr& e, const Scope* s, bool orderBy)
{
    const QString col = unquoted(e.name.back());
    // A qualified name looks only at the first source, nearest scope first, whose qualifier equals
    // the lower-cased qualifier; a column missing there, or no such source, gives an unknown type.
    if (e.name.size() >= 2) {
        const QString qual = unquoted(e.name[e.name.size() - 2]).toLower();
        for (const Scope* sc = s; sc; sc = sc->outer)
            for (const Source& src : sc->sources)
                if (src.qualifier == qual) {
                    const OutputColumn* c = findColumn(src.columns, col);
                    return c ? c->type : SqlType();
                }
        return {};
    }
    // In ORDER BY the select's own output aliases are tried before any source column.
    if (orderBy && s && s->aliases)
        if (const OutputColumn* c = findColumn(*s->aliases, col))
            return c->type;
    for (const Scope* sc = s; sc; sc = sc->outer) {
        const OutputColumn* found = nullptr;
        int hits = 0;
        for (const Source& src : sc->sources)
            if (const OutputColumn* c = findColumn(src.columns, col)) {
                found = c;
                ++hits;
            }
        // A name found in exactly one source of a scope takes its type; found in two or more it is
        // ambiguous and unknown with no outer search; found in none, the next outer scope is
        // tried.
        if (hits == 1)
            return found->type;
        if (hits > 1)
            return {};
    }
    return {};
}

} // namespace tsql::detail
