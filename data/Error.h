#pragma once
// The program's one error type. Every failure that ends an action (a database error, a
// report or layout error, a workstation service, a whole-meal run, the run record) is a
// galloran::Error or derives from it, and carries the text the standard error box shows.
// The kinds below it exist so that a caller can tell them apart where it must (a missing
// template, a dropped connection); a handler that only reports catches Error.
#include <QString>
#include <stdexcept>

namespace galloran
{

class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The text of an exception for the user: the message of a galloran::Error, what() of any
// other standard exception.
QString ErrorText(const std::exception& e);

// The text of the exception being handled (call inside a catch block): ErrorText of a
// standard exception, a fixed text for anything else.
QString CurrentErrorText();

} // namespace galloran
