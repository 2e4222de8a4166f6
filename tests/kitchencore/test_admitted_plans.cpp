// The whole-hospital statements of the all-wards tab (the "no order yet" list, the trays
// of the change scan, the census) reach the admitted patients through the ward index:
// a hospital keeps every discharged admission in ipt, and reading them all on every
// census refresh is what made it slow. Their rows stay those of the plain statements.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"

#include <gtest/gtest.h>

using namespace galloran;

namespace
{

class AdmittedPlans : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        run(QStringLiteral("delete from ipt_food_menu where an = '670001031' and meal = '1' and "
                           "date_id = '3'"));
        // A hospital's history: thousands of discharged admissions next to the admitted
        // ones, as the optimiser sees it on a real server.
        run(QStringLiteral(
            "insert into ipt (an, hn, regdate, ward, dchstts, dchdate) "
            "select concat('D', seq), hn, '2020-01-01', "
            "concat('0', 1 + seq % 6), '2', '2020-01-05' from seq_1_to_6000 "
            "join (select hn from ipt limit 1) h"));
        // An admitted patient whose ward the hospital left empty, without an order.
        run(QStringLiteral("insert into ipt (an, hn, regdate, ward, dchstts) "
                           "select 'NOWARD1', hn, '2024-06-10', null, null from ipt limit 1"));
        run(QStringLiteral("analyze table ipt"));
    }

    static void run(const QString& sql)
    {
        MemoryTable none;
        GetSQLData(sql, none);
    }

    // The tables the server would read whole for `sql`.
    static QStringList scannedTables(const QString& sql)
    {
        MemoryTable plan;
        GetSQLData(QStringLiteral("explain ") + sql, plan);
        QStringList out;
        for (int r = 0; r < plan.rowCount(); ++r)
            if (plan.text(r, QStringLiteral("type")) == u"ALL" ||
                plan.text(r, QStringLiteral("type")) == u"index")
                out << plan.text(r, QStringLiteral("table"));
        return out;
    }

    static QStringList column(const MemoryTable& t, const QString& name)
    {
        QStringList out;
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.text(r, name);
        return out;
    }
};

TEST_F(AdmittedPlans, WholeHospitalStatementsReadNoAdmissionTableWhole)
{
    const QString meal = QStringLiteral("1");
    const QString weekday = QStringLiteral("3");
    const QDate day(2024, 6, 12); // a Wednesday
    const struct {
        const char* what;
        QString sql;
    } cases[] = {
        {"no-order list", NoOrderStatement(meal, weekday, {})},
        {"current trays", CurrentTraysStatement(meal, day, {})},
        {"census", CensusStatement(meal, weekday, {})},
    };
    for (const auto& c : cases) {
        const QStringList scanned = scannedTables(c.sql);
        EXPECT_FALSE(scanned.contains(u"i") || scanned.contains(u"x") || scanned.contains(u"ipt"))
            << c.what << " reads a whole table: " << scanned.join(u' ').toStdString();
    }
}

TEST_F(AdmittedPlans, EveryWardsRowsAreThoseOfThePlainStatement)
{
    const QString meal = QStringLiteral("1");
    const QString weekday = QStringLiteral("3");
    // The admitted patients without an order, straight from the tables.
    const QStringList expected = GetSQLStringList(QStringLiteral(
        "select i.an from ipt i left join iptadm ia on ia.an = i.an where i.dchstts is null "
        "and not exists (select 1 from ipt_food_menu f where f.an = i.an and f.meal = '1' "
        "and f.date_id = '3') order by i.ward, lpad(ia.bedno, 5, '0'), i.an"));
    ASSERT_TRUE(expected.contains(u"NOWARD1"));
    ASSERT_TRUE(expected.contains(u"670001031"));
    MemoryTable list;
    LoadNoOrder(meal, weekday, {}, list);
    EXPECT_EQ(column(list, QStringLiteral("an")), expected);

    // Every order of every admitted patient, in the trays' order.
    const QStringList orders = GetSQLStringList(QStringLiteral(
        "select i.an from ipt i join ipt_food_menu f on f.an = i.an and f.meal = '1' and "
        "f.date_id = '3' left join iptadm ia on ia.an = i.an where i.dchstts is null "
        "order by i.ward, lpad(ia.bedno, 5, '0'), i.an"));
    QStringList trays;
    for (const TrayState& t : CurrentTrays(meal, QDate(2024, 6, 12)))
        trays << t.an;
    EXPECT_EQ(trays, orders);
}

} // namespace
