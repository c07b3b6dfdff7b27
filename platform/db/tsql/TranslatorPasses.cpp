// The translator's rewrite passes, each on the significant tokens of one statement or expression.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

QString unquotedName(const Token& t)
{
    QString n = unquoted(t);
    return n;
}

} // namespace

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

namespace {

bool isTempName(const Token& t) { return t.kind == TokenKind::Quoted && t.text.startsWith(QLatin1String("\"#")); }

// The elements of a CREATE TABLE's list, which opens at `open` and closes at `close`: each
// one from its first token to the comma at depth 0 (or the closing parenthesis) after it.
struct ListElement {
    size_t from;
    size_t to;   // the comma or the closing parenthesis
};
std::vector<ListElement> listElements(const Tokens& v, size_t open, size_t close)
{
    std::vector<ListElement> out;
    size_t a = open + 1;
    int depth = 0;
    for (size_t k = open + 1; k <= close; ++k) {
        if (v[k].isOp("(")) { ++depth; continue; }
        if (v[k].isOp(")") && k != close) { --depth; continue; }
        if (!(k == close || (depth == 0 && v[k].isOp(","))))
            continue;
        out.push_back({a, k});
        a = k + 1;
    }
    return out;
}

// Whether a list element defines a column (a name and a type), not a table constraint.
bool definesColumn(const Tokens& v, const ListElement& e)
{
    return e.to > e.from + 1 && isName(v[e.from])
        && !isWordAny(v[e.from], {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"});
}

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
    for (const ListElement& e : listElements(v, 3, close)) {
        Tokens def(v.begin() + long(e.from), v.begin() + long(e.to));
        if (definesColumn(v, e)) {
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
        out.push_back(v[e.to]);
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

} // namespace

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

QString rewriteToSql(Tokens v, Context& ctx, std::vector<OutputColumn>* columns)
{
    passNames(v);
    if (!v.empty() && isWordAny(v.front(), {"CREATE", "DROP", "ALTER"})) {
        // Table definitions hold no values to type; views, procedures and the like are no
        // part of the texts.
        if (v.size() < 2 || !isWordAny(v[1], {"TABLE", "INDEX", "UNIQUE"}))
            refuse(QStringLiteral("Конструкция не поддерживается"), v, 0, 3);
        if (v.front().isWord("CREATE") && v.size() > 2 && v[1].isWord("TABLE"))
            ctx.tableMade(unquotedName(v[2]), definedColumns(v));
        if (v.front().isWord("DROP") && v.size() > 2 && v[1].isWord("TABLE"))
            ctx.tableDropped(unquotedName(v[2]));
        passCreateTable(v);
        passDropTemp(v);
        return toSqlText(v);
    }
    return toSqlText(emitStatement(v, ctx, columns));
}

std::vector<CatalogueColumn> definedColumns(const Tokens& v)
{
    std::vector<CatalogueColumn> out;
    if (v.size() < 4 || !v[3].isOp("("))
        return out;
    for (const ListElement& e : listElements(v, 3, closeParen(v, 3))) {
        if (!definesColumn(v, e))
            continue;
        const size_t a = e.from;
        QString type = v[a + 1].text;
        if (a + 2 < e.to && v[a + 2].isOp("(")) {
            const size_t typeClose = closeParen(v, a + 2);
            for (size_t t = a + 2; t <= typeClose && t < e.to; ++t)
                type += v[t].text;
        }
        out.push_back({unquotedName(v[a]), type});
    }
    return out;
}

} // namespace tsql::detail
