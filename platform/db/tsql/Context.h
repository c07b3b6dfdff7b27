#pragma once
// What the statements of one batch are translated with: the database and the run as the
// environment tells them, the batch's variables, the temporary tables the batch makes, and
// the facts the translation used. One batch's translation, on one thread.

#include "Environment.h"
#include "SqlType.h"

#include <QHash>
#include <vector>

namespace tsql::detail {

class Context {
public:
    explicit Context(const Environment* env) : env_(env) {}

    // Columns of a table the text names; a temporary table made earlier in the batch is
    // known from its definition, any other is asked of the environment.
    std::vector<CatalogueColumn> columns(const QString& schema, const QString& name);
    SqlType parameterType(const QString& name);
    SqlType variableType(const QString& name) const { return vars_.value(name); }
    void declare(const QString& name, const SqlType& type) { vars_.insert(name, type); }
    void tableMade(const QString& name, std::vector<CatalogueColumn> columns) { local_.insert(name.toLower(), std::move(columns)); }
    void tableDropped(const QString& name) { local_.remove(name.toLower()); }
    std::vector<Fact> takeFacts() { return std::move(facts_); }

private:
    void note(Fact f);

    const Environment* env_;
    QHash<QString, SqlType> vars_;                                // "@name" -> declared type
    QHash<QString, std::vector<CatalogueColumn>> local_;          // "#name" -> columns
    std::vector<Fact> facts_;
};

} // namespace tsql::detail
