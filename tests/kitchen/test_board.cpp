// The ward inpatient board and the diet counts on the real window.
#include "KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "data/Seams.h"
#include "kitchen/BoardTab.h"
#include "kitchen/SummaryTab.h"
#include "kitchen/core/MealChanges.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "thai/ThaiDate.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/LookupComboBox.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <functional>
#include <map>

using namespace galloran;

namespace
{

// The seven counts computed independently: group the ward's diet orders by item in
// SQL, then fold the items into the kitchen's categories here.
std::array<int, 7> expectedCounts(const QString& ward, const QString& meal, const QString& wd)
{
    // Counts one ward's orders for one meal and weekday: each result row of the query below is a
    // diet item (null when the order has none) and how many orders carry it.
    MemoryTable t;
    // The join limits orders to patients still in the ward (dchstts is null); grouping by item
    // puts all orders without an item into a single null row.
    GetSQLData(
        QStringLiteral("select m.nutrition_items_id as item, count(*) as n from ipt_food_menu m "
                       "join ipt i on i.an = m.an where i.ward = '%1' and i.dchstts is null "
                       "and m.meal = '%2' and m.date_id = '%3' group by m.nutrition_items_id")
            .arg(ward, meal, wd),
        t);
    // Slots 0 to 5 are the board's six diet lines and slot 6 is the total, all starting at zero.
    std::array<int, 7> c{};
    for (int r = 0; r < t.rowCount(); ++r) {
        const QVariant item = t.value(r, 0);
        const int n = t.value(r, 1).toInt();
        c[6] += n;
        if (item.isNull())
            continue;
        const QString code = item.toString();
        const int line = code == u"1"    ? 0
                         : code == u"2"  ? 1
                         : code == u"29" ? 3
                         : code == u"20" ? 4
                         : code == u"28" ? 5
                                         : 2;
        c[line] += n;
    }
    return c;
}

// The labels are read in the order of expectedCounts' slots, so slot i compares with line i and
// value_all with the total in slot 6.
std::array<QString, 7> shownCounts(BoardTab* b)
{
    return {b->value_1->text(), b->value_2->text(), b->value_3->text(),  b->value_4->text(),
            b->value_5->text(), b->value_6->text(), b->value_all->text()};
}

// What every count label shows when the counts do not belong to the choice on screen.
const std::array<QString, 7> kDashes{"---", "---", "---", "---", "---", "---", "---"};

// The texts of one board column as the grid shows them (by caption), top to bottom.
QStringList shownColumn(BoardTab* b, const QString& caption)
{
    // Looks up the column by its header caption; if no caption matches, the column stays -1 and
    // the list comes back empty.
    const QAbstractItemModel* m = b->cxGrid1->view()->model();
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == caption)
            column = c;
    QStringList out;
    for (int r = 0; column >= 0 && r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

// Also true for an empty list, so a column that is not found counts as all empty.
bool allEmpty(const QStringList& texts)
{
    return std::all_of(texts.cbegin(), texts.cend(), [](const QString& t) { return t.isEmpty(); });
}

// The ANs of the board rows painted with a change mark.
QStringList markedAns(BoardTab* b)
{
    QStringList out;
    const QAbstractItemModel* m = b->cxGrid1->view()->model();
    // A row counts as marked when its column 2 cell has a valid background colour; column 1 holds
    // the AN.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 2).data(Qt::BackgroundRole).value<QColor>().isValid())
            out << m->index(r, 1).data().toString();
    return out;
}

} // namespace

class Board : public kitchentest::KitchenFixture
{
protected:
    // The settings file is written before the window starts, since the window reads it at
    // start-up; startWindow then waits for the configured signal.
    void SetUp() override
    {
        KitchenFixture::SetUp();
        writeSettings();
        window = startWindow();
        board = window->board();
    }
    // The ward's position in the window's ward list, which is the row selectRow takes; -1 when the
    // code is not listed.
    int wardRow(const QString& code)
    {
        for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
            if (window->data().ward_cds.text(r, QStringLiteral("ward")) == code)
                return r;
        return -1;
    }
    Tstart_f* window = nullptr;
    BoardTab* board = nullptr;
};

TEST_F(Board, ListsUndischargedPatientsOfTheWardInAdmissionOrderWithTicks)
{
    // The tester checks the model against the item-model rules while each ward change reloads it,
    // and stops the test at the first breach.
    QAbstractItemModelTester tester(board->ipt_show_ds,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const QString ward : {"02", "03", "05"}) {
        board->ward_select->selectRow(wardRow(ward));
        MemoryTable expected;
        // The expected list is built straight from SQL: undischarged patients ordered by admission
        // date, then time. The left join keeps patients whose specialty has no row; their
        // ill_visit is null, so they are expected unticked.
        GetSQLData(
            QStringLiteral(
                "select ipt.an, s.ill_visit from ipt left join spclty s on s.spclty = ipt.spclty "
                "where ipt.ward = '%1' and ipt.dchstts is null order by ipt.regdate, ipt.regtime")
                .arg(ward),
            expected);
        const MemoryTable& shown = window->data().ipt_show_cds;
        ASSERT_EQ(shown.rowCount(), expected.rowCount()) << ward.toStdString();
        for (int r = 0; r < shown.rowCount(); ++r) {
            EXPECT_EQ(shown.text(r, "an"), expected.text(r, "an"))
                << ward.toStdString() << " row " << r;
            const bool ticked =
                board->ipt_show_ds->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            // A row starts ticked exactly when its patient's specialty has ill_visit 'N'.
            EXPECT_EQ(ticked, expected.text(r, "ill_visit") == u"N")
                << ward.toStdString() << " row " << r;
        }
        // The grid footer shows the number of patients listed.
        EXPECT_EQ(board->cxGrid1->footerText(), QString::number(expected.rowCount()));
    }
}

TEST_F(Board, GridColumnsAndCaptions)
{
    const QStringList captions = {"เลือก",           "an",     "hn",   "วันที่รับเข้า",       "เวลารับ",
                                  "pname",          "อายุ",    "เตียง", "วันนอน",          "ประเภทห้อง",
                                  "ค่าใช้จ่าย",        "rtname", "แผนก", "admdoctor_name", "อาหารมื้อนี้",
                                  "หมายเหตุ/แพ้อาหาร"};
    ASSERT_EQ(board->ipt_show_ds->columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(board->ipt_show_ds->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  captions.at(c));
    // Charges show as a currency amount.
    const QString income = board->ipt_show_ds->index(0, 10).data().toString();
    EXPECT_TRUE(income.contains(u'.') && income.contains(QStringLiteral("฿")))
        << income.toStdString();
}

TEST_F(Board, TickBoxTogglesOnceWhereverThePersonClicksAndChangesOnlyTheBoard)
{
    board->ward_select->selectRow(wardRow("01"));
    QTableView* view = board->cxGrid1->view();
    const QModelIndex tick = board->ipt_show_ds->index(0, 0);
    // Reads the model on each call, so it reflects the state after each action.
    const auto ticked = [&] { return tick.data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    // Each way is used twice: the first must flip the tick and the second must flip it back, so a
    // single action never toggles it twice.
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"on the check indicator",
         [&] {
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                               kitchentest::checkIndicatorCenter(view, tick));
         }},
        {"beside the box",
         [&] {
             const QRect cell = view->visualRect(tick);
             // Clicks near the right edge of the tick cell, away from the check indicator.
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                               QPoint(cell.right() - 3, cell.center().y()));
         }},
        {"with Space",
         [&] {
             view->setCurrentIndex(tick);
             QTest::keyClick(view, Qt::Key_Space);
         }},
    };
    for (const auto& way : ways) {
        const bool before = ticked();
        way.act();
        EXPECT_NE(ticked(), before) << way.how;
        // Per this check, the board's in-memory check_id holds "N" for a ticked row and "Y" for an
        // unticked one.
        EXPECT_EQ(window->data().ipt_show_cds.text(0, "check_id"),
                  before ? QStringLiteral("Y") : QStringLiteral("N"))
            << way.how;
        way.act();
        EXPECT_EQ(ticked(), before) << way.how << " (second time)";
    }
    // The hospital's data is untouched.
    EXPECT_EQ(sql("select count(*) from spclty where ill_visit = 'N';").split('\n').value(1),
              QStringLiteral("3"));
}

