// The typed rewrite: SELECT, INSERT, UPDATE, DELETE and expressions written out for SQLite
// with each value typed as SQL Server types it. A column takes its declared type (the names
// resolved through the statement's FROM clauses), a parameter the type of its value, a
// literal and a function theirs; an operator or function then does on SQLite what it does
// on SQL Server, or the statement is refused with the fragment.
#include "Constructs.h"
#include "TranslatorParts.h"

#include <algorithm>

namespace tsql::detail {

namespace {

using Base = SqlType::Base;

// A source of columns in a FROM clause: its qualifier and its columns.
struct Source {
    // Compared with the lower-cased qualifier of a column reference in columnType, and with the
    // qualifier of t.* in a select list.
    QString qualifier;                 // lower case: the alias, else the table's name
    std::vector<OutputColumn> columns;
};

// The sources visible at one SELECT level. Through outer it chains to the enclosing level, so a
// correlated subquery can resolve the columns of an outer query; columnType searches the innermost
// level first.
struct Scope {
    const Scope* outer = nullptr;
    std::vector<Source> sources;
    // Set only on the scope used for ORDER BY. It points at the select's output vector, which must
    // outlive that scope.
    const std::vector<OutputColumn>* aliases = nullptr; // the select's own columns (ORDER BY)
};

// A value written out for SQLite, with its T-SQL type.
struct Value {
    Tokens toks;
    SqlType type;
    bool column = false;    // a column reference: SQLite compares it by the column's collation
    QString param;          // a bare parameter, whose type is asked for only where it decides
    // Points into the parsed expression tree. It is cleared where the tokens stop being the
    // literal exactly as written (a parenthesised value, a CAST result), so convert folds only a
    // bare literal.
    const Expr* literal = nullptr; // a literal as written, for conversions done here
};

// A Value that carries only tokens and a type: column, param and literal keep their cleared
// defaults.
Value made(Tokens toks, const SqlType& type)
{
    Value v;
    v.toks = std::move(toks);
    v.type = type;
    return v;
}

// The type's name as a SQL string literal, the form in which tsql_convert, tsql_range and
// tsql_round_to receive a type.
Token typeName(const SqlType& t) { return stringLiteral(t.name()); }

void append(Tokens& out, const Tokens& more) { out.insert(out.end(), more.begin(), more.end()); }

// Writes fn(a, b, ...) with commas between the argument token lists; an empty list gives fn(). For
// example, call("tsql_nonzero", {b}) writes tsql_nonzero(b).
Tokens call(const char* fn, std::initializer_list<Tokens> args)
{
    Tokens out{word(QLatin1String(fn)), op(QStringLiteral("("))};
    bool first = true;
    for (const Tokens& a : args) {
        if (!first)
            out.push_back(op(QStringLiteral(",")));
        first = false;
        append(out, a);
    }
    out.push_back(op(QStringLiteral(")")));
    return out;
}

Tokens parenthesised(const Tokens& t)
{
    Tokens out{op(QStringLiteral("("))};
    append(out, t);
    out.push_back(op(QStringLiteral(")")));
    return out;
}

// Whether the tokens are one operand that a postfix COLLATE binds to as a whole.
bool isPrimary(const Tokens& t)
{
    // A single token (a name, a number, a string, a parameter) is already primary.
    if (t.size() == 1)
        return true;
    // A group in parentheses counts only when its opening bracket closes at the last token. So (a)
    // + (b) is not primary and gets wrapped.
    if (t.front().isOp("(") && closeParen(t, 0) == t.size() - 1)
        return true;
    // A function call such as f(x, y), whose bracket closes at the end.
    if (t.front().kind == TokenKind::Word && t.size() >= 3 && t[1].isOp("(") && closeParen(t, 1) == t.size() - 1)
        return true;
    // Otherwise only a dotted name a.b.c is primary: an odd count of tokens, with a dot at each
    // odd position and a name after it. For example, a + b also has three tokens, but + is not a
    // dot, so it gets wrapped.
    bool dotted = t.size() % 2 == 1;
    // The count is odd, so k + 1 is never past the end when k is below the size.
    for (size_t k = 1; dotted && k < t.size(); k += 2)
        dotted = t[k].isOp(".") && isName(t[k + 1]);
    return dotted;
}

// In SQLite a postfix COLLATE binds tighter than the binary operators, so a || b COLLATE TSQL_CI
// would collate only b. A compound operand is therefore put in parentheses before the collation is
// appended.
Tokens collated(const Tokens& t)
{
    Tokens out = isPrimary(t) ? t : parenthesised(t);
    out.push_back(word(QStringLiteral("COLLATE")));
    out.push_back(word(QStringLiteral("TSQL_CI")));
    return out;
}

// Joins the parts of a qualified name with dots, keeping each part's token as written, quotes
// included.
Tokens nameTokens(const std::vector<Token>& parts)
{
    Tokens out;
    for (const Token& p : parts) {
        if (!out.empty())
            out.push_back(op(QStringLiteral(".")));
        out.push_back(p);
    }
    return out;
}

// A string literal's characters ('' counted once).
int literalLength(const QString& text)
{
    // Strips the two quotes, then subtracts one for each doubled quote. For example, 'it''s' has
    // the inner text it''s of 5 characters and one pair, which gives 4.
    const QString inner = text.mid(1, text.size() - 2);
    return int(inner.size() - inner.count(QLatin1String("''")));
}

// The type T-SQL gives a number as written: int, decimal(p, s) for a point or a value past
// int, float with an exponent.
SqlType numberType(const QString& text)
{
    // Any exponent makes the literal float, whatever its digits.
    if (text.contains(u'e') || text.contains(u'E'))
        return SqlType::of(Base::Float);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Leading zeros of the whole part are dropped, but one digit is kept: 007 becomes 7, and 0
    // stays 0.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Without a point the literal is int when it parses and is at most 2147483647. Otherwise it is
    // decimal with one digit of precision per digit, capped at 38: 3000000000 gives decimal(10,
    // 0).
    if (point < 0) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok && n <= 2147483647LL)
            return SqlType::of(Base::Int);
        return SqlType::decimal(std::min(38, int(whole.size())), 0);
    }
    // A whole part of 0 adds no digits. So 0.05 gives decimal(2, 2), and 12.5 gives decimal(3, 1).
    // A literal like 0. has no digits at all and is clamped to decimal(1, 0).
    const int digits = int((whole == QLatin1String("0") ? 0 : whole.size()) + fraction.size());
    return SqlType::decimal(std::clamp(digits, 1, 38), std::min(38, int(fraction.size())));
}

// An integer as T-SQL reads a text for it: blanks around, a sign, digits; a blank text is 0.
std::optional<qlonglong> integerText(QString s)
{
    // The text is trimmed first, so a text of blanks only reads as 0 rather than failing.
    s = s.trimmed();
    if (s.isEmpty())
        return 0;
    // toLongLong rejects a non-number or a value outside qlonglong. The loop then admits only
    // digits and signs, so ' 42 ' gives 42 and '4.0' gives no value.
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    for (QChar c : s)
        if (!(c.isDigit() || c == u'+' || c == u'-'))
            return std::nullopt;
    return n;
}

// The result type of +, -, * of two numbers, as SQL Server types it.
SqlType arithmeticType(const QString& op, const SqlType& a, const SqlType& b)
{
    // Float takes precedence over every other type, and real over everything but float.
    if (a.base == Base::Float || b.base == Base::Float)
        return SqlType::of(Base::Float);
    if (a.base == Base::Real || b.base == Base::Real)
        return SqlType::of(Base::Real);
    // For *, p = p1 + p2 + 1 and s = s1 + s2. For + and -, s is the larger scale and p = s + the
    // larger count of integer digits + 1. For example, decimal(10,2) + decimal(5,3) gives s = 3,
    // integer digits max(8, 2) = 8, so decimal(12, 3).
    if (a.isDecimal() || b.isDecimal()) {
        const SqlType x = a.asDecimal(), y = b.asDecimal();
        int p = 0, s = 0;
        if (op == QLatin1String("*")) {
            p = x.precision + y.precision + 1;
            s = x.scale + y.scale;
        } else {
            s = std::max(x.scale, y.scale);
            p = s + std::max(x.precision - x.scale, y.precision - y.scale) + 1;
        }
        // Past 38 digits the precision is capped at 38, and the scale gives up the excess but
        // keeps at least min(s, 6). For example, decimal(38,10) * decimal(10,2) gives p = 49 and s
        // = 12, then s = max(12 - 11, 6) = 6, so decimal(38, 6).
        if (p > 38) {
            s = std::max(s - (p - 38), std::min(s, 6));
            p = 38;
        }
        return SqlType::decimal(p, s);
    }
    // Reached only when neither operand is float, real or decimal. The result is smallmoney only
    // when both operands are smallmoney.
    if (a.isMoney() || b.isMoney())
        return SqlType::of(a.base == Base::SmallMoney && b.base == Base::SmallMoney ? Base::SmallMoney : Base::Money);
    // What is left, two integer types, takes the higher of the two types.
    return higherType(a, b);
}

