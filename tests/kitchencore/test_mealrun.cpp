// One meal for the whole hospital: the census against the board's counts, the "no order
// yet" list, and the ward-by-ward stickers and food lists built as one document.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "reports/core/ReportDeclarations.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/Renderer.h"
#include "tests/reports/test_print_pdftext.h"

#include <QStandardPaths>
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

// The printed census template keeps its own copy of the diet lines in its SQL text: it
// must count as the program's census does, ward by ward and line by line.
TEST_F(MealRun, PrintedCensusCountsAsTheProgramsCensus)
{
    MealRunRequest r;
    r.kind = MealRunKind::Census;
    r.meal = QStringLiteral("2");
    r.weekday = QStringLiteral("3");
    r.wards = AllWards();
    const MealRunResult printed = BuildMealRun(r);
    ASSERT_EQ(printed.pages.pages.size(), 1);
    const Page& page = printed.pages.pages[0];
    MemoryTable census;
    LoadCensus(r.meal, r.weekday, {}, census);
    const auto names = page.itemsNamed(QStringLiteral("ward"));
    ASSERT_EQ(names.size(), census.rowCount());
    for (int row = 0; row < census.rowCount(); ++row) {
        EXPECT_EQ(names[row]->text, census.text(row, QStringLiteral("ward_name")));
        for (const QString field :
             {"diet_1", "diet_2", "diet_3", "diet_4", "diet_5", "diet_6", "no_order", "total"})
            EXPECT_EQ(page.itemsNamed(field).at(row)->text, census.text(row, field))
                << census.text(row, QStringLiteral("ward")).toStdString() << " "
                << field.toStdString();
    }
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
    r.date = QDate(2024, 6, 12);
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
    // The separator takes the first label (70 x 37 mm at the sheet's top margin of
    // 0.5 mm): no sticker overlaps it, it names the meal and its day, and its frame and
    // texts stay at least 4 mm inside the label, where a label printer prints.
    const Page& first = result.pages.pages[0];
    const QRectF label(0, 0.5, 70, 37);
    const QRectF printable = label.adjusted(4, 4, -4, -4);
    const Primitive* frame = first.itemsNamed(QStringLiteral("separator")).first();
    const QRectF frameOutside = frame->rect.adjusted(-frame->lineWidth / 2, -frame->lineWidth / 2,
                                                     frame->lineWidth / 2, frame->lineWidth / 2);
    EXPECT_TRUE(printable.adjusted(-0.001, -0.001, 0.001, 0.001).contains(frameOutside))
        << frameOutside.x() << "," << frameOutside.y() << " " << frameOutside.width() << "x"
        << frameOutside.height();
    QString separatorText;
    for (const Primitive& p : first.items) {
        if (!p.itemName.startsWith(u"separator") || p.kind != Primitive::Kind::Text)
            continue;
        separatorText += p.text + u'\n';
        EXPECT_TRUE(printable.contains(p.rect)) << p.itemName.toStdString();
    }
    EXPECT_TRUE(separatorText.contains(QStringLiteral("มื้อกลางวัน"))) << separatorText.toStdString();
    EXPECT_TRUE(separatorText.contains(QStringLiteral("วันพุธ 12 มิ.ย. 67")))
        << separatorText.toStdString();
    EXPECT_TRUE(separatorText.contains(QStringLiteral("30 ที่"))) << separatorText.toStdString();
    for (const Primitive* id : first.itemsNamed(QStringLiteral("ids")))
        EXPECT_FALSE(label.intersects(id->rect));
}

