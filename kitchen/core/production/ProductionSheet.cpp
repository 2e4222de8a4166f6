// The production sheet and the pull list: the trays of the meals, checked against the
// menu, counted per dish.
#include "kitchen/core/production/Production.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"
#include "thai/ThaiDate.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace galloran
{

namespace
{

QString now()
{
    // Local time in a fixed, sortable form, stored as printed_at and entered_at.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString dateKey(const QDate& d)
{
    // ISO dates (yyyy-MM-dd) compare as text in date order, which the meal_date < ? read of the
    // actuals relies on.
    return d.toString(Qt::ISODate);
}

// The meal names and the diet item names, from the hospital's tables.
QHash<QString, QString> namesOf(const QString& sql)
{
    // Maps the first column of each row to the second. A later row with the same key replaces an
    // earlier one.
    QHash<QString, QString> out;
    MemoryTable t;
    GetSQLData(sql, t);
    for (int r = 0; r < t.rowCount(); ++r)
        out.insert(t.value(r, 0).toString(), t.value(r, 1).toString());
    return out;
}

QString quantityText(double q)
{
    // Whole numbers without decimals; otherwise up to two places, no trailing zeros.
    if (std::abs(q - std::round(q)) < 1e-9)
        return QString::number(qint64(std::llround(q)));
    // Example: 1.2 becomes "1.20", then "1.2". The loop stops at the decimal point, so 10.001
    // gives "10.00", then "10.", then "10", never "1".
    QString s = QString::number(q, 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

} // namespace

QString DishProduction::movedText() const
{
    // Compares the portions now with the portions at the last print, leaving the spare out on both
    // sides. Example: printed 20 and now 23 gives "+3"; now 18 gives "−2", written with a true
    // minus sign.
    if (!printed)
        return {};
    const int d = portions() - *printed;
    if (d == 0)
        return {};
    return d > 0 ? QStringLiteral("+%1").arg(d) : QStringLiteral("−%1").arg(-d);
}

ProductionSheet BuildProductionSheet(KitchenStore& store, const TrayChecker& checker,
                                     const ProductionRequest& request)
{
    ProductionSheet sheet;
    sheet.date = request.date;
    sheet.meals = request.meals;
    // Recipes and margins are read once for the whole sheet.
    const ProductionData data = LoadProductionData(store);
    const KitchenMenu& menu = checker.menu();
    const QHash<QString, QString> mealNames =
        namesOf(QStringLiteral("select meal, name from meal"));
    sheet.dietNames =
        namesOf(QStringLiteral("select nutrition_items_id, name from nutrition_items"));

    // meal -> dish -> its line; a meal's dishes are looked up by the dish alone, once per
    // portion.
    QHash<QString, QHash<QString, int>> lineOf;
    // Finds or creates the meal's line for a dish, filling area, utensil and portion text from the
    // recipe; all stay empty without one. It returns a reference into sheet.dishes that the next
    // new line may move, so each reference is used before the next call.
    const auto line = [&](QHash<QString, int>& linesOfMeal, const QString& meal,
                          const QString& dish) -> DishProduction& {
        auto it = linesOfMeal.find(dish);
        if (it == linesOfMeal.end()) {
            DishProduction d;
            d.meal = meal;
            d.mealName = mealNames.value(meal, meal);
            d.dish = dish;
            const Recipe recipe = data.recipes.value(dish);
            d.area = recipe.area;
            d.utensil = recipe.utensil;
            if (recipe.portionSize)
                d.portionText = quantityText(*recipe.portionSize) + u' ' + recipe.portionUnit;
            it = linesOfMeal.insert(dish, int(sheet.dishes.size()));
            sheet.dishes << d;
        }
        return sheet.dishes[*it];
    };

    for (const QString& meal : request.meals) {
        QHash<QString, int>& linesOfMeal = lineOf[meal];
        // The menu's dishes per diet item, looked up once per meal.
        QHash<QString, QStringList> menuOf;
        // A diet item's dishes depend only on the date, meal and item, so the checker is asked
        // once per item and meal.
        const auto dishesOf = [&](const QString& item) -> const QStringList& {
            auto it = menuOf.find(item);
            if (it == menuOf.end())
                it = menuOf.insert(item, checker.dishesFor(request.date, meal, item));
            return *it;
        };
        for (const TrayState& tray : CurrentTrays(meal, request.date, request.wards)) {
            const TrayCheckResult res = checker.check(tray, meal, request.date);
            // Trays that need no tray (nothing by mouth, tube feeding) count only in noTray.
            if (res.verdict == TrayVerdict::NoTray) {
                ++sheet.noTray;
                continue;
            }
            const QStringList& dishes = dishesOf(tray.dietItem);
            // A held tray counts in held and adds one held to each dish its menu names. It gives
            // no portions, so it adds no spare and nothing to the pull list.
            if (res.verdict == TrayVerdict::Hold) {
                ++sheet.held;
                for (const QString& d : dishes)
                    ++line(linesOfMeal, meal, d).held;
                continue;
            }
            // Every tray past this point counts in trays. That includes trays whose diet item has
            // no dishes on the menu, which also count in noMenu.
            ++sheet.trays;
            if (dishes.isEmpty()) {
                ++sheet.noMenu;
                continue;
            }
            // Every portion of a tray whose check result lists any groups also counts as allergen
            // free.
            const bool allergic = !res.groups.isEmpty();
            const auto texture = menu.textures.constFind(tray.dietItem);
            // The level is -1 when the menu has no texture entry for the diet item, or the entry
            // has no food level.
            const int level = texture != menu.textures.cend() && texture->foodLevel
                                  ? *texture->foodLevel
                                  : -1;
            for (const QString& d : dishes) {
                QString served = d;
                bool substitute = false;
                // The first replacement for the dish wins. The portion then goes to the
                // substitute's line as asSubstitute, not to the menu dish's line.
                for (const auto& [from, to] : res.replaced)
                    if (from == d) {
                        served = to;
                        substitute = true;
                        break;
                    }
                DishProduction& p = line(linesOfMeal, meal, served);
                if (substitute)
                    ++p.asSubstitute;
                else
                    ++p.planned;
                if (allergic)
                    ++p.allergenFree;
                // byDiet and byLevel count planned and substitute portions alike, so each of them
                // sums to portions().
                ++p.byDiet[tray.dietItem];
                ++p.byLevel[level];
            }
        }
    }

    // Spare margins, what the last print showed, last time's actuals of the same cycle day.
    for (DishProduction& p : sheet.dishes) {
        // Lines with no portions, such as dishes of held trays only, get no spare, even from a
        // fixed margin. Example: 40 portions with a 10% area margin give 4 spare and 44 to make.
        if (const SpareMargin* m = data.marginFor(p.dish, p.area))
            p.spare = p.portions() > 0 ? m->spareFor(p.portions()) : 0;
    }
    const QString day = dateKey(request.date);
    // Two reads for the whole sheet: the printed counts of the date, and the actuals of
    // the same cycle day before it (the newest per meal and dish).
    QHash<QString, int> printed;
    struct Actual {
        QDate date;
        std::optional<int> made, left;
    };
    QHash<QString, Actual> lastActual;
    store.readData(QStringLiteral("reading the production sheet's history"), [&](const StoreSql& sql) {
        // Cleared first so the maps hold only this run's rows. The unit separator in the keys
        // keeps one meal and dish pair from colliding with another.
        printed.clear();
        lastActual.clear();
        QSqlQuery q = sql.exec(
            QStringLiteral("select meal, dish, portions from production_printed where meal_date = ?"),
            {day});
        while (q.next())
            printed.insert(q.value(0).toString() + u'\x1f' + q.value(1).toString(), q.value(2).toInt());
        // Only earlier dates on the same cycle day are read, newest first, so the first row seen
        // for each meal and dish is the one kept.
        QSqlQuery a = sql.exec(
            QStringLiteral("select meal, dish, meal_date, made, left_over from production_actual "
                           "where cycle_day = ? and meal_date < ? order by meal_date desc"),
            {menu.cycleDay(request.date), day});
        while (a.next()) {
            const QString key = a.value(0).toString() + u'\x1f' + a.value(1).toString();
            if (lastActual.contains(key))
                continue;
            Actual x;
            x.date = QDate::fromString(a.value(2).toString(), Qt::ISODate);
            if (!a.value(3).isNull())
                x.made = a.value(3).toInt();
            if (!a.value(4).isNull())
                x.left = a.value(4).toInt();
            lastActual.insert(key, x);
        }
    });
    // A line with no printed row keeps printed empty, so movedText shows nothing. A line without
    // actuals keeps an invalid lastDate.
    for (DishProduction& p : sheet.dishes) {
        const QString key = p.meal + u'\x1f' + p.dish;
        if (const auto it = printed.constFind(key); it != printed.cend())
            p.printed = *it;
        if (const auto it = lastActual.constFind(key); it != lastActual.cend()) {
            p.lastDate = it->date;
            p.lastMade = it->made;
            p.lastLeft = it->left;
        }
    }

    // Order: meals as asked, then area (dishes without a recipe last), then dish.
    std::stable_sort(sheet.dishes.begin(), sheet.dishes.end(),
                     [&](const DishProduction& a, const DishProduction& b) {
                         // Meals follow the order of the request. Within a meal, lines with an
                         // area come before lines without a recipe; then areas and dishes compare
                         // as text. The sort is stable.
                         const qsizetype ma = request.meals.indexOf(a.meal);
                         const qsizetype mb = request.meals.indexOf(b.meal);
                         if (ma != mb)
                             return ma < mb;
                         if (a.area.isEmpty() != b.area.isEmpty())
                             return b.area.isEmpty();
                         if (a.area != b.area)
                             return a.area < b.area;
                         return a.dish < b.dish;
                     });
    // Each dish is listed once in sheet order, though a dish without a recipe can have a line in
    // several meals.
    for (const DishProduction& p : sheet.dishes)
        if (!data.recipes.contains(p.dish) && !sheet.dishesWithoutRecipe.contains(p.dish))
            sheet.dishesWithoutRecipe << p.dish;

    // The pull list: each ingredient times the portions to make, summed per unit.
    QHash<QString, int> pullOf;
    // Runs over the sorted lines, so each ingredient's dishes follow sheet order. Dishes without a
    // recipe and lines with nothing to make are skipped.
    for (const DishProduction& p : sheet.dishes) {
        const auto recipe = data.recipes.constFind(p.dish);
        if (recipe == data.recipes.cend() || p.toMake() == 0)
            continue;
        for (const RecipeIngredient& i : recipe->ingredients) {
            const QString key = i.ingredient + u'\x1f' + i.unit;
            auto it = pullOf.find(key);
            if (it == pullOf.end()) {
                it = pullOf.insert(key, int(sheet.pull.size()));
                sheet.pull << PullLine{i.ingredient, i.unit, 0, {}};
            }
            PullLine& l = sheet.pull[*it];
            // The quantity per portion times the portions to make, spare included and held left
            // out. Example: 0.2 kg of rice per portion and 44 to make add 8.8 kg. The same
            // ingredient in another unit stays a separate line, since units are never converted.
            l.quantity += i.quantity * p.toMake();
            if (!l.dishes.contains(p.dish))
                l.dishes << p.dish;
        }
    }
    // Sorted by ingredient, then by unit, as text.
    std::sort(sheet.pull.begin(), sheet.pull.end(), [](const PullLine& a, const PullLine& b) {
        return a.ingredient != b.ingredient ? a.ingredient < b.ingredient : a.unit < b.unit;
    });
    return sheet;
}

void RecordProductionPrinted(KitchenStore& store, const ProductionSheet& sheet)
{
    const QString day = dateKey(sheet.date);
    const QString at = now();
    store.writeData(QStringLiteral("recording the printed production sheet"), [&](const StoreSql& sql) {
        // The dishes of the printed meals that are no longer on the sheet had 0 portions.
        for (const QString& meal : sheet.meals)
            sql.exec(QStringLiteral("update production_printed set portions = 0, printed_at = ? "
                                    "where meal_date = ? and meal = ?"),
                     {at, day, meal});
        // Each dish on the sheet replaces its row with portions(), not toMake(), which is what
        // movedText compares against. The earlier zeroing leaves 0 for a dish of a printed meal
        // that is gone, so if it comes back it shows +N.
        for (const DishProduction& p : sheet.dishes) {
            sql.exec(QStringLiteral("delete from production_printed where meal_date = ? and "
                                    "meal = ? and dish = ?"),
                     {day, p.meal, p.dish});
            sql.exec(QStringLiteral("insert into production_printed (meal_date, meal, dish, "
                                    "portions, printed_at) values (?, ?, ?, ?, ?)"),
                     {day, p.meal, p.dish, p.portions(), at});
        }
    });
}

void SaveProductionActuals(KitchenStore& store, const TrayChecker& checker,
                           const QList<ProductionActual>& actuals, const QString& by)
{
    const QString at = now();
    store.writeData(QStringLiteral("saving what was made"), [&](const StoreSql& sql) {
        for (const ProductionActual& a : actuals) {
            // A negative made or left throws inside the write, which stops the save at that entry.
            if ((a.made && *a.made < 0) || (a.left && *a.left < 0))
                throw StoreError(QStringLiteral("made and left over are 0 or more: %1").arg(a.dish));
            // Any earlier entry for the same date, meal and dish is always removed first. An entry
            // with no made, no left and a blank temperature therefore only clears the old one.
            sql.exec(QStringLiteral("delete from production_actual where meal_date = ? and meal = ? "
                                    "and dish = ?"),
                     {dateKey(a.date), a.meal, a.dish});
            if (!a.made && !a.left && a.temperature.trimmed().isEmpty())
                continue;
            // The cycle day is stored with the row, and BuildProductionSheet matches on it to find
            // the same cycle day later. A missing made or left is stored as a typed null and read
            // back as absent. The temperature is trimmed, and entered_by is cut to 100 characters.
            sql.exec(QStringLiteral("insert into production_actual (meal_date, meal, dish, cycle_day, "
                                    "made, left_over, temperature, entered_by, entered_at) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {dateKey(a.date), a.meal, a.dish, checker.menu().cycleDay(a.date),
                      a.made ? QVariant(*a.made) : QVariant(QMetaType(QMetaType::Int)),
                      a.left ? QVariant(*a.left) : QVariant(QMetaType(QMetaType::Int)),
                      a.temperature.isNull() ? QStringLiteral("") : a.temperature.trimmed(),
                      by.isNull() ? QStringLiteral("") : by.left(100), at});
        }
    });
}

namespace
{

QString headingOf(const ProductionSheet& sheet, const QHash<QString, QString>& mealNames)
{
    // With one meal, the heading uses that meal's name, or its code when the name is missing. With
    // more meals, it is a whole-day heading. Both carry the Thai shown date.
    const QString date = ThaiShownDate(sheet.date);
    if (sheet.meals.size() == 1)
        return QStringLiteral("มื้อ%1   %2").arg(mealNames.value(sheet.meals.first(), sheet.meals.first()), date);
    return QStringLiteral("ทั้งวัน   %1").arg(date);
}

MemoryTable tableOf(const QStringList& names)
{
    // The columns have names only.
    MemoryTable t;
    QVector<MemoryColumn> columns;
    for (const QString& n : names) {
        MemoryColumn c;
        c.name = n;
        columns << c;
    }
    t.setColumns(columns);
    return t;
}

} // namespace

MemoryTable ProductionRows(const ProductionSheet& sheet)
{
    // Meal names come from the lines, so a meal with no line shows its code in the heading.
    QHash<QString, QString> mealNames;
    for (const DishProduction& p : sheet.dishes)
        mealNames.insert(p.meal, p.mealName);
    const QString heading = headingOf(sheet, mealNames);
    MemoryTable t = tableOf({QStringLiteral("heading"), QStringLiteral("meal"), QStringLiteral("meal_name"),
                             QStringLiteral("area"), QStringLiteral("area_group"), QStringLiteral("area_title"),
                             QStringLiteral("dish"), QStringLiteral("by_diet"), QStringLiteral("by_level"),
                             QStringLiteral("planned"), QStringLiteral("as_substitute"),
                             QStringLiteral("allergen_free"), QStringLiteral("held"), QStringLiteral("spare"),
                             QStringLiteral("to_make"), QStringLiteral("moved"), QStringLiteral("last_time"),
                             QStringLiteral("utensil"), QStringLiteral("portion"), QStringLiteral("totals")});
    // The same totals text goes on every row. The dishes without a recipe are added on a new line
    // only when there are any.
    const QString totals =
        QStringLiteral("ถาดที่มีอาหาร %1   งดอาหารทางปาก/ไม่มีถาด %2   ระงับถาดรอตรวจสอบ %3   "
                       "ไม่มีเมนูสำหรับอาหารที่สั่ง %4%5")
            .arg(sheet.trays)
            .arg(sheet.noTray)
            .arg(sheet.held)
            .arg(sheet.noMenu)
            .arg(sheet.dishesWithoutRecipe.isEmpty()
                     ? QString()
                     : QStringLiteral("\nยังไม่มีสูตร: ") + sheet.dishesWithoutRecipe.join(QStringLiteral(", ")));
    for (const DishProduction& p : sheet.dishes) {
        QStringList byDiet;
        // Diets come in code order, since byDiet is a QMap, shown by name or by code when no name
        // is known.
        for (auto it = p.byDiet.cbegin(); it != p.byDiet.cend(); ++it)
            byDiet << QStringLiteral("%1 %2").arg(sheet.dietNames.value(it.key(), it.key())).arg(it.value());
        QStringList byLevel;
        // Walks from the highest key down, so the highest IDDSI level comes first and the -1 "not
        // specified" entry comes last.
        for (auto it = p.byLevel.cend(); it != p.byLevel.cbegin();) {
            --it;
            byLevel << (it.key() < 0 ? QStringLiteral("ไม่ระบุ %1").arg(it.value())
                                     : QStringLiteral("ระดับ %1: %2").arg(it.key()).arg(it.value()));
        }
        QString last;
        // The last-time text appears only when an earlier actual exists. A missing made or left
        // shows as "-".
        if (p.lastDate.isValid())
            last = QStringLiteral("%1 ทำ %2 เหลือ %3")
                       .arg(ThaiShownDate(p.lastDate),
                            p.lastMade ? QString::number(*p.lastMade) : QStringLiteral("-"),
                            p.lastLeft ? QString::number(*p.lastLeft) : QStringLiteral("-"));
        const QString area = p.area.isEmpty() ? QStringLiteral("ไม่ระบุหมวด (ยังไม่มีสูตร)") : p.area;
        // area_group joins meal and area with a unit separator, so the same area in two meals
        // forms two groups. area_title adds the meal name only when the sheet has more than one
        // meal.
        t.appendRow({heading, p.meal, p.mealName, p.area, p.meal + u'\x1f' + area,
                     sheet.meals.size() > 1 ? QStringLiteral("มื้อ%1 — %2").arg(p.mealName, area) : area,
                     p.dish, byDiet.join(QStringLiteral(", ")), byLevel.join(QStringLiteral(", ")),
                     p.planned, p.asSubstitute, p.allergenFree, p.held, p.spare, p.toMake(),
                     p.movedText(), last, p.utensil, p.portionText, totals});
    }
    t.clearChanges();
    return t;
}

MemoryTable PullListRows(const ProductionSheet& sheet)
{
    QHash<QString, QString> mealNames;
    for (const DishProduction& p : sheet.dishes)
        mealNames.insert(p.meal, p.mealName);
    const QString heading = headingOf(sheet, mealNames);
    MemoryTable t = tableOf({QStringLiteral("heading"), QStringLiteral("ingredient"), QStringLiteral("quantity"),
                             QStringLiteral("unit"), QStringLiteral("dishes")});
    // One row per pull line, in the sheet's ingredient and unit order, with the quantity as text
    // from quantityText.
    for (const PullLine& l : sheet.pull)
        t.appendRow({heading, l.ingredient, quantityText(l.quantity), l.unit,
                     l.dishes.join(QStringLiteral(", "))});
    t.clearChanges();
    return t;
}

QString ProductionTemplate()
{
    return QStringLiteral("IPD-Meal-Production-1-korvan");
}

QString PullListTemplate()
{
    return QStringLiteral("IPD-Meal-PullList-1-korvan");
}

PageModel BuildProductionPages(const ProductionSheet& sheet)
{
    // Fills the production template with one row per dish, as built by ProductionRows.
    return BuildTemplateFromRows(ProductionTemplate(), ProductionRows(sheet));
}

PageModel BuildPullListPages(const ProductionSheet& sheet)
{
    return BuildTemplateFromRows(PullListTemplate(), PullListRows(sheet));
}

} // namespace galloran
