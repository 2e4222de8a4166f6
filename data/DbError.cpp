/*
 * Builds the texts that DbError and ConnectError carry. DbErrorText takes the first non-blank of
 * the server's text and the driver's text, then falls back to a fixed sentence. connectMessage
 * puts the target and settings source in front of a connect failure's reason.
 */
#include "data/DbError.h"

#include <QSqlError>

namespace galloran
{

QString DbErrorText(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    // A server text of only blanks trims to empty, so the driver's text is used in its place.
    const QString text = db.isEmpty() ? e.text().trimmed() : db;
    if (!text.isEmpty())
        return text;
    return e.nativeErrorCode().isEmpty()
               ? QStringLiteral("The database reported an error without a message.")
               : QStringLiteral("The database reported error %1 without a message.")
                     .arg(e.nativeErrorCode());
}

namespace
{
QString connectMessage(const ConnectionTarget& t, const QString& reason)
{
    // The two-string arg fills %1 and %2 in one pass; port and user then fill %3 and %4.
    QString text = QStringLiteral("Cannot connect to database \"%1\" on %2 port %3 as user \"%4\"")
                       .arg(t.database, t.server)
                       .arg(t.port)
                       .arg(t.user);
    if (!t.source.isEmpty())
        text += QStringLiteral(" (settings: %1)").arg(t.source);
    return text + QStringLiteral(": ") + reason;
}
} // namespace

// The base is built before m_target, so connectMessage still reads target before it is moved.
ConnectError::ConnectError(ConnectionTarget target, QString reason, QString errorCode,
                           bool timedOut)
    : DbError(connectMessage(target, reason)), m_target(std::move(target)),
      m_reason(std::move(reason)), m_code(std::move(errorCode)), m_timedOut(timedOut)
{
}

} // namespace galloran
