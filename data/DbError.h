#pragma once
// A database failure carrying the server's (or driver's) message text.
#include <QString>
#include <stdexcept>

namespace galloran
{

class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace galloran
