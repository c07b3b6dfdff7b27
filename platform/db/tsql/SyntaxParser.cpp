// The parser of SELECT, INSERT, UPDATE, DELETE and expressions into the syntax tree, by
// T-SQL's operator precedence. What it does not know it refuses, quoting the fragment.
#include "TranslatorParts.h"

namespace tsql::detail {

namespace {

// Words that end an expression or a name and are never an alias without AS.
const char* const kReserved[] = {
    "SELECT", "FROM", "WHERE", "GROUP", "ORDER", "BY", "HAVING", "UNION", "ALL", "EXCEPT", "INTERSECT", "INTO",
    "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "AND", "OR", "NOT", "IS", "NULL",
    "IN", "LIKE", "BETWEEN", "EXISTS", "CASE", "WHEN", "THEN", "ELSE", "END", "SET", "VALUES", "INSERT",
    "UPDATE", "DELETE", "DISTINCT", "TOP", "WITH", "ASC", "DESC", "ESCAPE", "COLLATE", "IF", "WHILE", "BEGIN",
    "DECLARE", "OPEN", "FETCH", "CLOSE", "DEALLOCATE", "EXEC", "EXECUTE", "CREATE", "DROP", "ALTER", "RETURN",
    "PRINT", "PERCENT", "APPLY", "OVER",
};

// Only bare words are tested, case-insensitively, by a linear scan of kReserved; a Quoted token
// such as [FROM] is never reserved, so it can serve as a name or an alias.
bool isReserved(const Token& t)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char* w : kReserved)
        if (t.isWord(w))
            return true;
    return false;
}

// Each entry is matched against a whole token text, since the tokenizer already joins pairs such
// as <= and !< into one Operator token.
const char* const kComparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};

// Recursive descent over v_, with i_ as the only cursor: each method consumes what it recognizes
// and leaves i_ on the first token it does not. peek never skips Space or comment tokens, so the
// vector must hold no trivia. The parser keeps a reference to the tokens, which must outlive it,
// and since i_ is never reset to 0, one instance parses one statement. Errors go through fail or
// refuse, which are given the tokens and the position reached.
class SyntaxParser {
public:
    explicit SyntaxParser(const Tokens& v) : v_(v) {}

    // Tokens left after the query, such as a stray clause, make atEnd refuse the statement instead
    // of being dropped.
    std::shared_ptr<Select> wholeSelect()
    {
        auto s = select();
        atEnd();
        return s;
    }

    // Example: INSERT INTO t (a, b) VALUES (1, 2), (3, 4) yields columns [a, b] and two rows of
    // two expressions; INTO and the column list are optional, but VALUES or SELECT must follow.
    Insert wholeInsert()
    {
        Insert ins;
        ins.at = i_;
        expectWord("INSERT");
        if (isWord("INTO"))
            ++i_;
        ins.table = tableName();
        if (isOp("(")) {
            ++i_;
            for (;;) {
                if (!isName(peek()))
                    fail(QStringLiteral("Ожидалось имя столбца"));
                // Each column is a single token, so a dotted column such as t.a stops at the dot
                // and expectOp then fails.
                ins.columns.push_back(v_[i_++]);
                if (isOp(",")) {
                    ++i_;
                    continue;
                }
                expectOp(")");
                break;
            }
        }
        if (isWord("VALUES")) {
            ++i_;
            for (;;) {
                expectOp("(");
                // Each row is a parenthesized list of at least one expression; rows are not
                // compared with the column count in this method.
                ins.rows.push_back(expressionList());
                expectOp(")");
                if (!isOp(","))
                    break;
                ++i_;
            }
        } else if (isWord("SELECT")) {
            ins.select = select();
        } else {
            fail(QStringLiteral("Ожидалось VALUES или SELECT"));
        }
        atEnd();
        return ins;
    }

    // SET comes before the optional FROM and WHERE, in that fixed order; a WHERE written before
    // FROM leaves the FROM over, and atEnd refuses it.
    Update wholeUpdate()
    {
        Update u;
        u.at = i_;
        expectWord("UPDATE");
        u.target = tableName();
        expectWord("SET");
        for (;;) {
            Assignment a;
            // The target column may be dotted, as t.a, since name() collects every part.
            a.column = name();
            expectOp("=");
            a.value = expression();
            u.sets.push_back(std::move(a));
            if (!isOp(","))
                break;
            ++i_;
        }
        if (isWord("FROM")) {
            ++i_;
            u.from = fromList();
        }
        if (isWord("WHERE")) {
            ++i_;
            u.where = expression();
        }
        atEnd();
        return u;
    }