TEST_F(MealRun, FoodListsStartEachWardOnAPageHeadedWithItsNameMealAndDay)
{
    MealRunRequest r;
    r.kind = MealRunKind::FoodList;
    r.meal = QStringLiteral("1");
    r.weekday = QStringLiteral("1");
    r.date = QDate(2024, 6, 10);
    r.wards = WardsByCode({QStringLiteral("02"), QStringLiteral("05")});
    const MealRunResult result = BuildMealRun(r);
    // No sheet of its own per ward: each ward's list starts on a new page headed with the
    // ward, the meal and its day.
    QStringList headings;
    QString current;
    for (const Page& page : result.pages.pages) {
        EXPECT_TRUE(page.itemsNamed(QStringLiteral("separator_ward")).isEmpty());
        const auto heading = page.itemsNamed(QStringLiteral("heading"));
        if (!heading.isEmpty()) {
            headings << heading.first()->text;
            current = heading.first()->text.section(QStringLiteral("   "), 0, 0);
        }
        // A list page shows its own ward only.
        const QString other = current == u"หอผู้ป่วยอายุรกรรมหญิง" ? QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม")
                                                              : QStringLiteral("หอผู้ป่วยอายุรกรรมหญิง");
        EXPECT_TRUE(page.text().contains(current)) << current.toStdString();
        EXPECT_FALSE(page.text().contains(other)) << current.toStdString();
    }
    EXPECT_EQ(headings,
              (QStringList{QStringLiteral("หอผู้ป่วยอายุรกรรมหญิง   มื้อเช้า   วันจันทร์ 10 มิถุนายน 2567"),
                           QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม   มื้อเช้า   วันจันทร์ 10 มิถุนายน 2567")}));

    // A hospital's own list whose pages do not name the ward: a separator page goes before
    // each ward's list, naming the ward, the meal and its day.
    testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("update reporttemplate set template = '{\"bands\": [{\"type\": \"detail\", "
                       "\"height\": 6, \"items\": [{\"type\": \"field\", \"name\": \"an\", "
                       "\"field\": \"an\", \"width\": 30, \"height\": 6}]}]}' where name = "
                       "'IPD-Nutrition-List-Summary-1-korvan';"));
    const MealRunResult plain = BuildMealRun(r);
    QStringList separators;
    for (const Page& page : plain.pages.pages) {
        const auto ward = page.itemsNamed(QStringLiteral("separator_ward"));
        if (ward.isEmpty())
            continue;
        EXPECT_EQ(page.itemsNamed(QStringLiteral("an")).size(), 0);
        separators << ward.first()->text + u'|' +
                          page.itemsNamed(QStringLiteral("separator_meal")).first()->text;
    }
    EXPECT_EQ(separators,
              (QStringList{QStringLiteral("หอผู้ป่วยอายุรกรรมหญิง|มื้อเช้า  วันจันทร์ 10 มิ.ย. 67"),
                           QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม|มื้อเช้า  วันจันทร์ 10 มิ.ย. 67")}));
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

// Every printed page of the census and of the "no order yet" list says what it is, for
// which meal and which day (Buddhist era), also its second page and also when nobody is
// listed.
TEST_F(MealRun, CensusAndNoOrderPagesNameTheMealAndItsDay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // 40 wards: the census takes two pages.
    for (int n = 7; n <= 40; ++n)
        run(QStringLiteral("insert into ward (ward, name) values (\"%1\", \"หอผู้ป่วยพิเศษ %2\")")
                .arg(n, 2, 10, QChar(u'0'))
                .arg(n));
    // Nobody has a lunch order for Wednesday: 120 names, several pages.
    run(QStringLiteral("delete from ipt_food_menu where meal = \"2\" and date_id = \"3\""));

    MealRunRequest r;
    r.meal = QStringLiteral("2");
    r.weekday = QStringLiteral("3");
    r.date = QDate(2024, 6, 12);
    r.wards = AllWards();
    ASSERT_EQ(r.wards.size(), 40);
    const struct {
        MealRunKind kind;
        const char* title;
    } sheets[] = {{MealRunKind::Census, "สรุปจำนวนอาหารผู้ป่วยในทุกหอผู้ป่วย"},
                  {MealRunKind::NoOrder, "ผู้ป่วยที่ยังไม่มีรายการอาหาร"}};
    for (const auto& sheet : sheets) {
        r.kind = sheet.kind;
        const MealRunResult result = BuildMealRun(r);
        ASSERT_GE(result.pages.pages.size(), 2) << sheet.title;
        const QString pdf = m_temp.filePath(QStringLiteral("sheet.pdf"));
        WritePdf(result.pages, pdf);
        const QStringList pages = PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), result.pages.pages.size()) << sheet.title;
        for (int i = 0; i < pages.size(); ++i) {
            EXPECT_TRUE(PdfHas(pages[i], QString::fromUtf8(sheet.title)))
                << sheet.title << " page " << i + 1 << ":\n"
                << pages[i].toStdString();
            EXPECT_TRUE(PdfHas(pages[i], QStringLiteral("มื้อกลางวัน วันพุธ 12 มิถุนายน 2567")))
                << sheet.title << " page " << i + 1 << ":\n"
                << pages[i].toStdString();
        }
    }

    // Nobody missing: the one page still names its meal and day.
    r.kind = MealRunKind::NoOrder;
    r.meal = QStringLiteral("1");
    const MealRunResult none = BuildMealRun(r);
    ASSERT_EQ(none.pages.pages.size(), 1);
    EXPECT_TRUE(none.pages.pages[0].text().contains(QStringLiteral("มื้อเช้า   วันพุธ 12 มิถุนายน 2567")))
        << none.pages.pages[0].text().toStdString();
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

namespace
{

// Without the columns the hospital database does not promise (the order's remark and row
// number) the board's order columns and the change-only run still work; the remark is
// empty.
TEST_F(MealRun, OrdersWithoutTheOptionalColumns)
{
    testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("alter table ipt_food_menu drop column food_remark, "
                       "drop column ipt_food_menu_id;"));
    MemoryTable board;
    LoadBoard(QStringLiteral("03"), board);
    AddMealOrderColumns(board, QStringLiteral("03"), QStringLiteral("1"), QStringLiteral("3"));
    int diets = 0;
    for (int r = 0; r < board.rowCount(); ++r) {
        diets += board.isNull(r, QStringLiteral("meal_diet")) ? 0 : 1;
        EXPECT_TRUE(board.isNull(r, QStringLiteral("meal_remark")));
    }
    EXPECT_EQ(diets, board.rowCount());
    const QList<TrayState> trays =
        CurrentTrays(QStringLiteral("1"), QDate(2024, 6, 12), {QStringLiteral("03")});
    EXPECT_EQ(trays.size(), board.rowCount());
    for (const TrayState& t : trays)
        EXPECT_TRUE(t.remark.isEmpty());
}

} // namespace
