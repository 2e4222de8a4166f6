#pragma once
// The times the kitchen serves its meals, and the meal it is working towards now. The
// all-wards census opens on that meal.
//
// The times are kept per kitchen PC in the program's settings file (the connection
// settings file, DefaultConnectionIniFile()), section "MEAL-TIME", one key per meal code
// with the serving time "HH:MM":
//
//     [MEAL-TIME]
//     1=07:00
//     2=12:00
//     3=17:00
//
// A meal without a valid key takes the time its name suggests: a name with "เช้า"
// (breakfast) 07:00, with "กลางวัน" or "เที่ยง" (lunch) 12:00, with "เย็น" (supper) 17:00,
// and the English "breakfast", "lunch", "dinner"/"supper" alike. A meal with neither has
// no time and is never the coming meal.
#include "data/MemoryTable.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace galloran
{

// The settings section of the meal times.
QString MealTimeSection();

// The serving time of a meal: its key in `settingsFile` (the program's settings file when
// empty), else the default by its name; none when neither gives one.
std::optional<QTime> MealTime(const QString& meal, const QString& name,
                              const QString& settingsFile = {});

struct ComingMeal {
    int row = -1; // the row of the meal list
    QDate date;   // the day it is for
};

// The meal the kitchen works towards at `now`: of the meals of `meals` (columns `meal`
// and `name`) that have a time, the first whose time is at or after now's time, on now's
// date; after the day's last meal, the day's first meal on the next date. None when no
// meal has a time.
std::optional<ComingMeal> FindComingMeal(const MemoryTable& meals, const QDateTime& now,
                                         const QString& settingsFile = {});

} // namespace galloran
