// The diet summary tab against the demo database: which diet orders it totals for each
// choice of ward, weekday, meal and admission period, and how its timer gathers a
// burst of changes into one rebuild.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/QueryHelpers.h"
#include "kitchen/SummaryTab.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMap>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace galloran;

namespace
{

using testsupport::waitUntil;

// Item name (or "<null>" for orders without a known item) -> count.
using Totals = QMap<QString, int>;

struct Choice {
    const char* label;
    QString ward;
    bool noDch = true;
    QString weekday; // empty: not chosen
    QString meal;    // empty: not chosen
    QDate from, to;  // admission period when noDch is off
};

// The totals worked out here from the raw diet-order rows, apart from the tab's statement:
// an order counts when its admission belongs to the ward and passes the filters; orders
// are grouped by their known diet item, and an order without an item counts nothing.
Totals expectedTotals(const Choice& c)
{
    QSqlQuery q(TDSDM::instance()->DSDBConnection());
    EXPECT_TRUE(q.exec(QStringLiteral(
        "select f.nutrition_items_id, n.nutrition_items_id, n.name, p.ward, p.dchstts, "
        "p.regdate, f.meal, f.date_id from ipt_food_menu f join ipt p on p.an = f.an "
        "left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id")));
    Totals totals;
    while (q.next()) {
        if (q.value(3).toString() != c.ward)
            continue;
        if (c.noDch && !q.value(4).isNull())
            continue;
        if (!c.noDch && (q.value(5).toDate() < c.from || q.value(5).toDate() > c.to))
            continue;
        if (!c.weekday.isEmpty() && q.value(7).toString() != c.weekday)
            continue;
        if (!c.meal.isEmpty() && q.value(6).toString() != c.meal)
            continue;
        const QString key = q.value(1).isNull() ? QStringLiteral("<null>") : q.value(2).toString();
        totals[key] += q.value(0).isNull() ? 0 : 1;
    }
    return totals;
}

class Summary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }

    void SetUp() override
    {
        testsupport::clearShownMessages();
        tab = std::make_unique<SummaryTab>(&data);
        QObject::connect(tab.get(), &SummaryTab::summaryRebuilt, [this] { ++rebuilds; });
        GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
        tab->wardListReloaded();
        GetSQLData(QStringLiteral("select * from meal"), data.meal_cds);
        tab->mealListReloaded();
        GetSQLData(QStringLiteral("select * from oapp_week_day"), data.oapp_week_day_cds);
        tab->weekdayListReloaded();
        tab->setAdmitDates(QDate(2024, 6, 10));
        settle();
    }
    void TearDown() override { EXPECT_TRUE(testsupport::shownMessages().isEmpty()); }

    // Waits until Timer_sum has fired (or was never started).
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] { return !tab->Timer_sum.isActive(); }));
    }

    static void choose(LookupComboBox* box, const QString& key)
    {
        if (key.isEmpty()) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Delete);
            return;
        }
        for (int i = 0; i < box->count(); ++i)
            if (box->itemData(i).toString() == key) {
                box->selectRow(i);
                return;
            }
        ADD_FAILURE() << "no item " << key.toStdString();
    }

    void apply(const Choice& c)
    {
        tab->no_dch->setChecked(c.noDch);
        if (!c.noDch) {
            tab->ds1->setDate(c.from);
            tab->ds2->setDate(c.to);
        }
        choose(tab->date_week_select, c.weekday);
        choose(tab->meal_check, c.meal);
        choose(tab->ward_check, c.ward);
    }

    // What the grid shows: name -> "จำนวน"; checks the row numbers on the way.
    Totals shown()
    {
        Totals t;
        GridModel* m = tab->ipt_show_sum_ds;
        for (int r = 0; r < m->rowCount(); ++r) {
            EXPECT_EQ(m->data(m->index(r, 0)).toString(), QString::number(r + 1));
            const QString name = data.ipt_show_sum_cds.isNull(r, QStringLiteral("name"))
                                     ? QStringLiteral("<null>")
                                     : m->data(m->index(r, 1)).toString();
            EXPECT_FALSE(t.contains(name)) << name.toStdString();
            t[name] = m->data(m->index(r, 2)).toInt();
        }
        return t;
    }

    static int sum(const Totals& t)
    {
        int s = 0;
        for (int v : t)
            s += v;
        return s;
    }

    KitchenData data;
    std::unique_ptr<SummaryTab> tab;
    int rebuilds = 0;
};