// Holds the statement's tokens by reference together with the batch context. Expressions point
// into the tokens by index (e.at), so v_ must be the very vector that was parsed, and it must
// outlive the Emitter.
class Emitter {
public:
    Emitter(const Tokens& v, Context& ctx) : v_(v), ctx_(ctx) {}

    // Dispatches on the first word. Any other statement is parsed and written as a lone
    // expression. Output columns are handed back only for a SELECT, and only when the caller
    // passes a vector.
    Tokens statement(std::vector<OutputColumn>* columns)
    {
        // Refused before front() is read, since front() of an empty vector is undefined.
        if (v_.empty())
            refuse(QStringLiteral("Пустой оператор"), v_, 0);
        const Token& first = v_.front();
        if (first.isWord("SELECT")) {
            const std::shared_ptr<Select> s = parseSelect(v_);
            std::vector<OutputColumn> out;
            Tokens t = select(*s, nullptr, out);
            if (columns)
                *columns = std::move(out);
            return t;
        }
        if (first.isWord("INSERT"))
            return insert(parseInsert(v_));
        if (first.isWord("UPDATE"))
            return update(parseUpdate(v_));
        if (first.isWord("DELETE"))
            return remove(parseDelete(v_));
        const Expr e = parseExpression(v_);
        return expr(e, nullptr).toks;
    }

private:
    // Marks the expression's span of tokens, e.end - e.at. Where the end is not past the start, a
    // span of 8 is marked instead, and the span is never less than 1.
    [[noreturn]] void refuseAt(const QString& what, const Expr& e) const
    {
        refuse(what, v_, e.at, std::max<size_t>(1, e.end > e.at ? e.end - e.at : 8));
    }

    // ---- names

    // The qualifier of a table source: its alias, else the last part of its name.
    static QString qualifierOf(const TableRef& t)
    {
        return (t.alias ? unquoted(*t.alias) : unquoted(t.name.back())).toLower();
    }

