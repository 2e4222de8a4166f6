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

} // namespace galloran
