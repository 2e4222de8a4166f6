#pragma once
#include <QDate>
#include <QString>

namespace galloran
{

// The weekday number under which wards store diet orders: "1" Monday .. "7" Sunday (the
// database's "dayofweek(...)-1" with 0 turned into "7"), computed here without a round
// trip; empty for no date.
QString WeekdayNumber(const QDate& date);

} // namespace galloran