TEST_F(Board, WeekdayNumberFromTheDate)
{
    // Monday is "1" through Sunday "7": 2026-12-13 is a Sunday, 2026-12-14 a Monday, 2026-12-19 a
    // Saturday and 2024-02-29 a Thursday.
    const struct {
        QDate date;
        const char* expected;
    } cases[] = {{QDate(2026, 12, 13), "7"},
                 {QDate(2026, 12, 14), "1"},
                 {QDate(2026, 12, 19), "6"},
                 {QDate(2024, 2, 29), "4"}};
    for (const auto& c : cases) {
        board->date_select->setDate(c.date);
        // Recomputed after each date before time_week is read.
        board->computeTimeWeek();
        EXPECT_EQ(window->data().time_week, QString::fromLatin1(c.expected))
            << c.date.toString().toStdString();
    }
}

TEST_F(Board, CountsForMealsAndWeekdays)
{
    board->ward_select->selectRow(wardRow("01"));
    // 2024-06-12 is a Wednesday ("3"); meal "2" of it has the ward's null diet item.
    // 2024-06-16 is a Sunday: orders stored under "7".
    const struct {
        QDate date;
        const char* wd;
        int mealRow;
        const char* meal;
    } cases[] = {{QDate(2024, 6, 12), "3", 1, "2"},
                 {QDate(2024, 6, 16), "7", 0, "1"},
                 {QDate(2024, 6, 10), "1", 2, "3"}};
    for (const auto& c : cases) {
        board->date_select->setDate(c.date);
        board->meal_select->selectRow(c.mealRow);
        board->cxLookupComboBox1PropertiesChange(); // same meal row: refresh explicitly
        const auto want = expectedCounts("01", c.meal, c.wd);
        const auto got = shownCounts(board);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], QString::number(want[i])) << c.wd << "/" << c.meal << " line " << i;
    }
    // Hand-counted from the demo data: Wednesday lunch has one order without a diet item,
    // which counts in the total only.
    board->date_select->setDate(QDate(2024, 6, 12));
    board->meal_select->selectRow(1);
    board->cxLookupComboBox1PropertiesChange();
    const auto got = shownCounts(board);
    EXPECT_EQ(got, (std::array<QString, 7>{"10", "5", "5", "0", "6", "3", "30"}));
}

