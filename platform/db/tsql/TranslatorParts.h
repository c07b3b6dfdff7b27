#pragma once
// The translator's pieces shared between its files: token helpers, the syntax tree and its
// parser, the typed rewrite of statements, the batch parser.

#include "Context.h"
#include "Environment.h"
#include "Syntax.h"
#include "Token.h"
#include "Translator.h"

#include <initializer_list>
#include <vector>

namespace tsql::detail {

using Tokens = std::vector<Token>;

// Token helpers (TranslatorTokens.cpp).
Token word(const QString& text);
Token op(const QString& text);
Token stringLiteral(const QString& text); // 'text', quotes doubled
bool isWordAny(const Token& t, std::initializer_list<const char*> words);
bool isName(const Token& t);
[[noreturn]] void refuse(const QString& what, const Tokens& v, size_t at, size_t count = 8);
size_t closeParen(const Tokens& v, size_t i);
bool isFunctionName(const Tokens& v, size_t i);
bool isTextType(const Token& t);

// The syntax tree (SyntaxParser.cpp); each refuses what it does not know.
std::shared_ptr<Select> parseSelect(const Tokens& v);
Insert parseInsert(const Tokens& v);
Update parseUpdate(const Tokens& v);
Delete parseDelete(const Tokens& v);
Expr parseExpression(const Tokens& v);

// A column of a query's result: its name and type.
struct OutputColumn {
    QString name;
    SqlType type;
};

// A statement or expression rewritten for SQLite: names first, then the typed rewrite of
// SELECT, INSERT, UPDATE, DELETE and of expressions, then the definitions of tables
// (TranslatorPasses.cpp, StatementEmitter.cpp). `columns`, when given, receives the result
// columns of a SELECT.
QString rewriteToSql(Tokens v, Context& ctx, std::vector<OutputColumn>* columns = nullptr);
void passNames(Tokens& v);
// The typed rewrite of one DML statement or expression (StatementEmitter.cpp).
Tokens emitStatement(const Tokens& v, Context& ctx, std::vector<OutputColumn>* columns);
QString toSqlText(const Tokens& v);

// The columns a CREATE TABLE statement defines (its tokens after passNames).
std::vector<CatalogueColumn> definedColumns(const Tokens& create);

// A batch's statements and control steps (BatchParser.cpp).
std::vector<Node> parseBatch(const QString& text, Context& ctx);

} // namespace tsql::detail
