// The batch parser: a T-SQL batch into SQLite statements and the control steps around them.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

// The words that can open a statement. statementEnd stops at the first of these found outside
// parentheses, so a batch needs no semicolons: "SET @a = 1 SELECT @a" splits before SELECT.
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

// Recursive descent over the batch's tokens. i_ is the cursor, and each statement() call consumes
// one statement or block and leaves i_ just after it. ctx_ learns variables and temporary tables
// while parsing, so a DECLARE or SELECT INTO affects how every later statement is rewritten.
class Parser {
public:
    Parser(const QString& text, Context& ctx) : ctx_(ctx)
    {
        // Trivia is dropped once here, so every index counts only meaningful tokens and v_[i - 1]
        // is always the previous real token.
        for (Token& t : tokenize(text))
            if (!t.isTrivia())
                v_.push_back(std::move(t));
    }

    // Stray semicolons between statements are skipped; every other position starts a top-level
    // node.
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
        // depth keeps subqueries and argument lists from ending the statement. caseDepth keeps
        // ELSE and END inside CASE from ending it. seenSet and seenSource let through the one SET
        // of an UPDATE and the one SELECT source of an INSERT.
        int depth = 0, caseDepth = 0;
        bool seenSet = false, seenSource = false;
        for (size_t i = begin + 1; i < v_.size(); ++i) {
            const Token& t = v_[i];
            if (t.isOp("(")) { ++depth; continue; }
            if (t.isOp(")")) {
                // A ")" with no open "(" refuses the batch instead of letting depth go negative.
                if (--depth < 0)
                    refuse(QStringLiteral("Лишняя закрывающая скобка"), v_, i);
                continue;
            }
            if (depth > 0)
                continue;
            if (t.isOp(";"))
                return i;
            if (t.isWord("CASE")) { ++caseDepth; continue; }
            // An END while no CASE is open counts as a starter and ends the statement, which is
            // how the last statement of a BEGIN block stops before its END.
            if (t.isWord("END") && caseDepth > 0) { --caseDepth; continue; }
            // VALUES marks the INSERT's source as present. In "INSERT INTO t VALUES (1) SELECT *
            // FROM t" the SELECT then starts a new statement, while in "INSERT INTO t SELECT 1" it
            // is the source.
            if (t.isWord("VALUES"))
                seenSource = true;
            if (caseDepth > 0 || !isStarter(t))
                continue;
            const Token& prev = v_[i - 1];
            if (t.isWord("SELECT")) {
                // A SELECT after a set operator or FOR continues the same query, as in a cursor's
                // FOR SELECT.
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
            // DELETE or UPDATE right after ON stays in the statement, as in an ON DELETE clause.
            if ((t.isWord("DELETE") || t.isWord("UPDATE")) && prev.isWord("ON"))
                continue;
            return i;
        }
        // With no starter or semicolon, the statement runs to the end of the batch.
        return v_.size();
    }

    Tokens slice(size_t a, size_t b) const { return Tokens(v_.begin() + long(a), v_.begin() + long(b)); }

    // "SELECT CASE WHEN <condition> THEN 1 ELSE 0 END": the condition typed as a WHERE is.
    QString conditionSql(size_t a, size_t b) const
    {
        // An empty range, e.g. an IF followed directly by a starter, is refused. The added tokens
        // borrow the positions of the condition's first and last tokens, so rewrite errors point
        // into the condition.
        if (a >= b)
            refuse(QStringLiteral("Пустое условие"), v_, a);
        const Token& at = v_[a];
        Tokens s{Token{TokenKind::Word, QStringLiteral("SELECT"), at.pos, at.line},
                 Token{TokenKind::Word, QStringLiteral("CASE"), at.pos, at.line},
                 Token{TokenKind::Word, QStringLiteral("WHEN"), at.pos, at.line}};
        s.insert(s.end(), v_.begin() + long(a), v_.begin() + long(b));
        const Token& last = v_[b - 1];
        for (const char* w : {"THEN", "1", "ELSE", "0", "END"})
            s.push_back(Token{w[0] >= '0' && w[0] <= '9' ? TokenKind::Number : TokenKind::Word, QLatin1String(w),
                              last.pos, last.line});
        return rewriteToSql(std::move(s), ctx_);
    }