    // Both DELETE t and DELETE FROM t are accepted; the table is a plain dotted name with no
    // alias, so an alias is left over and refused by atEnd.
    Delete wholeDelete()
    {
        Delete d;
        d.at = i_;
        expectWord("DELETE");
        if (isWord("FROM"))
            ++i_;
        d.table = tableName();
        // A second FROM, as in DELETE FROM t FROM t JOIN u, is refused rather than parsed.
        if (isWord("FROM"))
            fail(QStringLiteral("DELETE с FROM другой таблицы не поддерживается"));
        if (isWord("WHERE")) {
            ++i_;
            d.where = expression();
        }
        atEnd();
        return d;
    }

    Expr wholeExpression()
    {
        Expr e = expression();
        atEnd();
        return e;
    }

private:
    // ---- tokens
    const Token& peek(size_t ahead = 0) const
    {
        static const Token none{TokenKind::Space, QString(), -1, -1};
        // Past the end a static Space token with pos -1 is returned, so every isWord and isOp test
        // is false there and the loops stop without bounds checks.
        return i_ + ahead < v_.size() ? v_[i_ + ahead] : none;
    }
    bool isWord(const char* w, size_t ahead = 0) const { return peek(ahead).isWord(w); }
    bool isOp(const char* o, size_t ahead = 0) const { return peek(ahead).isOp(o); }
    // The error index is clamped to the last token, so a failure at the end of input points at the
    // final token; an empty vector uses index 0.
    [[noreturn]] void fail(const QString& what) const { refuse(what, v_, std::min(i_, v_.empty() ? 0 : v_.size() - 1)); }
    void expectWord(const char* w)
    {
        if (!isWord(w))
            fail(QStringLiteral("Ожидалось %1").arg(QLatin1String(w)));
        ++i_;
    }
    void expectOp(const char* o)
    {
        if (!isOp(o))
            fail(QStringLiteral("Ожидалось «%1»").arg(QLatin1String(o)));
        ++i_;
    }
    void atEnd() const
    {
        // Every whole* method calls this last, so trailing tokens are refused.
        if (i_ < v_.size())
            fail(QStringLiteral("Неизвестная конструкция T-SQL"));
    }

    // A dotted name: its parts without the dots.
    std::vector<Token> name()
    {
        std::vector<Token> parts;
        // Only the first part is checked against kReserved; parts after a dot need only isName. A
        // dot not followed by a name is left unconsumed, which selectItem relies on for t.*.
        if (!isName(peek()) || isReserved(peek()))
            fail(QStringLiteral("Ожидалось имя"));
        parts.push_back(v_[i_++]);
        while (isOp(".") && isName(peek(1))) {
            parts.push_back(v_[i_ + 1]);
            i_ += 2;
        }
        return parts;
    }

    std::optional<Token> optionalAlias(bool stringAllowed)
    {
        // With AS a name must follow, or a String where one is allowed. Without AS only a
        // non-reserved word, a Quoted name or an allowed String is taken, so in SELECT a FROM t
        // the FROM is not read as an alias of a.
        if (isWord("AS")) {
            ++i_;
            const Token& t = peek();
            if (!(isName(t) || (stringAllowed && t.kind == TokenKind::String)))
                fail(QStringLiteral("Ожидалось имя после AS"));
            return v_[i_++];
        }
        const Token& t = peek();
        if ((t.kind == TokenKind::Word && !isReserved(t)) || t.kind == TokenKind::Quoted
            || (stringAllowed && t.kind == TokenKind::String))
            return v_[i_++];
        return std::nullopt;
    }

    TableRef tableName()
    {
        TableRef r;
        r.at = i_;
        r.name = name();
        return r;
    }

