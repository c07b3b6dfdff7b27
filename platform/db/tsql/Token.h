#pragma once
// T-SQL tokens with their source positions. Strings, [bracketed] names and comments are
// single tokens, so what they hold (";", "--", "+", "..", "RIGHT") is never rewritten.

#include <QString>
#include <vector>

namespace tsql {

enum class TokenKind {
    Word,        // identifier or keyword: SELECT, DC, IdDoc, dbo
    Quoted,      // [name] or "name"
    String,      // 'text' (text holds the quotes; N'..' keeps its N)
    Number,      // 12, 1.5, 1e5
    Param,       // :name or :[name]; text is the bare name as written
    Variable,    // @name or @@name; text holds the @ signs
    TempName,    // #name or ##name
    Operator,    // + - * / % = <> != < > <= >= || . , ( ) ;
    LineComment, // -- ... (to the end of the line, without the line break)
    BlockComment,// /* ... */
    Space,       // blanks and line breaks
};

struct Token {
    TokenKind kind;
    QString text;
    int pos = 0;   // offset in the source
    int line = 0;  // 0-based line of the source

    bool is(TokenKind k) const { return kind == k; }
    bool isWord(const char* upper) const;          // case-insensitive keyword test
    bool isOp(const char* op) const { return kind == TokenKind::Operator && text == QLatin1String(op); }
    bool isTrivia() const { return kind == TokenKind::Space || kind == TokenKind::LineComment || kind == TokenKind::BlockComment; }
};

// Splits a T-SQL text. Throws tsql::Error on an unterminated string, bracket or comment.
std::vector<Token> tokenize(const QString& text);

// Writes tokens back as text.
QString join(const std::vector<Token>& tokens);

} // namespace tsql
