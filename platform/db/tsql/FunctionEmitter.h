#pragma once
// Calls of the T-SQL functions the translator accepts, written out for SQLite: each
// argument brought to the kind its row asks for, the call typed by the row or by the
// function's own rule (ISNULL, COALESCE, ROUND, COUNT, MIN/MAX, SUM).

#include "Constructs.h"
#include "ValueConverter.h"

namespace tsql::detail {

class FunctionEmitter {
public:
    explicit FunctionEmitter(ValueConverter& values) : values_(values) {}

    // The function's row; refuses a function not known or called with the wrong arguments.
    const FunctionRow& rowOf(const Expr& e) const;

    // The i-th argument, written out as `x`, brought to the kind the row asks for.
    Value argument(const FunctionRow& row, size_t i, const Expr& a, Value x);

    // The call of `row` over its arguments as argument() brought them.
    Value emitCall(const Expr& e, const FunctionRow& row, std::vector<Value>& args);

private:
    static Tokens plainCall(const Expr& e, const FunctionRow& row, const std::vector<Value>& args);
    SqlType resultType(const FunctionRow& row, std::vector<Value>& args);
    Value count(const Expr& e, const FunctionRow& row, std::vector<Value>& args);
    Value minMax(const Expr& e, const FunctionRow& row, std::vector<Value>& args);
    Value sum(const Expr& e, const FunctionRow& row, std::vector<Value>& args);
    Value isNull(const Expr& e, std::vector<Value>& args);
    Value coalesce(const Expr& e, std::vector<Value>& args);
    Value round(const Expr& e, std::vector<Value>& args);

    ValueConverter& values_;
};

} // namespace tsql::detail