    TableRef tableSource()
    {
        TableRef r;
        r.at = i_;
        // A parenthesized source must open with SELECT and carry an alias: (SELECT 1) AS x is a
        // derived table, while (a JOIN b) and an unaliased subquery are refused.
        if (isOp("(")) {
            if (!isWord("SELECT", 1))
                fail(QStringLiteral("Соединение в скобках не поддерживается"));
            ++i_;
            r.derived = select();
            expectOp(")");
            r.alias = optionalAlias(false);
            if (!r.alias)
                fail(QStringLiteral("Производной таблице нужно имя"));
            return r;
        }
        r.name = name();
        // A name followed by ( would be a table-valued function call, refused before any alias is
        // looked for.
        if (isOp("("))
            fail(QStringLiteral("Табличные функции не поддерживаются"));
        r.alias = optionalAlias(false);
        // WITH after the alias would start a table hint such as WITH (NOLOCK), which is refused.
        if (isWord("WITH"))
            fail(QStringLiteral("Табличные подсказки не поддерживаются"));
        return r;
    }

    // The JOIN words at i_, consumed; empty when none stand there.
    std::vector<Token> joinWords()
    {
        // The words come back as written, e.g. [LEFT, OUTER, JOIN] or [JOIN]; when JOIN does not
        // follow, i_ is restored, so a lone LEFT or CROSS APPLY is left for the caller to reject.
        const size_t start = i_;
        if (isWord("INNER") || isWord("CROSS")) {
            ++i_;
        } else if (isWord("LEFT") || isWord("RIGHT") || isWord("FULL")) {
            ++i_;
            if (isWord("OUTER"))
                ++i_;
        }
        if (!isWord("JOIN")) {
            i_ = start;
            return {};
        }
        ++i_;
        return Tokens(v_.begin() + long(start), v_.begin() + long(i_));
    }

