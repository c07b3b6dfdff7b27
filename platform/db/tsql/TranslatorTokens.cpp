// The translator's token helpers: matching brackets, operands, function names, refusals.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

// The tokens [from, from + count) as the text wrote them, near enough to find it: a blank
// between tokens except around '.', inside parentheses and before ','.
QString fragment(const Tokens& v, size_t from, size_t count = 8)
{
    QString s;
    for (size_t i = from; i < v.size() && i < from + count; ++i) {
        const bool tight = i == from || v[i].isOp(".") || v[i].isOp(",") || v[i].isOp(")") || v[i - 1].isOp(".")
                           || v[i - 1].isOp("(") || (v[i].isOp("(") && v[i - 1].kind == TokenKind::Word);
        if (!tight)
            s += u' ';
        s += v[i].kind == TokenKind::Param ? u':' + v[i].text : v[i].text;
    }
    return s;
}

// Index of the '(' matching the ')' at i.
size_t openParen(const Tokens& v, size_t i)
{
    int depth = 0;
    for (size_t k = i + 1; k-- > 0;) {
        if (v[k].isOp(")"))
            ++depth;
        else if (v[k].isOp("(") && --depth == 0)
            return k;
    }
    refuse(QStringLiteral("Нет открывающей скобки"), v, i);
}

// Index of the CASE opened by the END at i.
size_t caseStart(const Tokens& v, size_t i)
{
    int depth = 0;
    for (size_t k = i + 1; k-- > 0;) {
        if (v[k].isWord("END"))
            ++depth;
        else if (v[k].isWord("CASE") && --depth == 0)
            return k;
    }
    refuse(QStringLiteral("END без CASE"), v, i);
}

} // namespace

Token word(const QString& text) { return Token{TokenKind::Word, text, -1, -1}; }
Token op(const QString& text) { return Token{TokenKind::Operator, text, -1, -1}; }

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
    int depth = 0;
    for (size_t k = i; k < v.size(); ++k) {
        if (v[k].isOp("("))
            ++depth;
        else if (v[k].isOp(")") && --depth == 0)
            return k;
    }
    refuse(QStringLiteral("Нет закрывающей скобки"), v, i);
}

// Index of the END closing the CASE at i.
size_t caseEnd(const Tokens& v, size_t i)
{
    int depth = 0;
    for (size_t k = i; k < v.size(); ++k) {
        if (v[k].isWord("CASE"))
            ++depth;
        else if (v[k].isWord("END") && --depth == 0)
            return k;
    }
    refuse(QStringLiteral("CASE без END"), v, i);
}

bool isFunctionName(const Tokens& v, size_t i)
{
    static const char* notFunctions[] = {"IN", "EXISTS", "VALUES", "AS", "ON", "AND", "OR", "NOT", "WHERE",
                                         "FROM", "SELECT", "JOIN", "INTO", "TABLE", "WHEN", "THEN", "ELSE",
                                         "IS", "BETWEEN", "LIKE", "SET", "BY", "UNION", "ALL", "RETURN"};
    if (v[i].kind != TokenKind::Word || i + 1 >= v.size() || !v[i + 1].isOp("("))
        return false;
    for (const char* w : notFunctions)
        if (v[i].isWord(w))
            return false;
    return true;
}

// Start of the operand that ends just before index k (k is a binary operator).
size_t operandStart(const Tokens& v, size_t k)
{
    if (k == 0)
        refuse(QStringLiteral("Нет левого операнда"), v, k);
    size_t j = k - 1;
    if (v[j].isOp(")")) {
        j = openParen(v, j);
        if (j > 0 && isFunctionName(v, j - 1))
            --j;
    } else if (v[j].isWord("END")) {
        j = caseStart(v, j);
    } else {
        while (j >= 2 && v[j - 1].isOp(".") && isName(v[j - 2]))
            j -= 2;
    }
    return j;
}

// Last index of the operand that starts just after index k.
size_t operandEnd(const Tokens& v, size_t k)
{
    size_t j = k + 1;
    if (j >= v.size())
        refuse(QStringLiteral("Нет правого операнда"), v, k);
    if (v[j].isOp("("))
        return closeParen(v, j);
    if (v[j].isWord("CASE"))
        return caseEnd(v, j);
    if (isFunctionName(v, j))
        return closeParen(v, j + 1);
    while (j + 2 < v.size() && v[j + 1].isOp(".") && isName(v[j + 2]))
        j += 2;
    return j;
}

} // namespace tsql::detail
