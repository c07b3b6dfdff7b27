// The translator's token helpers: matching brackets, function names, literals, refusals.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

// The tokens [from, from + count) as the text wrote them, near enough to find it: a blank
// between tokens except around '.', inside parentheses and before ','.
QString fragment(const Tokens& v, size_t from, size_t count = 8)
{
    QString s;
    for (size_t i = from; i < v.size() && i < from + count; ++i) {
        // Any word before '(' counts as tight here, not only function names as in toSqlText, since
        // a fragment only has to be found in the text.
        const bool tight = i == from || v[i].isOp(".") || v[i].isOp(",") || v[i].isOp(")") || v[i - 1].isOp(".")
                           || v[i - 1].isOp("(") || (v[i].isOp("(") && v[i - 1].kind == TokenKind::Word);
        if (!tight)
            s += u' ';
        s += v[i].kind == TokenKind::Param ? u':' + v[i].text : v[i].text;
    }
    return s;
}

} // namespace

Token word(const QString& text) { return Token{TokenKind::Word, text, -1, -1}; }
Token op(const QString& text) { return Token{TokenKind::Operator, text, -1, -1}; }
Token stringLiteral(const QString& text)
{
    // Quotes inside are doubled: O'Brien becomes 'O''Brien'.
    return Token{TokenKind::String, u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'', -1, -1};
}

bool isTextType(const Token& t)
{
    return isWordAny(t, {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"});
}

bool isWordAny(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::Quoted; }

[[noreturn]] void refuse(const QString& what, const Tokens& v, size_t at, size_t count)
{
    const int line = at < v.size() ? v[at].line : -1;
    throw Error(QStringLiteral("%1 (строка %2): %3").arg(what).arg(line + 1).arg(fragment(v, at, count)), line);
}

// Index of the ')' matching the '(' at i.
size_t closeParen(const Tokens& v, size_t i)
{
    // Depth counts from i itself, so v[i] must be the '(' being matched; running off the end
    // refuses instead of returning an index.
    int depth = 0;
    for (size_t k = i; k < v.size(); ++k) {
        if (v[k].isOp("("))
            ++depth;
        else if (v[k].isOp(")") && --depth == 0)
            return k;
    }
    refuse(QStringLiteral("Нет закрывающей скобки"), v, i);
}

bool isFunctionName(const Tokens& v, size_t i)
{
    static const char* notFunctions[] = {"IN", "EXISTS", "VALUES", "AS", "ON", "AND", "OR", "NOT", "WHERE",
                                         "FROM", "SELECT", "JOIN", "INTO", "TABLE", "WHEN", "THEN", "ELSE",
                                         "IS", "BETWEEN", "LIKE", "SET", "BY", "UNION", "ALL", "RETURN"};
    // A keyword before '(' as in IN (...) or VALUES (...) is no call, so toSqlText writes a blank
    // there but none in fn(.
    if (v[i].kind != TokenKind::Word || i + 1 >= v.size() || !v[i + 1].isOp("("))
        return false;
    for (const char* w : notFunctions)
        if (v[i].isWord(w))
            return false;
    return true;
}

} // namespace tsql::detail
