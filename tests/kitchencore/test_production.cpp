// Production from the census: on the large hospital (40 wards) every dish's portions per
// diet item equal the orders counted by an independent statement; on the demo hospital,
// whose notes name allergies, every tray's every dish is on the sheet once (kept,
// replaced by its substitute, or held); the pull list's sums against the recipes and
// the counts; what moved since the sheet was printed after a diet changes; last time's
// leftovers of the same cycle day; the recipe file's bad lines with nothing imported.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/menu/KitchenMenu.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/production/Production.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace galloran;

namespace
{

const QDate kDay(2024, 6, 12);   // a Wednesday: weekday "3"
const QDate kMonday(2024, 6, 10); // weekday "1"
const QString kLunch = QStringLiteral("2");

std::unique_ptr<KitchenStore> demoStore(const QTemporaryDir& temp)
{
    StoreSettings s;
    s.file = temp.path() + QStringLiteral("/kitchen.sqlite");
    auto store = OpenKitchenStore(s);
    ImportMenuFile(*store, QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-menu.json"));
    ImportRecipesCsv(*store, QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-recipes.csv"));
    return store;
}

// The orders of a meal and weekday per diet item ("" none), counted by the test itself.
QHash<QString, int> ordersByDiet(const QString& meal, const QString& weekday)
{
    MemoryTable t;
    GetSQLData(QStringLiteral("select coalesce(m.nutrition_items_id, '') as item, count(*) as n "
                              "from ipt i join ipt_food_menu m on m.an = i.an "
                              "where i.dchstts is null and m.meal = '%1' and m.date_id = '%2' "
                              "group by m.nutrition_items_id")
                   .arg(meal, weekday),
               t);
    QHash<QString, int> out;
    for (int r = 0; r < t.rowCount(); ++r)
        out.insert(t.value(r, 0).toString(), t.value(r, 1).toInt());
    return out;
}

bool noTray(const KitchenMenu& menu, const QString& item)
{
    const auto t = menu.textures.constFind(item);
    return IsNpoItem(item) || (t != menu.textures.cend() && t->noTray);
}

class ProductionOnScale : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::TestDb::load(testsupport::TestDb::defaultName(), QStringLiteral("scale"));
        testsupport::TestDb::connect(testsupport::TestDb::settings(testsupport::TestDb::defaultName()));
    }
};

TEST_F(ProductionOnScale, EveryDishsPortionsEqualTheCensusOfItsDiets)
{
    QTemporaryDir temp;
    const auto store = demoStore(temp);
    const auto checker = LoadTrayChecker(*store);
    const KitchenMenu& menu = checker->menu();
    for (const QString& meal : {QStringLiteral("1"), kLunch, QStringLiteral("3")}) {
        SCOPED_TRACE(meal.toStdString());
        const ProductionSheet sheet = BuildProductionSheet(*store, *checker, {kDay, {meal}, {}});
        const QHash<QString, int> orders = ordersByDiet(meal, QStringLiteral("3"));

        // Expected: each dish the menu names for a diet, as many portions as its orders.
        QHash<QString, QMap<QString, int>> expected;
        int trays = 0, withoutTray = 0;
        for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
            if (noTray(menu, it.key())) {
                withoutTray += it.value();
                continue;
            }
            trays += it.value();
            for (const QString& dish : menu.dishesFor(kDay, meal, it.key()))
                expected[dish][it.key()] += it.value();
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(sheet.trays, trays);
        EXPECT_EQ(sheet.noTray, withoutTray);
        EXPECT_EQ(sheet.held, 0); // the large hospital's orders carry no notes
        QHash<QString, QMap<QString, int>> got;
        for (const DishProduction& d : sheet.dishes) {
            EXPECT_EQ(d.meal, meal);
            EXPECT_EQ(d.asSubstitute, 0);
            got[d.dish] = d.byDiet;
            int sum = 0;
            for (int n : d.byDiet)
                sum += n;
            EXPECT_EQ(sum, d.planned) << d.dish.toStdString();
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ProductionOnScale, ThePullListSumsTheRecipesTimesThePortionsToMake)
{
    QTemporaryDir temp;
    const auto store = demoStore(temp);
    // A margin: 10 % for the rice area, 2 portions more of the steamed egg.
    SaveSpareMargin(*store, {SpareMargin::Scope::Area, QStringLiteral("ข้าว"), true, 10});
    SaveSpareMargin(*store, {SpareMargin::Scope::Dish, QStringLiteral("ไข่ตุ๋น"), false, 2});
    const auto checker = LoadTrayChecker(*store);
    const ProductionSheet sheet = BuildProductionSheet(*store, *checker, {kDay, {kLunch}, {}});
    const ProductionData data = LoadProductionData(*store);

    // Independently: portions per dish from the counts, the margin, times the recipe.
    const QHash<QString, int> orders = ordersByDiet(kLunch, QStringLiteral("3"));
    QHash<QString, int> portions;
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        if (!noTray(checker->menu(), it.key()))
            for (const QString& dish : checker->menu().dishesFor(kDay, kLunch, it.key()))
                portions[dish] += it.value();
    QHash<QString, double> expected; // ingredient|unit -> quantity
    for (auto it = portions.cbegin(); it != portions.cend(); ++it) {
        const auto recipe = data.recipes.constFind(it.key());
        if (recipe == data.recipes.cend())
            continue;
        int make = it.value();
        if (it.key() == u"ไข่ตุ๋น")
            make += 2;
        else if (recipe->area == u"ข้าว")
            make += int(std::ceil(it.value() * 0.10 - 1e-9));
        for (const RecipeIngredient& i : recipe->ingredients)
            expected[i.ingredient + u'|' + i.unit] += i.quantity * make;
    }
    ASSERT_FALSE(expected.isEmpty());
    QHash<QString, double> got;
    for (const PullLine& l : sheet.pull)
        got[l.ingredient + u'|' + l.unit] = l.quantity;
    ASSERT_EQ(got.keys().size(), expected.keys().size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_NEAR(got.value(it.key(), -1), it.value(), 1e-6) << it.key().toStdString();
    for (const DishProduction& d : sheet.dishes) {
        if (d.dish == u"ไข่ตุ๋น")
            EXPECT_EQ(d.spare, 2);
    }
}

class ProductionOnDemo : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect(testsupport::TestDb::defaultName() + QStringLiteral("_demo"));
    }
};

TEST_F(ProductionOnDemo, EveryTraysDishesAreCountedOnceAndMovesShowAfterAChange)
{
    QTemporaryDir temp;
    const auto store = demoStore(temp);
    const auto checker = LoadTrayChecker(*store);
    const KitchenMenu& menu = checker->menu();
    // Two regular lunches get notes: a prawn allergy (the tom yum is replaced by the tofu
    // soup) and an allergy nobody can map (the tray is held).
    const QString db = testsupport::TestDb::defaultName() + QStringLiteral("_demo");
    const QStringList regularAns =
        testsupport::TestDb::rootSql(db, QStringLiteral(
            "select m.an from ipt_food_menu m join ipt i on i.an = m.an where i.dchstts is null "
            "and m.meal = '2' and m.date_id = '1' and m.nutrition_items_id = '1' "
            "and coalesce(m.food_remark, '') = '' order by m.an limit 2"))
            .split(u'\n', Qt::SkipEmptyParts)
            .mid(1);
    ASSERT_EQ(regularAns.size(), 2);
    testsupport::TestDb::rootSql(db, QStringLiteral(
        "update ipt_food_menu set food_remark = 'แพ้กุ้ง' where an = '%1' and meal = '2' and date_id = '1';"
        "update ipt_food_menu set food_remark = 'แพ้อาหาร' where an = '%2' and meal = '2' and date_id = '1';")
        .arg(regularAns.at(0), regularAns.at(1)));
    const ProductionSheet before = BuildProductionSheet(*store, *checker, {kMonday, {kLunch}, {}});

    // Every dish of every tray with food is on the sheet once: kept, replaced by its
    // substitute (banner trays) or held; the allergic patients' portions counted apart.
    const QHash<QString, int> orders = ordersByDiet(kLunch, QStringLiteral("1"));
    int expectedSlots = 0;
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        if (!noTray(menu, it.key()))
            expectedSlots += it.value() * int(menu.dishesFor(kMonday, kLunch, it.key()).size());
    int dishSlots = 0, substitutes = 0, allergic = 0;
    for (const DishProduction& d : before.dishes) {
        dishSlots += d.portions() + d.held;
        substitutes += d.asSubstitute;
        allergic += d.allergenFree;
        EXPECT_LE(d.allergenFree, d.portions());
    }
    EXPECT_EQ(dishSlots, expectedSlots);
    const int regularDishes = int(menu.dishesFor(kMonday, kLunch, QStringLiteral("1")).size());
    EXPECT_GE(substitutes, 1);
    EXPECT_GE(allergic, regularDishes);
    EXPECT_GE(before.held, 1);
    for (const DishProduction& d : before.dishes) {
        if (d.dish == u"แกงจืดเต้าหู้หมูสับ")
            EXPECT_GE(d.asSubstitute, 1);
    }

    // Printed; then one regular order becomes a soft diet: the regular dishes lose one,
    // the soft diet's dishes gain one, the rest did not move.
    RecordProductionPrinted(*store, before);
    const ProductionSheet same = BuildProductionSheet(*store, *checker, {kMonday, {kLunch}, {}});
    for (const DishProduction& d : same.dishes)
        EXPECT_EQ(d.movedText(), QString()) << d.dish.toStdString();

    const QString an =
        GetSQLVariantData(QStringLiteral("select m.an from ipt_food_menu m join ipt i on i.an = m.an "
                                         "where i.dchstts is null and m.meal = '2' and m.date_id = '1' "
                                         "and m.nutrition_items_id = '1' and coalesce(m.food_remark, '') = '' "
                                         "order by m.an limit 1"))
            .toString();
    ASSERT_FALSE(an.isEmpty());
    testsupport::TestDb::rootSql(db, QStringLiteral("update ipt_food_menu set nutrition_items_id = '2' "
                                                "where an = '%1' and meal = '2' and date_id = '1'")
                                     .arg(an));
    const ProductionSheet after = BuildProductionSheet(*store, *checker, {kMonday, {kLunch}, {}});
    const QStringList regular = menu.dishesFor(kMonday, kLunch, QStringLiteral("1"));
    const QStringList soft = menu.dishesFor(kMonday, kLunch, QStringLiteral("2"));
    for (const DishProduction& d : after.dishes) {
        const int delta = (soft.contains(d.dish) ? 1 : 0) - (regular.contains(d.dish) ? 1 : 0);
        const QString moved = delta == 0 ? QString()
                              : delta > 0 ? QStringLiteral("+%1").arg(delta)
                                          : QStringLiteral("−%1").arg(-delta);
        EXPECT_EQ(d.movedText(), moved) << d.dish.toStdString();
    }

    // What was made and left over; next week's sheet of the same cycle day shows it.
    ASSERT_FALSE(after.dishes.isEmpty());
    const DishProduction& first = after.dishes.first();
    SaveProductionActuals(*store, *checker,
                          {{kMonday, kLunch, first.dish, first.toMake(), 4, QStringLiteral("65")}},
                          QStringLiteral("cook"));
    const ProductionSheet nextWeek =
        BuildProductionSheet(*store, *checker, {kMonday.addDays(7), {kLunch}, {}});
    bool shown = false;
    for (const DishProduction& d : nextWeek.dishes)
        if (d.dish == first.dish && d.meal == kLunch) {
            EXPECT_EQ(d.lastDate, kMonday);
            EXPECT_EQ(d.lastMade, first.toMake());
            EXPECT_EQ(d.lastLeft, 4);
            shown = true;
        }
    EXPECT_TRUE(shown);
}

TEST(RecipeFile, BadLinesAreListedAndNothingIsImported)
{
    const QByteArray header = "dish,area,portion_size,portion_unit,utensil,ingredient,quantity,unit\n";
    // A good file: a byte order mark, quoted fields with a comma and a doubled quote.
    const QByteArray good = "\xEF\xBB\xBF" + header +
                            "ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ข้าวหอมมะลิ,50,g\n"
                            "ข้าวต้มไก่,ข้าว,350,ml,กระบวย,\"ไก่สับ, อก\",60,g\n"
                            "\"ขนม \"\"พิเศษ\"\"\",ของหวาน,,,ถ้วย,แป้ง,12.5,g\n";
    const QList<Recipe> parsed = ParseRecipesCsv(good, QStringLiteral("good.csv"));
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed.at(0).ingredients.size(), 2);
    EXPECT_EQ(parsed.at(0).ingredients.at(1).ingredient, QStringLiteral("ไก่สับ, อก"));
    EXPECT_EQ(parsed.at(1).dish, QStringLiteral("ขนม \"พิเศษ\""));
    EXPECT_FALSE(parsed.at(1).portionSize.has_value());
    EXPECT_DOUBLE_EQ(parsed.at(1).ingredients.at(0).quantity, 12.5);

    const struct {
        const char* line;
        const char* says;
    } bad[] = {
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ไก่,abc,g", "is not a number above 0"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ไก่,-5,g", "is not a number above 0"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ไก่,1,000,g", "9 fields"},
        {",ข้าว,350,ml,กระบวย,ไก่,5,g", "no dish"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,,5,g", "no ingredient"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ไก่,5,", "no unit"},
        {"ข้าวต้มไก่,ต้ม,350,ml,กระบวย,ไก่,5,g", "other area"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ข้าวหอมมะลิ,5,g", "given twice"},
        {"ข้าวต้มไก่,ข้าว,350,ml,กระบวย,\"ไก่,5,g", "not closed"},
    };
    QTemporaryDir temp;
    StoreSettings s;
    s.file = temp.path() + QStringLiteral("/kitchen.sqlite");
    const auto store = OpenKitchenStore(s);
    QByteArray all = header + "ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ข้าวหอมมะลิ,50,g\n";
    for (const auto& b : bad) {
        SCOPED_TRACE(b.line);
        const QByteArray file = header + "ข้าวต้มไก่,ข้าว,350,ml,กระบวย,ข้าวหอมมะลิ,50,g\n" + b.line + "\n";
        try {
            ParseRecipesCsv(file, QStringLiteral("bad.csv"));
            ADD_FAILURE() << "accepted";
        } catch (const RecipeImportError& e) {
            ASSERT_EQ(e.lineErrors().size(), 1) << e.lineErrors().join(u'\n').toStdString();
            EXPECT_TRUE(e.lineErrors().first().startsWith(QStringLiteral("line 3: ")));
            EXPECT_TRUE(e.lineErrors().first().contains(QString::fromUtf8(b.says)))
                << e.lineErrors().first().toStdString();
        }
        if (QByteArray(b.says).contains("not closed"))
            continue;
        all += b.line;
        all += '\n';
    }
    // A whole file of them: every bad line listed, nothing imported.
    const QString path = temp.path() + QStringLiteral("/recipes.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(all);
    f.close();
    try {
        ImportRecipesCsv(*store, path);
        ADD_FAILURE() << "imported";
    } catch (const RecipeImportError& e) {
        EXPECT_EQ(e.lineErrors().size(), 8) << e.lineErrors().join(u'\n').toStdString();
    }
    EXPECT_TRUE(LoadProductionData(*store).recipes.isEmpty());
    EXPECT_THROW(ParseRecipesCsv("dish,area\nx,y\n", QStringLiteral("h.csv")), RecipeImportError);
    EXPECT_THROW(ParseRecipesCsv("\xff\xfe" + header, QStringLiteral("u.csv")), RecipeImportError);
}

} // namespace
