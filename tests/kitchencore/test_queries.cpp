// The kitchen's statements without a window: the board of a ward, the seven diet counts,
// the summary and the name->code lookups, against the demo hospital.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/Weekday.h"

#include <gtest/gtest.h>

using namespace galloran;

namespace
{

class KitchenQueries : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }
};

TEST_F(KitchenQueries, BoardListsTheWardsAdmittedPatientsOldestFirst)
{
    MemoryTable board;
    LoadBoard(QStringLiteral("01"), board);
    ASSERT_EQ(board.rowCount(), 30); // the 5 discharged admissions are not there
    EXPECT_EQ(board.text(0, QStringLiteral("an")), u"670001031");
    EXPECT_EQ(board.text(1, QStringLiteral("an")), u"670001049");
    EXPECT_EQ(board.text(2, QStringLiteral("an")), u"670001041");
    EXPECT_EQ(board.text(0, QStringLiteral("check_id")), u"N");

    LoadBoard(QStringLiteral("06"), board);
    EXPECT_EQ(board.rowCount(), 0);
    // A ward code with a quote is one value, not a piece of the statement.
    EXPECT_NO_THROW(LoadBoard(QStringLiteral("0\"1' or '1'='1"), board));
    EXPECT_EQ(board.rowCount(), 0);
}

