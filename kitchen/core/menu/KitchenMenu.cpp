/*
 * Keeps the kitchen menu in the store: dishes with their allergens, suitable diet items and
 * ordered substitutes, menu entries per day, meal and diet item, diet textures, per-patient
 * restrictions and the 7- or 14-day cycle setting. Each save runs one writeData call whose
 * anonymous helpers trim and check the input, then replace the rows by delete-then-insert.
 * ImportMenuFile runs those same helpers for a whole JSON file in one write and ends by rejecting
 * any dish name left undescribed. LoadKitchenMenu reads every table into a KitchenMenu, where
 * dishesFor picks a dated entry over a cycle-day one and fingerprint hashes the content to short
 * text.
 */
#include "kitchen/core/menu/KitchenMenu.h"

#include "data/DateTimeFormat.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace galloran
{

namespace
{

// confirmed_at is written and parsed with this one format; a text in any other format would load
// as an invalid QDateTime.
const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// No level becomes a null QVariant, which binds as SQL NULL and which levelOf turns back into
// nullopt.
QVariant levelValue(const std::optional<int>& level)
{
    return level ? QVariant(*level) : QVariant();
}

std::optional<int> levelOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

// Binding a null QString would write SQL NULL, so it is swapped for an empty, non-null string that
// stores ''.
QString text(const QVariant& v)
{
    QString s = v.toString();
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// Only the strict zero-padded form passes; a one-digit month or day does not.
bool isDateDay(const QString& day)
{
    return QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Comparing against QString::number admits only the plain form: "7" passes, "07" fails. Days 8 to
// 14 are accepted whatever the stored cycle length.
bool isCycleDay(const QString& day)
{
    bool ok = false;
    const int n = day.toInt(&ok);
    return ok && n >= 1 && n <= 14 && QString::number(n) == day;
}

// A level given in a file or a form: in range or none.
std::optional<int> checkedLevel(const std::optional<int>& level, int lo, int hi, const QString& what)
{
    // The level comes back unchanged; callers use this function only for its throw.
    if (level && (*level < lo || *level > hi))
        throw StoreError(QStringLiteral("%1: level %2 is not between %3 and %4")
                             .arg(what)
                             .arg(*level)
                             .arg(lo)
                             .arg(hi));
    return level;
}

// Name and levels are checked before any delete. The dish row and its three child tables are then
// rebuilt under the trimmed name. Blank or repeated allergens and suits are skipped, and
// substitutes also drop the dish's own name.
void writeDish(const StoreSql& sql, const Dish& d)
{
    const QString name = d.name.trimmed();
    if (name.isEmpty())
        throw StoreError(QStringLiteral("a dish needs a name"));
    checkedLevel(d.foodLevel, kFoodLevelMin, kFoodLevelMax, name);
    checkedLevel(d.drinkLevel, kDrinkLevelMin, kDrinkLevelMax, name);
    // menu_dish is keyed by name and the child tables by dish. Rows in other dishes that name this
    // one as a substitute are untouched.
    for (const char* table : {"menu_dish", "menu_dish_allergen", "menu_dish_suits", "menu_dish_substitute"})
        sql.exec(QStringLiteral("delete from %1 where %2 = ?")
                     .arg(QLatin1String(table),
                          QLatin1String(qstrcmp(table, "menu_dish") == 0 ? "name" : "dish")),
                 {name});
    sql.exec(QStringLiteral("insert into menu_dish (name, food_level, drink_level) values (?, ?, ?)"),
             {name, levelValue(d.foodLevel), levelValue(d.drinkLevel)});
    QSet<QString> seen;
    for (const DishAllergen& a : d.allergens) {
        // The unit separator keeps ("A", "BC") and ("AB", "C") apart as keys.
        const QString key = a.group + u'\x1f' + a.ingredient.trimmed();
        if (a.group.trimmed().isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        sql.exec(QStringLiteral("insert into menu_dish_allergen (dish, group_code, ingredient, "
                                "may_contain) values (?, ?, ?, ?)"),
                 {name, a.group.trimmed(), text(a.ingredient.trimmed()), a.mayContain ? 1 : 0});
    }
    QStringList suits;
    for (const QString& s : d.suits)
        if (!s.trimmed().isEmpty() && !suits.contains(s.trimmed()))
            suits << s.trimmed();
    for (const QString& s : suits)
        sql.exec(QStringLiteral("insert into menu_dish_suits (dish, diet_item) values (?, ?)"),
                 {name, s});
    QStringList subs;
    for (const QString& s : d.substitutes)
        if (!s.trimmed().isEmpty() && s.trimmed() != name && !subs.contains(s.trimmed()))
            subs << s.trimmed();
    // Positions start at 1 in the given order, and LoadKitchenMenu reads substitutes back ordered
    // by position.
    for (int i = 0; i < subs.size(); ++i)
        sql.exec(QStringLiteral("insert into menu_dish_substitute (dish, position, substitute) "
                                "values (?, ?, ?)"),
                 {name, i + 1, subs[i]});
}

// The day must be a plain cycle day or an ISO date. The entry for that day, meal and diet item is
// deleted and rebuilt from the trimmed dish names, with blanks and repeats dropped. Example: "
// Rice", "", "Rice", "Soup" gives Rice at 1 and Soup at 2. An empty list just leaves the entry
// deleted.
void writeEntry(const StoreSql& sql, const QString& day, const QString& meal,
                const QString& dietItem, const QStringList& dishes)
{
    if (!isCycleDay(day) && !isDateDay(day))
        throw StoreError(QStringLiteral("menu day \"%1\" is neither a cycle day (1 to 14) nor a "
                                        "date (yyyy-mm-dd)")
                             .arg(day));
    if (meal.trimmed().isEmpty() || dietItem.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a menu entry needs a meal and a diet item"));
    sql.exec(QStringLiteral("delete from menu_entry where menu_day = ? and meal = ? and "
                            "diet_item = ?"),
             {day, meal.trimmed(), dietItem.trimmed()});
    QStringList seen;
    for (const QString& d : dishes) {
        const QString name = d.trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen << name;
        // seen.size() is read after the append, so it is the 1-based position of this dish.
        sql.exec(QStringLiteral("insert into menu_entry (menu_day, meal, diet_item, position, "
                                "dish) values (?, ?, ?, ?, ?)"),
                 {day, meal.trimmed(), dietItem.trimmed(), int(seen.size()), name});
    }
}

// A texture is keyed by its trimmed diet item, and a second save replaces the first.
void writeTexture(const StoreSql& sql, const DietTexture& t)
{
    if (t.item.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a diet texture needs a diet item"));
    checkedLevel(t.foodLevel, kFoodLevelMin, kFoodLevelMax, t.item);
    checkedLevel(t.drinkLevel, kDrinkLevelMin, kDrinkLevelMax, t.item);
    sql.exec(QStringLiteral("delete from menu_diet_texture where diet_item = ?"), {t.item.trimmed()});
    sql.exec(QStringLiteral("insert into menu_diet_texture (diet_item, food_level, drink_level, "
                            "no_tray) values (?, ?, ?, ?)"),
             {t.item.trimmed(), levelValue(t.foodLevel), levelValue(t.drinkLevel),
              t.noTray ? 1 : 0});
}

// Groups are trimmed, deduplicated, sorted and stored comma-joined, so an empty list stores ''. A
// confirmedAt that is not valid is replaced by the current time.
void writeRestriction(const StoreSql& sql, const PatientRestriction& r)
{
    if (r.hn.trimmed().isEmpty() || r.confirmedBy.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a restriction needs the HN and who confirmed it"));
    checkedLevel(r.foodLevel, kFoodLevelMin, kFoodLevelMax, r.hn);
    checkedLevel(r.drinkLevel, kDrinkLevelMin, kDrinkLevelMax, r.hn);
    QStringList groups;
    for (const QString& g : r.groups)
        if (!g.trimmed().isEmpty() && !groups.contains(g.trimmed()))
            groups << g.trimmed();
    groups.sort();
    const QDateTime at = r.confirmedAt.isValid() ? r.confirmedAt : QDateTime::currentDateTime();
    sql.exec(QStringLiteral("delete from patient_restriction where hn = ?"), {r.hn.trimmed()});
    sql.exec(QStringLiteral("insert into patient_restriction (hn, group_codes, food_level, "
                            "drink_level, note, confirmed_by, confirmed_at) values (?, ?, ?, ?, "
                            "?, ?, ?)"),
             {r.hn.trimmed(), text(groups.join(u',')), levelValue(r.foodLevel),
              levelValue(r.drinkLevel), text(r.note), r.confirmedBy.trimmed(),
              at.toString(QLatin1String(kTimeFormat))});
}

} // namespace

// Collects each group code once across all allergens, sorted; a group named for two ingredients
// appears once.
QStringList Dish::groups() const
{
    QStringList out;
    for (const DishAllergen& a : allergens)
        if (!out.contains(a.group))
            out << a.group;
    out.sort();
    return out;
}

QString KitchenMenu::cycleDay(const QDate& date) const
{
    return QString::number(cycleDayNumber(date));
}

// With a 14-day cycle, the days since cycleStart are reduced modulo 14 and lifted to be
// non-negative for dates before the start. Fifteen days after the start: 15 % 14 = 1, giving day
// 2. One day before: (-1 % 14 + 14) % 14 = 13, giving day 14. Otherwise, or when the start is
// invalid, the result is the weekday.
int KitchenMenu::cycleDayNumber(const QDate& date) const
{
    if (cycleDays == 14 && cycleStart.isValid()) {
        const qint64 n = cycleStart.daysTo(date);
        return int(((n % 14) + 14) % 14 + 1);
    }
    return date.dayOfWeek(); // Monday 1 .. Sunday 7
}

QStringList KitchenMenu::dishesFor(const QDate& date, const QString& meal,
                                   const QString& dietItem) const
{
    // A dated entry is returned at once. A cycle-day match is only remembered, so a dated entry
    // later in the list still wins. With neither, the list is empty.
    const QString dated = IsoDateText(date);
    const QString cycle = cycleDay(date);
    const MenuEntry* fromCycle = nullptr;
    for (const MenuEntry& e : entries) {
        if (e.meal != meal || e.dietItem != dietItem)
            continue;
        if (e.day == dated)
            return e.dishes;
        if (e.day == cycle)
            fromCycle = &e;
    }
    return fromCycle ? fromCycle->dishes : QStringList();
}

// Sorting map keys and allergen texts keeps the result independent of hash order. Entries, suits
// and substitutes go in their list order. No level is written as -1. A restriction's confirmedBy
// and confirmedAt are left out. The parts are joined with the unit separator, hashed with SHA-1
// and cut to 16 hex characters.
QString KitchenMenu::fingerprint() const
{
    QStringList parts;
    parts << QString::number(cycleDays) << cycleStart.toString(Qt::ISODate);
    QStringList names = dishes.keys();
    names.sort();
    for (const QString& n : names) {
        const Dish& d = dishes[n];
        QStringList allergens;
        for (const DishAllergen& a : d.allergens)
            allergens << a.group + u'/' + a.ingredient + QLatin1String(a.mayContain ? "?" : "");
        allergens.sort();
        parts << n << QString::number(d.foodLevel.value_or(-1))
              << QString::number(d.drinkLevel.value_or(-1)) << allergens.join(u',')
              << d.suits.join(u',') << d.substitutes.join(u',');
    }
    for (const MenuEntry& e : entries)
        parts << e.day << e.meal << e.dietItem << e.dishes.join(u',');
    QStringList items = textures.keys();
    items.sort();
    for (const QString& i : items) {
        const DietTexture& t = textures[i];
        parts << i << QString::number(t.foodLevel.value_or(-1))
              << QString::number(t.drinkLevel.value_or(-1)) << QString::number(t.noTray);
    }
    QStringList hns = restrictions.keys();
    hns.sort();
    for (const QString& h : hns) {
        const PatientRestriction& r = restrictions[h];
        parts << h << r.groups.join(u',') << QString::number(r.foodLevel.value_or(-1))
              << QString::number(r.drinkLevel.value_or(-1)) << r.note;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
}

// m is reset inside the lambda, and dishes are read first. Allergen, suit and substitute rows
// whose dish is missing are dropped. Any cycle_days value other than 14 loads as 7.
KitchenMenu LoadKitchenMenu(KitchenStore& store)
{
    KitchenMenu m;
    store.readData(QStringLiteral("reading the menu"), [&](const StoreSql& sql) {
        m = KitchenMenu();
        QSqlQuery q = sql.exec(QStringLiteral("select name, value from menu_setting"));
        while (q.next()) {
            if (q.value(0).toString() == u"cycle_days")
                m.cycleDays = q.value(1).toInt() == 14 ? 14 : 7;
            else if (q.value(0).toString() == u"cycle_start")
                m.cycleStart = QDate::fromString(q.value(1).toString(), Qt::ISODate);
        }
        q = sql.exec(QStringLiteral("select name, food_level, drink_level from menu_dish"));
        while (q.next()) {
            Dish d;
            d.name = q.value(0).toString();
            d.foodLevel = levelOf(q.value(1));
            d.drinkLevel = levelOf(q.value(2));
            m.dishes.insert(d.name, d);
        }
        q = sql.exec(QStringLiteral("select dish, group_code, ingredient, may_contain from "
                                    "menu_dish_allergen order by dish, group_code, ingredient"));
        while (q.next()) {
            const auto it = m.dishes.find(q.value(0).toString());
            if (it != m.dishes.end())
                it->allergens << DishAllergen{q.value(1).toString(), q.value(2).toString(),
                                              q.value(3).toInt() != 0};
        }
        q = sql.exec(QStringLiteral("select dish, diet_item from menu_dish_suits order by dish, "
                                    "diet_item"));
        while (q.next()) {
            const auto it = m.dishes.find(q.value(0).toString());
            if (it != m.dishes.end())
                it->suits << q.value(1).toString();
        }
        q = sql.exec(QStringLiteral("select dish, substitute from menu_dish_substitute order by "
                                    "dish, position"));
        while (q.next()) {
            const auto it = m.dishes.find(q.value(0).toString());
            if (it != m.dishes.end())
                it->substitutes << q.value(1).toString();
        }
        q = sql.exec(QStringLiteral("select menu_day, meal, diet_item, dish from menu_entry order "
                                    "by menu_day, meal, diet_item, position"));
        while (q.next()) {
            const QString day = q.value(0).toString(), meal = q.value(1).toString(),
                          item = q.value(2).toString();
            // A new entry starts whenever day, meal or diet item changes from the previous row.
            // This grouping is correct only because the query orders by those three columns.
            if (m.entries.isEmpty() || m.entries.last().day != day ||
                m.entries.last().meal != meal || m.entries.last().dietItem != item)
                m.entries << MenuEntry{day, meal, item, {}};
            m.entries.last().dishes << q.value(3).toString();
        }
        q = sql.exec(QStringLiteral("select diet_item, food_level, drink_level, no_tray from "
                                    "menu_diet_texture"));
        while (q.next()) {
            DietTexture t;
            t.item = q.value(0).toString();
            t.foodLevel = levelOf(q.value(1));
            t.drinkLevel = levelOf(q.value(2));
            t.noTray = q.value(3).toInt() != 0;
            m.textures.insert(t.item, t);
        }
        q = sql.exec(QStringLiteral("select hn, group_codes, food_level, drink_level, note, "
                                    "confirmed_by, confirmed_at from patient_restriction"));
        while (q.next()) {
            PatientRestriction r;
            r.hn = q.value(0).toString();
            // The split is on a comma to match writeRestriction's join; SkipEmptyParts makes '' an
            // empty list.
            r.groups = q.value(1).toString().split(u',', Qt::SkipEmptyParts);
            r.foodLevel = levelOf(q.value(2));
            r.drinkLevel = levelOf(q.value(3));
            r.note = q.value(4).toString();
            r.confirmedBy = q.value(5).toString();
            r.confirmedAt =
                QDateTime::fromString(q.value(6).toString(), QLatin1String(kTimeFormat));
            m.restrictions.insert(r.hn, r);
        }
    });
    return m;
}

// A 7-day cycle may be saved without a start and then stores ''. A start given for a 7-day cycle
// is still stored, though cycleDayNumber ignores it.
void SaveMenuCycle(KitchenStore& store, int days, const QDate& start)
{
    if (days != 7 && days != 14)
        throw StoreError(QStringLiteral("a menu cycle has 7 or 14 days, not %1").arg(days));
    if (days == 14 && !start.isValid())
        throw StoreError(QStringLiteral("a 14-day menu cycle needs the date of its day 1"));
    store.writeData(QStringLiteral("saving the menu cycle"), [&](const StoreSql& sql) {
        sql.exec(QStringLiteral("delete from menu_setting where name in ('cycle_days', "
                                "'cycle_start')"));
        sql.exec(QStringLiteral("insert into menu_setting (name, value) values ('cycle_days', ?)"),
                 {QString::number(days)});
        sql.exec(QStringLiteral("insert into menu_setting (name, value) values ('cycle_start', ?)"),
                 {text(start.isValid() ? start.toString(Qt::ISODate) : QString())});
    });
}

// A rename first refuses a name already taken. It then drops the old dish's own rows and points
// other dishes' substitutes and the menu entries at the new name, all in the same write as
// writeDish. With no old name, or an unchanged one, this is a plain replace.
void SaveDish(KitchenStore& store, const Dish& dish, const QString& oldName)
{
    store.writeData(QStringLiteral("saving the dish"), [&](const StoreSql& sql) {
        const QString name = dish.name.trimmed();
        const QString old = oldName.trimmed();
        if (!old.isEmpty() && old != name) {
            QSqlQuery taken = sql.exec(QStringLiteral("select count(*) from menu_dish where name = ?"), {name});
            if (taken.next() && taken.value(0).toInt() > 0)
                throw StoreError(QStringLiteral("there is a dish named \"%1\" already").arg(name));
            for (const char* table : {"menu_dish_allergen", "menu_dish_suits", "menu_dish_substitute"})
                sql.exec(QStringLiteral("delete from %1 where dish = ?").arg(QLatin1String(table)), {old});
            sql.exec(QStringLiteral("delete from menu_dish where name = ?"), {old});
            // The renamed substitute keeps its position in each dish that lists it.
            sql.exec(QStringLiteral("update menu_dish_substitute set substitute = ? where substitute = ?"),
                     {name, old});
            sql.exec(QStringLiteral("update menu_entry set dish = ? where dish = ?"), {name, old});
        }
        writeDish(sql, dish);
    });
}

// The dish's own rows, every substitute row and every menu-entry row naming it are deleted.
// Remaining positions keep their gaps, which the ordered loads handle without change.
void RemoveDish(KitchenStore& store, const QString& name)
{
    store.writeData(QStringLiteral("removing the dish"), [&](const StoreSql& sql) {
        for (const char* table : {"menu_dish_allergen", "menu_dish_suits", "menu_dish_substitute"})
            sql.exec(QStringLiteral("delete from %1 where dish = ?").arg(QLatin1String(table)), {name});
        sql.exec(QStringLiteral("delete from menu_dish_substitute where substitute = ?"), {name});
        sql.exec(QStringLiteral("delete from menu_entry where dish = ?"), {name});
        sql.exec(QStringLiteral("delete from menu_dish where name = ?"), {name});
    });
}

// Replaces one entry in its own write; see writeEntry for the checks and the dropping of blanks
// and repeats.
void SetMenuDishes(KitchenStore& store, const QString& day, const QString& meal,
                   const QString& dietItem, const QStringList& dishes)
{
    store.writeData(QStringLiteral("saving the menu"), [&](const StoreSql& sql) {
        writeEntry(sql, day, meal, dietItem, dishes);
    });
}

// Check and replace run together inside one write.
void SaveDietTexture(KitchenStore& store, const DietTexture& texture)
{
    store.writeData(QStringLiteral("saving the diet texture"),
                    [&](const StoreSql& sql) { writeTexture(sql, texture); });
}

// The HN and the confirmer are required, and a missing confirmation time becomes the time of
// saving.
void SaveRestriction(KitchenStore& store, const PatientRestriction& restriction)
{
    store.writeData(QStringLiteral("saving the patient's restriction"),
                    [&](const StoreSql& sql) { writeRestriction(sql, restriction); });
}

// An HN with no restriction deletes nothing and raises no error.
void RemoveRestriction(KitchenStore& store, const QString& hn)
{
    store.writeData(QStringLiteral("removing the patient's restriction"), [&](const StoreSql& sql) {
        sql.exec(QStringLiteral("delete from patient_restriction where hn = ?"), {hn});
    });
}

namespace
{

// A missing or null key means no level. Any other non-number gives 0 from toInt, which
// checkedLevel then judges against the range.
std::optional<int> jsonLevel(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

// A value that is not an array gives an empty list. Non-string elements become empty strings,
// which the write helpers drop as blank.
QStringList jsonTexts(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

} // namespace

// The file is opened and parsed before the write begins. The import adds or replaces only what the
// file names, leaving other dishes, entries, textures and restrictions in place. The cycle changes
// only when a non-empty "cycle" object is present, with "days" defaulting to 7.
MenuImportResult ImportMenuFile(KitchenStore& store, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("cannot read the menu file %1: %2").arg(file, f.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw StoreError(QStringLiteral("the menu file %1 is no JSON object (at byte %2: %3)")
                             .arg(file)
                             .arg(error.offset)
                             .arg(error.errorString()));
    const QJsonObject root = doc.object();
    MenuImportResult result;
    store.writeData(QStringLiteral("importing the menu"), [&](const StoreSql& sql) {
        // The counts are reset so they describe only the run of the lambda that finishes.
        result = MenuImportResult();
        const QJsonObject cycle = root.value(QStringLiteral("cycle")).toObject();
        if (!cycle.isEmpty()) {
            const int days = cycle.value(QStringLiteral("days")).toInt(7);
            const QDate start = QDate::fromString(cycle.value(QStringLiteral("start")).toString(),
                                                  Qt::ISODate);
            if ((days != 7 && days != 14) || (days == 14 && !start.isValid()))
                throw StoreError(QStringLiteral("%1: the cycle has 7 or 14 days (14 with its "
                                                "\"start\" date)")
                                     .arg(file));
            sql.exec(QStringLiteral("delete from menu_setting where name in ('cycle_days', "
                                    "'cycle_start')"));
            sql.exec(QStringLiteral("insert into menu_setting (name, value) values "
                                    "('cycle_days', ?)"),
                     {QString::number(days)});
            sql.exec(QStringLiteral("insert into menu_setting (name, value) values "
                                    "('cycle_start', ?)"),
                     {text(start.isValid() ? start.toString(Qt::ISODate) : QString())});
        }
        for (const QJsonValue& v : root.value(QStringLiteral("dishes")).toArray()) {
            const QJsonObject o = v.toObject();
            Dish d;
            d.name = o.value(QStringLiteral("name")).toString();
            d.foodLevel = jsonLevel(o, "food_level");
            d.drinkLevel = jsonLevel(o, "drink_level");
            for (const QJsonValue& a : o.value(QStringLiteral("allergens")).toArray()) {
                const QJsonObject ao = a.toObject();
                d.allergens << DishAllergen{ao.value(QStringLiteral("group")).toString(),
                                            ao.value(QStringLiteral("ingredient")).toString(),
                                            ao.value(QStringLiteral("may_contain")).toBool()};
            }
            d.suits = jsonTexts(o.value(QStringLiteral("suits")));
            d.substitutes = jsonTexts(o.value(QStringLiteral("substitutes")));
            writeDish(sql, d);
            ++result.dishes;
        }
        for (const QJsonValue& v : root.value(QStringLiteral("menu")).toArray()) {
            const QJsonObject o = v.toObject();
            // Going through toVariant turns a numeric day such as 3 into "3", which isCycleDay
            // accepts; a string is passed through as it is.
            writeEntry(sql, o.value(QStringLiteral("day")).toVariant().toString(),
                       o.value(QStringLiteral("meal")).toVariant().toString(),
                       o.value(QStringLiteral("diet")).toVariant().toString(),
                       jsonTexts(o.value(QStringLiteral("dishes"))));
            ++result.entries;
        }
        for (const QJsonValue& v : root.value(QStringLiteral("textures")).toArray()) {
            const QJsonObject o = v.toObject();
            writeTexture(sql, {o.value(QStringLiteral("diet")).toVariant().toString(),
                               jsonLevel(o, "food_level"), jsonLevel(o, "drink_level"),
                               o.value(QStringLiteral("no_tray")).toBool()});
            ++result.textures;
        }
        for (const QJsonValue& v : root.value(QStringLiteral("restrictions")).toArray()) {
            const QJsonObject o = v.toObject();
            PatientRestriction r;
            r.hn = o.value(QStringLiteral("hn")).toVariant().toString();
            r.groups = jsonTexts(o.value(QStringLiteral("groups")));
            r.foodLevel = jsonLevel(o, "food_level");
            r.drinkLevel = jsonLevel(o, "drink_level");
            r.note = o.value(QStringLiteral("note")).toString();
            r.confirmedBy = o.value(QStringLiteral("confirmed_by")).toString();
            writeRestriction(sql, r);
            ++result.restrictions;
        }
        // A dish named in the menu or as a substitute must exist: a typing error would
        // leave a tray checked against nothing.
        QSqlQuery q = sql.exec(QStringLiteral(
            "select dish from menu_entry where dish not in (select name from menu_dish) union "
            "select substitute from menu_dish_substitute where substitute not in (select name "
            "from menu_dish)"));
        // The query checks the whole store, not just this file's rows, so a dangling name already
        // stored also fails the import. Only the first name found is reported.
        if (q.next())
            throw StoreError(QStringLiteral("%1: the dish \"%2\" is named but not described "
                                            "under \"dishes\"")
                                 .arg(file, q.value(0).toString()));
    });
    return result;
}

} // namespace galloran