TEST_F(Summary, StartsEmptyWithCurrentPatientsAndNoRebuild)
{
    EXPECT_TRUE(tab->no_dch->isChecked());
    EXPECT_FALSE(tab->admit_date->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->ward_check->currentIndex(), -1);
    EXPECT_EQ(tab->ds1->date(), QDate(2024, 6, 10));
    EXPECT_EQ(tab->ds2->date(), QDate(2024, 6, 10));
    EXPECT_EQ(tab->Timer_sum.interval(), 500);
    // The admission dates changed during set-up, but with no ward the rebuild did nothing.
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(tab->ipt_show_sum_ds->rowCount(), 0);

    const auto* model = tab->ipt_show_sum_ds;
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "ลำดับ");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "name");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "จำนวน");
    EXPECT_EQ(tab->date_week_select->count(), 7);
    EXPECT_EQ(tab->date_week_select->itemText(0), "จันทร์");
}

TEST_F(Summary, TotalsPerChoiceMatchTheDietOrders)
{
    const Choice cases[] = {
        {"current patients, every weekday and meal", "01", true, "", "", {}, {}},
        {"current patients, Monday breakfast", "01", true, "1", "1", {}, {}},
        {"current patients, weekday only", "01", true, "3", "", {}, {}},
        {"current patients, meal only", "01", true, "", "2", {}, {}},
        {"another ward, Monday breakfast", "03", true, "1", "1", {}, {}},
        {"ward without admitted patients", "06", true, "", "", {}, {}},
        {"admitted in any period, discharged included", "01", false, "", "", QDate(2000, 1, 1),
         QDate(2030, 12, 31)},
        {"admitted in a short period", "01", false, "", "1", QDate(2024, 5, 1), QDate(2024, 5, 20)},
        {"discharged-only ward by period", "06", false, "2", "", QDate(2000, 1, 1),
         QDate(2030, 12, 31)},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.label);
        const int before = rebuilds;
        apply(c);
        settle();
        EXPECT_EQ(rebuilds, before + 1);
        const Totals expected = expectedTotals(c);
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(tab->cxGrid2->footerText(), QString::number(sum(expected)));
    }
}

TEST_F(Summary, DemoFiguresForOneWardAndMeal)
{
    // Independent of the computation above: the demo data's own published figures.
    apply({"", "01", true, "1", "1", {}, {}});
    settle();
    const Totals t = shown();
    EXPECT_EQ(t.value("อาหารธรรมดา"), 12);
    EXPECT_EQ(t.value("อาหารอ่อน"), 6);
    EXPECT_EQ(t.value("อาหารธรรมดา-เบาหวาน"), 5);
    EXPECT_EQ(t.value("อาหารธรรมดา-เบาหวาน-จืด"), 3);
    EXPECT_FALSE(t.contains("งดอาหาร NPO"));
    EXPECT_EQ(tab->cxGrid2->footerText(), "30");

    // Every weekday and meal of the ward's 30 patients: 21 orders each, two without an
    // item (a row of their own that counts nothing).
    apply({"", "01", true, "", "", {}, {}});
    settle();
    EXPECT_EQ(tab->cxGrid2->footerText(), QString::number(30 * 21 - 2));
    EXPECT_EQ(shown().value("<null>", -1), 0);
}

