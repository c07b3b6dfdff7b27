// The translator's rewrite passes, each on the significant tokens of one statement or expression.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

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

} // namespace

QString rewriteToSql(Tokens v, const VarTypes& vars)
{
    rewrite(v, vars);
    return toSqlText(v);
}

} // namespace tsql::detail
