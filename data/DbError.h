#pragma once
// A database failure carrying the server's (or driver's) message text.
#include "data/Error.h"

class QSqlError;

namespace galloran
{

class DbError : public Error
{
public:
    using Error::Error;
};

// The server's message of a failed statement or connect (the driver's text when the
// server gave none; a fixed sentence with the error number when neither has a text):
// the text DbError carries.
QString DbErrorText(const QSqlError& error);

// Where a connection goes, as a message names it for the person who must fix it. The
// password is never part of it.
struct ConnectionTarget {
    QString server;
    int port = 0;
    QString database;
    QString user;
    // Where these values come from: the connection settings file's path, or a short
    // description ("system variable SEPARATE_IMAGE_DATABASE"); empty when they were
    // given directly.
    QString source;
};

// A connect that failed: the target, the driver's reason and (when the client library
// gave one) its error number, e.g. 2002/2003 nobody listens, 2005 unknown host, 1045
// wrong user or password, 1049 unknown database. message() is one English sentence
// for logs and galloran-print: what failed, where, from which settings, and why.
class ConnectError : public DbError
{
public:
    ConnectError(ConnectionTarget target, QString reason, QString errorCode = {},
                 bool timedOut = false);

    const ConnectionTarget& target() const noexcept { return m_target; }
    const QString& reason() const noexcept { return m_reason; }
    const QString& errorCode() const noexcept { return m_code; }
    // The server did not answer within the connect timeout.
    bool timedOut() const noexcept { return m_timedOut; }

private:
    ConnectionTarget m_target;
    QString m_reason;
    QString m_code;
    bool m_timedOut = false;
};

} // namespace galloran