    // Items after the first record how they were joined: a lone comma token, or the join words.
    // Example: FROM a, b CROSS JOIN c LEFT JOIN d ON x gives four items, and only the last has an
    // ON expression.
    std::vector<FromItem> fromList()
    {
        std::vector<FromItem> items;
        FromItem first;
        first.table = tableSource();
        items.push_back(std::move(first));
        for (;;) {
            FromItem item;
            if (isOp(",")) {
                item.join.push_back(v_[i_++]);
            } else {
                item.join = joinWords();
                if (item.join.empty())
                    break;
            }
            item.table = tableSource();
            // Comma and CROSS joins take no ON; every other form, bare JOIN and INNER JOIN
            // included, must have one.
            if (!item.join.front().isWord("CROSS") && !item.join.front().isOp(",")) {
                expectWord("ON");
                item.on = expression();
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    // Example: A UNION ALL B EXCEPT C gives first = A with setOperator [UNION, ALL], A.next = B
    // with [EXCEPT], and B.next = C. Each operator is stored on the query to its left, and a
    // trailing ORDER BY goes on the first, standing for the whole chain.
    std::shared_ptr<Select> select()
    {
        auto first = core();
        Select* last = first.get();
        while (isWord("UNION") || isWord("EXCEPT") || isWord("INTERSECT")) {
            last->setOperator.push_back(v_[i_++]);
            if (isWord("ALL"))
                last->setOperator.push_back(v_[i_++]);
            // Once a set operator appears, TOP is refused on any member, and the error points at
            // that TOP's own token rather than at the current position.
            if (first->top)
                refuse(QStringLiteral("TOP в объединении запросов не поддерживается"), v_, first->top->at);
            last->next = core();
            if (last->next->top)
                refuse(QStringLiteral("TOP в объединении запросов не поддерживается"), v_, last->next->top->at);
            last = last->next.get();
        }
        // ORDER is taken only when BY follows; otherwise it is left for atEnd or the enclosing
        // parser to refuse.
        if (isWord("ORDER") && isWord("BY", 1)) {
            i_ += 2;
            for (;;) {
                OrderTerm t;
                t.value = expression();
                if (isWord("ASC") || isWord("DESC"))
                    t.direction = v_[i_++];
                first->orderBy.push_back(std::move(t));
                if (!isOp(","))
                    break;
                ++i_;
            }
        }
        return first;
    }

    // Clauses are read in a fixed order: DISTINCT or ALL, TOP, the select list, FROM, WHERE, GROUP
    // BY, HAVING. Each is optional apart from the list, and a clause out of place is left
    // unconsumed for the caller to refuse.
    std::shared_ptr<Select> core()
    {
        auto s = std::make_shared<Select>();
        s->at = i_;
        expectWord("SELECT");
        if (isWord("DISTINCT")) {
            s->distinct = true;
            ++i_;
        } else if (isWord("ALL")) {
            ++i_;
        }
        if (isWord("TOP")) {
            ++i_;
            // Because primary is used here, a count without parentheses is a single term; TOP (n)
            // goes through the parenthesized branch of primary.
            s->top = primary(); // TOP n or TOP (n)
            if (isWord("PERCENT") || isWord("WITH"))
                fail(QStringLiteral("TOP PERCENT и WITH TIES не поддерживаются"));
        }
        for (;;) {
            s->items.push_back(selectItem());
            if (!isOp(","))
                break;
            ++i_;
        }
        // An INTO after the select list is always refused by this parser.
        if (isWord("INTO"))
            fail(QStringLiteral("SELECT INTO допустим только во временную таблицу"));
        if (isWord("FROM")) {
            ++i_;
            s->from = fromList();
        }
        if (isWord("WHERE")) {
            ++i_;
            s->where = expression();
        }
        if (isWord("GROUP") && isWord("BY", 1)) {
            i_ += 2;
            s->groupBy = expressionList();
        }
        if (isWord("HAVING")) {
            ++i_;
            s->having = expression();
        }
        return s;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        // The forms are tried in order: *, alias = value, a qualified star, then an expression
        // with an optional alias.
        if (isOp("*")) {
            item.kind = SelectItem::Kind::Star;
            item.value.at = i_++;
            return item;
        }
        // alias = value (T-SQL's own alias form)
        if (isName(peek()) && !isReserved(peek()) && isOp("=", 1)) {
            // This form is checked before the expression form, which would otherwise read x = 1 as
            // a comparison.
            item.alias = v_[i_];
            i_ += 2;
            item.value = expression();
            return item;
        }
        // t.* and Db.t.*
        if (isName(peek()) && !isReserved(peek())) {
            // This looks ahead without moving i_, with k stepping over .name pairs. For Db.t.*, k
            // moves from the first dot to the second, whose next token is *. name() then consumes
            // Db.t and stops at that dot, and i_ += 2 skips the dot and the star.
            size_t k = i_ + 1;
            while (k + 1 < v_.size() && v_[k].isOp(".") && isName(v_[k + 1]))
                k += 2;
            if (k + 1 < v_.size() && v_[k].isOp(".") && v_[k + 1].isOp("*")) {
                item.kind = SelectItem::Kind::TableStar;
                item.value.at = i_;
                item.qualifier = name();
                i_ += 2;
                return item;
            }
        }
        item.value = expression();
        // Strings are allowed here, so in SELECT 1 'total' the string names the column.
        item.alias = optionalAlias(true);
        return item;
    }

    // At least one expression is read; a trailing comma makes the next expression() call fail.
    std::vector<Expr> expressionList()
    {
        std::vector<Expr> out;
        for (;;) {
            out.push_back(expression());
            if (!isOp(","))
                break;
            ++i_;
        }
        return out;
    }

    // ---- expressions, loosest first
    Expr expression() { return orExpr(); }

    Expr binary(QString op, Expr a, Expr b)
    {
        Expr e;
        e.kind = Expr::Kind::Binary;
        // The node spans from the left operand's first token to the right operand's end, so its
        // range covers both operands.
        e.at = a.at;
        e.end = b.end;
        e.text = std::move(op);
        e.args.push_back(std::move(a));
        e.args.push_back(std::move(b));
        return e;
    }

    Expr orExpr()
    {
        Expr e = andExpr();
        // The loop makes OR left-associative: a OR b OR c becomes OR(OR(a, b), c); AND below works
        // the same way.
        while (isWord("OR")) {
            ++i_;
            e = binary(QStringLiteral("OR"), std::move(e), andExpr());
        }
        return e;
    }

    Expr andExpr()
    {
        Expr e = notExpr();
        while (isWord("AND")) {
            ++i_;
            e = binary(QStringLiteral("AND"), std::move(e), notExpr());
        }
        return e;
    }

    Expr notExpr()
    {
        // NOT recurses into itself, so NOT NOT x nests, and it binds looser than comparisons: NOT
        // a = 1 is NOT (a = 1).
        if (isWord("NOT")) {
            Expr e;
            e.kind = Expr::Kind::Unary;
            e.at = i_++;
            e.text = QStringLiteral("NOT");
            e.args.push_back(notExpr());
            e.end = e.args[0].end;
            return e;
        }
        return predicate();
    }

    Expr predicate()
    {
        if (isWord("EXISTS")) {
            Expr e;
            e.kind = Expr::Kind::Exists;
            e.at = i_++;
            expectOp("(");
            if (!isWord("SELECT"))
                fail(QStringLiteral("Ожидался подзапрос"));
            e.select = select();
            expectOp(")");
            // end is one past the last token consumed, here the closing parenthesis, as in every
            // node of this parser.
            e.end = i_;
            return e;
        }
        Expr left = additive();
        // At most one comparison is taken, so in a = b = c parsing stops before the second =, and
        // the rest is refused by whatever ends the statement.
        for (const char* c : kComparisons) {
            if (!isOp(c))
                continue;
            ++i_;
            if (isWord("ALL") || isWord("ANY") || isWord("SOME"))
                fail(QStringLiteral("Сравнение с ALL, ANY, SOME не поддерживается"));
            return binary(QLatin1String(c), std::move(left), additive());
        }
        bool negated = false;
        // NOT is consumed only when IN, LIKE or BETWEEN follows, so any other NOT is left for the
        // enclosing parser.
        if (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1))) {
            negated = true;
            ++i_;
        }
        Expr e;
        e.at = left.at;
        e.negated = negated;
        if (isWord("BETWEEN")) {
            ++i_;
            e.kind = Expr::Kind::Between;
            e.args.push_back(std::move(left));
            e.args.push_back(additive());
            // The bounds are additive terms, so this AND belongs to BETWEEN: a BETWEEN 1 AND 2 AND
            // b is AND(BETWEEN(a, 1, 2), b).
            expectWord("AND");
            e.args.push_back(additive());
        } else if (isWord("IN")) {
            ++i_;
            expectOp("(");
            // args[0] is always the tested value; in an InList the listed values follow it, and in
            // an InSelect the subquery is kept in select.
            e.args.push_back(std::move(left));
            if (isWord("SELECT")) {
                e.kind = Expr::Kind::InSelect;
                e.select = select();
            } else {
                e.kind = Expr::Kind::InList;
                for (Expr& x : expressionList())
                    e.args.push_back(std::move(x));
            }
            expectOp(")");
        } else if (isWord("LIKE")) {
            ++i_;
            e.kind = Expr::Kind::Like;
            e.args.push_back(std::move(left));
            e.args.push_back(additive());
            // The args are the value, the pattern and, only with ESCAPE, the escape expression.
            if (isWord("ESCAPE")) {
                ++i_;
                e.args.push_back(additive());
            }
        } else if (isWord("IS")) {
            ++i_;
            e.kind = Expr::Kind::IsNull;
            // IS NOT NULL is marked by negated, since no earlier NOT can have set it for IS.
            if (isWord("NOT")) {
                e.negated = true;
                ++i_;
            }
            expectWord("NULL");
            e.args.push_back(std::move(left));
        } else {
            if (negated)
                fail(QStringLiteral("Неизвестная конструкция T-SQL"));
            return left;
        }
        e.end = i_;
        return e;
    }

    Expr additive()
    {
        Expr e = multiplicative();
        for (;;) {
            const Token& t = peek();
            // +, -, bitwise & | ^ and || share one level, so a + b & c groups as (a + b) & c.
            if (!(t.isOp("+") || t.isOp("-") || t.isOp("&") || t.isOp("|") || t.isOp("^") || t.isOp("||")))
                return e;
            const QString op = t.text;
            ++i_;
            e = binary(op, std::move(e), multiplicative());
        }
    }

    Expr multiplicative()
    {
        Expr e = unary();
        while (isOp("*") || isOp("/") || isOp("%")) {
            const QString op = v_[i_++].text;
            e = binary(op, std::move(e), unary());
        }
        return e;
    }

    Expr unary()
    {
        // Signs and ~ recurse, so - -x nests; the node ends where its operand ends.
        if (isOp("-") || isOp("+") || isOp("~")) {
            Expr e;
            e.kind = Expr::Kind::Unary;
            e.at = i_;
            e.text = v_[i_++].text;
            e.args.push_back(unary());
            e.end = e.args[0].end;
            return e;
        }
        return primary();
    }

    Expr primary()
    {
        Expr e;
        e.at = i_;
        const Token& t = peek();
        // Dispatch is by token kind; a word is checked for NULL, CASE, CAST, CONVERT and function
        // calls before it is read as a column name.
        switch (t.kind) {
        case TokenKind::String:
        case TokenKind::Number:
            e.kind = Expr::Kind::Literal;
            e.text = t.text;
            ++i_;
            break;
        case TokenKind::Param:
            e.kind = Expr::Kind::Param;
            e.text = t.text;
            ++i_;
            break;
        case TokenKind::Variable:
            e.kind = Expr::Kind::Variable;
            e.text = t.text;
            ++i_;
            break;
        case TokenKind::Operator:
            if (!t.isOp("("))
                fail(QStringLiteral("Неизвестная конструкция T-SQL"));
            ++i_;
            if (isWord("SELECT")) {
                e.kind = Expr::Kind::Subquery;
                e.select = select();
            } else {
                e.kind = Expr::Kind::Paren;
                e.args.push_back(expression());
                if (isOp(",")) { // a row of values, as the left side of IN (SELECT ...)
                    while (isOp(",")) {
                        ++i_;
                        e.args.push_back(expression());
                    }
                    expectOp(")");
                    // The row (a, b) is accepted only when IN (SELECT follows, checked by
                    // lookahead without consuming; the error points at the row's opening
                    // parenthesis.
                    if (!isWord("IN") || !isOp("(", 1) || !isWord("SELECT", 2))
                        refuse(QStringLiteral("Список значений в скобках допустим только перед IN (SELECT ...)"), v_, e.at);
                    e.end = i_;
                    return e;
                }
            }
            expectOp(")");
            break;
        case TokenKind::Word:
            if (t.isWord("NULL")) {
                e.kind = Expr::Kind::Literal;
                e.text = QStringLiteral("NULL");
                ++i_;
                break;
            }
            if (t.isWord("CASE"))
                return caseExpr();
            // CAST and CONVERT are special only before (; otherwise they go on to the checks
            // below.
            if (t.isWord("CAST") && isOp("(", 1))
                return cast();
            if (t.isWord("CONVERT") && isOp("(", 1))
                return convert();
            // Any non-reserved word before ( is a call, e.g. COALESCE(a, b). LEFT and RIGHT are
            // reserved for joins, so the next check lets LEFT(x, 2) through as a call; any other
            // reserved word before ( fails.
            if (isOp("(", 1) && !isReserved(t))
                return call();
            if ((t.isWord("LEFT") || t.isWord("RIGHT")) && isOp("(", 1))
                return call();
            if (isReserved(t))
                fail(QStringLiteral("Неизвестная конструкция T-SQL"));
            [[fallthrough]];
        case TokenKind::Quoted:
            e.kind = Expr::Kind::Column;
            e.name = name();
            // A dotted or bracketed name before (, such as dbo.f(x) or [f](x), reaches here and is
            // refused.
            if (isOp("("))
                fail(QStringLiteral("Функция с таким именем не поддерживается"));
            break;
        default:
            fail(QStringLiteral("Неизвестная конструкция T-SQL"));
        }
        e.end = i_;
        return e;
    }

    Expr call()
    {
        Expr e;
        e.kind = Expr::Kind::Call;
        e.at = i_;
        // The name is uppercased, and i_ += 2 skips it and its parenthesis. COUNT(*) sets star,
        // f() leaves args empty, DISTINCT sets distinct, and ALL is dropped.
        e.text = v_[i_].text.toUpper();
        i_ += 2;
        if (isOp("*")) {
            e.star = true;
            ++i_;
        } else if (!isOp(")")) {
            if (isWord("DISTINCT")) {
                e.distinct = true;
                ++i_;
            } else if (isWord("ALL")) {
                ++i_;
            }
            e.args = expressionList();
        }
        expectOp(")");
        // OVER after the call would make it a window function, which is refused.
        if (isWord("OVER"))
            fail(QStringLiteral("Оконные функции не поддерживаются"));
        e.end = i_;
        return e;
    }

    // A type as CAST and CONVERT write it: "varchar", "varchar(10)", "decimal(10, 2)".
    SqlType typeName()
    {
        const size_t start = i_;
        if (peek().kind != TokenKind::Word)
            fail(QStringLiteral("Ожидался тип"));
        QString text = v_[i_++].text;
        if (isOp("(")) {
            // The parenthesized tail is copied token by token up to the matching ), so decimal(10,
            // 2) becomes decimal(10,2), without spaces, since the vector holds no trivia.
            const size_t close = closeParen(v_, i_);
            for (size_t k = i_; k <= close; ++k)
                text += v_[k].text;
            i_ = close + 1;
        }
        const SqlType t = SqlType::parse(text, 30);
        if (!t.known())
            refuse(QStringLiteral("Неизвестный тип в CAST"), v_, start, i_ - start);
        return t;
    }

    Expr cast()
    {
        Expr e;
        e.kind = Expr::Kind::Cast;
        e.text = QStringLiteral("CAST");
        e.at = i_;
        // CAST(x AS int) gives args [x] and target int; i_ += 2 skips the word and the parenthesis
        // that primary already checked.
        i_ += 2;
        e.args.push_back(expression());
        expectWord("AS");
        e.target = typeName();
        expectOp(")");
        e.end = i_;
        return e;
    }

    Expr convert()
    {
        Expr e;
        e.kind = Expr::Kind::Cast;
        e.text = QStringLiteral("CONVERT");
        e.at = i_;
        // The target type comes first, then args [x], and a third argument, as in
        // CONVERT(varchar(10), d, s), becomes args[1].
        i_ += 2;
        e.target = typeName();
        expectOp(",");
        e.args.push_back(expression());
        if (isOp(",")) {
            ++i_;
            e.args.push_back(expression());
        }
        expectOp(")");
        e.end = i_;
        return e;
    }

    Expr caseExpr()
    {
        Expr e;
        e.kind = Expr::Kind::Case;
        // args are laid out flat: the operand when hasOperand is set, then WHEN and THEN values in
        // pairs, then the ELSE value when hasElse is set. CASE x WHEN 1 THEN 'a' ELSE 'b' END
        // gives [x, 1, 'a', 'b'].
        e.at = i_++;
        if (!isWord("WHEN")) {
            e.hasOperand = true;
            e.args.push_back(expression());
        }
        // A CASE with no WHEN branch, such as CASE x END, is refused.
        if (!isWord("WHEN"))
            fail(QStringLiteral("CASE без WHEN"));
        while (isWord("WHEN")) {
            ++i_;
            e.args.push_back(expression());
            expectWord("THEN");
            e.args.push_back(expression());
        }
        if (isWord("ELSE")) {
            ++i_;
            e.hasElse = true;
            e.args.push_back(expression());
        }
        expectWord("END");
        e.end = i_;
        return e;
    }

    // Borrowed: the parser never owns or changes the tokens.
    const Tokens& v_;
    // Index of the next unread token; it moves back only when joinWords undoes its lookahead.
    size_t i_ = 0;
};

} // namespace

