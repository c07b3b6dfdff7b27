#pragma once
#include <QString>
#include <stdexcept>

namespace tsql {
// A construct the translator refuses, with the offending fragment and its position.
class Error : public std::runtime_error {
public:
    Error(const QString& message, int line = -1)
        : std::runtime_error(message.toStdString()), message_(message), line_(line) {}
    const QString& message() const { return message_; }
    int line() const { return line_; }
private:
    QString message_;
    int line_;
};
} // namespace tsql
