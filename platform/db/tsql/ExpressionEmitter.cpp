/*
 * Translates a parsed T-SQL expression tree into SQLite tokens, each node giving a Value whose
 * tokens carry its SQL Server type so that the parent can choose conversions. expr dispatches on
 * the node kind. Literals, columns and variables type themselves, while parameters carry only
 * their name until values_.typeOf is asked. Operators convert a text operand to the other side's
 * number or date type through values_.convert, attach TSQL_CI to text comparisons, and wrap
 * results in tsql_range, divisors in tsql_nonzero and decimals in tsql_dec. Subqueries go to
 * statements_, function calls to functions_, and unsupported constructs to values_.refuseAt.
 */
#include "ExpressionEmitter.h"

#include "Constructs.h"
#include "StatementEmitter.h"

#include <algorithm>

namespace tsql::detail {

using Base = SqlType::Base;

// orderBy is passed on only to column and paren, which forward it to the column lookup.
Value ExpressionEmitter::expr(const Expr& e, const Scope* s, bool orderBy)
{
    switch (e.kind) {
    case Expr::Kind::Literal:
        return literal(e);
    case Expr::Kind::Column:
        return column(e, s, orderBy);
    case Expr::Kind::Param:
        return parameter(e);
    case Expr::Kind::Variable:
        return variable(e);
    case Expr::Kind::Paren:
        return paren(e, s, orderBy);
    case Expr::Kind::Subquery:
        return subquery(e, s);
    case Expr::Kind::Exists:
        return exists(e, s);
    case Expr::Kind::Unary:
        return unary(e, s);
    case Expr::Kind::Binary:
        return binary(e, s);
    case Expr::Kind::Between:
        return between(e, s);
    case Expr::Kind::InList:
        return inList(e, s);
    case Expr::Kind::InSelect:
        return inSelect(e, s);
    case Expr::Kind::Like:
        return like(e, s);
    case Expr::Kind::IsNull:
        return isNullTest(e, s);
    case Expr::Kind::Case:
        return caseExpr(e, s);
    case Expr::Kind::Cast:
        return castExpr(e, s);
    case Expr::Kind::Call:
        return callExpr(e, s);
    }
    // A kind that no case handles is refused.
    values_.refuseAt(QStringLiteral("Неизвестная конструкция T-SQL"), e);
}

// ---- operands

Value ExpressionEmitter::literal(const Expr& e) const
{
    Value out;
    // The node is kept so that later conversions and withinRange's bounds can read the literal as
    // written.
    out.literal = &e;
    const Token& t = v_[e.at];
    out.toks.push_back(t);
    if (t.kind == TokenKind::String)
        out.type = SqlType::character(Base::VarChar, literalLength(t.text));
    else if (t.kind == TokenKind::Number)
        out.type = numberType(t.text);
    else
        out.type = SqlType::of(Base::Null);
    return out;
}

Value ExpressionEmitter::column(const Expr& e, const Scope* s, bool orderBy)
{
    Value out;
    out.toks = nameTokens(e.name);
    out.type = columnType(e, s, orderBy);
    // The column flag records that SQLite compares this operand by the column's collation.
    out.column = true;
    return out;
}

Value ExpressionEmitter::parameter(const Expr& e) const
{
    Value out;
    out.toks.push_back(v_[e.at]);
    // No type is set here: the name lets the type be looked up only where it decides a choice.
    out.param = e.text;
    return out;
}

Value ExpressionEmitter::variable(const Expr& e) const
{
    Value out;
    out.toks.push_back(v_[e.at]);
    // @__fetch_status is always int; any other variable takes the type the context declared for
    // it.
    out.type = e.text == QLatin1String("@__fetch_status") ? SqlType::of(Base::Int) : ctx_.variableType(e.text);
    return out;
}

Value ExpressionEmitter::paren(const Expr& e, const Scope* s, bool orderBy)
{
    // Several arguments form a row value, left untyped, which only IN (SELECT ...) uses.
    if (e.args.size() > 1) { // a row before IN (SELECT ...)
        Value out;
        Tokens inner;
        for (const Expr& a : e.args) {
            if (!inner.empty())
                inner.push_back(op(QStringLiteral(",")));
            append(inner, expr(a, s).toks);
        }
        out.toks = parenthesised(inner);
        return out;
    }
    Value inner = expr(e.args[0], s, orderBy);
    inner.toks = parenthesised(inner.toks);
    // Its type and column flag pass through, but the literal link is dropped, so (5) counts with
    // its type's full range in withinRange.
    inner.literal = nullptr;
    return inner;
}

Value ExpressionEmitter::subquery(const Expr& e, const Scope* s)
{
    std::vector<OutputColumn> cols;
    Value out;
    out.toks = parenthesised(statements_.select(*e.select, s, cols));
    // A scalar subquery takes its first output column's type; with no columns the type stays
    // default.
    out.type = cols.empty() ? SqlType() : cols.front().type;
    return out;
}

Value ExpressionEmitter::exists(const Expr& e, const Scope* s)
{
    std::vector<OutputColumn> cols;
    Value out;
    out.toks = {word(QStringLiteral("EXISTS"))};
    append(out.toks, parenthesised(statements_.select(*e.select, s, cols)));
    out.type = SqlType::of(Base::Bool);
    return out;
}

Value ExpressionEmitter::isNullTest(const Expr& e, const Scope* s)
{
    Value x = expr(e.args[0], s);
    Value out;
    out.toks = x.toks;
    out.toks.push_back(word(QStringLiteral("IS")));
    if (e.negated)
        out.toks.push_back(word(QStringLiteral("NOT")));
    out.toks.push_back(word(QStringLiteral("NULL")));
    out.type = SqlType::of(Base::Bool);
    return out;
}

// ---- operators

Value ExpressionEmitter::condition(const Expr& e, const Scope* s)
{
    // Any non-Bool is refused, as in WHERE x with x an int column.
    Value x = expr(e, s);
    if (values_.typeOf(x).base != Base::Bool)
        values_.refuseAt(QStringLiteral("Ожидалось условие"), e);
    return x;
}

Value ExpressionEmitter::unary(const Expr& e, const Scope* s)
{
    // NOT accepts only a condition, and its operand is not converted.
    if (e.text == QLatin1String("NOT")) {
        Value x = condition(e.args[0], s);
        Value out;
        out.toks = {word(QStringLiteral("NOT"))};
        append(out.toks, x.toks);
        out.type = SqlType::of(Base::Bool);
        return out;
    }
    Value x = expr(e.args[0], s);
    if (e.text == QLatin1String("~")) {
        const SqlType t = values_.typeOf(x);
        // ~ accepts integers or NULL, and ~NULL is typed int.
        if (!t.isInteger() && !t.isNull())
            values_.refuseAt(QStringLiteral("Поразрядные операции допустимы только над целыми числами"), e);
        Value out;
        out.toks = {op(QStringLiteral("~"))};
        append(out.toks, x.toks);
        out.type = t.isNull() ? SqlType::of(Base::Int) : t;
        return out;
    }
    const SqlType t = values_.typeOf(x);
    // Unary + and - need a known numeric type other than bit. Unary + adds no tokens, and -NULL is
    // typed int.
    if (!(t.isNumeric() || t.isNull()) || t.base == Base::Bit)
        values_.refuseAt(QStringLiteral("Знак «%1» допустим только перед числом известного типа").arg(e.text), e);
    if (e.text == QLatin1String("+"))
        return x;
    Value out;
    out.toks = {op(QStringLiteral("-"))};
    append(out.toks, x.toks);
    out.type = t.isNull() ? SqlType::of(Base::Int) : t;
    return out;
}

Value ExpressionEmitter::binary(const Expr& e, const Scope* s)
{
    const QString& o = e.text;
    // AND and OR need conditions on both sides.
    if (o == QLatin1String("AND") || o == QLatin1String("OR")) {
        Value a = condition(e.args[0], s);
        Value b = condition(e.args[1], s);
        Value out;
        out.toks = a.toks;
        out.toks.push_back(word(o));
        append(out.toks, b.toks);
        out.type = SqlType::of(Base::Bool);
        return out;
    }
    if (o == QLatin1String("&") || o == QLatin1String("|"))
        return bitwise(e, s);
    if (o == QLatin1String("^"))
        values_.refuseAt(QStringLiteral("Поразрядное исключающее ИЛИ не поддерживается"), e);
    if (o == QLatin1String("||"))
        values_.refuseAt(QStringLiteral("Оператор || не поддерживается: строки соединяет «+»"), e);
    // After the bitwise operators and the refused ^ and ||, only these five are arithmetic; every
    // remaining operator is a comparison.
    if (o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*") || o == QLatin1String("/")
        || o == QLatin1String("%"))
        return arithmetic(e, s);
    return comparison(e, s);
}

// & and | of two integers: SQLite's own, on the same two's complement values.
Value ExpressionEmitter::bitwise(const Expr& e, const Scope* s)
{
    Value a = expr(e.args[0], s);
    Value b = expr(e.args[1], s);
    const SqlType ta = values_.typeOf(a), tb = values_.typeOf(b);
    if ((!ta.isInteger() && !ta.isNull()) || (!tb.isInteger() && !tb.isNull()))
        values_.refuseAt(QStringLiteral("Поразрядные операции допустимы только над целыми числами"), e);
    Value out;
    out.toks = a.toks;
    out.toks.push_back(op(e.text));
    append(out.toks, b.toks);
    // Two NULLs give int, and otherwise the operand types meet in higherType.
    out.type = ta.isNull() && tb.isNull() ? SqlType::of(Base::Int) : higherType(ta, tb);
    return out;
}

// + joins two texts; otherwise +, -, *, / and % compute on numbers, a text operand
// converted to the other's number type as SQL Server's precedence has it.
Value ExpressionEmitter::arithmetic(const Expr& e, const Scope* s)
{
    const QString& o = e.text;
    Value a = expr(e.args[0], s);
    Value b = expr(e.args[1], s);
    const SqlType ta = values_.typeOf(a), tb = values_.typeOf(b);
    if (ta.base == Base::Bool || tb.base == Base::Bool)
        values_.refuseAt(QStringLiteral("Условие не может быть значением"), e);
    // An untyped operand, such as a bare parameter, is refused unless the other side is NULL,
    // since + could either add or join.
    if ((!ta.known() && !tb.isNull()) || (!tb.known() && !ta.isNull())) {
        if (o == QLatin1String("+"))
            values_.refuseAt(QStringLiteral("Неизвестно, складывает «+» числа или соединяет строки: укажите тип операнда (CAST)"), e);
        values_.refuseAt(QStringLiteral("Неизвестен тип операнда «%1»: укажите его (CAST)").arg(o), e);
    }
    if (ta.isDateTime() || tb.isDateTime())
        values_.refuseAt(QStringLiteral("Арифметика дат («%1») не поддерживается").arg(o), e);
    // NULL op NULL is emitted as a bare NULL typed int.
    if (ta.isNull() && tb.isNull()) {
        Value out;
        out.toks = {word(QStringLiteral("NULL"))};
        out.type = SqlType::of(Base::Int);
        return out;
    }
    // + with texts or NULLs on both sides is a join; any other operator on two texts is refused
    // below.
    if (o == QLatin1String("+") && (ta.isCharacter() || ta.isNull()) && (tb.isCharacter() || tb.isNull()))
        return concatenation(a, ta, b, tb);
    if (ta.isCharacter() && tb.isCharacter())
        values_.refuseAt(QStringLiteral("Оператор «%1» не применим к строкам").arg(o), e);
    // A NULL literal is an int, or of the other operand's number type; a text operand
    // takes the number's type.
    const SqlType number = SqlType::of(Base::Int);
    // A NULL operand takes the other side's numeric type, else int: NULL * 2.5 is typed
    // decimal(2,1).
    SqlType na = ta.isNull() ? (tb.isNumeric() ? tb : number) : ta;
    SqlType nb = tb.isNull() ? (ta.isNumeric() ? ta : number) : tb;
    // At most one side is text here, and it takes the other's number type: '3' + 4 converts '3' to
    // int and gives 7.
    if (ta.isCharacter()) {
        a = values_.convert(a, nb, e.args[0], false);
        na = nb;
    }
    if (tb.isCharacter()) {
        b = values_.convert(b, na, e.args[1], false);
        nb = na;
    }
    // bit combined with bit is refused, while bit with another integer passes.
    if (na.base == Base::Bit && nb.base == Base::Bit)
        values_.refuseAt(QStringLiteral("Арифметика над bit не поддерживается"), e);
    return numberArithmetic(e, a, na, b, nb);
}

// Two texts (or a text and a NULL) joined by ||, typed as SQL Server types their +.
Value ExpressionEmitter::concatenation(const Value& a, const SqlType& ta, const Value& b, const SqlType& tb)
{
    Value out;
    out.toks = a.toks;
    out.toks.push_back(op(QStringLiteral("||")));
    append(out.toks, b.toks);
    // A NULL side takes the other's type, so varchar(5) + NULL stays varchar(5).
    const SqlType x = ta.isNull() ? tb : ta, y = tb.isNull() ? ta : tb;
    const bool unicode = x.isUnicode() || y.isUnicode();
    const int limit = unicode ? 4000 : 8000;
    int length = SqlType::kMax;
    if (x.length != SqlType::kMax && y.length != SqlType::kMax)
        length = ta.isNull() || tb.isNull() ? x.length : std::min(limit, x.length + y.length);
    out.type = SqlType::character(unicode ? Base::NVarChar : Base::VarChar, length);
    return out;
}

// +, -, *, / or % of two numbers of these types: an integer result checked for overflow
// where it can leave its type, a decimal one brought to its scale, a divisor to non-zero.
Value ExpressionEmitter::numberArithmetic(const Expr& e, const Value& a, const SqlType& na, const Value& b,
                                          const SqlType& nb) const
{
    const QString& o = e.text;
    const SqlType r = arithmeticType(o, na, nb);
    Value out;
    Tokens expression = a.toks;
    // Division and modulo refuse decimal and money results, and modulo refuses float and real. The
    // divisor goes through tsql_nonzero, and an integer quotient through tsql_range.
    if (o == QLatin1String("/") || o == QLatin1String("%")) {
        if (r.isDecimal() || r.isMoney())
            values_.refuseAt(QStringLiteral("Деление десятичных чисел не поддерживается"), e);
        if (o == QLatin1String("%") && r.isApproximate())
            values_.refuseAt(QStringLiteral("Остаток от деления чисел с плавающей точкой не поддерживается"), e);
        expression.push_back(op(o));
        append(expression, call("tsql_nonzero", {b.toks}));
        out.toks = r.isInteger() ? call("tsql_range", {expression, {typeName(r)}}) : expression;
    } else {
        expression.push_back(op(o));
        append(expression, b.toks);
        // An integer result is range-checked unless withinRange proves it fits: tinyint column + 1
        // into int is left bare, while int column + 1 is wrapped.
        if (r.isInteger() && !withinRange(o, a, na, b, nb, r))
            out.toks = call("tsql_range", {expression, {typeName(r)}});
        else if (r.isInteger())
            out.toks = expression;
        else if (r.isDecimal() || r.isMoney())
            out.toks = call("tsql_dec", {expression, {numberToken(QString::number(r.asDecimal().scale))}});
        else
            out.toks = expression;
    }
    out.type = r;
    return out;
}

ExpressionEmitter::Pair ExpressionEmitter::comparable(Value a, Value b, const Expr& ea, const Expr& eb, const Expr& whole)
{
    const SqlType ta = values_.typeOf(a), tb = values_.typeOf(b);
    if (ta.base == Base::Bool || tb.base == Base::Bool)
        values_.refuseAt(QStringLiteral("Условие не может быть значением"), whole);
    Pair p{a, b, false};
    // A text facing a number or a date is converted to that type, on whichever side it stands.
    // Number against date is refused, and a text against a text, a NULL or an untyped operand is
    // compared as text.
    if (ta.isCharacter() && (tb.isNumeric() || tb.isDateTime()))
        p.a = values_.convert(a, tb, ea, false);
    else if (tb.isCharacter() && (ta.isNumeric() || ta.isDateTime()))
        p.b = values_.convert(b, ta, eb, false);
    else if ((ta.isNumeric() && tb.isDateTime()) || (ta.isDateTime() && tb.isNumeric()))
        values_.refuseAt(QStringLiteral("Сравнение даты с числом не поддерживается"), whole);
    else if (ta.isCharacter() || tb.isCharacter())
        p.texts = true; // the other one a text, a null or of a type not known
    return p;
}

Value ExpressionEmitter::comparison(const Expr& e, const Scope* s)
{
    Pair p = comparable(expr(e.args[0], s), expr(e.args[1], s), e.args[0], e.args[1], e);
    // The T-SQL forms !=, !< and !> are rewritten to <>, >= and <=.
    QString o = e.text;
    if (o == QLatin1String("!="))
        o = QStringLiteral("<>");
    else if (o == QLatin1String("!<"))
        o = QStringLiteral(">=");
    else if (o == QLatin1String("!>"))
        o = QStringLiteral("<=");
    Value out;
    // The collation is attached to the left operand only.
    out.toks = p.texts ? collated(p.a.toks) : p.a.toks;
    out.toks.push_back(op(o));
    append(out.toks, p.b.toks);
    out.type = SqlType::of(Base::Bool);
    return out;
}

Value ExpressionEmitter::between(const Expr& e, const Scope* s)
{
    Value x = expr(e.args[0], s);
    Value lo = expr(e.args[1], s);
    Value hi = expr(e.args[2], s);
    Pair first = comparable(x, lo, e.args[0], e.args[1], e);
    // The second check starts from first.a, so a conversion of the tested value made against the
    // lower bound carries into the comparison with the upper bound.
    Pair second = comparable(first.a, hi, e.args[0], e.args[2], e);
    Value out;
    out.toks = first.texts || second.texts ? collated(second.a.toks) : second.a.toks;
    if (e.negated)
        out.toks.push_back(word(QStringLiteral("NOT")));
    out.toks.push_back(word(QStringLiteral("BETWEEN")));
    append(out.toks, first.b.toks);
    out.toks.push_back(word(QStringLiteral("AND")));
    append(out.toks, second.b.toks);
    out.type = SqlType::of(Base::Bool);
    return out;
}

Value ExpressionEmitter::inList(const Expr& e, const Scope* s)
{
    Value x = expr(e.args[0], s);
    std::vector<Value> items;
    SqlType numberItems;
    bool textItems = false;
    // Numeric items are merged into their highest type, and any text item is noted.
    for (size_t k = 1; k < e.args.size(); ++k) {
        items.push_back(expr(e.args[k], s));
        const SqlType t = values_.typeOf(items.back());
        if (t.isNumeric())
            numberItems = higherType(numberItems, t);
        if (t.isCharacter())
            textItems = true;
    }
    const SqlType tx = values_.typeOf(x);
    if (tx.base == Base::Bool)
        values_.refuseAt(QStringLiteral("Условие не может быть значением"), e);
    bool texts = false;
    // A text operand against numeric items is converted to their type, but a list that mixes texts
    // and numbers is refused.
    if (tx.isCharacter() && numberItems.known()) {
        if (textItems)
            values_.refuseAt(QStringLiteral("IN со списком из строк и чисел не поддерживается"), e);
        x = values_.convert(x, numberItems, e.args[0], false);
    } else if (tx.isNumeric() || tx.isDateTime()) {
        // A numeric or date operand converts each text item to its own type; k + 1 skips the
        // operand in args.
        for (size_t k = 0; k < items.size(); ++k)
            if (values_.typeOf(items[k]).isCharacter())
                items[k] = values_.convert(items[k], tx, e.args[k + 1], false);
    } else if (tx.isCharacter() || textItems) {
        texts = true;
    }
    Value out;
    out.toks = texts ? collated(x.toks) : x.toks;
    if (e.negated)
        out.toks.push_back(word(QStringLiteral("NOT")));
    out.toks.push_back(word(QStringLiteral("IN")));
    Tokens list;
    for (const Value& i : items) {
        if (!list.empty())
            list.push_back(op(QStringLiteral(",")));
        append(list, i.toks);
    }
    append(out.toks, parenthesised(list));
    out.type = SqlType::of(Base::Bool);
    return out;
}

Value ExpressionEmitter::inSelect(const Expr& e, const Scope* s)
{
    Value x = expr(e.args[0], s);
    std::vector<OutputColumn> cols;
    const Tokens sub = statements_.select(*e.select, s, cols);
    const SqlType tx = values_.typeOf(x);
    const SqlType ts = cols.empty() ? SqlType() : cols.front().type;
    // A text on one side and a number or date on the other is refused rather than converted.
    if ((tx.isCharacter() && (ts.isNumeric() || ts.isDateTime())) || (ts.isCharacter() && (tx.isNumeric() || tx.isDateTime())))
        values_.refuseAt(QStringLiteral("IN с подзапросом другого типа не поддерживается"), e);
    Value out;
    out.toks = tx.isCharacter() || ts.isCharacter() ? collated(x.toks) : x.toks;
    if (e.negated)
        out.toks.push_back(word(QStringLiteral("NOT")));
    out.toks.push_back(word(QStringLiteral("IN")));
    append(out.toks, parenthesised(sub));
    out.type = SqlType::of(Base::Bool);
    return out;
}

Value ExpressionEmitter::like(const Expr& e, const Scope* s)
{
    // The operand, pattern and escape are all made text through asText.
    Value x = values_.asText(expr(e.args[0], s), e.args[0]);
    Value pattern = values_.asText(expr(e.args[1], s), e.args[1]);
    Value out;
    out.toks = x.toks;
    if (e.negated)
        out.toks.push_back(word(QStringLiteral("NOT")));
    out.toks.push_back(word(QStringLiteral("LIKE")));
    append(out.toks, pattern.toks);
    if (e.args.size() > 2) {
        out.toks.push_back(word(QStringLiteral("ESCAPE")));
        append(out.toks, values_.asText(expr(e.args[2], s), e.args[2]).toks);
    }
    out.type = SqlType::of(Base::Bool);
    return out;
}

// CASE: the branches converted to the type of highest precedence among them; a simple
// CASE compares its operand as = does.
Value ExpressionEmitter::caseExpr(const Expr& e, const Scope* s)
{
    // args holds the optional operand, then WHEN/THEN pairs, then an optional ELSE last.
    size_t k = 0;
    std::optional<Value> operand;
    if (e.hasOperand)
        operand = expr(e.args[k++], s);
    std::vector<Value> whens, thens;
    std::vector<const Expr*> whenExprs, thenExprs;
    const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (; k < pairsEnd; k += 2) {
        // In a searched CASE each WHEN must be a condition; in a simple CASE it is a value
        // compared with the operand.
        whens.push_back(operand ? expr(e.args[k], s) : condition(e.args[k], s));
        whenExprs.push_back(&e.args[k]);
        thens.push_back(expr(e.args[k + 1], s));
        thenExprs.push_back(&e.args[k + 1]);
    }
    if (e.hasElse) {
        thens.push_back(expr(e.args.back(), s));
        thenExprs.push_back(&e.args.back());
    }
    Value out;
    // The type is settled before any tokens are emitted, since branchesType may replace branches
    // with converted ones.
    out.type = branchesType(e, thens, thenExprs);
    out.toks = {word(QStringLiteral("CASE"))};
    if (operand)
        append(out.toks, caseOperand(e, *operand, whens, whenExprs));
    // The ELSE is the last entry of thens, after all the pairs.
    size_t t = 0;
    for (size_t i = 0; i < whens.size(); ++i) {
        out.toks.push_back(word(QStringLiteral("WHEN")));
        append(out.toks, whens[i].toks);
        out.toks.push_back(word(QStringLiteral("THEN")));
        append(out.toks, thens[t++].toks);
    }
    if (e.hasElse) {
        out.toks.push_back(word(QStringLiteral("ELSE")));
        append(out.toks, thens[t].toks);
    }
    out.toks.push_back(word(QStringLiteral("END")));
    return out;
}

// The type of CASE's result, its branches converted to it where their kinds differ.
SqlType ExpressionEmitter::branchesType(const Expr& e, std::vector<Value>& thens,
                                        const std::vector<const Expr*>& thenExprs)
{
    // Starting from Null, each known branch type widens the result through commonType.
    SqlType result = SqlType::of(Base::Null);
    bool unknown = false;
    for (Value& t : thens) {
        const SqlType tt = values_.typeOf(t);
        if (tt.base == Base::Bool)
            values_.refuseAt(QStringLiteral("Условие не может быть значением"), e);
        if (!tt.known())
            unknown = true;
        else
            result = commonType(result, tt);
    }
    // An untyped branch, such as a bare parameter, leaves the result untyped. This is allowed only
    // when every other branch is also untyped or NULL.
    if (unknown) {
        for (Value& t : thens)
            if (values_.typeOf(t).known() && !values_.typeOf(t).isNull())
                values_.refuseAt(QStringLiteral("Неизвестен тип ветви CASE: укажите его (CAST)"), e);
        return SqlType();
    }
    for (size_t i = 0; i < thens.size(); ++i) {
        const SqlType tt = values_.typeOf(thens[i]);
        // A branch is converted where its kind differs from the result: text against non-text,
        // date against non-date, or integer against non-integer. In THEN 1 ELSE 2.5, the 1 is
        // converted to decimal.
        if (tt.isCharacter() != result.isCharacter() || tt.isDateTime() != result.isDateTime()
            || (tt.isNumeric() && result.isNumeric() && tt.isInteger() != result.isInteger()))
            thens[i] = values_.convert(thens[i], result, *thenExprs[i], false);
    }
    return result;
}

// A simple CASE's operand: each WHEN compares with it as = does, both taking the type of
// highest precedence among them.
Tokens ExpressionEmitter::caseOperand(const Expr& e, Value operand, std::vector<Value>& whens,
                                      const std::vector<const Expr*>& whenExprs)
{
    // The target is the highest type among the operand and all WHEN values.
    SqlType target = values_.typeOf(operand);
    for (Value& w : whens)
        target = higherType(target, values_.typeOf(w));
    // Untyped and NULL values are never converted, and only a differing kind triggers conversion.
    const auto differs = [&](const SqlType& t) {
        return t.known() && !t.isNull()
               && (t.isCharacter() != target.isCharacter() || t.isDateTime() != target.isDateTime());
    };
    if (target.base == Base::Bool)
        values_.refuseAt(QStringLiteral("Условие не может быть значением"), e);
    // A date target with any numeric WHEN is refused.
    if (target.isDateTime())
        for (Value& w : whens)
            if (values_.typeOf(w).isNumeric())
                values_.refuseAt(QStringLiteral("Сравнение даты с числом не поддерживается"), e);
    if (differs(values_.typeOf(operand)))
        operand = values_.convert(operand, target, e.args[0], false);
    for (size_t i = 0; i < whens.size(); ++i)
        if (differs(values_.typeOf(whens[i])))
            whens[i] = values_.convert(whens[i], target, *whenExprs[i], false);
    // TSQL_CI is attached when the target is text, or when the target is untyped and the operand
    // is text.
    const bool texts = target.isCharacter() || (!target.known() && values_.typeOf(operand).isCharacter());
    return texts ? collated(operand.toks) : operand.toks;
}

Value ExpressionEmitter::castExpr(const Expr& e, const Scope* s)
{
    // CONVERT with a style argument is refused.
    if (e.args.size() > 1)
        values_.refuseAt(QStringLiteral("CONVERT со стилем не поддерживается"), e);
    Value x = expr(e.args[0], s);
    Value out = values_.convert(x, e.target, e, true);
    // The result is no longer a bare column or literal, so it gets no column collation and no
    // literal bounds.
    out.column = false;
    out.literal = nullptr;
    return out;
}

Value ExpressionEmitter::callExpr(const Expr& e, const Scope* s)
{
    const FunctionRow& row = functions_.rowOf(e);
    std::vector<Value> args;
    for (size_t i = 0; i < e.args.size(); ++i)
        args.push_back(functions_.argument(row, i, e.args[i], expr(e.args[i], s)));
    return functions_.emitCall(e, row, args);
}

} // namespace tsql::detail