    // Splits the table's name into schema and name. The part before the last is the schema, but
    // dbo is cleared, so dbo.T and T ask the context for the same table. Each catalogue type
    // string is parsed into a SqlType.
    std::vector<OutputColumn> tableColumns(const TableRef& t)
    {
        QString schema;
        const QString name = unquoted(t.name.back());
        if (t.name.size() >= 2) {
            schema = unquoted(t.name[t.name.size() - 2]);
            if (schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
                schema.clear();
        }
        std::vector<OutputColumn> out;
        for (const CatalogueColumn& c : ctx_.columns(schema, name))
            out.push_back({c.name, SqlType::parse(c.type, SqlType::kMax)});
        return out;
    }

    // Matches names case-insensitively and returns the first match, so a duplicated name resolves
    // to its first column.
    static const OutputColumn* findColumn(const std::vector<OutputColumn>& cols, const QString& name)
    {
        for (const OutputColumn& c : cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }

    // The declared type of a column reference; Unknown where the name is not found or is
    // found twice.
    SqlType columnType(const Expr& e, const Scope* s, bool orderBy) const
    {
        // A qualified name searches the levels from the innermost outwards for a source with that
        // qualifier. The first such source ends the search: a column missing from it gives Unknown
        // rather than being looked for further out.
        const QString col = unquoted(e.name.back());
        if (e.name.size() >= 2) {
            const QString qual = unquoted(e.name[e.name.size() - 2]).toLower();
            for (const Scope* sc = s; sc; sc = sc->outer)
                for (const Source& src : sc->sources)
                    if (src.qualifier == qual) {
                        const OutputColumn* c = findColumn(src.columns, col);
                        return c ? c->type : SqlType();
                    }
            return {};
        }
        // In ORDER BY, the select's own output names take precedence over the columns of the
        // sources.
        if (orderBy && s && s->aliases)
            if (const OutputColumn* c = findColumn(*s->aliases, col))
                return c->type;
        // An unqualified name must be found in exactly one source of a level. Two hits at the same
        // level are ambiguous and give Unknown without looking further out; no hit moves on to the
        // outer level.
        for (const Scope* sc = s; sc; sc = sc->outer) {
            const OutputColumn* found = nullptr;
            int hits = 0;
            for (const Source& src : sc->sources)
                if (const OutputColumn* c = findColumn(src.columns, col)) {
                    found = c;
                    ++hits;
                }
            if (hits == 1)
                return found->type;
            if (hits > 1)
                return {};
        }
        return {};
    }

    // The type of a value, asking for a bare parameter's now: the translation depends on it.
    SqlType typeOf(Value& x)
    {
        // The parameter's type is fetched once, stored, and then param is cleared. So the context
        // notes a parameter only where some rule asked for its type. A parameter never passed
        // through here keeps the default, unknown type.
        if (!x.param.isEmpty()) {
            x.type = ctx_.parameterType(x.param);
            x.param.clear();
        }
        return x.type;
    }

    // ---- conversions

    Value runtimeConvert(Value x, const SqlType& to, const SqlType& from)
    {
        // Writes tsql_convert(x, 'to', from), where from is the source type's name when that type
        // is known.
        Value out;
        out.type = to;
        out.toks = call("tsql_convert", {x.toks, {typeName(to)}, {stringLiteral(from.known() ? from.name() : QString())}});
        return out;
    }

    // `x` converted to `to` as SQL Server converts it. Explicit: CAST and CONVERT; implicit
    // conversions never cut a text unless `cutText` (ISNULL's replacement).
    Value convert(Value x, const SqlType& to, const Expr& at, bool cutText)
    {
        // typeOf comes first, so a bare parameter's type is fetched before any rule below depends
        // on it.
        const SqlType from = typeOf(x);
        // The value unchanged but carrying the target type. column is cleared, so that, for
        // example, MIN and MAX collate it as a value rather than leave it to a column's collation.
        Value same = x;
        same.type = to;
        same.column = false;
        // A NULL, or a value already of the target type, needs no conversion.
        if (from.isNull() || from == to)
            return same;
        if (from.base == Base::Bool)
            refuseAt(QStringLiteral("Условие не может быть значением"), at);
        // For a source of unknown type, a text target is refused. Bit and datetime targets use
        // their own runtime functions, and any other target goes through tsql_convert without a
        // source type.
        if (!from.known()) {
            if (to.isCharacter())
                refuseAt(QStringLiteral("Неизвестен тип значения, преобразуемого в текст: укажите его (CAST)"), at);
            if (to.base == Base::Bit)
                return made(call("tsql_bit", {x.toks}), to);
            if (to.base == Base::DateTime)
                return made(call("tsql_datetime", {x.toks}), to);
            return runtimeConvert(x, to, from);
        }
        // A literal converted here, where the conversion is exact.
        if (x.literal && x.literal->kind == Expr::Kind::Literal) {
            const QString& text = x.literal->text;
            if (from.isCharacter() && to.isInteger() && to.base != Base::Bit) {
                // The quotes are stripped before the text is read. A text outside the target's
                // range is not folded and reaches tsql_convert below.
                if (const auto n = integerText(text.mid(1, text.size() - 2)); n && *n >= to.minValue() && *n <= to.maxValue())
                    return made({Token{TokenKind::Number, QString::number(*n), -1, -1}}, to);
            }
            if (from.base == Base::Int && to.isExactNumeric() && to.base != Base::Bit) {
                const qlonglong n = text.toLongLong();
                const bool fits = to.isDecimal() ? QString::number(std::llabs(n)).size() <= to.precision - to.scale
                                                 : n >= to.minValue() && n <= to.maxValue();
                if (fits)
                    return same;
            }
            // A decimal literal is left as it is when the target has at least as many fraction
            // digits and as many integer digits.
            if (from.isDecimal() && to.isDecimal() && from.scale <= to.scale
                && from.precision - from.scale <= to.precision - to.scale)
                return same;
        }
        // A text is cut only when it is longer and cutText is set (CAST, CONVERT, ISNULL). So
        // varchar(20) into varchar(10) passes unchanged in an implicit conversion. A fixed-length
        // target pads, so varchar(5) into char(10) goes through tsql_convert.
        if (to.isCharacter()) {
            if (from.isCharacter()) {
                const bool longer = to.length != SqlType::kMax
                                    && (from.length == SqlType::kMax || from.length > to.length);
                const bool pad = to.isFixedCharacter() && !(from.isFixedCharacter() && from.length == to.length);
                if ((longer && cutText) || pad)
                    return runtimeConvert(x, to, from);
                return same;
            }
            if (from.isInteger()) {
                // An integer turns into text by SQLite's own CAST AS TEXT when the target is
                // variable-length and no shorter than textWidth(). A fixed-length or shorter
                // target goes through tsql_convert.
                if (!to.isFixedCharacter() && (to.length == SqlType::kMax || to.length >= from.textWidth()))
                    return made(castAs(x.toks, "TEXT"), to);
                return runtimeConvert(x, to, from);
            }
            // Decimals and money are turned into text only by tsql_convert.
            if (from.isDecimal() || from.isMoney())
                return runtimeConvert(x, to, from);
            refuseAt(QStringLiteral("Преобразование %1 в текст не поддерживается").arg(from.name()), at);
        }
        // Every source but a date reaches bit through tsql_bit.
        if (to.base == Base::Bit) {
            if (from.isDateTime())
                refuseAt(QStringLiteral("Преобразование даты в bit не поддерживается"), at);
            return made(call("tsql_bit", {x.toks}), to);
        }
        // A conversion to an integer type whose range contains the source's range passes
        // unchanged: smallint to int does. A narrowing one, such as int to tinyint, goes through
        // tsql_convert.
        if (to.isInteger()) {
            if (from.isInteger() && from.minValue() >= to.minValue() && from.maxValue() <= to.maxValue())
                return same;
            if (from.isDateTime())
                refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
            return runtimeConvert(x, to, from);
        }
        // The target is compared as a decimal. An exact source passes unchanged when its scale and
        // its integer digits both fit; anything else goes through tsql_convert.
        if (to.isDecimal() || to.isMoney()) {
            if (from.isDateTime())
                refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
            const SqlType wide = to.asDecimal();
            if (from.isInteger() || from.isDecimal() || from.isMoney()) {
                const SqlType d = from.asDecimal();
                if (d.scale <= wide.scale && d.precision - d.scale <= wide.precision - wide.scale)
                    return same;
            }
            return runtimeConvert(x, to, from);
        }
        if (to.isApproximate()) {
            if (from.isDateTime())
                refuseAt(QStringLiteral("Преобразование даты в число не поддерживается"), at);
            // Only float from a number uses CAST AS REAL. A real target, or a text source, goes
            // through tsql_convert.
            if (to.base == Base::Float && from.isNumeric())
                return made(castAs(x.toks, "REAL"), to);
            return runtimeConvert(x, to, from);
        }
        // A text becomes a datetime through tsql_datetime, and a datetime passes unchanged. Other
        // date pairs use tsql_convert, and numbers are refused.
        if (to.isDateTime()) {
            if (from.isNumeric())
                refuseAt(QStringLiteral("Преобразование числа в дату не поддерживается"), at);
            if (to.base == Base::DateTime && from.isCharacter())
                return made(call("tsql_datetime", {x.toks}), to);
            if (to.base == Base::DateTime && from.isDateTime())
                return same;
            return runtimeConvert(x, to, from);
        }
        // Reached for a target type that no branch above handles.
        refuseAt(QStringLiteral("Преобразование %1 в %2 не поддерживается").arg(from.name(), to.name()), at);
    }

    static Tokens castAs(const Tokens& x, const char* sqliteType)
    {
        Tokens out{word(QStringLiteral("CAST")), op(QStringLiteral("("))};
        append(out, x);
        out.push_back(word(QStringLiteral("AS")));
        out.push_back(word(QLatin1String(sqliteType)));
        out.push_back(op(QStringLiteral(")")));
        return out;
    }

    // ---- expressions

    Value expr(const Expr& e, const Scope* s, bool orderBy = false)
    {
        // Each kind of expression yields its SQLite tokens with a T-SQL type. A type stays default
        // (unknown) where no rule gives one.
        switch (e.kind) {
        // A string literal is typed varchar of its character count, a number by numberType, and
        // any other literal token (NULL) as the Null type. literal is set so that convert can fold
        // it.
        case Expr::Kind::Literal: {
            Value out;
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
        // A column is written as named, with the type found through the scope chain, or Unknown
        // when unresolved or ambiguous.
        case Expr::Kind::Column: {
            Value out;
            out.toks = nameTokens(e.name);
            out.type = columnType(e, s, orderBy);
            out.column = true;
            return out;
        }
        // No type is set here. typeOf asks for it only where a rule depends on it.
        case Expr::Kind::Param: {
            Value out;
            out.toks.push_back(v_[e.at]);
            out.param = e.text;
            return out;
        }
        case Expr::Kind::Variable: {
            Value out;
            out.toks.push_back(v_[e.at]);
            // @__fetch_status is typed int. Any other variable takes its type as declared earlier
            // in the batch, or the default when it was never declared.
            out.type = e.text == QLatin1String("@__fetch_status") ? SqlType::of(Base::Int) : ctx_.variableType(e.text);
            return out;
        }
        case Expr::Kind::Paren: {
            // A row constructor such as (a, b) before IN (SELECT ...) has no type of its own.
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
            // A single parenthesised value keeps its inner type, param and column flag. literal is
            // dropped because the tokens now include the brackets.
            Value inner = expr(e.args[0], s, orderBy);
            inner.toks = parenthesised(inner.toks);
            inner.literal = nullptr;
            return inner;
        }
        // A scalar subquery sees the current scope as its outer scope, so it may be correlated. It
        // takes the type of its first output column.
        case Expr::Kind::Subquery: {
            std::vector<OutputColumn> cols;
            Value out;
            out.toks = parenthesised(select(*e.select, s, cols));
            out.type = cols.empty() ? SqlType() : cols.front().type;
            return out;
        }
        case Expr::Kind::Exists: {
            std::vector<OutputColumn> cols;
            Value out;
            out.toks = {word(QStringLiteral("EXISTS"))};
            append(out.toks, parenthesised(select(*e.select, s, cols)));
            out.type = SqlType::of(Base::Bool);
            return out;
        }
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
        // IS [NOT] NULL accepts a value of any type and converts nothing.
        case Expr::Kind::IsNull: {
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
        case Expr::Kind::Case:
            return caseExpr(e, s);
        case Expr::Kind::Cast:
            return castExpr(e, s);
        case Expr::Kind::Call:
            return callExpr(e, s);
        }
        refuseAt(QStringLiteral("Неизвестная конструкция T-SQL"), e);
    }

    // Only a Bool value may stand as a condition. A column, an arithmetic value or a bare
    // parameter (whose fetched type is not Bool) is refused.
    Value condition(const Expr& e, const Scope* s)
    {
        Value x = expr(e, s);
        if (typeOf(x).base != Base::Bool)
            refuseAt(QStringLiteral("Ожидалось условие"), e);
        return x;
    }

    Value unary(const Expr& e, const Scope* s)
    {
        if (e.text == QLatin1String("NOT")) {
            Value x = condition(e.args[0], s);
            Value out;
            out.toks = {word(QStringLiteral("NOT"))};
            append(out.toks, x.toks);
            out.type = SqlType::of(Base::Bool);
            return out;
        }
        Value x = expr(e.args[0], s);
        // ~ takes an integer or NULL. ~NULL is typed int.
        if (e.text == QLatin1String("~")) {
            const SqlType t = typeOf(x);
            if (!t.isInteger() && !t.isNull())
                refuseAt(QStringLiteral("Поразрядные операции допустимы только над целыми числами"), e);
            Value out;
            out.toks = {op(QStringLiteral("~"))};
            append(out.toks, x.toks);
            out.type = t.isNull() ? SqlType::of(Base::Int) : t;
            return out;
        }
        const SqlType t = typeOf(x);
        // A sign needs a number other than bit, or NULL. A unary + hands back the operand itself,
        // literal pointer included.
        if (!(t.isNumeric() || t.isNull()) || t.base == Base::Bit)
            refuseAt(QStringLiteral("Знак «%1» допустим только перед числом известного типа").arg(e.text), e);
        if (e.text == QLatin1String("+"))
            return x;
        Value out;
        out.toks = {op(QStringLiteral("-"))};
        append(out.toks, x.toks);
        out.type = t.isNull() ? SqlType::of(Base::Int) : t;
        return out;
    }

    Value binary(const Expr& e, const Scope* s)
    {
        const QString& o = e.text;
        // AND and OR need conditions on both sides and are written unchanged between them.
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
            refuseAt(QStringLiteral("Поразрядное исключающее ИЛИ не поддерживается"), e);
        if (o == QLatin1String("||"))
            refuseAt(QStringLiteral("Оператор || не поддерживается: строки соединяет «+»"), e);
        if (o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*") || o == QLatin1String("/")
            || o == QLatin1String("%"))
            return arithmetic(e, s);
        // Every operator not matched above is treated as a comparison.
        return comparison(e, s);
    }

    // The values an integer operand can take: a literal its own, any other its type's range.
    static std::pair<__int128, __int128> bounds(const Value& x, const SqlType& t)
    {
        // An integer literal narrows its bounds to its own value. So in x + 1, the 1 contributes
        // [1, 1] rather than the whole int range.
        if (x.literal && x.literal->kind == Expr::Kind::Literal && t.isInteger()) {
            const qlonglong n = x.literal->text.toLongLong();
            return {n, n};
        }
        return {t.minValue(), t.maxValue()};
    }

    // Whether +, - or * of integers of these types can give nothing outside the result's type
    // (a subscription plus a small constant): then no overflow check is needed.
    static bool withinRange(const QString& o, const Value& a, const SqlType& ta, const Value& b, const SqlType& tb,
                            const SqlType& r)
    {
        // A bigint operand, or any non-integer, keeps the runtime check.
        if (!ta.isInteger() || !tb.isInteger() || ta.base == Base::BigInt || tb.base == Base::BigInt)
            return false;
        const auto [a0, a1] = bounds(a, ta);
        const auto [b0, b1] = bounds(b, tb);
        __int128 lo = 0, hi = 0;
        // For + and -, the extremes come from the ends of the ranges. For example, a smallint
        // column plus the literal 1 spans -32767..32768, which fits an int result but not a
        // smallint one.
        if (o == QLatin1String("+")) {
            lo = a0 + b0;
            hi = a1 + b1;
        } else if (o == QLatin1String("-")) {
            lo = a0 - b1;
            hi = a1 - b0;
        } else {
            // A product's extremes lie at one of the four corner products, whatever the signs.
            const __int128 p[] = {a0 * b0, a0 * b1, a1 * b0, a1 * b1};
            lo = *std::min_element(std::begin(p), std::end(p));
            hi = *std::max_element(std::begin(p), std::end(p));
        }
        return lo >= r.minValue() && hi <= r.maxValue();
    }

    // & and | of two integers: SQLite's own, on the same two's complement values.
    Value bitwise(const Expr& e, const Scope* s)
    {
        Value a = expr(e.args[0], s);
        Value b = expr(e.args[1], s);
        const SqlType ta = typeOf(a), tb = typeOf(b);
        // Both operands must be integers or NULL. NULL & NULL is typed int, and otherwise the
        // higher of the two types is taken.
        if ((!ta.isInteger() && !ta.isNull()) || (!tb.isInteger() && !tb.isNull()))
            refuseAt(QStringLiteral("Поразрядные операции допустимы только над целыми числами"), e);
        Value out;
        out.toks = a.toks;
        out.toks.push_back(op(e.text));
        append(out.toks, b.toks);
        out.type = ta.isNull() && tb.isNull() ? SqlType::of(Base::Int) : higherType(ta, tb);
        return out;
    }

    // + joins two texts; otherwise +, -, *, / and % compute on numbers, a text operand
    // converted to the other's number type as SQL Server's precedence has it.
    Value arithmetic(const Expr& e, const Scope* s)
    {
        const QString& o = e.text;
        Value a = expr(e.args[0], s);
        Value b = expr(e.args[1], s);
        const SqlType ta = typeOf(a), tb = typeOf(b);
        // A condition cannot be an operand of arithmetic.
        if (ta.base == Base::Bool || tb.base == Base::Bool)
            refuseAt(QStringLiteral("Условие не может быть значением"), e);
        // Where an operand's type is unknown and the other is not a NULL, the statement is
        // refused. For +, the rewrite could not tell addition from concatenation.
        if ((!ta.known() && !tb.isNull()) || (!tb.known() && !ta.isNull())) {
            if (o == QLatin1String("+"))
                refuseAt(QStringLiteral("Неизвестно, складывает «+» числа или соединяет строки: укажите тип операнда (CAST)"), e);
            refuseAt(QStringLiteral("Неизвестен тип операнда «%1»: укажите его (CAST)").arg(o), e);
        }
        if (ta.isDateTime() || tb.isDateTime())
            refuseAt(QStringLiteral("Арифметика дат («%1») не поддерживается").arg(o), e);
        Value out;
        // NULL op NULL is written as NULL and typed int.
        if (ta.isNull() && tb.isNull()) {
            out.toks = {word(QStringLiteral("NULL"))};
            out.type = SqlType::of(Base::Int);
            return out;
        }
        // Two texts, or a text and NULL, are joined with ||. The length is the sum, capped at 8000
        // (4000 when either side is unicode), and max when either side is max; with NULL it is the
        // text's own length. For example, varchar(10) + nvarchar(5) gives nvarchar(15), and
        // varchar(6000) + varchar(5000) gives varchar(8000).
        if (o == QLatin1String("+") && (ta.isCharacter() || ta.isNull()) && (tb.isCharacter() || tb.isNull())) {
            out.toks = a.toks;
            out.toks.push_back(op(QStringLiteral("||")));
            append(out.toks, b.toks);
            const SqlType x = ta.isNull() ? tb : ta, y = tb.isNull() ? ta : tb;
            const bool unicode = x.isUnicode() || y.isUnicode();
            const int limit = unicode ? 4000 : 8000;
            int length = SqlType::kMax;
            if (x.length != SqlType::kMax && y.length != SqlType::kMax)
                length = ta.isNull() || tb.isNull() ? x.length : std::min(limit, x.length + y.length);
            out.type = SqlType::character(unicode ? Base::NVarChar : Base::VarChar, length);
            return out;
        }
        if (ta.isCharacter() && tb.isCharacter())
            refuseAt(QStringLiteral("Оператор «%1» не применим к строкам").arg(o), e);
        // A NULL literal is an int, or of the other operand's number type; a text operand
        // takes the number's type.
        const SqlType number = SqlType::of(Base::Int);
        // A NULL takes the other operand's number type, or int. A text operand is converted to the
        // other's number type: in '5' * d, where d is decimal(4,1), the '5' becomes decimal(4,1).
        SqlType na = ta.isNull() ? (tb.isNumeric() ? tb : number) : ta;
        SqlType nb = tb.isNull() ? (ta.isNumeric() ? ta : number) : tb;
        if (ta.isCharacter()) {
            a = convert(a, nb, e.args[0], false);
            na = nb;
        }
        if (tb.isCharacter()) {
            b = convert(b, na, e.args[1], false);
            nb = na;
        }
        // Only bit with bit is refused. Bit with another number proceeds to arithmeticType.
        if (na.base == Base::Bit && nb.base == Base::Bit)
            refuseAt(QStringLiteral("Арифметика над bit не поддерживается"), e);
        const SqlType r = arithmeticType(o, na, nb);
        Tokens expression = a.toks;
        // / and % are refused for decimal or money results, and % for approximate ones. The
        // divisor is wrapped in tsql_nonzero, and an integer result is wrapped in tsql_range with
        // its type's name.
        if (o == QLatin1String("/") || o == QLatin1String("%")) {
            if (r.isDecimal() || r.isMoney())
                refuseAt(QStringLiteral("Деление десятичных чисел не поддерживается"), e);
            if (o == QLatin1String("%") && r.isApproximate())
                refuseAt(QStringLiteral("Остаток от деления чисел с плавающей точкой не поддерживается"), e);
            expression.push_back(op(o));
            append(expression, call("tsql_nonzero", {b.toks}));
            out.toks = r.isInteger() ? call("tsql_range", {expression, {typeName(r)}}) : expression;
        } else {
            expression.push_back(op(o));
            append(expression, b.toks);
            // An integer result is checked by tsql_range unless withinRange proves it fits. A
            // decimal or money result goes through tsql_dec at the result's scale. For example,
            // decimal(10,2) + decimal(5,3) is written as tsql_dec(a + b, 3). Float and real
            // results are written as they are.
            if (r.isInteger() && !withinRange(o, a, na, b, nb, r))
                out.toks = call("tsql_range", {expression, {typeName(r)}});
            else if (r.isInteger())
                out.toks = expression;
            else if (r.isDecimal() || r.isMoney())
                out.toks = call("tsql_dec", {expression, {Token{TokenKind::Number, QString::number(r.asDecimal().scale), -1, -1}}});
            else
                out.toks = expression;
        }
        out.type = r;
        return out;
    }

    // Two values made comparable as SQL Server compares them: a text against a number or a
    // date converted to that type; two texts compared under TSQL_CI.
    struct Pair {
        Value a, b;
        // Set when the comparison is between texts. The caller then collates the left operand
        // only: in SQLite, an explicit COLLATE on either operand decides the comparison.
        bool texts = false;
    };

    Pair comparable(Value a, Value b, const Expr& ea, const Expr& eb, const Expr& whole)
    {
        const SqlType ta = typeOf(a), tb = typeOf(b);
        if (ta.base == Base::Bool || tb.base == Base::Bool)
            refuseAt(QStringLiteral("Условие не может быть значением"), whole);
        Pair p{a, b, false};
        // A text against a number or a date is converted to that type. A number against a date is
        // refused. A text against a text, a NULL or an unknown value is compared as text.
        if (ta.isCharacter() && (tb.isNumeric() || tb.isDateTime()))
            p.a = convert(a, tb, ea, false);
        else if (tb.isCharacter() && (ta.isNumeric() || ta.isDateTime()))
            p.b = convert(b, ta, eb, false);
        else if ((ta.isNumeric() && tb.isDateTime()) || (ta.isDateTime() && tb.isNumeric()))
            refuseAt(QStringLiteral("Сравнение даты с числом не поддерживается"), whole);
        else if (ta.isCharacter() || tb.isCharacter())
            p.texts = true; // the other one a text, a null or of a type not known
        return p;
    }

    Value comparison(const Expr& e, const Scope* s)
    {
        // Both operands are typed before the operator is rewritten: != becomes <>, !< becomes >=
        // and !> becomes <=.
        Pair p = comparable(expr(e.args[0], s), expr(e.args[1], s), e.args[0], e.args[1], e);
        QString o = e.text;
        if (o == QLatin1String("!="))
            o = QStringLiteral("<>");
        else if (o == QLatin1String("!<"))
            o = QStringLiteral(">=");
        else if (o == QLatin1String("!>"))
            o = QStringLiteral("<=");
        Value out;
        out.toks = p.texts ? collated(p.a.toks) : p.a.toks;
        out.toks.push_back(op(o));
        append(out.toks, p.b.toks);
        out.type = SqlType::of(Base::Bool);
        return out;
    }

    Value between(const Expr& e, const Scope* s)
    {
        Value x = expr(e.args[0], s);
        Value lo = expr(e.args[1], s);
        Value hi = expr(e.args[2], s);
        // x is made comparable with the low bound first. Its possibly converted form (first.a) is
        // then compared with the high bound, so a conversion made for the first pair carries into
        // the second. The result written is second.a.
        Pair first = comparable(x, lo, e.args[0], e.args[1], e);
        Pair second = comparable(first.a, hi, e.args[0], e.args[2], e);
        Value out;
        // If either pair compares texts, x is collated, and that collation applies to both bounds.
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

    Value inList(const Expr& e, const Scope* s)
    {
        Value x = expr(e.args[0], s);
        std::vector<Value> items;
        SqlType numberItems;
        bool textItems = false;
        // Each item is typed. The numeric items fold to their highest type, and any text item is
        // noted.
        for (size_t k = 1; k < e.args.size(); ++k) {
            items.push_back(expr(e.args[k], s));
            const SqlType t = typeOf(items.back());
            if (t.isNumeric())
                numberItems = higherType(numberItems, t);
            if (t.isCharacter())
                textItems = true;
        }
        const SqlType tx = typeOf(x);
        if (tx.base == Base::Bool)
            refuseAt(QStringLiteral("Условие не может быть значением"), e);
        bool texts = false;
        // A text x against numeric items is converted to their highest type, but a list mixing
        // text and numbers is refused. A number or date x converts each text item to its own type.
        // Otherwise any text on either side makes the test collated.
        if (tx.isCharacter() && numberItems.known()) {
            if (textItems)
                refuseAt(QStringLiteral("IN со списком из строк и чисел не поддерживается"), e);
            x = convert(x, numberItems, e.args[0], false);
        } else if (tx.isNumeric() || tx.isDateTime()) {
            for (size_t k = 0; k < items.size(); ++k)
                if (typeOf(items[k]).isCharacter())
                    items[k] = convert(items[k], tx, e.args[k + 1], false);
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

    Value inSelect(const Expr& e, const Scope* s)
    {
        // The subquery sees the current scope as its outer scope. Its first column's type is
        // checked against x: text against a number or a date is refused rather than converted.
        Value x = expr(e.args[0], s);
        std::vector<OutputColumn> cols;
        const Tokens sub = select(*e.select, s, cols);
        const SqlType tx = typeOf(x);
        const SqlType ts = cols.empty() ? SqlType() : cols.front().type;
        if ((tx.isCharacter() && (ts.isNumeric() || ts.isDateTime())) || (ts.isCharacter() && (tx.isNumeric() || tx.isDateTime())))
            refuseAt(QStringLiteral("IN с подзапросом другого типа не поддерживается"), e);
        Value out;
        out.toks = tx.isCharacter() || ts.isCharacter() ? collated(x.toks) : x.toks;
        if (e.negated)
            out.toks.push_back(word(QStringLiteral("NOT")));
        out.toks.push_back(word(QStringLiteral("IN")));
        append(out.toks, parenthesised(sub));
        out.type = SqlType::of(Base::Bool);
        return out;
    }

    // A value an operator or function takes as text, converted as SQL Server converts it.
    Value asText(Value x, const Expr& at)
    {
        // Texts and NULL pass unchanged. An unknown type is refused. Any other type is converted
        // to varchar(max) as an implicit conversion, so nothing is cut.
        const SqlType t = typeOf(x);
        if (t.isCharacter() || t.isNull())
            return x;
        if (!t.known())
            refuseAt(QStringLiteral("Неизвестен тип значения, которое берётся как текст: укажите его (CAST)"), at);
        return convert(x, SqlType::character(Base::VarChar, SqlType::kMax), at, false);
    }

    Value like(const Expr& e, const Scope* s)
    {
        // The value, the pattern and any ESCAPE are each taken as text. x LIKE pattern is written
        // in the order they appear.
        Value x = asText(expr(e.args[0], s), e.args[0]);
        Value pattern = asText(expr(e.args[1], s), e.args[1]);
        Value out;
        out.toks = x.toks;
        if (e.negated)
            out.toks.push_back(word(QStringLiteral("NOT")));
        out.toks.push_back(word(QStringLiteral("LIKE")));
        append(out.toks, pattern.toks);
        if (e.args.size() > 2) {
            out.toks.push_back(word(QStringLiteral("ESCAPE")));
            append(out.toks, asText(expr(e.args[2], s), e.args[2]).toks);
        }
        out.type = SqlType::of(Base::Bool);
        return out;
    }

    // CASE: the branches converted to the type of highest precedence among them; a simple
    // CASE compares its operand as = does.
    Value caseExpr(const Expr& e, const Scope* s)
    {
        // args holds the optional operand, then WHEN/THEN pairs, then an optional ELSE. For CASE x
        // WHEN 1 THEN 'a' ELSE 'b' END they are [x, 1, 'a', 'b'], so pairsEnd is 3 and the pairs
        // start at 1.
        size_t k = 0;
        std::optional<Value> operand;
        if (e.hasOperand)
            operand = expr(e.args[k++], s);
        std::vector<Value> whens, thens;
        std::vector<const Expr*> whenExprs, thenExprs;
        const size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; k < pairsEnd; k += 2) {
            // A searched CASE needs a condition in each WHEN. A simple CASE takes plain values.
            whens.push_back(operand ? expr(e.args[k], s) : condition(e.args[k], s));
            whenExprs.push_back(&e.args[k]);
            thens.push_back(expr(e.args[k + 1], s));
            thenExprs.push_back(&e.args[k + 1]);
        }
        if (e.hasElse) {
            thens.push_back(expr(e.args.back(), s));
            thenExprs.push_back(&e.args.back());
        }
        // The result type starts at Null. Texts merge to the longer length, nvarchar if either is
        // unicode, and max if either is max: varchar(3) with nvarchar(5) gives nvarchar(5). Other
        // types take the higher type.
        SqlType result = SqlType::of(Base::Null);
        bool unknown = false;
        for (Value& t : thens) {
            const SqlType tt = typeOf(t);
            if (tt.base == Base::Bool)
                refuseAt(QStringLiteral("Условие не может быть значением"), e);
            if (!tt.known())
                unknown = true;
            else if (tt.isCharacter() && result.isCharacter())
                result = SqlType::character(tt.isUnicode() || result.isUnicode() ? Base::NVarChar : Base::VarChar,
                                            tt.length == SqlType::kMax || result.length == SqlType::kMax
                                                ? SqlType::kMax
                                                : std::max(tt.length, result.length));
            else
                result = higherType(result, tt);
        }
        // If any branch has an unknown type, every other branch must be NULL or unknown too, and
        // the result is unknown.
        if (unknown) {
            for (Value& t : thens)
                if (typeOf(t).known() && !typeOf(t).isNull())
                    refuseAt(QStringLiteral("Неизвестен тип ветви CASE: укажите его (CAST)"), e);
            result = SqlType();
        } else {
            // Only a branch whose kind differs from the result is converted: text against
            // non-text, date against non-date, or integer against non-integer number. An int
            // branch under a decimal result is converted, while decimal(5,2) under decimal(10,2)
            // is left alone.
            for (size_t i = 0; i < thens.size(); ++i) {
                const SqlType tt = typeOf(thens[i]);
                if (tt.isCharacter() != result.isCharacter() || tt.isDateTime() != result.isDateTime()
                    || (tt.isNumeric() && result.isNumeric() && tt.isInteger() != result.isInteger()))
                    thens[i] = convert(thens[i], result, *thenExprs[i], false);
            }
        }
        Value out;
        out.toks = {word(QStringLiteral("CASE"))};
        if (operand) {
            // Each WHEN compares with the operand as = does: both take the type of highest
            // precedence among them.
            SqlType target = typeOf(*operand);
            for (Value& w : whens)
                target = higherType(target, typeOf(w));
            // A value is converted only when its type is known, not NULL, and of a different kind
            // (text or date) than the target.
            const auto differs = [&](const SqlType& t) {
                return t.known() && !t.isNull()
                       && (t.isCharacter() != target.isCharacter() || t.isDateTime() != target.isDateTime());
            };
            if (target.base == Base::Bool)
                refuseAt(QStringLiteral("Условие не может быть значением"), e);
            if (target.isDateTime())
                for (Value& w : whens)
                    if (typeOf(w).isNumeric())
                        refuseAt(QStringLiteral("Сравнение даты с числом не поддерживается"), e);
            Value op0 = *operand;
            if (differs(typeOf(op0)))
                op0 = convert(op0, target, e.args[0], false);
            for (size_t i = 0; i < whens.size(); ++i)
                if (differs(typeOf(whens[i])))
                    whens[i] = convert(whens[i], target, *whenExprs[i], false);
            // The operand is collated when the comparison is between texts. The target counts as
            // text when it is text, or when it is unknown and the operand is text.
            const bool texts = target.isCharacter() || (!target.known() && typeOf(op0).isCharacter());
            append(out.toks, texts ? collated(op0.toks) : op0.toks);
        }
        // thens holds the THEN values in order and the ELSE value last, so t walks past the pairs
        // and ends on the ELSE.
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
        out.type = result;
        return out;
    }

    Value castExpr(const Expr& e, const Scope* s)
    {
        // A CONVERT with a style argument has more than one argument and is refused.
        if (e.args.size() > 1)
            refuseAt(QStringLiteral("CONVERT со стилем не поддерживается"), e);
        Value x = expr(e.args[0], s);
        // cutText is set because an explicit cast cuts. So CAST('abcdef' AS varchar(3)), where the
        // literal is varchar(6), goes through tsql_convert.
        Value out = convert(x, e.target, e, true);
        out.column = false;
        out.literal = nullptr;
        return out;
    }

    Value argument(const FunctionRow& row, size_t i, const Expr& a, const Scope* s)
    {
        // Arguments past the third use the row's third kind.
        const ArgKind kind = row.args[std::min<size_t>(i, 2)];
        Value x = expr(a, s);
        switch (kind) {
        case ArgKind::Any:
            return x;
        case ArgKind::Text:
            return asText(x, a);
        // Integers and NULL pass. Anything else is converted to bigint.
        case ArgKind::Integer: {
            const SqlType t = typeOf(x);
            if (t.isInteger() || t.isNull())
                return x;
            return convert(x, SqlType::of(Base::BigInt), a, false);
        }
        // A text is read as a datetime, and a number is refused. Any other value, an unknown one
        // included, passes unchanged.
        case ArgKind::Date: {
            const SqlType t = typeOf(x);
            if (t.isCharacter())
                return convert(x, SqlType::of(Base::DateTime), a, false);
            if (t.isNumeric())
                refuseAt(QStringLiteral("Ожидалась дата"), a);
            return x;
        }
        // Only a number or NULL passes. A text or an unknown type is refused.
        case ArgKind::Number: {
            const SqlType t = typeOf(x);
            if (t.isNumeric() || t.isNull())
                return x;
            refuseAt(QStringLiteral("Ожидалось число известного типа"), a);
        }
        }
        return x;
    }

    Value callExpr(const Expr& e, const Scope* s)
    {
        const FunctionRow* row = findFunction(e.text);
        if (!row)
            refuseAt(QStringLiteral("Функция %1 не поддерживается").arg(e.text), e);
        // A * counts as one argument, so COUNT(*) falls within COUNT's 1..1.
        const int n = int(e.args.size()) + (e.star ? 1 : 0);
        if (n < row->minArgs || n > row->maxArgs)
            refuseAt(QStringLiteral("Неверное число аргументов функции %1").arg(e.text), e);
        // * and DISTINCT are accepted only for the rows marked Count, Sum and MinMax.
        if ((e.star || e.distinct) && row->special != Special::Count && row->special != Special::Sum
            && row->special != Special::MinMax)
            refuseAt(QStringLiteral("Неверные аргументы функции %1").arg(e.text), e);
        std::vector<Value> args;
        for (size_t i = 0; i < e.args.size(); ++i)
            args.push_back(argument(*row, i, e.args[i], s));
        Value out;
        // Writes sqlite_name([*] [DISTINCT] args...) with the arguments as already converted.
        auto plain = [&] {
            Tokens t{word(QLatin1String(row->sqlite)), op(QStringLiteral("("))};
            if (e.star)
                t.push_back(op(QStringLiteral("*")));
            if (e.distinct)
                t.push_back(word(QStringLiteral("DISTINCT")));
            for (size_t i = 0; i < args.size(); ++i) {
                if (i)
                    t.push_back(op(QStringLiteral(",")));
                append(t, args[i].toks);
            }
            t.push_back(op(QStringLiteral(")")));
            return t;
        };
        switch (row->special) {
        case Special::IsNull:
            return isNull(e, args);
        case Special::Coalesce:
            return coalesce(e, args);
        case Special::Round:
            return round(e, args);
        case Special::Count:
            // With DISTINCT, text values are collated, so that 'A' and 'a' count as one value.
            if (!args.empty() && e.distinct && typeOf(args[0]).isCharacter())
                args[0].toks = collated(args[0].toks);
            out.toks = plain();
            out.type = SqlType::of(Base::Int);
            return out;
        case Special::MinMax: {
            // A text that is not a column is collated. A column is left as written.
            const SqlType t = typeOf(args[0]);
            if (t.isCharacter() && !args[0].column)
                args[0].toks = collated(args[0].toks);
            out.toks = plain();
            out.type = t;
            return out;
        }
        case Special::Sum: {
            const SqlType t = typeOf(args[0]);
            // Integers sum to int (bigint stays bigint) under tsql_range. Decimals sum to
            // decimal(38, s), and money to money, through tsql_dec: SUM of a decimal(10,2) column
            // is written tsql_dec(sum(x), 2). NULL gives int, and any other type float.
            if (t.isInteger()) {
                out.type = SqlType::of(t.base == Base::BigInt ? Base::BigInt : Base::Int);
                out.toks = call("tsql_range", {plain(), {typeName(out.type)}});
            } else if (t.isDecimal() || t.isMoney()) {
                out.type = t.isDecimal() ? SqlType::decimal(38, t.scale) : SqlType::of(Base::Money);
                out.toks = call("tsql_dec", {plain(), {Token{TokenKind::Number, QString::number(out.type.asDecimal().scale), -1, -1}}});
            } else {
                out.type = t.isNull() ? SqlType::of(Base::Int) : SqlType::of(Base::Float);
                out.toks = plain();
            }
            return out;
        }
        case Special::None:
            break;
        }
        out.toks = plain();
        switch (row->result) {
        case ResultKind::Int: out.type = SqlType::of(Base::Int); break;
        case ResultKind::BigInt: out.type = SqlType::of(Base::BigInt); break;
        case ResultKind::DateTime: out.type = SqlType::of(Base::DateTime); break;
        case ResultKind::SameAsFirst: out.type = typeOf(args[0]); break;
        case ResultKind::TextOfFirst:
        case ResultKind::LongText: {
            const SqlType t = args.empty() ? SqlType() : typeOf(args[0]);
            const bool unicode = t.isUnicode();
            // TextOfFirst keeps the first argument's length, or max when it is not a text.
            // LongText is max, and both are nvarchar when the first argument is unicode. For
            // example, LEFT on an nvarchar(20) column gives nvarchar(20).
            int length = row->result == ResultKind::LongText ? SqlType::kMax : t.isCharacter() ? t.length : SqlType::kMax;
            out.type = SqlType::character(unicode ? Base::NVarChar : Base::VarChar, length);
            break;
        }
        case ResultKind::Special: break;
        }
        return out;
    }

    // ISNULL(a, b): the type of a, b converted to it (a text cut to its length); with a
    // NULL literal for a, the type of b.
    Value isNull(const Expr& e, std::vector<Value>& args)
    {
        Value out;
        // A NULL first argument gives the second's type. A known first type converts the second to
        // it with cutting, so ISNULL(c, 'abcdef') with c varchar(3) cuts the replacement to 3
        // characters. An unknown first type leaves the second unconverted and the result unknown.
        const SqlType ta = typeOf(args[0]);
        Value b = args[1];
        if (ta.isNull()) {
            out.type = typeOf(b);
        } else if (ta.known()) {
            b = convert(b, ta, e.args[1], true);
            out.type = ta;
        } else {
            out.type = SqlType();
        }
        out.toks = call("ifnull", {args[0].toks, b.toks});
        return out;
    }

    Value coalesce(const Expr& e, std::vector<Value>& args)
    {
        // The result type merges as CASE's branches do: texts to the longer and unicode-wide type,
        // others to the higher type.
        SqlType result = SqlType::of(Base::Null);
        bool unknown = false;
        for (Value& a : args) {
            const SqlType t = typeOf(a);
            if (!t.known())
                unknown = true;
            else if (t.isCharacter() && result.isCharacter())
                result = SqlType::character(t.isUnicode() || result.isUnicode() ? Base::NVarChar : Base::VarChar,
                                            t.length == SqlType::kMax || result.length == SqlType::kMax
                                                ? SqlType::kMax
                                                : std::max(t.length, result.length));
            else
                result = higherType(result, t);
        }
        Tokens inner;
        for (size_t i = 0; i < args.size(); ++i) {
            Value a = args[i];
            // An unknown argument alongside a known, non-NULL one is refused.
            if (unknown && typeOf(a).known() && !typeOf(a).isNull())
                refuseAt(QStringLiteral("Неизвестен тип аргумента COALESCE: укажите его (CAST)"), e);
            if (!unknown && (typeOf(a).isCharacter() != result.isCharacter() || typeOf(a).isDateTime() != result.isDateTime()
                             || (typeOf(a).isNumeric() && typeOf(a).isInteger() != result.isInteger())))
                a = convert(a, result, e.args[i], false);
            if (i)
                inner.push_back(op(QStringLiteral(",")));
            append(inner, a.toks);
        }
        Value out;
        out.toks = {word(QStringLiteral("coalesce"))};
        append(out.toks, parenthesised(inner));
        out.type = unknown ? SqlType() : result;
        return out;
    }

    // ROUND(x, length[, function]): of an exact number at its type's scale, half away from
    // zero or truncated; the result keeps the type (tinyint and smallint give int).
    Value round(const Expr& e, std::vector<Value>& args)
    {
        // ROUND(NULL, ...) is typed int. Tinyint and smallint become int, real becomes float and
        // smallmoney becomes money; bit is refused. The third argument defaults to 0, and the
        // type's name goes last.
        SqlType t = typeOf(args[0]);
        if (t.isNull())
            t = SqlType::of(Base::Int);
        if (t.base == Base::Bit)
            refuseAt(QStringLiteral("ROUND от bit не поддерживается"), e);
        if (t.base == Base::TinyInt || t.base == Base::SmallInt)
            t = SqlType::of(Base::Int);
        if (t.base == Base::Real)
            t = SqlType::of(Base::Float);
        if (t.base == Base::SmallMoney)
            t = SqlType::of(Base::Money);
        const Tokens function = args.size() > 2 ? args[2].toks : Tokens{Token{TokenKind::Number, QStringLiteral("0"), -1, -1}};
        Value out;
        out.toks = call("tsql_round_to", {args[0].toks, args[1].toks, function, {typeName(t)}});
        out.type = t;
        return out;
    }

    // ---- statements

    Tokens tableTokens(const TableRef& t) const { return nameTokens(t.name); }

    // The FROM clause: every source's columns first (a derived table is written and typed
    // before), then the joins' conditions in the scope of all of them.
    Tokens from(const std::vector<FromItem>& items, Scope& scope)
    {
        // The first pass writes each source and adds its columns to the scope in FROM order. A
        // derived table is written with only the outer scope, so it cannot see its sibling
        // sources.
        std::vector<Tokens> tables;
        for (const FromItem& item : items) {
            Tokens t;
            if (item.table.derived) {
                std::vector<OutputColumn> cols;
                t = parenthesised(select(*item.table.derived, scope.outer, cols));
                scope.sources.push_back({qualifierOf(item.table), std::move(cols)});
            } else {
                t = tableTokens(item.table);
                scope.sources.push_back({qualifierOf(item.table), tableColumns(item.table)});
            }
            // The alias is appended straight after the source, without AS.
            if (item.table.alias)
                t.push_back(*item.table.alias);
            tables.push_back(std::move(t));
        }
        Tokens out;
        // The second pass writes each join's tokens as given, then the source, then its ON
        // condition. The condition is typed with every source of this FROM in scope, later ones
        // included.
        for (size_t k = 0; k < items.size(); ++k) {
            append(out, items[k].join);
            append(out, tables[k]);
            if (items[k].on) {
                out.push_back(word(QStringLiteral("ON")));
                append(out, condition(*items[k].on, &scope).toks);
            }
        }
        return out;
    }

    Tokens core(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns, Scope& scope)
    {
        // The FROM clause is typed first, so the select list, WHERE, GROUP BY and HAVING can
        // resolve its columns.
        scope.outer = outer;
        Tokens fromTokens;
        if (!sel.from.empty())
            fromTokens = from(sel.from, scope);
        Tokens out{word(QStringLiteral("SELECT"))};
        if (sel.distinct)
            out.push_back(word(QStringLiteral("DISTINCT")));
        bool first = true;
        for (const SelectItem& item : sel.items) {
            if (!first)
                out.push_back(op(QStringLiteral(",")));
            first = false;
            // * adds the columns of every source in order. t.* adds those of the sources whose
            // qualifier matches t.
            if (item.kind == SelectItem::Kind::Star) {
                out.push_back(op(QStringLiteral("*")));
                for (const Source& src : scope.sources)
                    columns.insert(columns.end(), src.columns.begin(), src.columns.end());
                continue;
            }
            if (item.kind == SelectItem::Kind::TableStar) {
                append(out, nameTokens(item.qualifier));
                out.push_back(op(QStringLiteral(".")));
                out.push_back(op(QStringLiteral("*")));
                const QString qual = unquoted(item.qualifier.back()).toLower();
                for (const Source& src : scope.sources)
                    if (src.qualifier == qual)
                        columns.insert(columns.end(), src.columns.begin(), src.columns.end());
                continue;
            }
            Value x = expr(item.value, &scope);
            // A bare parameter skips the Bool check so that its type is not requested. Its output
            // column is then typed unknown.
            if (x.param.isEmpty() && typeOf(x).base == Base::Bool)
                refuseAt(QStringLiteral("Условие не может быть значением"), item.value);
            append(out, x.toks);
            if (item.alias) {
                out.push_back(word(QStringLiteral("AS")));
                out.push_back(*item.alias);
            }
            columns.push_back({item.outputName(), x.type});
        }
        if (!sel.from.empty()) {
            out.push_back(word(QStringLiteral("FROM")));
            append(out, fromTokens);
        }
        if (sel.where) {
            out.push_back(word(QStringLiteral("WHERE")));
            append(out, condition(*sel.where, &scope).toks);
        }
        if (!sel.groupBy.empty()) {
            out.push_back(word(QStringLiteral("GROUP")));
            out.push_back(word(QStringLiteral("BY")));
            for (size_t k = 0; k < sel.groupBy.size(); ++k) {
                if (k)
                    out.push_back(op(QStringLiteral(",")));
                Value g = expr(sel.groupBy[k], &scope);
                // A text grouping key is collated so that values differing only in case group
                // together.
                append(out, typeOf(g).isCharacter() ? collated(g.toks) : g.toks);
            }
        }
        if (sel.having) {
            out.push_back(word(QStringLiteral("HAVING")));
            append(out, condition(*sel.having, &scope).toks);
        }
        return out;
    }

    Tokens select(const Select& sel, const Scope* outer, std::vector<OutputColumn>& columns)
    {
        Scope firstScope;
        Tokens out = core(sel, outer, columns, firstScope);
        // Each part of a UNION or other set operation gets its own scope with the same outer. A
        // known, non-NULL type from a later part raises the column's type by precedence, or
        // replaces a NULL one. An unknown type on either side leaves the column's type as the
        // first part set it.
        for (const Select* part = &sel; part->next; part = part->next.get()) {
            append(out, part->setOperator);
            Scope scope;
            std::vector<OutputColumn> more;
            append(out, core(*part->next, outer, more, scope));
            for (size_t k = 0; k < columns.size() && k < more.size(); ++k)
                if (columns[k].type.known() && more[k].type.known() && !more[k].type.isNull())
                    columns[k].type = columns[k].type.isNull() ? more[k].type : higherType(columns[k].type, more[k].type);
        }
        if (!sel.orderBy.empty()) {
            // ORDER BY sees the result's column names and, in a single select, its sources.
            Scope orderScope;
            // A single select lets ORDER BY see its sources through a copy of its scope. A
            // compound one sees only the output names and the outer scope.
            if (!sel.next)
                orderScope = firstScope;
            orderScope.outer = sel.next ? outer : firstScope.outer;
            orderScope.aliases = &columns;
            out.push_back(word(QStringLiteral("ORDER")));
            out.push_back(word(QStringLiteral("BY")));
            for (size_t k = 0; k < sel.orderBy.size(); ++k) {
                if (k)
                    out.push_back(op(QStringLiteral(",")));
                Value o = expr(sel.orderBy[k].value, &orderScope, true);
                append(out, typeOf(o).isCharacter() ? collated(o.toks) : o.toks);
                if (sel.orderBy[k].direction)
                    out.push_back(*sel.orderBy[k].direction);
            }
        }
        // TOP is typed in the outer scope and written as LIMIT after ORDER BY, the order SQLite
        // requires.
        if (sel.top) {
            Value n = expr(*sel.top, outer);
            out.push_back(word(QStringLiteral("LIMIT")));
            append(out, n.toks);
        }
        return out;
    }

    // The target columns are listed as written. Neither INSERT ... SELECT nor VALUES sees any
    // outer scope, and values are not converted to the target columns' types.
    Tokens insert(const Insert& ins)
    {
        Tokens out{word(QStringLiteral("INSERT")), word(QStringLiteral("INTO"))};
        append(out, tableTokens(ins.table));
        if (!ins.columns.empty()) {
            Tokens cols;
            for (const Token& c : ins.columns) {
                if (!cols.empty())
                    cols.push_back(op(QStringLiteral(",")));
                cols.push_back(c);
            }
            append(out, parenthesised(cols));
        }
        if (ins.select) {
            std::vector<OutputColumn> cols;
            append(out, select(*ins.select, nullptr, cols));
            return out;
        }
        out.push_back(word(QStringLiteral("VALUES")));
        for (size_t r = 0; r < ins.rows.size(); ++r) {
            if (r)
                out.push_back(op(QStringLiteral(",")));
            Tokens row;
            for (size_t k = 0; k < ins.rows[r].size(); ++k) {
                if (k)
                    row.push_back(op(QStringLiteral(",")));
                Value x = expr(ins.rows[r][k], nullptr);
                if (x.param.isEmpty() && typeOf(x).base == Base::Bool)
                    refuseAt(QStringLiteral("Условие не может быть значением"), ins.rows[r][k]);
                append(row, x.toks);
            }
            append(out, parenthesised(row));
        }
        return out;
    }

    Tokens assignments(const std::vector<Assignment>& sets, const Scope& scope)
    {
        Tokens out;
        for (size_t k = 0; k < sets.size(); ++k) {
            if (k)
                out.push_back(op(QStringLiteral(",")));
            out.push_back(sets[k].column.back()); // SQLite's SET names the column alone
            out.push_back(op(QStringLiteral("=")));
            // Each assigned value is typed in the UPDATE's scope: the target alone, or every
            // source of its FROM.
            Value x = expr(sets[k].value, &scope);
            if (x.param.isEmpty() && typeOf(x).base == Base::Bool)
                refuseAt(QStringLiteral("Условие не может быть значением"), sets[k].value);
            append(out, x.toks);
        }
        return out;
    }

    // UPDATE alias SET ... FROM table alias JOIN ... WHERE ... becomes
    // UPDATE table AS alias SET ... WHERE alias.rowid IN (SELECT alias.rowid FROM ... WHERE ...),
    // which keeps the joins' meaning.
    Tokens update(const Update& u)
    {
        Scope scope;
        // Without FROM, the target is the only source, and the statement is written directly.
        if (u.from.empty()) {
            scope.sources.push_back({qualifierOf(u.target), tableColumns(u.target)});
            Tokens out{word(QStringLiteral("UPDATE"))};
            append(out, tableTokens(u.target));
            out.push_back(word(QStringLiteral("SET")));
            append(out, assignments(u.sets, scope));
            if (u.where) {
                out.push_back(word(QStringLiteral("WHERE")));
                append(out, condition(*u.where, &scope).toks);
            }
            return out;
        }
        // In the FROM form the target must be a single name. It is matched against the qualifiers
        // of the non-derived FROM sources, and the first match supplies the real table.
        if (u.target.name.size() != 1)
            refuse(QStringLiteral("Ожидалось UPDATE <имя> SET"), v_, u.at);
        const QString target = unquoted(u.target.name.front()).toLower();
        const FromItem* named = nullptr;
        for (const FromItem& item : u.from)
            if (!item.table.derived && qualifierOf(item.table) == target) {
                named = &item;
                break;
            }
        if (!named)
            refuse(QStringLiteral("UPDATE ... FROM без изменяемой таблицы в FROM"), v_, u.at);
        // from() fills the scope with every source, so SET and WHERE can name the joined tables.
        // Its tokens are reused inside the subquery.
        const Tokens fromTokens = from(u.from, scope);
        const Token alias = u.target.name.front();
        Tokens out{word(QStringLiteral("UPDATE"))};
        append(out, tableTokens(named->table));
        out.push_back(word(QStringLiteral("AS")));
        out.push_back(alias);
        out.push_back(word(QStringLiteral("SET")));
        append(out, assignments(u.sets, scope));
        out.push_back(word(QStringLiteral("WHERE")));
        out.push_back(alias);
        out.push_back(op(QStringLiteral(".")));
        out.push_back(word(QStringLiteral("rowid")));
        out.push_back(word(QStringLiteral("IN")));
        // For example, UPDATE a SET x = 1 FROM t a JOIN u b ON ... is written UPDATE t AS a SET x
        // = 1 WHERE a.rowid IN (SELECT a.rowid FROM t a JOIN u b ON ...).
        Tokens sub{word(QStringLiteral("SELECT")), alias, op(QStringLiteral(".")), word(QStringLiteral("rowid")),
                   word(QStringLiteral("FROM"))};
        append(sub, fromTokens);
        if (u.where) {
            sub.push_back(word(QStringLiteral("WHERE")));
            append(sub, condition(*u.where, &scope).toks);
        }
        append(out, parenthesised(sub));
        return out;
    }

    Tokens remove(const Delete& d)
    {
        // DELETE resolves its WHERE against the target table alone.
        Scope scope;
        scope.sources.push_back({qualifierOf(d.table), tableColumns(d.table)});
        Tokens out{word(QStringLiteral("DELETE")), word(QStringLiteral("FROM"))};
        append(out, tableTokens(d.table));
        if (d.where) {
            out.push_back(word(QStringLiteral("WHERE")));
            append(out, condition(*d.where, &scope).toks);
        }
        return out;
    }

    const Tokens& v_;
    Context& ctx_;
};

} // namespace

// Builds one Emitter per statement. The tokens must be those the statement was parsed from, and
// they must stay alive for the call.
Tokens emitStatement(const Tokens& v, Context& ctx, std::vector<OutputColumn>* columns)
{
    return Emitter(v, ctx).statement(columns);
}

} // namespace tsql::detail
