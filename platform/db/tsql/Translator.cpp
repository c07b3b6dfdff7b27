#include "Translator.h"

#include "Token.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <mutex>
#include <vector>

namespace tsql {

namespace {

using Tokens = std::vector<Token>;

// Declared types of a batch's variables ("int", "varchar"), by lower-case name with its '@'.
using VarTypes = QHash<QString, QString>;

// ---------------------------------------------------------------------------------------
// Token helpers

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

[[noreturn]] void refuse(const QString& what, const Tokens& v, size_t at, size_t count = 8)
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

bool isTextType(const Token& t)
{
    return isWordAny(t, {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"});
}

// What T-SQL's '+' does with an operand: joins texts or adds numbers. SQLite's '+' only
// adds (and 'a' + 'b' is 0), so the translator must know which; Unknown is an operand whose
// declared type it cannot see (a column, a parameter).
enum class Operand { Unknown, Text, Number };

// A text operand makes the chain a text join, as the texts write them ('0000' + x).
Operand combine(Operand a, Operand b)
{
    if (a == Operand::Text || b == Operand::Text)
        return Operand::Text;
    return a == Operand::Number || b == Operand::Number ? Operand::Number : Operand::Unknown;
}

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

// '-' '*' '/' '%' give a number whatever their operands are.
bool isArithmetic(const Token& t) { return t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%"); }

Operand operandType(const Tokens& v, size_t s, size_t e, const VarTypes& vars);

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

// ---------------------------------------------------------------------------------------
// Rewrite passes, each on the significant tokens of one statement or expression.

// Temporary and cross-database names, N'' strings, parameter and variable case.
void passNames(Tokens& v)
{
    Tokens out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        Token t = v[i];
        // tempdb..#x -> "#x"
        if (t.isWord("TEMPDB") && i + 3 < v.size() && v[i + 1].isOp(".") && v[i + 2].isOp(".")
            && v[i + 3].kind == TokenKind::TempName) {
            i += 3;
            t = v[i];
        }
        if (t.kind == TokenKind::TempName) {
            if (t.text.startsWith(QLatin1String("##")))
                refuse(QStringLiteral("Глобальные временные таблицы не поддерживаются"), v, i);
            out.push_back(Token{TokenKind::Quoted, u'"' + t.text + u'"', t.pos, t.line});
            continue;
        }
        // Db..name -> Db.name ; Db.dbo.fn( -> fn( ; Db.dbo.name -> Db.name
        if (t.kind == TokenKind::Word && i + 3 < v.size() && v[i + 1].isOp(".")) {
            if (v[i + 2].isOp(".") && isName(v[i + 3])) {
                out.push_back(t);
                out.push_back(v[i + 1]);
                out.push_back(v[i + 3]);
                i += 3;
                continue;
            }
            if (v[i + 2].isWord("DBO") && i + 4 < v.size() && v[i + 3].isOp(".") && isName(v[i + 4])) {
                if (i + 5 < v.size() && v[i + 5].isOp("(")) {
                    out.push_back(v[i + 4]);
                } else {
                    out.push_back(t);
                    out.push_back(v[i + 1]);
                    out.push_back(v[i + 4]);
                }
                i += 4;
                continue;
            }
        }
        if (t.kind == TokenKind::String && (t.text.startsWith(u'N') || t.text.startsWith(u'n')))
            t.text.remove(0, 1);
        if (t.kind == TokenKind::Param)
            t.text = t.text.toLower();
        if (t.kind == TokenKind::Variable) {
            if (t.text.startsWith(QLatin1String("@@"))) {
                if (t.text.compare(QLatin1String("@@FETCH_STATUS"), Qt::CaseInsensitive) != 0)
                    refuse(QStringLiteral("Системная переменная не поддерживается"), v, i);
                t.text = QStringLiteral("@__fetch_status");
            } else {
                t.text = t.text.toLower();
            }
        }
        out.push_back(t);
    }
    v.swap(out);
}

// T-SQL's '+' on texts becomes '||' when a chain of '+' has a text operand, and stays an
// addition when it has a number. A chain of operands whose types the translator cannot see
// (columns, parameters) is refused rather than guessed: on SQLite a guess either adds two
// texts of digits or joins two numbers, silently. Give such an operand its type in the
// text (CAST, a literal, ISNULL(x, '')).
void passConcat(Tokens& v, const VarTypes& vars)
{
    std::vector<bool> done(v.size(), false);
    for (size_t k = 0; k < v.size(); ++k) {
        if (!v[k].isOp("+") || done[k])
            continue;
        std::vector<size_t> ops{k};
        std::vector<std::pair<size_t, size_t>> operands;
        operands.emplace_back(operandStart(v, k), k - 1);
        size_t end = operandEnd(v, k);
        operands.emplace_back(k + 1, end);
        while (end + 1 < v.size() && v[end + 1].isOp("+")) {
            ops.push_back(end + 1);
            const size_t next = operandEnd(v, end + 1);
            operands.emplace_back(end + 2, next);
            end = next;
        }
        Operand type = Operand::Unknown;
        for (const auto& [s, e] : operands) {
            type = combine(type, operandType(v, s, e, vars));
            // x * a + b is (x * a) + b; a + b * x is a + (b * x): numbers either way.
            if (e + 1 < v.size() && (v[e + 1].isOp("*") || v[e + 1].isOp("/") || v[e + 1].isOp("%")))
                type = combine(type, Operand::Number);
        }
        const size_t first = operands.front().first;
        if (first > 0 && isArithmetic(v[first - 1]))
            type = combine(type, Operand::Number);
        if (type == Operand::Unknown)
            refuse(QStringLiteral("Неизвестно, складывает «+» числа или соединяет строки: укажите тип операнда (CAST)"), v, first,
                   end - first + 1);
        for (size_t o : ops) {
            done[o] = true;
            if (type == Operand::Text)
                v[o].text = QStringLiteral("||");
        }
    }
}

// CAST(x AS type): bit and datetime follow T-SQL's conversions; other types map to SQLite's.
void passCast(Tokens& v)
{
    for (size_t i = v.size(); i-- > 0;) {
        if (!v[i].isWord("CAST") || i + 1 >= v.size() || !v[i + 1].isOp("("))
            continue;
        const size_t close = closeParen(v, i + 1);
        size_t as = 0;
        int depth = 0;
        for (size_t k = i + 1; k < close; ++k) {
            if (v[k].isOp("("))
                ++depth;
            else if (v[k].isOp(")"))
                --depth;
            else if (depth == 1 && v[k].isWord("AS"))
                as = k;
        }
        if (as == 0 || as + 1 >= close)
            refuse(QStringLiteral("Неверный CAST"), v, i);
        const Token& type = v[as + 1];
        Tokens expr(v.begin() + long(i) + 2, v.begin() + long(as));
        Tokens repl;
        auto call = [&](const char* fn) {
            repl.push_back(word(QLatin1String(fn)));
            repl.push_back(op(QStringLiteral("(")));
            repl.insert(repl.end(), expr.begin(), expr.end());
            repl.push_back(op(QStringLiteral(")")));
        };
        auto cast = [&](const char* to) {
            repl.push_back(word(QStringLiteral("CAST")));
            repl.push_back(op(QStringLiteral("(")));
            repl.insert(repl.end(), expr.begin(), expr.end());
            repl.push_back(word(QStringLiteral("AS")));
            repl.push_back(word(QLatin1String(to)));
            repl.push_back(op(QStringLiteral(")")));
        };
        if (type.isWord("BIT"))
            call("tsql_bit");
        else if (isWordAny(type, {"DATETIME", "SMALLDATETIME", "DATE", "DATETIME2"}))
            call("tsql_datetime");
        else if (isTextType(type))
            cast("TEXT");
        else if (isWordAny(type, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"}))
            cast("INTEGER");
        else if (isWordAny(type, {"DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY"}))
            cast("NUMERIC");
        else if (isWordAny(type, {"FLOAT", "REAL"}))
            cast("REAL");
        else
            refuse(QStringLiteral("Неизвестный тип в CAST"), v, as + 1);
        v.erase(v.begin() + long(i), v.begin() + long(close) + 1);
        v.insert(v.begin() + long(i), repl.begin(), repl.end());
    }
}

// Functions: T-SQL names that SQLite lacks or reads as keywords map to registered ones.
void passFunctions(Tokens& v)
{
    struct Rename { const char* from; const char* to; };
    static const Rename renames[] = {
        {"ISNULL", "ifnull"},          // ISNULL is an SQLite keyword
        {"LEN", "tsql_len"},           // ignores trailing blanks
        {"RIGHT", "tsql_right"},       // RIGHT and LEFT are join keywords in SQLite
        {"LEFT", "tsql_left"},
        {"SUBSTRING", "substr"},
        {"GETDATE", "tsql_getdate"},   // local time, not UTC
        {"YEAR", "tsql_year"},
        {"MONTH", "tsql_month"},
        {"DAY", "tsql_day"},
        {"ISNUMERIC", "tsql_isnumeric"},
        {"SCOPE_IDENTITY", "last_insert_rowid"},
        {"OBJECT_ID", "tsql_object_id"},
    };
    for (size_t i = 0; i < v.size(); ++i) {
        if (!isFunctionName(v, i))
            continue;
        for (const Rename& r : renames)
            if (v[i].isWord(r.from)) {
                v[i].text = QLatin1String(r.to);
                break;
            }
    }
}

// "SELECT name = expr" is an alias in T-SQL (and a comparison in SQLite): "expr AS name".
void passSelectAlias(Tokens& v)
{
    for (size_t s = v.size(); s-- > 0;) {
        if (!v[s].isWord("SELECT"))
            continue;
        size_t i = s + 1;
        if (i < v.size() && isWordAny(v[i], {"DISTINCT", "ALL"}))
            ++i;
        std::vector<std::pair<size_t, size_t>> items; // [a, b)
        size_t a = i;
        int depth = 0;
        int caseDepth = 0;
        for (; i <= v.size(); ++i) {
            const bool atEnd = i == v.size();
            if (!atEnd) {
                const Token& t = v[i];
                if (t.isOp("(")) { ++depth; continue; }
                if (t.isOp(")")) {
                    if (depth == 0) { items.emplace_back(a, i); break; }
                    --depth;
                    continue;
                }
                if (t.isWord("CASE")) { ++caseDepth; continue; }
                if (t.isWord("END") && caseDepth > 0) { --caseDepth; continue; }
                if (depth > 0 || caseDepth > 0)
                    continue;
                if (t.isOp(",")) { items.emplace_back(a, i); a = i + 1; continue; }
                if (!isWordAny(t, {"FROM", "INTO", "WHERE", "GROUP", "ORDER", "UNION", "HAVING", "EXCEPT", "INTERSECT"}))
                    continue;
            }
            items.emplace_back(a, i);
            break;
        }
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const auto [b, e] = *it;
            if (e < b + 3 || !isName(v[b]) || !v[b + 1].isOp("="))
                continue;
            Token alias = v[b];
            v.erase(v.begin() + long(b), v.begin() + long(b) + 2);
            const size_t insertAt = e - 2;
            v.insert(v.begin() + long(insertAt), {word(QStringLiteral("AS")), alias});
        }
    }
}

bool isTempName(const Token& t) { return t.kind == TokenKind::Quoted && t.text.startsWith(QLatin1String("\"#")); }

// CREATE TABLE "#x" is a temporary table of the connection; text columns get the
// T-SQL collation and every declared width and integer range is checked, as SQL Server does.
void passCreateTable(Tokens& v)
{
    if (v.size() < 4 || !v[0].isWord("CREATE") || !v[1].isWord("TABLE"))
        return;
    const bool temp = isTempName(v[2]);
    if (!v[3].isOp("("))
        refuse(QStringLiteral("Ожидался список столбцов"), v, 3);
    const size_t close = closeParen(v, 3);
    Tokens out(v.begin(), v.begin() + 4);
    if (temp)
        out.insert(out.begin() + 1, word(QStringLiteral("TEMP")));
    size_t a = 4;
    int depth = 0;
    for (size_t k = 4; k <= close; ++k) {
        if (v[k].isOp("(")) { ++depth; continue; }
        if (v[k].isOp(")") && k != close) { --depth; continue; }
        if (!(k == close || (depth == 0 && v[k].isOp(","))))
            continue;
        Tokens def(v.begin() + long(a), v.begin() + long(k));
        if (!def.empty() && isName(def[0]) && def.size() >= 2
            && !isWordAny(def[0], {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"})) {
            const QString col = def[0].text;
            const Token type = def[1];
            int width = 0;
            if (def.size() >= 5 && def[2].isOp("(") && def[3].kind == TokenKind::Number)
                width = def[3].text.toInt();
            if (isTextType(type)) {
                def.push_back(word(QStringLiteral("COLLATE")));
                def.push_back(word(QStringLiteral("TSQL_CI")));
                if (width > 0)
                    def.push_back(word(QStringLiteral("CHECK(length(%1) <= %2)").arg(col).arg(width)));
            } else if (type.isWord("SMALLINT")) {
                def.push_back(word(QStringLiteral("CHECK(%1 BETWEEN -32768 AND 32767)").arg(col)));
            } else if (type.isWord("TINYINT")) {
                def.push_back(word(QStringLiteral("CHECK(%1 BETWEEN 0 AND 255)").arg(col)));
            } else if (type.isWord("INT")) {
                def.push_back(word(QStringLiteral("CHECK(%1 BETWEEN -2147483648 AND 2147483647)").arg(col)));
            }
        }
        out.insert(out.end(), def.begin(), def.end());
        out.push_back(v[k]);
        a = k + 1;
    }
    out.insert(out.end(), v.begin() + long(close) + 1, v.end());
    v.swap(out);
}

// DROP TABLE "#x": the connection's temporary table, never a permanent one of that name.
void passDropTemp(Tokens& v)
{
    if (v.size() >= 3 && v[0].isWord("DROP") && v[1].isWord("TABLE") && isTempName(v[2]))
        v.insert(v.begin() + 2, {word(QStringLiteral("temp")), op(QStringLiteral("."))});
}

// UPDATE alias SET ... FROM table alias JOIN ... WHERE ...  becomes
// UPDATE table AS alias SET ... WHERE alias.rowid IN (SELECT alias.rowid FROM ... WHERE ...),
// which keeps the joins' meaning.
void passUpdateFrom(Tokens& v)
{
    if (v.size() < 4 || !v[0].isWord("UPDATE"))
        return;
    size_t set = 0, from = 0;
    int depth = 0;
    for (size_t k = 1; k < v.size(); ++k) {
        if (v[k].isOp("(")) ++depth;
        else if (v[k].isOp(")")) --depth;
        else if (depth == 0 && !set && v[k].isWord("SET")) set = k;
        else if (depth == 0 && set && !from && v[k].isWord("FROM")) from = k;
    }
    if (!set || !from)
        return;
    if (set != 2)
        refuse(QStringLiteral("Ожидалось UPDATE <имя> SET"), v, 0);
    const Token target = v[1];
    Token table = target;
    for (size_t k = from + 1; k < v.size(); ++k) {
        if (!isName(v[k]) || v[k].text.compare(target.text, Qt::CaseInsensitive) != 0)
            continue;
        size_t t = k - 1;
        if (v[t].isWord("AS"))
            --t;
        if (t > from && isName(v[t]) && !isWordAny(v[t], {"JOIN", "FROM", "ON"})) {
            table = v[t];
            break;
        }
        if (t == from)
            break; // the target itself is named in FROM
    }
    Tokens out{v[0], table, word(QStringLiteral("AS")), target};
    out.insert(out.end(), v.begin() + long(set), v.begin() + long(from));
    out.push_back(word(QStringLiteral("WHERE")));
    out.push_back(target);
    out.push_back(op(QStringLiteral(".")));
    out.push_back(word(QStringLiteral("rowid")));
    out.push_back(word(QStringLiteral("IN")));
    out.push_back(op(QStringLiteral("(")));
    out.push_back(word(QStringLiteral("SELECT")));
    out.push_back(target);
    out.push_back(op(QStringLiteral(".")));
    out.push_back(word(QStringLiteral("rowid")));
    out.insert(out.end(), v.begin() + long(from), v.end());
    out.push_back(op(QStringLiteral(")")));
    v.swap(out);
}

void rewrite(Tokens& v, const VarTypes& vars)
{
    passNames(v);
    passConcat(v, vars);
    passCast(v);
    passFunctions(v);
    passSelectAlias(v);
    passCreateTable(v);
    passDropTemp(v);
    passUpdateFrom(v);
}

QString toSqlText(const Tokens& v)
{
    QString s;
    for (size_t i = 0; i < v.size(); ++i) {
        const Token& t = v[i];
        const bool tight = i == 0 || t.isOp(".") || t.isOp(",") || t.isOp(")") || v[i - 1].isOp(".")
                           || v[i - 1].isOp("(") || (t.isOp("(") && v[i - 1].kind == TokenKind::Word
                                                      && isFunctionName(v, i - 1));
        if (!tight)
            s += u' ';
        s += t.kind == TokenKind::Param ? u':' + t.text : t.text;
    }
    return s;
}

QString rewriteToSql(Tokens v, const VarTypes& vars = {})
{
    rewrite(v, vars);
    return toSqlText(v);
}

// ---------------------------------------------------------------------------------------
// Batch parser

const char* const kStarters[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "DECLARE", "SET", "IF", "WHILE",
                                 "BEGIN", "END", "OPEN", "FETCH", "CLOSE", "DEALLOCATE", "EXEC", "EXECUTE",
                                 "CREATE", "DROP", "ALTER", "ELSE", "RETURN", "PRINT", "WITH"};

bool isStarter(const Token& t)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : kStarters)
        if (t.isWord(w))
            return true;
    return false;
}

class Parser {
public:
    explicit Parser(const QString& text)
    {
        for (Token& t : tokenize(text))
            if (!t.isTrivia())
                v_.push_back(std::move(t));
    }

    std::vector<Node> parseAll()
    {
        std::vector<Node> nodes;
        while (i_ < v_.size()) {
            if (v_[i_].isOp(";")) {
                ++i_;
                continue;
            }
            nodes.push_back(statement());
        }
        return nodes;
    }

private:
    // End (exclusive) of the statement that starts at `begin`, whose leading keyword is `kind`.
    size_t statementEnd(size_t begin, const QString& kind) const
    {
        int depth = 0, caseDepth = 0;
        bool seenSet = false, seenSource = false;
        for (size_t i = begin + 1; i < v_.size(); ++i) {
            const Token& t = v_[i];
            if (t.isOp("(")) { ++depth; continue; }
            if (t.isOp(")")) {
                if (--depth < 0)
                    refuse(QStringLiteral("Лишняя закрывающая скобка"), v_, i);
                continue;
            }
            if (depth > 0)
                continue;
            if (t.isOp(";"))
                return i;
            if (t.isWord("CASE")) { ++caseDepth; continue; }
            if (t.isWord("END") && caseDepth > 0) { --caseDepth; continue; }
            if (t.isWord("VALUES"))
                seenSource = true;
            if (caseDepth > 0 || !isStarter(t))
                continue;
            const Token& prev = v_[i - 1];
            if (t.isWord("SELECT")) {
                if (isWordAny(prev, {"UNION", "ALL", "EXCEPT", "INTERSECT", "FOR"}))
                    continue;
                if (kind == QLatin1String("INSERT") && !seenSource) {
                    seenSource = true;
                    continue;
                }
                return i;
            }
            if (t.isWord("SET") && kind == QLatin1String("UPDATE") && !seenSet) {
                seenSet = true;
                continue;
            }
            if ((t.isWord("DELETE") || t.isWord("UPDATE")) && prev.isWord("ON"))
                continue;
            return i;
        }
        return v_.size();
    }

    Tokens slice(size_t a, size_t b) const { return Tokens(v_.begin() + long(a), v_.begin() + long(b)); }

    QString conditionSql(size_t a, size_t b) const
    {
        if (a >= b)
            refuse(QStringLiteral("Пустое условие"), v_, a);
        return QStringLiteral("SELECT CASE WHEN ") + rewriteToSql(slice(a, b), vars_) + QStringLiteral(" THEN 1 ELSE 0 END");
    }

    Node statement()
    {
        const size_t start = i_;
        const Token& t = v_[i_];
        Node n;
        n.line = t.line;
        if (t.kind != TokenKind::Word)
            refuse(QStringLiteral("Неизвестная конструкция T-SQL"), v_, i_);
        const QString kw = t.text.toUpper();

        if (kw == QLatin1String("BEGIN")) {
            if (i_ + 1 < v_.size() && isWordAny(v_[i_ + 1], {"TRAN", "TRANSACTION"}))
                refuse(QStringLiteral("Транзакции в тексте запроса не поддерживаются"), v_, i_);
            ++i_;
            n.kind = Node::Kind::Block;
            while (i_ < v_.size() && !v_[i_].isWord("END")) {
                if (v_[i_].isOp(";")) { ++i_; continue; }
                n.body.push_back(statement());
            }
            if (i_ >= v_.size())
                refuse(QStringLiteral("BEGIN без END"), v_, start);
            ++i_;
            return n;
        }
        if (kw == QLatin1String("IF") || kw == QLatin1String("WHILE")) {
            const size_t condEnd = statementEnd(i_, kw);
            if (condEnd >= v_.size())
                refuse(QStringLiteral("Нет оператора после условия"), v_, i_);
            n.kind = kw == QLatin1String("IF") ? Node::Kind::If : Node::Kind::While;
            n.sql = conditionSql(i_ + 1, condEnd);
            i_ = condEnd;
            n.body.push_back(statement());
            if (n.kind == Node::Kind::If && i_ < v_.size() && v_[i_].isWord("ELSE")) {
                ++i_;
                n.elseBody.push_back(statement());
            }
            return n;
        }
        if (kw == QLatin1String("DECLARE"))
            return declare();

        const size_t end = statementEnd(i_, kw);
        i_ = end;
        Tokens s = slice(start, end);

        if (kw == QLatin1String("SET"))
            return set(s, n);
        if (kw == QLatin1String("OPEN") || kw == QLatin1String("CLOSE") || kw == QLatin1String("DEALLOCATE")) {
            if (s.size() != 2 || s[1].kind != TokenKind::Variable)
                refuse(QStringLiteral("Ожидалось имя курсора"), v_, start);
            n.kind = kw == QLatin1String("OPEN") ? Node::Kind::CursorOpen : Node::Kind::CursorClose;
            n.var = s[1].text.toLower();
            return n;
        }
        if (kw == QLatin1String("FETCH"))
            return fetch(s, n, start);
        if (kw == QLatin1String("EXEC") || kw == QLatin1String("EXECUTE"))
            return exec(s, n, start);
        if (kw == QLatin1String("SELECT"))
            return select(s, n);
        if (kw == QLatin1String("ELSE") || kw == QLatin1String("END"))
            refuse(QStringLiteral("Неожиданное слово"), v_, start);
        if (isWordAny(t, {"RETURN", "PRINT", "WITH"}))
            refuse(QStringLiteral("Конструкция не поддерживается"), v_, start);
        n.kind = Node::Kind::Sql;
        const auto scaled = decimalColumns(s);
        n.sql = rewriteToSql(std::move(s), vars_);
        if (scaled.empty())
            return n;
        // SQL Server stores decimal(p,s) values rounded to the scale: a trigger of the
        // temporary table does it here.
        Node block;
        block.kind = Node::Kind::Block;
        block.line = n.line;
        Node trigger;
        trigger.kind = Node::Kind::Sql;
        trigger.line = n.line;
        const QString table = scaled.front().first;
        QStringList sets;
        for (size_t k = 1; k < scaled.size(); ++k)
            sets << QStringLiteral("\"%1\" = tsql_round(\"%1\", %2)").arg(scaled[k].first, scaled[k].second);
        const QString triggerName = QStringLiteral("\"%1_scale\"").arg(QString(table).remove(u'"'));
        trigger.sql = QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %2 SET %3 WHERE rowid = new.rowid; END")
                          .arg(triggerName, table, sets.join(QStringLiteral(", ")));
        block.body.push_back(std::move(n));
        block.body.push_back(std::move(trigger));
        return block;
    }

    // For CREATE TABLE "#x"(...): the quoted table name first, then each decimal column
    // with its scale. Empty for any other statement.
    static std::vector<std::pair<QString, QString>> decimalColumns(const Tokens& s)
    {
        std::vector<std::pair<QString, QString>> out;
        if (s.size() < 4 || !s[0].isWord("CREATE") || !s[1].isWord("TABLE"))
            return out;
        size_t name = 2; // "#x" or "tempdb..#x"
        if (s[2].isWord("TEMPDB") && s.size() > 6 && s[3].isOp(".") && s[4].isOp("."))
            name = 5;
        if (s[name].kind != TokenKind::TempName || name + 1 >= s.size() || !s[name + 1].isOp("("))
            return out;
        out.emplace_back(u'"' + s[name].text + u'"', QString());
        int depth = 0;
        bool atColumnStart = true;
        for (size_t k = name + 2; k + 6 < s.size(); ++k) {
            if (s[k].isOp("(")) { ++depth; continue; }
            if (s[k].isOp(")")) { --depth; continue; }
            if (depth == 0 && s[k].isOp(",")) { atColumnStart = true; continue; }
            if (depth == 0 && atColumnStart) {
                atColumnStart = false;
                if (isName(s[k]) && isWordAny(s[k + 1], {"DECIMAL", "NUMERIC"}) && s[k + 2].isOp("(")
                    && s[k + 4].isOp(",") && s[k + 5].kind == TokenKind::Number)
                    out.emplace_back(s[k].text, s[k + 5].text);
            }
        }
        if (out.size() == 1)
            out.clear();
        return out;
    }

    Node declare()
    {
        // DECLARE @a type, @b type(n) ...: one Declare node each, in a Block.
        const size_t start = i_;
        const size_t end = statementEnd(i_, QStringLiteral("DECLARE"));
        Node block;
        block.kind = Node::Kind::Block;
        block.line = v_[start].line;
        size_t k = start + 1;
        while (k < end) {
            if (v_[k].kind != TokenKind::Variable)
                refuse(QStringLiteral("Ожидалась переменная"), v_, k);
            Node d;
            d.kind = Node::Kind::Declare;
            d.line = v_[k].line;
            d.var = v_[k].text.toLower();
            ++k;
            if (k < end && v_[k].isWord("AS"))
                ++k;
            if (k >= end)
                refuse(QStringLiteral("Нет типа переменной"), v_, k - 1);
            d.type = v_[k].text.toLower();
            vars_.insert(d.var, d.type);
            ++k;
            if (k < end && v_[k].isOp("("))
                k = closeParen(v_, k) + 1;
            if (k < end && v_[k].isOp("="))
                refuse(QStringLiteral("Начальное значение в DECLARE не поддерживается"), v_, k);
            if (k < end && v_[k].isOp(","))
                ++k;
            block.body.push_back(std::move(d));
        }
        i_ = end;
        return block;
    }

    Node set(Tokens& s, Node& n)
    {
        if (s.size() >= 3 && s[1].isWord("DATEFORMAT")) {
            n.kind = Node::Kind::SetDateFormat;
            const QString f = s[2].text.toLower();
            if (f != QLatin1String("dmy") && f != QLatin1String("mdy") && f != QLatin1String("ymd"))
                refuse(QStringLiteral("Формат даты не поддерживается"), s, 2);
            n.dayFirst = f == QLatin1String("dmy");
            return n;
        }
        if (s.size() >= 2 && isWordAny(s[1], {"NOCOUNT", "ANSI_NULLS", "ANSI_WARNINGS", "QUOTED_IDENTIFIER", "ARITHABORT"})) {
            n.kind = Node::Kind::Ignore;
            return n;
        }
        if (s.size() < 4 || s[1].kind != TokenKind::Variable || !s[2].isOp("="))
            refuse(QStringLiteral("Ожидалось SET @переменная = выражение"), s, 0);
        n.var = s[1].text.toLower();
        if (s[3].isWord("CURSOR")) {
            size_t k = 4;
            while (k < s.size() && !s[k].isWord("FOR"))
                ++k;
            if (k + 1 >= s.size())
                refuse(QStringLiteral("Курсор без FOR SELECT"), s, 0);
            n.kind = Node::Kind::CursorSet;
            n.sql = rewriteToSql(Tokens(s.begin() + long(k) + 1, s.end()), vars_);
            return n;
        }
        n.kind = Node::Kind::SetVar;
        if (s.size() == 4 && s[3].kind == TokenKind::Param) {
            n.param = s[3].text.toLower();
            return n;
        }
        n.sql = QStringLiteral("SELECT ") + rewriteToSql(Tokens(s.begin() + 3, s.end()), vars_);
        return n;
    }

    Node fetch(Tokens& s, Node& n, size_t start)
    {
        // FETCH [FIRST|NEXT|PRIOR|LAST] FROM @c INTO @a, @b
        size_t k = 1;
        n.kind = Node::Kind::CursorFetch;
        n.fetch = QStringLiteral("next");
        if (k < s.size() && isWordAny(s[k], {"FIRST", "NEXT", "PRIOR", "LAST"}))
            n.fetch = s[k++].text.toLower();
        if (k < s.size() && s[k].isWord("FROM"))
            ++k;
        if (k >= s.size() || s[k].kind != TokenKind::Variable)
            refuse(QStringLiteral("Ожидалось имя курсора"), v_, start);
        n.var = s[k++].text.toLower();
        if (k < s.size()) {
            if (!s[k].isWord("INTO"))
                refuse(QStringLiteral("Ожидалось INTO"), s, k);
            for (++k; k < s.size(); ++k) {
                if (s[k].isOp(","))
                    continue;
                if (s[k].kind != TokenKind::Variable)
                    refuse(QStringLiteral("Ожидалась переменная"), s, k);
                n.vars << s[k].text.toLower();
            }
        }
        return n;
    }

    Node exec(Tokens& s, Node& n, size_t start)
    {
        // EXEC sp_rename 'table.column', 'new', 'COLUMN'
        if (s.size() == 7 && s[1].isWord("SP_RENAME") && s[2].kind == TokenKind::String && s[4].kind == TokenKind::String
            && s[6].kind == TokenKind::String && s[6].text.compare(QLatin1String("'COLUMN'"), Qt::CaseInsensitive) == 0) {
            auto unquote = [](QString x) {
                x = x.mid(1, x.size() - 2);
                return x;
            };
            QStringList parts = unquote(s[2].text).split(u'.');
            for (QString& p : parts)
                if (p.startsWith(u'[') && p.endsWith(u']'))
                    p = p.mid(1, p.size() - 2);
            if (parts.size() < 2)
                refuse(QStringLiteral("Неверное имя столбца для sp_rename"), v_, start);
            const QString table = parts[parts.size() - 2];
            const QString column = parts.last();
            const QString newName = unquote(s[4].text);
            auto quoteId = [](const QString& x) { return u'"' + QString(x).replace(u'"', QLatin1String("\"\"")) + u'"'; };
            n.kind = Node::Kind::Sql;
            n.sql = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(quoteId(table), quoteId(column), quoteId(newName));
            return n;
        }
        refuse(QStringLiteral("Вызов процедуры не поддерживается"), v_, start);
    }

    Node select(Tokens& s, Node& n)
    {
        // SELECT @v = expr, ... : assignment from the last row.
        if (s.size() >= 3 && s[1].kind == TokenKind::Variable && s[2].isOp("=")) {
            n.kind = Node::Kind::SelectAssign;
            Tokens cols;
            int depth = 0;
            size_t k = 1;
            bool expectVar = true;
            for (; k < s.size(); ++k) {
                if (s[k].isOp("(")) ++depth;
                else if (s[k].isOp(")")) --depth;
                if (depth == 0 && isWordAny(s[k], {"FROM", "WHERE", "GROUP", "ORDER"}))
                    break;
                if (expectVar) {
                    if (s[k].kind != TokenKind::Variable || k + 1 >= s.size() || !s[k + 1].isOp("="))
                        refuse(QStringLiteral("Смешение присваивания и выборки в SELECT"), s, k);
                    n.vars << s[k].text.toLower();
                    ++k;
                    expectVar = false;
                    continue;
                }
                if (depth == 0 && s[k].isOp(","))
                    expectVar = true;
                cols.push_back(s[k]);
            }
            Tokens sel{s[0]};
            sel.insert(sel.end(), cols.begin(), cols.end());
            sel.insert(sel.end(), s.begin() + long(k), s.end());
            n.sql = rewriteToSql(std::move(sel), vars_);
            return n;
        }
        // SELECT ... INTO #t FROM ...: the rows become a new temporary table.
        int depth = 0;
        for (size_t k = 1; k < s.size(); ++k) {
            if (s[k].isOp("(")) ++depth;
            else if (s[k].isOp(")")) --depth;
            else if (depth == 0 && s[k].isWord("FROM"))
                break;
            else if (depth == 0 && s[k].isWord("INTO") && k + 1 < s.size()) {
                if (s[k + 1].kind != TokenKind::TempName)
                    refuse(QStringLiteral("SELECT INTO допустим только во временную таблицу"), s, k);
                n.kind = Node::Kind::SelectInto;
                n.table = s[k + 1].text;
                s.erase(s.begin() + long(k), s.begin() + long(k) + 2);
                n.sql = rewriteToSql(std::move(s), vars_);
                return n;
            }
        }
        n.kind = Node::Kind::Sql;
        n.sql = rewriteToSql(std::move(s), vars_);
        return n;
    }

    Tokens v_;
    size_t i_ = 0;
    VarTypes vars_; // declared so far: a batch's variables live from their DECLARE to its end
};

} // namespace

namespace {

// The built-in texts that have a twin planned for SQLite ("<Component>.sqlite.sql" beside
// "<Component>.sql"). A twin of another length stands for the whole text: it runs only while
// no line of the original was replaced. A twin of the same length stands line for line: the
// lines a caller writes (placeholders, parameters pasted into a batch) replace the same lines
// of the twin, as long as the lines the twin changes are the original's.
struct Twins {
    QHash<QString, QString> whole;   // the original's text -> the twin's
    struct Lines {
        QStringList original, twin;
        std::vector<qsizetype> changed;   // the lines where they differ
    };
    std::vector<Lines> lineForLine;
};

const Twins& sqliteTwins()
{
    static const Twins twins = [] {
        Twins out;
        const auto read = [](const QString& path) {
            QFile f(path);
            QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            if (text.endsWith(u'\n'))
                text.chop(1);
            return text;
        };
        const QLatin1String suffix(".sqlite.sql");
        QDirIterator it(QStringLiteral(":/sql"), QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(suffix))
                continue;
            const QString original = read(path.left(path.size() - suffix.size()) + QStringLiteral(".sql"));
            if (original.isEmpty())
                continue;
            const QString twin = read(path);
            Twins::Lines l{original.split(u'\n'), twin.split(u'\n'), {}};
            if (l.original.size() != l.twin.size()) {
                out.whole.insert(original, twin);
                continue;
            }
            for (qsizetype i = 0; i < l.original.size(); ++i)
                if (l.original[i] != l.twin[i])
                    l.changed.push_back(i);
            out.lineForLine.push_back(std::move(l));
        }
        return out;
    }();
    return twins;
}

// The text SQLite runs for a batch: its twin's where one stands for it, else the batch.
QString plannedForSqlite(const QString& batch)
{
    const Twins& twins = sqliteTwins();
    if (const auto whole = twins.whole.constFind(batch); whole != twins.whole.cend())
        return whole.value();
    if (twins.lineForLine.empty())
        return batch;
    const QStringList lines = batch.split(u'\n');
    for (const Twins::Lines& t : twins.lineForLine) {
        if (t.original.size() != lines.size()
            || !std::all_of(t.changed.begin(), t.changed.end(), [&](qsizetype i) { return lines[i] == t.original[i]; }))
            continue;
        QStringList out = lines;
        for (qsizetype i : t.changed)
            out[i] = t.twin[i];
        return out.join(u'\n');
    }
    return batch;
}

} // namespace

Program translateUncached(const QString& batch)
{
    Parser p(plannedForSqlite(batch));
    return Program{p.parseAll()};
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
    Tokens v;
    for (Token& t : tokenize(statement))
        if (!t.isTrivia())
            v.push_back(std::move(t));
    return rewriteToSql(std::move(v));
}

} // namespace tsql
