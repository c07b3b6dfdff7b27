#include "Token.h"

#include "Error.h"

namespace tsql {

bool Token::isWord(const char* upper) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

} // namespace

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    int line = 0;
    auto push = [&](TokenKind k, int from, int to) {
        out.push_back(Token{k, s.mid(from, to - from), from, line});
        for (int p = from; p < to; ++p)
            if (s[p] == u'\n')
                ++line;
    };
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
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                throw Error(QStringLiteral("Незакрытый комментарий /* в строке %1").arg(line + 1), line);
            i = end + 2;
            push(TokenKind::BlockComment, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'')) {
            i += c == u'\'' ? 1 : 2;
            for (;;) {
                if (i >= n)
                    throw Error(QStringLiteral("Незакрытая строка в строке %1: %2").arg(line + 1).arg(s.mid(start, 40)), line);
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(TokenKind::String, start, i);
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            int end = i + 1;
            for (;;) {
                end = int(s.indexOf(close, end));
                if (end < 0)
                    throw Error(QStringLiteral("Незакрытое имя %1 в строке %2").arg(s.mid(start, 40)).arg(line + 1), line);
                if (end + 1 < n && s[end + 1] == close) { // doubled closer is an escaped one
                    end += 2;
                    continue;
                }
                break;
            }
            i = end + 1;
            push(TokenKind::Quoted, start, i);
        } else if (c == u':' && (isWordStart(next) || next == u'[')) {
            QString name;
            if (next == u'[') {
                const int end = int(s.indexOf(u']', i + 2));
                if (end < 0)
                    throw Error(QStringLiteral("Незакрытый параметр в строке %1").arg(line + 1), line);
                name = s.mid(i + 2, end - i - 2);
                i = end + 1;
            } else {
                i += 1;
                while (i < n && isWordChar(s[i]))
                    ++i;
                name = s.mid(start + 1, i - start - 1);
            }
            out.push_back(Token{TokenKind::Param, name, start, line});
        } else if (c == u'@') {
            i += next == u'@' ? 2 : 1;
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokenKind::Variable, start, i);
        } else if (c == u'#') {
            i += next == u'#' ? 2 : 1;
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokenKind::TempName, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokenKind::Word, start, i);
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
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
            push(TokenKind::Number, start, i);
        } else {
            static const char* twoChar[] = {"<>", "!=", "<=", ">=", "||", "!<", "!>"};
            int len = 1;
            for (const char* op : twoChar)
                if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1]))
                    len = 2;
            i += len;
            push(TokenKind::Operator, start, i);
        }
    }
    return out;
}

QString join(const std::vector<Token>& tokens)
{
    QString s;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Param)
            s += u':' + t.text;
        else
            s += t.text;
    }
    return s;
}

} // namespace tsql
