// The meal the kitchen works towards by the clock: the meal times of the settings file,
// their defaults by the meals' names, and the turn of the day.
#include "TestSupport.h"

#include "data/IniFile.h"
#include "kitchen/core/MealTimes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

MemoryTable meals(const QList<std::pair<const char*, const char*>>& rows)
{
    MemoryTable t;
    MemoryColumn code, name;
    code.name = QStringLiteral("meal");
    name.name = QStringLiteral("name");
    t.setColumns({code, name});
    for (const auto& [c, n] : rows)
        t.appendRow({QString::fromUtf8(c), QString::fromUtf8(n)});
    return t;
}

TEST(MealTimes, TheComingMealByTheClock)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Kitchen-WIN32.INI"));
    const QDate day(2024, 6, 12);
    const MemoryTable hospital =
        meals({{"1", "เช้า"}, {"2", "กลางวัน"}, {"3", "เย็น"}, {"9", "มื้อดึก"}});
    const struct {
        const char* setting; // "code=value" written to [MEAL-TIME], or ""
        QTime now;
        int row;  // -1: no coming meal
        int days; // the day it is for, from today
    } cases[] = {
        // Defaults by name: 07:00, 12:00, 17:00; the late meal has no time.
        {"", QTime(6, 0), 0, 0},
        {"", QTime(7, 0), 0, 0}, // at its time a meal is still the coming one
        {"", QTime(7, 1), 1, 0},
        {"", QTime(10, 30), 1, 0},
        {"", QTime(12, 30), 2, 0},
        {"", QTime(17, 30), 0, 1}, // after supper: tomorrow's breakfast
        // A setting wins over the default; the late meal gets a time of its own.
        {"2=11:00", QTime(11, 30), 2, 0},
        {"9=21:30", QTime(20, 0), 3, 0},
        {"9=21:30", QTime(22, 0), 0, 1},
        // A value that is no time leaves the default.
        {"2=noon", QTime(11, 30), 1, 0},
    };
    for (const auto& c : cases) {
        QFile::remove(settings);
        const QString setting = QString::fromUtf8(c.setting);
        if (!setting.isEmpty())
            IniFile(settings).writeString(MealTimeSection(), setting.section(u'=', 0, 0),
                                          setting.section(u'=', 1));
        const auto coming = FindComingMeal(hospital, QDateTime(day, c.now), settings);
        ASSERT_TRUE(coming.has_value()) << c.setting << " " << c.now.toString().toStdString();
        EXPECT_EQ(coming->row, c.row) << c.setting << " " << c.now.toString().toStdString();
        EXPECT_EQ(coming->date, day.addDays(c.days))
            << c.setting << " " << c.now.toString().toStdString();
    }

    // Meals whose names say nothing of their time, without settings: none is coming.
    QFile::remove(settings);
    EXPECT_FALSE(FindComingMeal(meals({{"A", "มื้อพิเศษ"}, {"B", "อาหารว่าง"}}),
                                QDateTime(day, QTime(9, 0)), settings));
}

} // namespace