TEST_F(KitchenQueries, CountsPerCategoryMealAndWeekday)
{
    const struct {
        const char* ward;
        const char* meal;
        QDate day;
        QStringList expected; // lines 1..6, total
    } cases[] = {
        // Wednesday, weekday "3".
        {"01", "1", QDate(2024, 6, 12), {"11", "5", "5", "0", "6", "3", "30"}},
        // An order without a diet item counts in the total only (sum of the lines 29).
        {"01", "2", QDate(2024, 6, 12), {"10", "5", "5", "0", "6", "3", "30"}},
        // Sunday: the orders stored with weekday "7".
        {"01", "1", QDate(2024, 6, 16), {"9", "7", "5", "0", "5", "3", "30"}},
        // A ward without admitted patients (its discharged patients' orders are ignored).
        {"06", "1", QDate(2024, 6, 12), {"0", "0", "0", "0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        const QString weekday = WeekdayNumber(c.day);
        const DietCounts counts =
            CountDiets(QString::fromLatin1(c.ward), QString::fromLatin1(c.meal), weekday);
        QStringList got(counts.values.begin(), counts.values.end());
        EXPECT_EQ(got, c.expected)
            << c.ward << " meal " << c.meal << " weekday " << weekday.toStdString();
    }
}

// The seven count statements, character for character as the kitchen has always run
// them (line 1 without a closing blank, the total without a condition).
TEST_F(KitchenQueries, CountStatementsKeepTheirText)
{
    const QString head =
        QStringLiteral("select count(m.nutrition_items_id)as cc  from ipt_food_menu  m  left "
                       "outer join meal l on m.meal = l.meal and m.meal = \"2\"  left outer join "
                       "nutrition_items s  on m.nutrition_items_id = s.nutrition_items_id    left "
                       "outer join ipt i on i.an=m.an  where  m.an in(\"670001031\",\"670001049\") "
                       "and m.meal = \"2\" and m.date_id=\"3\"  and i.ward = \"01\" ");
    const QStringList conditions{
        QStringLiteral(" and m.nutrition_items_id=\"1\""),
        QStringLiteral(" and m.nutrition_items_id=\"2\" "),
        QStringLiteral(" and m.nutrition_items_id not in(\"1\",\"2\",\"29\",\"20\",\"28\") "),
        QStringLiteral(" and m.nutrition_items_id=\"29\" "),
        QStringLiteral(" and m.nutrition_items_id=\"20\" "),
        QStringLiteral(" and m.nutrition_items_id=\"28\" "),
    };
    QStringList expected;
    for (const QString& c : conditions)
        expected << head + c;
    expected << QString(head).replace(QStringLiteral("count(m.nutrition_items_id)"),
                                      QStringLiteral("count(*)")) +
                    QStringLiteral("  ");
    EXPECT_EQ(DietCountStatements(QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("\"670001031\",\"670001049\"")),
              expected);
}

TEST_F(KitchenQueries, WeekdayNumbers)
{
    EXPECT_EQ(WeekdayNumber(QDate(2024, 6, 10)), u"1"); // Monday
    EXPECT_EQ(WeekdayNumber(QDate(2024, 6, 15)), u"6"); // Saturday
    EXPECT_EQ(WeekdayNumber(QDate(2024, 6, 16)), u"7"); // Sunday
    EXPECT_EQ(WeekdayNumber(QDate()), u"");
    // The server's numbering ("dayofweek(...)-1", 0 as 7) on leap days, century and
    // millennium turns and far dates.
    const QList<QDate> days{QDate(2024, 2, 29), QDate(2000, 2, 29), QDate(1999, 12, 31),
                            QDate(2000, 1, 1),  QDate(1900, 3, 1),  QDate(2100, 12, 31),
                            QDate(1601, 1, 1),  QDate(9999, 12, 31), QDate(1970, 1, 1)};
    for (const QDate& d : days) {
        QString server = GetSQLVariantData(QStringLiteral("select dayofweek(\"") +
                                           d.toString(Qt::ISODate) + QStringLiteral("\")-1"))
                             .toString();
        if (server == u"0")
            server = QStringLiteral("7");
        EXPECT_EQ(WeekdayNumber(d), server) << d.toString(Qt::ISODate).toStdString();
    }
}

// What a meal's counts cost the server: the ward's admission list and one statement with
// the seven counts; the weekday is not asked of it.
TEST_F(KitchenQueries, CountsOfAMealTakeTwoStatements)
{
    const auto questions = [] {
        return GetSQLVariantData(QStringLiteral("select variable_value from "
                                                "information_schema.session_status where "
                                                "variable_name = 'QUESTIONS'"))
            .toLongLong();
    };
    const qlonglong before = questions();
    const DietCounts counts =
        CountDiets(QStringLiteral("01"), QStringLiteral("1"), WeekdayNumber(QDate(2024, 6, 12)));
    const qlonglong after = questions();
    EXPECT_EQ(after - before - 1, 2); // the second read counts itself
    EXPECT_EQ(counts.total(), u"30");
    EXPECT_EQ(counts.line(1), u"11");
}

TEST_F(KitchenQueries, SummaryOfAWard)
{
    auto total = [](const SummaryChoice& choice) {
        MemoryTable t;
        GetSQLData(SummaryStatement(choice), t);
        int sum = 0;
        for (int r = 0; r < t.rowCount(); ++r)
            sum += t.value(r, QStringLiteral("cc")).toInt();
        return sum;
    };
    SummaryChoice c;
    c.ward = QStringLiteral("01");
    c.weekday = QStringLiteral("3");
    c.meal = QStringLiteral("2");
    EXPECT_EQ(total(c), 29); // the order without a diet item is not counted
    c.weekday.reset();
    c.meal.reset();
    EXPECT_EQ(total(c), 30 * 21 - 2); // every weekday and meal; two orders lack a diet item
    c.undischargedOnly = false;       // admitted on no day of this range
    c.from = QDate(2000, 1, 1);
    c.to = QDate(2000, 1, 2);
    EXPECT_EQ(total(c), 0);
}

TEST_F(KitchenQueries, NameToCodeLookups)
{
    EXPECT_EQ(WardCode(QStringLiteral("หอผู้ป่วยอายุรกรรมชาย")), QStringLiteral("01"));
    EXPECT_EQ(MealCode(QStringLiteral("กลางวัน")), QStringLiteral("2"));
    EXPECT_EQ(BedTypeCode(QStringLiteral("เตียงพิเศษ")), QStringLiteral("2"));
    EXPECT_EQ(WardCode(QStringLiteral("ไม่มีหอนี้")), std::nullopt);
    EXPECT_EQ(MealCode(QStringLiteral("x\" or \"1\"=\"1")), std::nullopt);
}

} // namespace
