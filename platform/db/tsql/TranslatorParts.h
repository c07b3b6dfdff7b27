#pragma once
// The translator's pieces shared between its files: token helpers, operand typing, the rewrite, the parser.

#include "Translator.h"
#include "Token.h"

#include <QHash>
#include <initializer_list>
#include <vector>

namespace tsql::detail {

using Tokens = std::vector<Token>;

// Declared types of a batch's variables ("int", "varchar"), by lower-case name with its '@'.
using VarTypes = QHash<QString, QString>;

// Token helpers (TranslatorTokens.cpp).
Token word(const QString& text);
Token op(const QString& text);
bool isWordAny(const Token& t, std::initializer_list<const char*> words);
bool isName(const Token& t);
[[noreturn]] void refuse(const QString& what, const Tokens& v, size_t at, size_t count = 8);
size_t closeParen(const Tokens& v, size_t i);
size_t caseEnd(const Tokens& v, size_t i);
bool isFunctionName(const Tokens& v, size_t i);
size_t operandStart(const Tokens& v, size_t k);
size_t operandEnd(const Tokens& v, size_t k);

// Operand typing for T-SQL's '+' (OperandTypes.cpp).
bool isTextType(const Token& t);

// What T-SQL's '+' does with an operand: joins texts or adds numbers. SQLite's '+' only
// adds (and 'a' + 'b' is 0), so the translator must know which; Unknown is an operand whose
// declared type it cannot see (a column, a parameter).
enum class Operand { Unknown, Text, Number };

Operand combine(Operand a, Operand b);
bool isArithmetic(const Token& t);
Operand operandType(const Tokens& v, size_t s, size_t e, const VarTypes& vars);

// The rewrite passes in their order, then the SQLite text (TranslatorPasses.cpp).
QString rewriteToSql(Tokens v, const VarTypes& vars = {});

// A batch's statements and control steps (BatchParser.cpp).
std::vector<Node> parseBatch(const QString& text);

// The text SQLite runs for a batch (SqliteTwins.cpp).
QString plannedForSqlite(const QString& batch);

} // namespace tsql::detail