TEST_F(Board, CountsShowDashesWheneverTheyDoNotBelongToTheChoiceShown)
{
    // Each case starts from ward 01 with counts refreshed, then changes one thing; the counts must
    // turn to dashes while the chosen meal row stays put.
    const std::array<QString, 7> dashes{"---", "---", "---", "---", "---", "---", "---"};
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"another date",
         [&] { board->date_select->setDate(board->date_select->date().addDays(1)); }},
        {"a ward without patients", [&] { board->ward_select->selectRow(wardRow("06")); }},
    };
    // The last case leaves ward 06 chosen, which has no patients, so the board ends empty with a
    // footer of 0.
    for (const auto& c : cases) {
        board->ward_select->selectRow(wardRow("01"));
        board->cxLookupComboBox1PropertiesChange();
        ASSERT_NE(shownCounts(board), dashes) << c.what;
        const int mealRow = board->meal_select->currentIndex();
        c.act();
        EXPECT_EQ(shownCounts(board), dashes) << c.what;
        EXPECT_EQ(board->meal_select->currentIndex(), mealRow) << c.what;
    }
    EXPECT_EQ(window->data().ipt_show_cds.rowCount(), 0);
    EXPECT_EQ(board->cxGrid1->footerText(), QStringLiteral("0"));
}

TEST_F(Board, FailedCountsRefreshShowsDashesBesideTheNewMeal)
{
    board->ward_select->selectRow(wardRow("01"));
    // Hiding the order table makes the counts query fail while the meal change itself goes
    // through; it is renamed back at once so the rest of the test reads it again.
    sql("rename table ipt_food_menu to ipt_food_menu_away;");
    board->meal_select->setFocus();
    QTest::keyClick(board->meal_select, Qt::Key_Down); // the next meal, as a person picks it
    sql("rename table ipt_food_menu_away to ipt_food_menu;");
    ASSERT_FALSE(testsupport::shownMessages().isEmpty());
    EXPECT_TRUE(testsupport::shownMessages().last().contains(QStringLiteral("ipt_food_menu")))
        << testsupport::shownMessages().last().toStdString();
    // The meal list keeps the new meal (row 1) even though its counts failed, and the counts show
    // dashes beside it.
    EXPECT_EQ(board->meal_select->currentIndex(), 1);
    EXPECT_EQ(shownCounts(board),
              (std::array<QString, 7>{"---", "---", "---", "---", "---", "---", "---"}));
}

