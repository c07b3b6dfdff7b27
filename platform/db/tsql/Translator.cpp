// The translator's entry points: a batch translated once per distinct text and set of
// answers, and one statement rewritten.
#include "Translator.h"

#include "TranslatorParts.h"

#include <mutex>

namespace tsql {

bool Fact::holdsIn(const Environment& env) const
{
    return parameter ? env.parameterType(name) == type : env.columns(schema, name) == columns;
}

bool Program::holdsIn(const Environment* env) const
{
    for (const Fact& f : facts)
        if (!env || !f.holdsIn(*env))
            return false;
    return true;
}

Program translateUncached(const QString& batch, const Environment* env)
{
    detail::Context ctx(env);
    Program p;
    p.nodes = detail::parseBatch(batch, ctx);
    p.facts = ctx.takeFacts();
    return p;
}

std::shared_ptr<const Program> translate(const QString& batch, const Environment* env)
{
    // A text keeps a few translations: one per set of answers seen (a parameter bound to a
    // value one run and to NULL the next, a table made again with other columns).
    constexpr qsizetype kVariants = 8;
    static std::mutex m;
    static QHash<QString, QList<std::shared_ptr<const Program>>> cache;
    QList<std::shared_ptr<const Program>> known;
    {
        std::lock_guard lock(m);
        known = cache.value(batch);
    }
    for (const auto& p : known) // asked outside the lock: the environment may run statements
        if (p->holdsIn(env))
            return p;
    auto program = std::make_shared<const Program>(translateUncached(batch, env));
    std::lock_guard lock(m);
    QList<std::shared_ptr<const Program>>& variants = cache[batch];
    variants.prepend(program);
    if (variants.size() > kVariants)
        variants.removeLast();
    return program;
}

QString rewriteStatement(const QString& statement, const Environment* env)
{
    detail::Tokens v;
    for (Token& t : tokenize(statement))
        if (!t.isTrivia())
            v.push_back(std::move(t));
    detail::Context ctx(env);
    return detail::rewriteToSql(std::move(v), ctx);
}

} // namespace tsql
