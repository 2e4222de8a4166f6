#include "data/DbError.h"

#include <QSqlError>

namespace galloran
{

QString DbErrorText(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    const QString text = db.isEmpty() ? e.text().trimmed() : db;
    if (!text.isEmpty())
        return text;
    return e.nativeErrorCode().isEmpty()
               ? QStringLiteral("The database reported an error without a message.")
               : QStringLiteral("The database reported error %1 without a message.")
                     .arg(e.nativeErrorCode());
}

} // namespace galloran
