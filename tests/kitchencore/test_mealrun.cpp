// One meal for the whole hospital: the census against the board's counts, the "no order
// yet" list, and the ward-by-ward stickers and food lists built as one document.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealRun.h"
#include "reports/core/ReportDeclarations.h"
#include "reports/core/functions/ReportFunctions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

class MealRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterReportFunctions(); } // as the programs do at start

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        testsupport::TestDb::freshAndConnect();
    }

    static void run(const QString& sql)
    {
        MemoryTable none;
        GetSQLData(sql, none);
    }

    // Each census row equals the ward's counts through the board's statements.
    static void expectCensusEqualsCounts(const QString& meal, const QString& weekday)
    {
        MemoryTable census;
        LoadCensus(meal, weekday, {}, census);
        ASSERT_EQ(census.rowCount(), 6);
        for (int r = 0; r < census.rowCount(); ++r) {
            const QString ward = census.text(r, QStringLiteral("ward"));
            const DietCounts counts = CountDiets(ward, meal, weekday);
            for (int line = 1; line <= 6; ++line)
                EXPECT_EQ(census.text(r, QStringLiteral("diet_%1").arg(line)), counts.line(line))
                    << "ward " << ward.toStdString() << " meal " << meal.toStdString()
                    << " weekday " << weekday.toStdString() << " line " << line;
            EXPECT_EQ(census.text(r, QStringLiteral("total")), counts.total())
                << "ward " << ward.toStdString() << " meal " << meal.toStdString() << " weekday "
                << weekday.toStdString();
        }
    }

    // The ANs printed on a page (the stickers' and lists' AN texts).
    static QSet<QString> ansOn(const Page& page, const QSet<QString>& candidates)
    {
        QSet<QString> out;
        const QString text = page.text();
        for (const QString& an : candidates)
            if (text.contains(an))
                out.insert(an);
        return out;
    }

    static QSet<QString> admitted(const QString& ward)
    {
        const QStringList ans = GetSQLStringList(
            QStringLiteral("select an from ipt where dchstts is null and ward = \"") + ward +
            QStringLiteral("\""));
        return QSet<QString>(ans.cbegin(), ans.cend());
    }

    QTemporaryDir m_temp;
};

TEST_F(MealRun, CensusRowOfEveryWardEqualsItsBoardCounts)
{
    for (const char* meal : {"1", "2", "3"})
        for (int day = 1; day <= 7; ++day)
            expectCensusEqualsCounts(QString::fromLatin1(meal), QString::number(day));
}

