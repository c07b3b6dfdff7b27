// The translation context of one batch: tables, parameters and the facts the translation used.
#include "Context.h"

namespace tsql::detail {

// Records a fact once. A later fact with the same parameter flag, schema and name (schema and name
// compared case-insensitively) is dropped, even if its columns or type differ, so takeFacts
// reports what the first lookup saw.
void Context::note(Fact f)
{
    for (const Fact& known : facts_)
        if (known.parameter == f.parameter && known.schema.compare(f.schema, Qt::CaseInsensitive) == 0
            && known.name.compare(f.name, Qt::CaseInsensitive) == 0)
            return;
    facts_.push_back(std::move(f));
}

std::vector<CatalogueColumn> Context::columns(const QString& schema, const QString& name)
{
    // A #name with no schema, or with schema temp, is found among the tables made earlier in this
    // batch, keyed in lower case. Such a hit is not noted as a fact.
    if (name.startsWith(u'#') && (schema.isEmpty() || schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0))
        if (const auto it = local_.constFind(name.toLower()); it != local_.cend())
            return it.value();
    // With no environment nothing can be looked up: the result is empty and no fact is noted.
    if (!env_)
        return {};
    std::vector<CatalogueColumn> cols = env_->columns(schema, name);
    note(Fact{false, schema, name, cols, SqlType()});
    return cols;
}

SqlType Context::parameterType(const QString& name)
{
    if (!env_)
        return {};
    const SqlType t = env_->parameterType(name);
    note(Fact{true, QString(), name, {}, t});
    return t;
}

} // namespace tsql::detail