TEST_F(Board, FailedBoardLoadGoesBackToTheWardTheBoardStillLists)
{
    board->ward_select->selectRow(wardRow("01"));
    const QString firstAn = window->data().ipt_show_cds.text(0, "an");
    const auto counts = shownCounts(board);
    // Hiding an_stat makes the board load of ward 02 fail; the choice must fall back to ward 01,
    // whose 30 rows, first AN and counts stay on screen.
    sql("rename table an_stat to an_stat_away;");
    board->ward_select->setFocus();
    QTest::keyClick(board->ward_select, Qt::Key_Down); // ward "02", as a person picks it
    sql("rename table an_stat_away to an_stat;");
    ASSERT_FALSE(testsupport::shownMessages().isEmpty());
    EXPECT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("01")));
    EXPECT_EQ(window->data().ipt_show_cds.rowCount(), 30);
    EXPECT_EQ(window->data().ipt_show_cds.text(0, "an"), firstAn);
    EXPECT_EQ(shownCounts(board), counts);
    // The next try loads the chosen ward.
    QTest::keyClick(board->ward_select, Qt::Key_Down);
    EXPECT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("02")));
    EXPECT_EQ(window->data().ipt_show_cds.rowCount(), 28);
}

TEST_F(Board, NewWardOpensAtItsFirstPatient)
{
    board->ward_select->selectRow(wardRow("01"));
    QTableView* view = board->cxGrid1->view();
    // Row 29 is the last of ward 01's 30 patients.
    board->cxGrid1->setCurrentRow(29); // as the print of the ticked stickers leaves it
    view->scrollToBottom();
    ASSERT_GT(view->verticalScrollBar()->value(), 0) << "the board must be long enough to scroll";
    board->ward_select->setFocus();
    QTest::keyClick(board->ward_select, Qt::Key_Down);
    ASSERT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("02")));
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->rowAt(0), 0);
}

// Records, in order, the paints of the board's grid (with the first AN it shows) and of
// the counts' total.
struct PaintLog : QObject {
    // The board whose grid and total label are watched, and the paints seen so far, in order.
    BoardTab* board;
    QStringList paints;
    explicit PaintLog(BoardTab* b) : board(b)
    {
        b->cxGrid1->view()->viewport()->installEventFilter(this);
        b->value_all->installEventFilter(this);
    }
    // Logging only, returning false so every paint still happens. A grid paint records the AN in
    // row 0 at that moment, so a paint of stale rows shows a different AN.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == board->value_all)
                paints << QStringLiteral("total ") + board->value_all->text();
            else
                paints << QStringLiteral("grid ") +
                              board->cxGrid1->view()->model()->index(0, 1).data().toString();
        }
        return false;
    }
};

TEST_F(Board, AWardOrMealChangePaintsTheBoardOnceAfterItsCounts)
{
    board->ward_select->selectRow(wardRow("01"));
    // Flushes the paints left over from loading ward 01 so the log starts with the ward change
    // alone.
    QCoreApplication::processEvents();
    PaintLog log(board);

    // A person picks ward 02: its rows, meal columns and change marks come in steps with
    // a statement (and the window's message pump) between each; the grid paints once, with
    // ward 02's rows, after the new counts.
    board->ward_select->setFocus();
    QTest::keyClick(board->ward_select, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("02")));
    const QString first = shownColumn(board, QStringLiteral("an")).value(0);
    // Exactly one grid paint is allowed, and it must show ward 02's first patient.
    const QStringList grid = log.paints.filter(QStringLiteral("grid "));
    EXPECT_EQ(grid, QStringList{QStringLiteral("grid ") + first}) << log.paints.join(u'|').toStdString();
    // The total's paint with its final text must exist (indexOf gives -1 otherwise) and come
    // before the grid's one paint.
    const auto total = log.paints.indexOf(QStringLiteral("total ") + board->value_all->text());
    EXPECT_GE(total, 0) << log.paints.join(u'|').toStdString();
    EXPECT_LT(total, log.paints.indexOf(grid.value(0))) << log.paints.join(u'|').toStdString();

    // A meal change: the counts, then one paint of the board.
    log.paints.clear();
    board->meal_select->setFocus();
    QTest::keyClick(board->meal_select, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.paints.filter(QStringLiteral("grid ")).size(), 1) << log.paints.join(u'|').toStdString();
    // After a meal change the first paint logged must be the total.
    EXPECT_TRUE(log.paints.value(0).startsWith(QStringLiteral("total "))) << log.paints.join(u'|').toStdString();
}