TEST_F(MealRun, PatientsWithoutAnOrderAreListedAndCounted)
{
    // Two patients of ward "02" lose their lunch order for Wednesday; one of them keeps an
    // order without a diet item, which is an order all the same.
    const QStringList ans = GetSQLStringList(QStringLiteral(
        "select an from ipt where ward = \"02\" and dchstts is null order by an limit 3"));
    ASSERT_EQ(ans.size(), 3);
    run(QStringLiteral("delete from ipt_food_menu where meal = \"2\" and date_id = \"3\" and an in "
                       "(\"%1\", \"%2\")")
            .arg(ans[0], ans[1]));
    run(QStringLiteral("update ipt_food_menu set nutrition_items_id = null where meal = \"2\" and "
                       "date_id = \"3\" and an = \"%1\"")
            .arg(ans[2]));

    MemoryTable census;
    LoadCensus(QStringLiteral("2"), QStringLiteral("3"), {}, census);
    for (int r = 0; r < census.rowCount(); ++r)
        EXPECT_EQ(census.value(r, QStringLiteral("no_order")).toInt(),
                  census.text(r, QStringLiteral("ward")) == u"02" ? 2 : 0)
            << census.text(r, QStringLiteral("ward")).toStdString();
    expectCensusEqualsCounts(QStringLiteral("2"), QStringLiteral("3"));

    AppendCensusTotals(census);
    const int last = census.rowCount() - 1;
    EXPECT_EQ(census.text(last, QStringLiteral("ward_name")), u"รวม");
    EXPECT_EQ(census.value(last, QStringLiteral("no_order")).toInt(), 2);
    EXPECT_EQ(census.value(last, QStringLiteral("total")).toInt(), 120 - 2);

    MemoryTable list;
    LoadNoOrder(QStringLiteral("2"), QStringLiteral("3"), {}, list);
    ASSERT_EQ(list.rowCount(), 2);
    QStringList listed{list.text(0, QStringLiteral("an")), list.text(1, QStringLiteral("an"))};
    listed.sort();
    EXPECT_EQ(listed, (QStringList{ans[0], ans[1]}));
    EXPECT_EQ(list.text(0, QStringLiteral("ward_name")), u"หอผู้ป่วยอายุรกรรมหญิง");
    EXPECT_FALSE(list.text(0, QStringLiteral("hn")).isEmpty());
    EXPECT_FALSE(list.text(0, QStringLiteral("bedno")).isEmpty());
    // Limited to other wards, nobody is missing.
    LoadNoOrder(QStringLiteral("2"), QStringLiteral("3"),
                {QStringLiteral("01"), QStringLiteral("03")}, list);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(MealRun, WardsComeInWardOrderAndUnknownCodesAreRefused)
{
    const QList<WardEntry> wards = WardsByCode({QStringLiteral("03"), QStringLiteral("01")});
    ASSERT_EQ(wards.size(), 2);
    EXPECT_EQ(wards[0].ward, u"01");
    EXPECT_EQ(wards[1].ward, u"03");
    EXPECT_EQ(AllWards().size(), 6);
    try {
        WardsByCode({QStringLiteral("01"), QStringLiteral("99")});
        FAIL() << "no error";
    } catch (const MealRunError& e) {
        EXPECT_TRUE(e.message().contains(u"99"));
    }
}

TEST_F(MealRun, StickersWardByWardEachOnItsOwnSheetsAfterItsSeparator)
{
    MealRunRequest r;
    r.kind = MealRunKind::Stickers;
    r.meal = QStringLiteral("2");
    r.weekday = QStringLiteral("3");
    r.wards = WardsByCode({QStringLiteral("04"), QStringLiteral("06"), QStringLiteral("01")});
    QStringList progress;
    const MealRunResult result = BuildMealRun(r, [&](const QString& line) { progress << line; });

    EXPECT_EQ(result.printedWards, (QStringList{QStringLiteral("01"), QStringLiteral("04")}));
    EXPECT_EQ(result.emptyWards, QStringList{QStringLiteral("06")});
    EXPECT_EQ(progress.size(), 3);

    const QSet<QString> ward01 = admitted(QStringLiteral("01"));
    const QSet<QString> ward04 = admitted(QStringLiteral("04"));
    QSet<QString> all = ward01 + ward04;
    // 01: 30 stickers + separator = 31 labels of 24 a sheet; 04: 15 + 1.
    ASSERT_EQ(result.pages.pages.size(), 3);
    QStringList separators;
    QSet<QString> seen01, seen04;
    for (int i = 0; i < result.pages.pages.size(); ++i) {
        const Page& page = result.pages.pages[i];
        const QSet<QString> ans = ansOn(page, all);
        // One ward per sheet.
        EXPECT_TRUE(ans.isEmpty() || ans.intersects(ward01) != ans.intersects(ward04))
            << "page " << i;
        (i < 2 ? seen01 : seen04) += ans;
        for (const Primitive* p : page.itemsNamed(QStringLiteral("separator_ward")))
            separators << QString::number(i) + u':' + p->text;
    }
    EXPECT_EQ(seen01, ward01);
    EXPECT_EQ(seen04, ward04);
    EXPECT_EQ(separators, (QStringList{QStringLiteral("0:หอผู้ป่วยอายุรกรรมชาย"),
                                       QStringLiteral("2:หอผู้ป่วยกุมารเวชกรรม")}));
    // The separator takes the first label: no sticker overlaps it.
    const Page& first = result.pages.pages[0];
    const QRectF separator = first.itemsNamed(QStringLiteral("separator")).first()->rect;
    for (const Primitive* id : first.itemsNamed(QStringLiteral("ids")))
        EXPECT_FALSE(separator.intersects(id->rect));
}

TEST_F(MealRun, FoodListsHaveASeparatorPageBeforeEachWard)
{
    MealRunRequest r;
    r.kind = MealRunKind::FoodList;
    r.meal = QStringLiteral("1");
    r.weekday = QStringLiteral("1");
    r.wards = WardsByCode({QStringLiteral("02"), QStringLiteral("05")});
    const MealRunResult result = BuildMealRun(r);
    ASSERT_GE(result.pages.pages.size(), 4);
    const Page& sep02 = result.pages.pages[0];
    ASSERT_EQ(sep02.itemsNamed(QStringLiteral("separator_ward")).size(), 1);
    EXPECT_EQ(sep02.itemsNamed(QStringLiteral("separator_ward")).first()->text,
              u"หอผู้ป่วยอายุรกรรมหญิง");
    int separatorPages = 0;
    QString order;
    QString current; // the ward named by the last separator
    for (const Page& page : result.pages.pages) {
        const auto sep = page.itemsNamed(QStringLiteral("separator_ward"));
        if (!sep.isEmpty()) {
            ++separatorPages;
            current = sep.first()->text;
            order += current + u';';
            continue;
        }
        // A list page shows its own ward only.
        EXPECT_TRUE(page.text().contains(current)) << current.toStdString();
        const QString other = current == u"หอผู้ป่วยอายุรกรรมหญิง" ? QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม")
                                                              : QStringLiteral("หอผู้ป่วยอายุรกรรมหญิง");
        EXPECT_FALSE(page.text().contains(other)) << current.toStdString();
    }
    EXPECT_EQ(separatorPages, 2);
    EXPECT_EQ(order, QStringLiteral("หอผู้ป่วยอายุรกรรมหญิง;หอผู้ป่วยสูติ-นรีเวชกรรม;"));
}

TEST_F(MealRun, CensusAndNoOrderSheetsAndAMissingTemplate)
{
    MealRunRequest r;
    r.kind = MealRunKind::Census;
    r.meal = QStringLiteral("1");
    r.weekday = QStringLiteral("3");
    r.wards = AllWards();
    MealRunResult result = BuildMealRun(r);
    ASSERT_EQ(result.pages.pages.size(), 1);
    const QString text = result.pages.pages[0].text();
    for (const WardEntry& w : r.wards)
        EXPECT_TRUE(text.contains(w.name)) << w.name.toStdString();
    EXPECT_TRUE(text.contains(u"120")); // the total of the totals row

    r.kind = MealRunKind::NoOrder;
    result = BuildMealRun(r);
    ASSERT_EQ(result.pages.pages.size(), 1);
    EXPECT_TRUE(result.pages.pages[0].text().contains(u"ทุกรายมีรายการอาหารแล้ว"));

    run(QStringLiteral("delete from reporttemplate where name = \"IPD-Meal-Census-1-korvan\""));
    r.kind = MealRunKind::Census;
    EXPECT_THROW(BuildMealRun(r), ReportNotFoundError);
}

TEST_F(MealRun, BoardGetsEachPatientsOrderForTheMeal)
{
    // Ward "03", breakfast on Wednesday: 670001044 is nothing by mouth. One patient gets a
    // remark and a second order, one loses its order.
    run(QStringLiteral("update ipt_food_menu set food_remark = \"แพ้กุ้ง\" where an = \"670001064\" "
                       "and meal = \"1\" and date_id = \"3\""));
    run(QStringLiteral(
        "insert into ipt_food_menu (an, meal, date_id, nutrition_items_id, food_remark) "
        "values (\"670001064\", \"1\", \"3\", \"6\", \" แพ้กุ้ง \")"));
    run(QStringLiteral(
        "delete from ipt_food_menu where an = \"670001082\" and meal = \"1\" and date_id = \"3\""));

    MemoryTable board;
    LoadBoard(QStringLiteral("03"), board);
    const int rows = board.rowCount();
    QStringList ansBefore, ticksBefore;
    for (int r = 0; r < rows; ++r) {
        ansBefore << board.text(r, QStringLiteral("an"));
        ticksBefore << board.text(r, QStringLiteral("check_id"));
    }
    AddMealOrderColumns(board, QStringLiteral("03"), QStringLiteral("1"), QStringLiteral("3"));
    AddMealOrderColumns(board, QStringLiteral("03"), QStringLiteral("1"),
                        QStringLiteral("3")); // again: replaced
    ASSERT_EQ(board.rowCount(), rows);
    EXPECT_FALSE(board.hasChanges());
    int added = 0;
    for (const MemoryColumn& c : board.columns())
        added += c.name.startsWith(u"meal_") ? 1 : 0;
    EXPECT_EQ(added, 3);

    auto rowOf = [&](const char* an) { return ansBefore.indexOf(QString::fromLatin1(an)); };
    for (int r = 0; r < rows; ++r) {
        EXPECT_EQ(board.text(r, QStringLiteral("an")), ansBefore[r]);
        EXPECT_EQ(board.text(r, QStringLiteral("check_id")), ticksBefore[r]);
    }
    const int npo = rowOf("670001044");
    EXPECT_EQ(board.text(npo, QStringLiteral("meal_diet")), u"งดอาหาร NPO");
    EXPECT_EQ(board.text(npo, QStringLiteral("meal_npo")), u"Y");
    const int two = rowOf("670001064");
    EXPECT_TRUE(board.text(two, QStringLiteral("meal_diet")).endsWith(u" + อาหารจืด"))
        << board.text(two, QStringLiteral("meal_diet")).toStdString();
    EXPECT_EQ(board.text(two, QStringLiteral("meal_remark")), u"แพ้กุ้ง");
    const int none = rowOf("670001082");
    EXPECT_TRUE(board.isNull(none, QStringLiteral("meal_diet")));
    EXPECT_TRUE(board.isNull(none, QStringLiteral("meal_npo")));
}

} // namespace
