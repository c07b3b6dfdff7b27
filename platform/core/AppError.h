#pragma once
// The one base of the programs' own errors: a message in the user's language, meant to be
// shown as it stands. what() gives the same text in UTF-8.

#include <QByteArray>
#include <QString>
#include <exception>
#include <string>

class AppError : public std::exception {
public:
    explicit AppError(const QString& message) : message_(message), what_(message.toUtf8()) {}
    explicit AppError(const std::string& utf8) : AppError(QString::fromStdString(utf8)) {}
    explicit AppError(const char* utf8) : AppError(QString::fromUtf8(utf8)) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// The message of any error: an AppError's own text, else what() read as UTF-8.
inline QString errorText(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppError*>(&e))
        return a->message();
    return QString::fromUtf8(e.what());
}