TEST_F(Board, DatesInBuddhistEraWithThaiWeekdayWhileStatementsKeepTheDate)
{
    auto* date = qobject_cast<ThaiDateEdit*>(board->date_select);
    ASSERT_NE(date, nullptr);
    // The shown year is the Buddhist era, Gregorian plus 543: 2026 shows as 2569, with the Thai
    // weekday abbreviation for Sunday.
    date->setDate(QDate(2026, 12, 13));
    EXPECT_EQ(date->shownText(), QStringLiteral("อา. 13/12/2569"));
    // Typing the Buddhist-era year sets the date of that year; the weekday follows.
    window->activateWindow();
    date->setFocus();
    date->setSelectedSection(QDateTimeEdit::YearSection);
    // 2567 typed in the year section gives 2567 - 543 = 2024; 13 December 2024 is a Friday, so the
    // weekday shown and time_week both move to Friday ("5").
    QTest::keyClicks(date, QStringLiteral("2567"));
    EXPECT_EQ(date->date(), QDate(2024, 12, 13));
    EXPECT_EQ(date->shownText(), QStringLiteral("ศ. 13/12/2567"));
    board->computeTimeWeek();
    EXPECT_EQ(window->data().time_week, QStringLiteral("5"));
    // The calendar pop-up, opened as a person opens it (a click on the box's arrow), is
    // Thai, its year Buddhist.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 6, date->height() / 2));
    auto* calendar = qobject_cast<ThaiCalendarWidget*>(date->calendarWidget());
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    // Escape closes the pop-up; its page title still names December 2567.
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_EQ(calendar->pageTitle(), QStringLiteral("ธันวาคม 2567"));
    EXPECT_EQ(calendar->locale().language(), QLocale::Thai);

    // The summary's admission period.
    auto* from = qobject_cast<ThaiDateEdit*>(window->summary()->ds1);
    ASSERT_NE(from, nullptr);
    from->setDate(QDate(2026, 12, 13));
    EXPECT_EQ(from->shownText(), QStringLiteral("อา. 13/12/2569"));

    // Admission dates on the board.
    board->ward_select->selectRow(wardRow("01"));
    const QDate regdate = window->data().ipt_show_cds.value(0, "regdate").toDate();
    ASSERT_TRUE(regdate.isValid());
    // The memory table holds the admission date as a date; the grid shows it formatted by
    // ThaiShownDate.
    EXPECT_EQ(board->ipt_show_ds->index(0, 3).data().toString(), ThaiShownDate(regdate));
}

TEST_F(Board, CountsShowDashesUntilFirstRefreshAndMealWithoutOrdersShowsZero)
{
    // A second board on the same window data, never refreshed, must show only dashes.
    BoardTab fresh(&window->data());
    EXPECT_EQ(shownCounts(&fresh),
              (std::array<QString, 7>{"---", "---", "---", "---", "---", "---", "---"}));
    // Meal '9' has no orders at all, so once chosen its counts are real zeros rather than dashes.
    sql("insert into meal (meal, name) values ('9', 'มื้อดึก');");
    board->ward_select->selectRow(wardRow("02")); // reloads the meal list
    const int late = board->meal_select->findText(QStringLiteral("มื้อดึก"));
    ASSERT_GE(late, 0);
    board->meal_select->selectRow(late);
    EXPECT_EQ(shownCounts(board), (std::array<QString, 7>{"0", "0", "0", "0", "0", "0", "0"}));
}

// The diet column of the chosen meal is blank whenever the counts are "---": it never shows
// the order of another day or meal beside them.
TEST_F(Board, MealOrdersAreBlankWheneverTheCountsAre)
{
    const QString diet = QStringLiteral("อาหารมื้อนี้");
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"another date",
         [&] { board->date_select->setDate(board->date_select->date().addDays(1)); }},
        {"a failed refresh",
         [&] {
             sql("rename table ipt_food_menu to ipt_food_menu_away;");
             board->meal_select->setFocus();
             QTest::keyClick(board->meal_select, Qt::Key_Down);
             sql("rename table ipt_food_menu_away to ipt_food_menu;");
         }},
    };
    for (const auto& c : cases) {
        board->ward_select->selectRow(wardRow("01"));
        // Each case starts on a day and meal that has orders, so both the counts and the diet
        // column have something to lose.
        board->date_select->setDate(QDate(2024, 6, 12));
        board->meal_select->selectRow(0);
        board->cxLookupComboBox1PropertiesChange();
        ASSERT_NE(shownCounts(board), kDashes) << c.what;
        // allEmpty is also true when the column is not found, so this check also shows the diet
        // column exists.
        ASSERT_FALSE(allEmpty(shownColumn(board, diet))) << c.what;
        c.act();
        EXPECT_EQ(shownCounts(board), kDashes) << c.what;
        EXPECT_TRUE(allEmpty(shownColumn(board, diet)))
            << c.what << ": " << shownColumn(board, diet).join(u'|').toStdString();
    }
}