TEST_F(Summary, NoWardChosenLeavesTheGridUnchanged)
{
    apply({"", "01", true, "1", "1", {}, {}});
    settle();
    ASSERT_EQ(rebuilds, 1);
    const Totals before = shown();
    ASSERT_FALSE(before.isEmpty());

    // Taking the ward back (Delete) and then changing every other control.
    choose(tab->ward_check, QString());
    EXPECT_EQ(tab->ward_check->currentIndex(), -1);
    EXPECT_TRUE(tab->ward_check->shownText().isEmpty());
    settle();
    choose(tab->date_week_select, "2");
    choose(tab->meal_check, "3");
    tab->ds1->setDate(QDate(2024, 1, 1));
    tab->ds2->setDate(QDate(2024, 12, 31));
    settle();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(tab->cxGrid2->footerText(), "30");
}

TEST_F(Summary, BurstOfChangesGivesOneRebuildWithTheLastChoices)
{
    choose(tab->ward_check, "02");
    choose(tab->date_week_select, "5");
    choose(tab->meal_check, "2");
    choose(tab->ward_check, "01");
    tab->ds1->setDate(QDate(2024, 5, 1));
    tab->ds2->setDate(QDate(2024, 5, 31));
    choose(tab->date_week_select, "1");
    choose(tab->meal_check, "1");
    EXPECT_TRUE(tab->Timer_sum.isActive());
    settle();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(shown(), expectedTotals({"", "01", true, "1", "1", {}, {}}));
}

TEST_F(Summary, UntickingNoDchShowsTheDatesAndTheNextChangeUsesThem)
{
    apply({"", "01", true, "", "", {}, {}});
    settle();
    const int afterFirst = rebuilds;
    const Totals current = shown();

    tab->ds1->setDate(QDate(2024, 5, 1));
    tab->ds2->setDate(QDate(2024, 5, 15));
    settle(); // with no_dch ticked the dates do not matter
    EXPECT_EQ(shown(), current);

    tab->no_dch->setChecked(false);
    EXPECT_TRUE(tab->admit_date->isVisibleTo(tab.get()));
    EXPECT_FALSE(tab->Timer_sum.isActive());
    EXPECT_EQ(rebuilds, afterFirst + 1);

    choose(tab->meal_check, "3"); // the next change of another control
    settle();
    EXPECT_EQ(shown(),
              expectedTotals({"", "01", false, "", "3", QDate(2024, 5, 1), QDate(2024, 5, 15)}));

    tab->no_dch->setChecked(true);
    EXPECT_FALSE(tab->admit_date->isVisibleTo(tab.get()));
    EXPECT_FALSE(tab->Timer_sum.isActive());
}

TEST_F(Summary, ReloadedListsKeepTheChoices)
{
    apply({"", "01", true, "4", "2", {}, {}});
    settle();
    const int before = rebuilds;
    // The board reloads the meal list on every ward change; the summary keeps its meal.
    GetSQLData(QStringLiteral("select * from meal"), data.meal_cds);
    tab->mealListReloaded();
    GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
    tab->wardListReloaded();
    EXPECT_EQ(tab->meal_check->value().value_or(""), "2");
    EXPECT_EQ(tab->ward_check->value().value_or(""), "01");
    EXPECT_FALSE(tab->Timer_sum.isActive());

    // A list without the chosen meal empties the box, which counts as a change.
    GetSQLData(QStringLiteral("select * from meal where meal <> \"2\""), data.meal_cds);
    tab->mealListReloaded();
    EXPECT_EQ(tab->meal_check->currentIndex(), -1);
    settle();
    EXPECT_EQ(rebuilds, before + 1);
    EXPECT_EQ(shown(), expectedTotals({"", "01", true, "4", "", {}, {}}));
}

TEST_F(Summary, WardCodeWithQuotesStaysAValue)
{
    // A ward code is a value, never part of the statement.
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 "insert into ward(ward,name) values ('9\"''x','หอทดสอบ')");
    GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
    tab->wardListReloaded();
    choose(tab->ward_check, "9\"'x");
    settle();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(tab->ipt_show_sum_ds->rowCount(), 0);
    testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                 "delete from ward where ward='9\"''x'");
}

} // namespace
