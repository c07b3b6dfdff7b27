/*
 * Splits T-SQL text into tokens that keep every character as written, so joining their texts in
 * order gives back the source, apart from a bracketed parameter, which comes back as :name.
 * tokenize looks at the current and next character, picks a scanner for the token kind, and each
 * scanner returns the offset where its token ends. Unterminated comments, strings, quoted names
 * and bracketed parameters throw Error with the 1-based line number.
 */
#include "Token.h"

#include "Error.h"

namespace tsql {

bool Token::isWord(const char* upper) const
{
    // Only Word tokens can match, and case is ignored, so select and SELECT both match SELECT.
    return kind == TokenKind::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// $ and digits may continue a word but not start one, so 1a scans as a Number 1 followed by a Word
// a.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Each scanner gets the text and where its token starts (with the line for a message) and
// returns where the token ends.

int wordEnd(const QString& s, int i)
{
    while (i < s.size() && isWordChar(s[i]))
        ++i;
    return i;
}

int blockCommentEnd(const QString& s, int start, int line)
{
    const int end = int(s.indexOf(QLatin1String("*/"), start + 2));
    if (end < 0)
        throw Error(QStringLiteral("Незакрытый комментарий /* в строке %1").arg(line + 1), line);
    return end + 2;
}

// 'text' or N'text'; a doubled quote inside stands for one.
int stringEnd(const QString& s, int start, int line)
{
    const int n = int(s.size());
    // start + 2 skips both the N and the quote of N'..'. Example: 'it''s' steps over the doubled
    // quote and ends just after the last quote, at start + 7.
    int i = start + (s[start] == u'\'' ? 1 : 2);
    for (;;) {
        if (i >= n)
            throw Error(QStringLiteral("Незакрытая строка в строке %1: %2").arg(line + 1).arg(s.mid(start, 40)), line);
        if (s[i] == u'\'') {
            if (i + 1 < n && s[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
}

// [name] or "name"; a doubled closer inside stands for one.
int quotedEnd(const QString& s, int start, int line)
{
    // The closer is ] for [ and " for "; [a]]b] is one token, with ]] standing for one ].
    const QChar close = s[start] == u'[' ? u']' : u'"';
    int end = start + 1;
    for (;;) {
        end = int(s.indexOf(close, end));
        if (end < 0)
            throw Error(QStringLiteral("Незакрытое имя %1 в строке %2").arg(s.mid(start, 40)).arg(line + 1), line);
        if (end + 1 < s.size() && s[end + 1] == close) {
            end += 2;
            continue;
        }
        return end + 1;
    }
}

// :name or :[name]; `name` gets the name without its marks.
int paramEnd(const QString& s, int start, int line, QString& name)
{
    // A bracketed parameter may hold any characters up to the first ], spaces included; a bare one
    // takes word characters, and tokenize has already checked that one follows the colon.
    if (s[start + 1] == u'[') {
        const int end = int(s.indexOf(u']', start + 2));
        if (end < 0)
            throw Error(QStringLiteral("Незакрытый параметр в строке %1").arg(line + 1), line);
        name = s.mid(start + 2, end - start - 2);
        return end + 1;
    }
    const int end = wordEnd(s, start + 1);
    name = s.mid(start + 1, end - start - 1);
    return end;
}

// Digits with decimal points, then an exponent when digits follow it.
int numberEnd(const QString& s, int i)
{
    const int n = int(s.size());
    // Any run of digits and dots forms one token. The e is kept only when digits follow it: 1e5
    // and 1e-5 are whole, while in 1e the e is left to start a Word.
    while (i < n && (s[i].isDigit() || s[i] == u'.'))
        ++i;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        int j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < n && s[j].isDigit()) {
            i = j;
            while (i < n && s[i].isDigit())
                ++i;
        }
    }
    return i;
}

int operatorEnd(const QChar c, const QChar next, int start)
{
    // Only the listed pairs make two-character operators; any other character, including one no
    // rule expects, becomes a one-character Operator.
    static const char* twoChar[] = {"<>", "!=", "<=", ">=", "||", "!<", "!>"};
    for (const char* op : twoChar)
        if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1]))
            return start + 2;
    return start + 1;
}

} // namespace

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    int line = 0;
    // push records the line where a token starts, then counts the line breaks inside it, so the
    // next token gets the right line.
    auto push = [&](TokenKind k, int from, int to) {
        out.push_back(Token{k, s.mid(from, to - from), from, line});
        for (int p = from; p < to; ++p)
            if (s[p] == u'\n')
                ++line;
    };
    // The order of tests matters: -- is tried before the operator -, and N' before a word starting
    // with N.
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'-' && next == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            push(TokenKind::LineComment, start, i);
        } else if (c == u'/' && next == u'*') {
            i = blockCommentEnd(s, start, line);
            push(TokenKind::BlockComment, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'')) {
            i = stringEnd(s, start, line);
            push(TokenKind::String, start, i);
        } else if (c == u'[' || c == u'"') {
            i = quotedEnd(s, start, line);
            push(TokenKind::Quoted, start, i);
        } else if (c == u':' && (isWordStart(next) || next == u'[')) {
            QString name;
            i = paramEnd(s, start, line, name);
            // The Param token holds the bare name rather than the source slice, and it is added
            // without push.
            out.push_back(Token{TokenKind::Param, name, start, line});
        } else if (c == u'@') {
            // The @ or @@ prefix stays in the text; a lone @ gives a Variable whose text is just
            // @.
            i = wordEnd(s, start + (next == u'@' ? 2 : 1));
            push(TokenKind::Variable, start, i);
        } else if (c == u'#') {
            i = wordEnd(s, start + (next == u'#' ? 2 : 1));
            push(TokenKind::TempName, start, i);
        } else if (isWordStart(c)) {
            i = wordEnd(s, start);
            push(TokenKind::Word, start, i);
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            i = numberEnd(s, start);
            push(TokenKind::Number, start, i);
        } else {
            i = operatorEnd(c, next, start);
            push(TokenKind::Operator, start, i);
        }
    }
    return out;
}

QString join(const std::vector<Token>& tokens)
{
    QString s;
    for (const Token& t : tokens) {
        // Param tokens get their colon back, so :[a b] is written as :a b; every other token is
        // written as it stands.
        if (t.kind == TokenKind::Param)
            s += u':' + t.text;
        else
            s += t.text;
    }
    return s;
}

} // namespace tsql
