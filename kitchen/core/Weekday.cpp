#include "kitchen/core/Weekday.h"

#include "data/DateTimeFormat.h"
#include "data/QueryHelpers.h"

namespace galloran
{

QString WeekdayNumber(const QDate& date)
{
    const QString day = FormatDateTimeEx(QStringLiteral("yyyy-mm-dd"), date);
    QString wd =
        GetSQLVariantData(QStringLiteral("select dayofweek(\"") + day + QStringLiteral("\")-1"))
            .toString();
    if (wd == QStringLiteral("0"))
        wd = QStringLiteral("7");
    return wd;
}

} // namespace galloran