// After a ward change the change marks are those of the meal the board shows then (the
// ward's first meal), not of the meal shown before.
TEST_F(Board, ChangeMarksOfANewWardBelongToItsMealShown)
{
    const QDate day(2024, 6, 12); // Wednesday
    board->date_select->setDate(day);
    // A breakfast run of ward 02 is recorded for the day; the first of its trays then has its
    // order changed to item 31, so that patient alone should carry a change mark.
    recordStickerRun(QStringLiteral("1"), day, {QStringLiteral("02")});
    const QList<TrayState> trays = CurrentTrays(QStringLiteral("1"), day, {QStringLiteral("02")});
    ASSERT_FALSE(trays.isEmpty());
    sql(QStringLiteral("update ipt_food_menu set nutrition_items_id = '31' where an = '%1' and "
                       "meal = '1' and date_id = '3';")
            .arg(trays[0].an));

    board->ward_select->selectRow(wardRow("01"));
    // Lunch is chosen before the ward change, so marks taken from the meal shown earlier would be
    // lunch's, not breakfast's.
    board->meal_select->selectRow(1); // lunch, in ward 01
    board->ward_select->setFocus();
    QTest::keyClick(board->ward_select, Qt::Key_Down); // ward 02, as a person picks it
    ASSERT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("02")));
    ASSERT_EQ(board->meal_select->currentIndex(), 0);
    EXPECT_EQ(markedAns(board), QStringList{trays[0].an});
}

// Without the columns the hospital database does not promise (the order's remark and row
// number), the board still counts and shows each patient's diet; the remark stays empty.
class BoardWithoutOptionalColumns : public kitchentest::KitchenFixture
{
};

TEST_F(BoardWithoutOptionalColumns, CountsAndDietsStillShowAndTheRemarkStaysEmpty)
{
    // The two columns are dropped before the window starts, so start-up already sees the table
    // without them.
    sql("alter table ipt_food_menu drop column food_remark, drop column ipt_food_menu_id;");
    writeSettings();
    Tstart_f* window = startWindow();
    BoardTab* board = window->board();
    ASSERT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("01")));
    board->date_select->setDate(QDate(2024, 6, 12));
    board->meal_select->selectRow(1);
    // Missing columns must not raise any message.
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(u'|').toStdString();
    // Same counts as with the full table: the dropped columns play no part in counting.
    EXPECT_EQ(shownCounts(board), (std::array<QString, 7>{"10", "5", "5", "0", "6", "3", "30"}));
    const QStringList diets = shownColumn(board, QStringLiteral("อาหารมื้อนี้"));
    EXPECT_EQ(diets.size(), 30);
    // Exactly one patient's diet is empty: the order without a diet item.
    EXPECT_EQ(diets.count(QString()), 1); // the order without a diet item
    EXPECT_TRUE(allEmpty(shownColumn(board, QStringLiteral("หมายเหตุ/แพ้อาหาร"))));
}

// The board's first ward after start-up shows its change marks at once.
class BoardAtStart : public kitchentest::KitchenFixture
{
};

TEST_F(BoardAtStart, FirstBoardShowsTheChangeMarksOfItsMeal)
{
    const QDate day(2024, 6, 12); // Wednesday: the board opens on it
    SetClockOverride(QDateTime(day, QTime(6, 0)));
    // Connects to the test database directly, as the sticker run is recorded before the window is
    // started.
    testsupport::TestDb::connect(testsupport::TestDb::settings(dbName()));
    recordStickerRun(QStringLiteral("1"), day, {QStringLiteral("01")});
    const QList<TrayState> trays = CurrentTrays(QStringLiteral("1"), day, {QStringLiteral("01")});
    // At least two trays are needed so the changed tray is the second one and a mark on the first
    // row alone would fail.
    ASSERT_GE(trays.size(), 2);
    sql(QStringLiteral("update ipt_food_menu set nutrition_items_id = '31' where an = '%1' and "
                       "meal = '1' and date_id = '3';")
            .arg(trays[1].an));
    writeSettings();
    Tstart_f* window = startWindow();
    BoardTab* board = window->board();
    ASSERT_EQ(board->ward_select->value(), std::optional<QString>(QStringLiteral("01")));
    ASSERT_EQ(board->date_select->date(), day);
    // Only the tray changed after the run is marked, with no refresh needed after start-up.
    EXPECT_EQ(markedAns(board), QStringList{trays[1].an});
}
