#include "kitchen/core/Weekday.h"

namespace galloran
{

QString WeekdayNumber(const QDate& date)
{
    // The proleptic Gregorian calendar on both sides: the server's dayofweek()-1 with 0
    // turned into 7 is ISO's Monday = 1 .. Sunday = 7. No date, no weekday (as the
    // server's NULL for an empty date was).
    if (!date.isValid())
        return {};
    return QString::number(date.dayOfWeek());
}

} // namespace galloran