QString unquoted(const Token& t)
{
    // The first and last characters of a Quoted token are stripped, so [a b] and "a b" both give a
    // b; a doubled closer inside stays doubled. Any other token's text is returned as written.
    if (t.kind == TokenKind::Quoted && t.text.size() >= 2)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

QString SelectItem::outputName() const
{
    // A String alias loses its outer quotes, and its doubled quotes collapse, so 'it''s' gives
    // it's. Without an alias, a plain column reference is named by its last part, so t.[Sum] gives
    // Sum; stars and other expressions get an empty name.
    if (alias) {
        if (alias->kind == TokenKind::String)
            return alias->text.mid(1, alias->text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        return unquoted(*alias);
    }
    if (kind == Kind::Value && value.kind == Expr::Kind::Column)
        return unquoted(value.name.back());
    return {};
}

// Each entry point builds a fresh parser over the caller's tokens.
std::shared_ptr<Select> parseSelect(const Tokens& v) { return SyntaxParser(v).wholeSelect(); }
Insert parseInsert(const Tokens& v) { return SyntaxParser(v).wholeInsert(); }
Update parseUpdate(const Tokens& v) { return SyntaxParser(v).wholeUpdate(); }
Delete parseDelete(const Tokens& v) { return SyntaxParser(v).wholeDelete(); }
Expr parseExpression(const Tokens& v) { return SyntaxParser(v).wholeExpression(); }

} // namespace tsql::detail
