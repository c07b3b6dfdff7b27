// The translator's entry points: a batch translated once per distinct text, and one statement rewritten.
#include "Translator.h"

#include "TranslatorParts.h"

#include <mutex>

namespace tsql {

Program translateUncached(const QString& batch)
{
    return Program{detail::parseBatch(detail::plannedForSqlite(batch))};
}

std::shared_ptr<const Program> translate(const QString& batch)
{
    static std::mutex m;
    static QHash<QString, std::shared_ptr<const Program>> cache;
    {
        std::lock_guard lock(m);
        if (auto it = cache.constFind(batch); it != cache.cend())
            return it.value();
    }
    auto program = std::make_shared<const Program>(translateUncached(batch));
    std::lock_guard lock(m);
    cache.insert(batch, program);
    return program;
}

QString rewriteStatement(const QString& statement)
{
    detail::Tokens v;
    for (Token& t : tokenize(statement))
        if (!t.isTrivia())
            v.push_back(std::move(t));
    return detail::rewriteToSql(std::move(v));
}

} // namespace tsql
