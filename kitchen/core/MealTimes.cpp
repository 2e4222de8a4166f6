/*
 * Finds each meal's serving time and the meal the kitchen is working towards. MealTime reads the
 * meal code's key in the settings file's MEAL-TIME section and, failing that, guesses a time from
 * words in the meal's name. FindComingMeal calls MealTime for each row of the meal list, so the
 * settings file is opened once per row.
 */
#include "kitchen/core/MealTimes.h"

#include "data/IniFile.h"
#include "data/Workstation.h"

namespace galloran
{

namespace
{

std::optional<QTime> defaultByName(const QString& name)
{
    const struct {
        const char* word;
        QTime time;
    } defaults[] = {
        {"เช้า", QTime(7, 0)},     {"breakfast", QTime(7, 0)}, {"กลางวัน", QTime(12, 0)},
        {"เที่ยง", QTime(12, 0)},   {"lunch", QTime(12, 0)},    {"เย็น", QTime(17, 0)},
        {"dinner", QTime(17, 0)}, {"supper", QTime(17, 0)},
    };
    // Words are tried in table order and the first one found wins, so a name holding both a
    // morning word and a lunch word gets 07:00.
    for (const auto& d : defaults)
        if (name.contains(QString::fromUtf8(d.word), Qt::CaseInsensitive))
            return d.time;
    return std::nullopt;
}

} // namespace

QString MealTimeSection()
{
    return QStringLiteral("MEAL-TIME");
}

std::optional<QTime> MealTime(const QString& meal, const QString& name, const QString& settingsFile)
{
    const IniFile ini(settingsFile.isEmpty() ? DefaultConnectionIniFile() : settingsFile);
    const QString text = ini.readString(MealTimeSection(), meal).trimmed();
    // The first format that yields a valid time wins, so "7:30", "07:30" and "7.30" are all
    // accepted; an empty or unparseable value falls back to the name.
    for (const char* format : {"H:mm", "HH:mm", "H.mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return defaultByName(name);
}

std::optional<ComingMeal> FindComingMeal(const MemoryTable& meals, const QDateTime& now,
                                         const QString& settingsFile)
{
    const int code = meals.columnIndex(QStringLiteral("meal"));
    const int name = meals.columnIndex(QStringLiteral("name"));
    // Without a meal column no row can be timed, so there is no coming meal.
    if (code < 0)
        return std::nullopt;
    // `next` is the earliest time at or after now, and `first` is the earliest time of the day.
    // With 07:00, 12:00 and 17:00 at 18:30 there is no `next`, so the 07:00 row is returned for
    // tomorrow; with equal times, the strict < keeps the earlier row.
    std::optional<std::pair<QTime, int>> next, first;
    for (int r = 0; r < meals.rowCount(); ++r) {
        const std::optional<QTime> t =
            MealTime(meals.text(r, code), name < 0 ? QString() : meals.text(r, name), settingsFile);
        if (!t)
            continue;
        if (!first || *t < first->first)
            first = std::make_pair(*t, r);
        if (*t >= now.time() && (!next || *t < next->first))
            next = std::make_pair(*t, r);
    }
    if (next)
        return ComingMeal{next->second, now.date()};
    if (first)
        return ComingMeal{first->second, now.date().addDays(1)};
    return std::nullopt;
}

} // namespace galloran
