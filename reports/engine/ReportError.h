#pragma once
// An error of the report engine or of a print: an unreadable layout, a script error
// (with the layout's name and line), a bad parameter position. Callers show message().
#include <QString>
#include <stdexcept>

namespace galloran
{

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace galloran
