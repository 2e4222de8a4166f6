#pragma once
#include <QDate>
#include <QString>

namespace galloran
{

// The weekday number under which wards store diet orders: "1" Monday .. "7" Sunday,
// computed by the database ("select dayofweek(...)-1", 0 turned into "7").
QString WeekdayNumber(const QDate& date);

} // namespace galloran
