#pragma once
#include "AppError.h"

#include <QString>
#include <stdexcept>

namespace tsql {
// A construct the translator refuses, with the offending fragment and its position.
class Error : public AppError {
public:
    Error(const QString& message, int line = -1) : AppError(message), line_(line) {}
    int line() const { return line_; }
private:
    int line_;
};
} // namespace tsql
