#pragma once
// The error of the T-SQL translation: a construct it refuses, with the offending fragment.

#include "AppError.h"

#include <QString>
#include <stdexcept>

namespace tsql {

// The message names the fragment; line() is its line in the batch, -1 when unknown.
class Error : public AppError {
public:
    Error(const QString& message, int line = -1) : AppError(message), line_(line) {}
    int line() const { return line_; }
private:
    int line_;
};
} // namespace tsql