    // "SELECT <tokens>"
    Tokens selectOf(Tokens::const_iterator from, Tokens::const_iterator to) const
    {
        // Used for SET @v = expr: the expression becomes a one-column SELECT.
        Tokens s{Token{TokenKind::Word, QStringLiteral("SELECT"), from->pos, from->line}};
        s.insert(s.end(), from, to);
        return s;
    }

    // Dispatches on the upper-cased leading keyword. Every branch either refuses the batch or
    // leaves i_ after the tokens it used.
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
            // Only a plain BEGIN opens a block. Its body is parsed recursively up to an END, and
            // nested BEGINs consume their own END first.
            if (i_ + 1 < v_.size() && isWordAny(v_[i_ + 1], {"TRAN", "TRANSACTION"}))
                refuse(QStringLiteral("Транзакции в тексте запроса не поддерживаются"), v_, i_);
            ++i_;
            n.kind = Node::Kind::Block;
            while (i_ < v_.size() && !v_[i_].isWord("END")) {
                if (v_[i_].isOp(";")) { ++i_; continue; }
                n.body.push_back(statement());
            }
            // Running out of tokens before END refuses at the BEGIN's position.
            if (i_ >= v_.size())
                refuse(QStringLiteral("BEGIN без END"), v_, start);
            ++i_;
            return n;
        }
        if (kw == QLatin1String("IF") || kw == QLatin1String("WHILE")) {
            // The condition runs to the next starter, and that starter begins the single body
            // statement; several statements need BEGIN...END. A condition that reaches the batch's
            // end has no body.
            const size_t condEnd = statementEnd(i_, kw);
            if (condEnd >= v_.size())
                refuse(QStringLiteral("Нет оператора после условия"), v_, i_);
            n.kind = kw == QLatin1String("IF") ? Node::Kind::If : Node::Kind::While;
            n.sql = conditionSql(i_ + 1, condEnd);
            i_ = condEnd;
            n.body.push_back(statement());
            // An inner IF parsed as the body takes a following ELSE first, so ELSE binds to the
            // nearest IF.
            if (n.kind == Node::Kind::If && i_ < v_.size() && v_[i_].isWord("ELSE")) {
                ++i_;
                n.elseBody.push_back(statement());
            }
            return n;
        }
        // DECLARE is handled before slicing because it walks its own tokens and registers each
        // type in ctx_.
        if (kw == QLatin1String("DECLARE"))
            return declare();

        const size_t end = statementEnd(i_, kw);
        i_ = end;
        Tokens s = slice(start, end);

        if (kw == QLatin1String("SET"))
            return set(s, n);
        // DEALLOCATE yields the same CursorClose node as CLOSE.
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
        // An ELSE or END reaching here has no IF or BEGIN to belong to.
        if (kw == QLatin1String("ELSE") || kw == QLatin1String("END"))
            refuse(QStringLiteral("Неожиданное слово"), v_, start);
        if (isWordAny(t, {"RETURN", "PRINT", "WITH"}))
            refuse(QStringLiteral("Конструкция не поддерживается"), v_, start);
        n.kind = Node::Kind::Sql;
        n.changesSchema = isWordAny(t, {"CREATE", "DROP", "ALTER"});
        // The decimal columns are read before rewriteToSql takes the tokens by move.
        const auto scaled = decimalColumns(s);
        n.sql = rewriteToSql(std::move(s), ctx_);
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
        // For a table with column "a decimal(10,2)", sets gets "a" = tsql_round("a", 2); the first
        // entry is the table, so the loop starts at 1.
        const QString table = scaled.front().first;
        QStringList sets;
        for (size_t k = 1; k < scaled.size(); ++k)
            sets << QStringLiteral("\"%1\" = tsql_round(\"%1\", %2)").arg(scaled[k].first, scaled[k].second);
        // The trigger name is the table name without its quotes, suffixed with _scale and quoted
        // again.
        const QString triggerName = QStringLiteral("\"%1_scale\"").arg(QString(table).remove(u'"'));
        trigger.sql = QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %2 SET %3 WHERE rowid = new.rowid; END")
                          .arg(triggerName, table, sets.join(QStringLiteral(", ")));
        // The CREATE runs before the trigger, because the trigger needs the table to exist.
        block.body.push_back(std::move(n));
        block.body.push_back(std::move(trigger));
        return block;
    }

    // For CREATE TABLE "#x"(...): the quoted table name first, then each decimal column
    // with its scale. Empty for any other statement.
    static std::vector<std::pair<QString, QString>> decimalColumns(const Tokens& s)
    {
        std::vector<std::pair<QString, QString>> out;
        // Only CREATE TABLE of a temporary name qualifies. The tempdb..#x form moves the name from
        // index 2 to 5 and needs enough tokens after it.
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
        // The bound k + 6 < size keeps s[k + 5] in range. Only the first token of each top-level
        // column definition is tested, against the pattern name, DECIMAL/NUMERIC, "(", precision,
        // ",", scale, so words inside a definition are never taken for names.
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
        // Finding only the table name means there are no decimal columns, so the result is emptied
        // to say "no trigger".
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
            // Each declaration must start with a variable, so a missing comma between two
            // declarations is refused here.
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
            // d.type keeps only the type word, lower-cased. declared glues on the parenthesised
            // arguments without spaces, e.g. "decimal(10,2)", for the type kept in ctx_.
            d.type = v_[k].text.toLower();
            QString declared = v_[k].text;
            ++k;
            if (k < end && v_[k].isOp("(")) {
                const size_t close = closeParen(v_, k);
                for (; k <= close; ++k)
                    declared += v_[k].text;
            }
            // Registering during parsing lets the rest of the batch be rewritten knowing the
            // variable's type.
            ctx_.declare(d.var, SqlType::parse(declared, 1));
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
        // Only dmy, mdy and ymd are accepted, and dayFirst is set only for dmy.
        if (s.size() >= 3 && s[1].isWord("DATEFORMAT")) {
            n.kind = Node::Kind::SetDateFormat;
            const QString f = s[2].text.toLower();
            if (f != QLatin1String("dmy") && f != QLatin1String("mdy") && f != QLatin1String("ymd"))
                refuse(QStringLiteral("Формат даты не поддерживается"), s, 2);
            n.dayFirst = f == QLatin1String("dmy");
            return n;
        }
        // These session options have no effect here and become Ignore nodes.
        if (s.size() >= 2 && isWordAny(s[1], {"NOCOUNT", "ANSI_NULLS", "ANSI_WARNINGS", "QUOTED_IDENTIFIER", "ARITHABORT"})) {
            n.kind = Node::Kind::Ignore;
            return n;
        }
        // Any other SET must be SET @var = followed by at least one expression token.
        if (s.size() < 4 || s[1].kind != TokenKind::Variable || !s[2].isOp("="))
            refuse(QStringLiteral("Ожидалось SET @переменная = выражение"), s, 0);
        n.var = s[1].text.toLower();
        // Cursor options between CURSOR and FOR are skipped. A FOR with nothing after it is
        // refused, and the query after FOR is rewritten alone.
        if (s[3].isWord("CURSOR")) {
            size_t k = 4;
            while (k < s.size() && !s[k].isWord("FOR"))
                ++k;
            if (k + 1 >= s.size())
                refuse(QStringLiteral("Курсор без FOR SELECT"), s, 0);
            n.kind = Node::Kind::CursorSet;
            n.sql = rewriteToSql(Tokens(s.begin() + long(k) + 1, s.end()), ctx_);
            return n;
        }
        n.kind = Node::Kind::SetVar;
        // A single parameter on the right is kept by name in n.param rather than run as SQL.
        if (s.size() == 4 && s[3].kind == TokenKind::Param) {
            n.param = s[3].text.toLower();
            return n;
        }
        n.sql = rewriteToSql(selectOf(s.begin() + 3, s.end()), ctx_);
        return n;
    }

    Node fetch(Tokens& s, Node& n, size_t start)
    {
        // FETCH [FIRST|NEXT|PRIOR|LAST] FROM @c INTO @a, @b
        size_t k = 1;
        n.kind = Node::Kind::CursorFetch;
        // With no direction word, the fetch is next.
        n.fetch = QStringLiteral("next");
        if (k < s.size() && isWordAny(s[k], {"FIRST", "NEXT", "PRIOR", "LAST"}))
            n.fetch = s[k++].text.toLower();
        if (k < s.size() && s[k].isWord("FROM"))
            ++k;
        if (k >= s.size() || s[k].kind != TokenKind::Variable)
            refuse(QStringLiteral("Ожидалось имя курсора"), v_, start);
        n.var = s[k++].text.toLower();
        // INTO is optional. Commas are skipped, so n.vars holds the target variables in order.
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
            // Drops the first and last characters, which are the string's quote marks.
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
            // Embedded double quotes are doubled so each name stays one identifier.
            auto quoteId = [](const QString& x) { return u'"' + QString(x).replace(u'"', QLatin1String("\"\"")) + u'"'; };
            n.kind = Node::Kind::Sql;
            n.changesSchema = true;
            n.sql = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(quoteId(table), quoteId(column), quoteId(newName));
            return n;
        }
        // Every other procedure call is refused.
        refuse(QStringLiteral("Вызов процедуры не поддерживается"), v_, start);
    }

    Node select(Tokens& s, Node& n)
    {
        // SELECT @v = expr, ... : assignment from the last row.
        if (s.size() >= 3 && s[1].kind == TokenKind::Variable && s[2].isOp("=")) {
            // Each "@v =" is dropped and only its expression is kept; a top-level comma expects
            // the next variable and stays in the column list. "SELECT @a = x, @b = y FROM t"
            // becomes "SELECT x, y FROM t" with vars @a, @b.
            n.kind = Node::Kind::SelectAssign;
            Tokens cols;
            int depth = 0;
            size_t k = 1;
            bool expectVar = true;
            for (; k < s.size(); ++k) {
                if (s[k].isOp("(")) ++depth;
                else if (s[k].isOp(")")) --depth;
                // FROM, WHERE, GROUP or ORDER at top level ends the assignments, and the tail is
                // appended unchanged.
                if (depth == 0 && isWordAny(s[k], {"FROM", "WHERE", "GROUP", "ORDER"}))
                    break;
                if (expectVar) {
                    // A column without its own "@v =" mixes assignment and selection and is
                    // refused.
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
            n.sql = rewriteToSql(std::move(sel), ctx_);
            return n;
        }
        // SELECT ... INTO #t FROM ...: the rows become a new temporary table.
        int depth = 0;
        // INTO is looked for only at top level before FROM. INTO and the table name are erased,
        // and the rewrite reports the output columns.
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
                std::vector<OutputColumn> columns;
                n.sql = rewriteToSql(std::move(s), ctx_, &columns);
                // The later statements of the batch see the table with the types SQL Server
                // gives its columns.
                std::vector<CatalogueColumn> made;
                for (const OutputColumn& c : columns) {
                    // A column gets a type only when it is known, not the null type and not Bool;
                    // otherwise its type text is empty.
                    const bool typed = c.type.known() && !c.type.isNull() && c.type.base != SqlType::Base::Bool;
                    made.push_back({c.name, typed ? c.type.name() : QString()});
                }
                ctx_.tableMade(n.table, std::move(made));
                n.changesSchema = true;
                return n;
            }
        }
        // No INTO before FROM: an ordinary query.
        n.kind = Node::Kind::Sql;
        n.sql = rewriteToSql(std::move(s), ctx_);
        return n;
    }

    // The batch's tokens without trivia.
    Tokens v_;
    // Index of the next token statement() will read.
    size_t i_ = 0;
    Context& ctx_; // the batch's variables, from their DECLARE to its end, and its tables
};

} // namespace

// A fresh Parser for each batch. ctx keeps what the parse declares and creates, and the first
// refused construct stops the whole parse.
std::vector<Node> parseBatch(const QString& text, Context& ctx)
{
    Parser p(text, ctx);
    return p.parseAll();
}

} // namespace tsql::detail
