// What T-SQL's '+' means for an operand: a text, a number or unknown, from literals, types and functions.
#include "TranslatorParts.h"

namespace tsql::detail {

bool isTextType(const Token& t)
{
    return isWordAny(t, {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"});
}

// A text operand makes the chain a text join, as the texts write them ('0000' + x).
Operand combine(Operand a, Operand b)
{
    if (a == Operand::Text || b == Operand::Text)
        return Operand::Text;
    return a == Operand::Number || b == Operand::Number ? Operand::Number : Operand::Unknown;
}

// '-' '*' '/' '%' give a number whatever their operands are.
bool isArithmetic(const Token& t) { return t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%"); }

namespace {

Operand typeNamed(const Token& t)
{
    if (isTextType(t))
        return Operand::Text;
    if (isWordAny(t, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "BIT", "DECIMAL", "NUMERIC", "MONEY",
                      "SMALLMONEY", "FLOAT", "REAL"}))
        return Operand::Number;
    return Operand::Unknown; // datetime among others: its '+' is neither a text join nor a plain sum
}

// Functions by the type of their result; an argument function takes its arguments' type.
const char* const kTextFunctions[] = {"RIGHT", "LEFT", "SUBSTRING", "LTRIM", "RTRIM", "UPPER", "LOWER",
                                      "REPLACE", "STR", "REPLICATE", "SPACE", "CHAR", "NCHAR"};
const char* const kNumberFunctions[] = {"LEN", "DATALENGTH", "YEAR", "MONTH", "DAY", "COUNT", "SUM", "AVG",
                                        "ABS", "ROUND", "CEILING", "FLOOR", "SIGN", "CHARINDEX", "PATINDEX",
                                        "ISNUMERIC", "DATEDIFF", "SCOPE_IDENTITY"};
const char* const kArgumentFunctions[] = {"ISNULL", "COALESCE", "IFNULL", "NULLIF", "MAX", "MIN"};

bool isWordIn(const Token& t, const auto& words)
{
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Last index of the operand that starts at i, within an expression ending at e.
size_t operandEndWithin(const Tokens& v, size_t i, size_t e)
{
    if (v[i].isOp("("))
        return closeParen(v, i);
    if (v[i].isWord("CASE"))
        return caseEnd(v, i);
    if (isFunctionName(v, i))
        return closeParen(v, i + 1);
    size_t j = i;
    while (j + 2 <= e && v[j + 1].isOp(".") && isName(v[j + 2]))
        j += 2;
    return j;
}

// Type of the expression [s, e] for '+': its operands at the outer level up to the first
// operator that is neither '+' nor arithmetic (a comparison, AS, a keyword).
Operand expressionType(const Tokens& v, size_t s, size_t e, const VarTypes& vars)
{
    Operand out = Operand::Unknown;
    bool arithmetic = false;
    size_t i = s;
    while (i <= e) {
        if (v[i].isOp("+") || v[i].isOp("-")) { // a sign
            arithmetic = arithmetic || v[i].isOp("-");
            ++i;
            continue;
        }
        const size_t end = operandEndWithin(v, i, e);
        out = combine(out, operandType(v, i, end, vars));
        i = end + 1;
        if (i > e)
            break;
        if (isArithmetic(v[i]))
            arithmetic = true;
        else if (!v[i].isOp("+"))
            break;
        ++i;
    }
    return arithmetic ? combine(out, Operand::Number) : out;
}

// Type of the arguments of the call whose '(' is at `open`, taken together.
Operand argumentsType(const Tokens& v, size_t open, const VarTypes& vars)
{
    const size_t close = closeParen(v, open);
    Operand out = Operand::Unknown;
    size_t argStart = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k <= close; ++k) {
        if (k < close && (v[k].isOp("(") || v[k].isWord("CASE")))
            ++depth;
        else if (k < close && (v[k].isOp(")") || v[k].isWord("END")))
            --depth;
        else if ((depth == 0 && v[k].isOp(",")) || k == close) {
            if (k > argStart)
                out = combine(out, expressionType(v, argStart, k - 1, vars));
            argStart = k + 1;
        }
    }
    return out;
}

// Type of a CASE [s, e] (e its END): its THEN and ELSE branches taken together.
Operand caseType(const Tokens& v, size_t s, size_t e, const VarTypes& vars)
{
    Operand out = Operand::Unknown;
    bool inBranch = false;
    size_t branch = s + 1;
    int depth = 0;
    for (size_t k = s + 1; k <= e; ++k) {
        const Token& t = v[k];
        if (k == e || (depth == 0 && isWordAny(t, {"WHEN", "THEN", "ELSE"}))) {
            if (inBranch && k > branch)
                out = combine(out, expressionType(v, branch, k - 1, vars));
            inBranch = t.isWord("THEN") || t.isWord("ELSE");
            branch = k + 1;
            continue;
        }
        if (t.isOp("(") || t.isWord("CASE"))
            ++depth;
        else if (t.isOp(")") || t.isWord("END"))
            --depth;
    }
    return out;
}

// Type of a scalar subquery "( SELECT item ... )" [s, e]: that of its first item.
Operand subqueryType(const Tokens& v, size_t s, size_t e, const VarTypes& vars)
{
    size_t a = s + 2;
    if (a < e && isWordAny(v[a], {"DISTINCT", "ALL"}))
        ++a;
    if (a < e && v[a].isWord("TOP"))
        a += 2;
    return a < e ? expressionType(v, a, e - 1, vars) : Operand::Unknown;
}

} // namespace

// Type of the operand [s, e] for T-SQL's '+'.
Operand operandType(const Tokens& v, size_t s, size_t e, const VarTypes& vars)
{
    const Token& t = v[s];
    if (t.kind == TokenKind::String)
        return Operand::Text;
    if (t.kind == TokenKind::Number)
        return Operand::Number;
    if (t.kind == TokenKind::Variable) {
        const auto it = vars.constFind(t.text.toLower());
        return it == vars.cend() ? Operand::Unknown : typeNamed(word(it.value()));
    }
    if (t.isOp("(") && e > s + 1)
        return v[s + 1].isWord("SELECT") ? subqueryType(v, s, e, vars) : expressionType(v, s + 1, e - 1, vars);
    if (t.isWord("CAST") && isFunctionName(v, s)) {
        int depth = 0;
        for (size_t k = s + 1; k <= e; ++k) {
            if (v[k].isOp("("))
                ++depth;
            else if (v[k].isOp(")"))
                --depth;
            else if (depth == 1 && v[k].isWord("AS") && k + 1 <= e)
                return typeNamed(v[k + 1]);
        }
        return Operand::Unknown;
    }
    if (t.isWord("CONVERT") && isFunctionName(v, s)) // CONVERT(type, x)
        return s + 2 <= e ? typeNamed(v[s + 2]) : Operand::Unknown;
    if (isFunctionName(v, s)) {
        if (isWordIn(t, kTextFunctions))
            return Operand::Text;
        if (isWordIn(t, kNumberFunctions))
            return Operand::Number;
        if (isWordIn(t, kArgumentFunctions))
            return argumentsType(v, s + 1, vars);
        return Operand::Unknown;
    }
    if (t.isWord("CASE"))
        return caseType(v, s, e, vars);
    return Operand::Unknown;
}

} // namespace tsql::detail
