// The third tab "ทุกหอผู้ป่วย" in the real main window: the census of every ward for a
// date and meal, the wards to print, and one print job for the ticked wards.
#include "KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "data/Seams.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/Application.h"
#include "kitchen/BoardTab.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>

using namespace galloran;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace
{

// Clicks the tick box of a census row, where a person clicks.
void clickCensusTick(AllWardsTab* tab, int row)
{
    QTableView* view =
        row < tab->firstBlockRows() ? tab->census_grid->view() : tab->census_grid2->view();
    const QModelIndex tick = tab->censusModel()->index(row, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      kitchentest::checkIndicatorCenter(view, tick));
}

class AllWards : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        // Wednesday 12 June 2024 before breakfast: the tab opens on breakfast of that day.
        SetClockOverride(QDateTime(QDate(2024, 6, 12), QTime(6, 0)));
        writeSettings();
        window = startWindow();
        tab = kitchentest::openTab<AllWardsTab>(window, QStringLiteral("ทุกหอผู้ป่วย")); // it loads its census when shown
        ASSERT_TRUE(tab);
        ASSERT_TRUE(kitchentest::waitUntil([this] { return tab->census().rowCount() == 7; }));
        ASSERT_EQ(tab->allwards_date->date(), QDate(2024, 6, 12)); // weekday "3"
        previous = SetPrintOutput([this](const PageModel& pages) {
            printed = pages;
            ++jobs;
        });
    }
    void TearDown() override
    {
        SetPrintOutput(previous);
        KitchenFixture::TearDown();
    }

    void clickTick(int row) { clickCensusTick(tab, row); }

    Tstart_f* window = nullptr;
    AllWardsTab* tab = nullptr;
    PrintOutput previous;
    PageModel printed;
    int jobs = 0;
};

TEST_F(AllWards, TabCensusAndTotalsRow)
{
    EXPECT_EQ(window->cxPageControl1->tabText(2), u"ทุกหอผู้ป่วย");
    EXPECT_EQ(tab->allwards_meal->value(), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(tab->tickedWards(), (QStringList{"01", "02", "03", "04", "05", "06"}));

    tab->allwards_meal->selectRow(1); // กลางวัน: the census follows the choice
    ASSERT_EQ(tab->census().rowCount(), 7);
    const QAbstractItemModel* model = tab->census_grid->view()->model();
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), u"4");
    EXPECT_EQ(model->headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString(), u"4. งดอาหาร NPO");
    EXPECT_TRUE(tab->census_legend->text().contains(u"4. งดอาหาร NPO"));
    // The census names its six lines as the board's count labels do.
    const char* const boardLabels[] = {"cxLabel3", "cxLabel4", "cxLabel5",
                                       "cxLabel8", "cxLabel7", "cxLabel6"};
    for (int line = 1; line <= 6; ++line) {
        const auto* label = window->board()->findChild<QLabel*>(boardLabels[line - 1]);
        ASSERT_TRUE(label);
        EXPECT_EQ(model->headerData(line + 1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                  label->text());
        EXPECT_TRUE(tab->census_legend->text().contains(label->text()));
    }
    // Ward "01" for lunch on Wednesday, as the board counts it; then the totals row.
    const QStringList ward01{"หอผู้ป่วยอายุรกรรมชาย", "10", "5", "5", "0", "6", "3", "0", "30"};
    for (int c = 0; c < ward01.size(); ++c)
        EXPECT_EQ(model->index(0, c + 1).data().toString(), ward01[c]) << c;
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(6, 1).data().toString(), u"รวม");
    EXPECT_EQ(model->index(6, 9).data().toString(), u"120");
    EXPECT_FALSE(model->index(6, 0).data(Qt::CheckStateRole).isValid()); // no tick for totals
    EXPECT_EQ(tab->noOrder().rowCount(), 0);
}

TEST_F(AllWards, StickersOfTheTickedWardsInOneJob)
{
    clickTick(1); // ward "02" off
    clickTick(2); // ward "03" off
    ASSERT_EQ(tab->tickedWards(), (QStringList{"01", "04", "05", "06"}));
    tab->allwards_meal->selectRow(1); // another census: the ticks stay
    ASSERT_EQ(tab->tickedWards(), (QStringList{"01", "04", "05", "06"}));
    QTest::mouseClick(tab->print_stickers, Qt::LeftButton);
    ASSERT_EQ(jobs, 1);
    QStringList separators;
    for (const Page& page : printed.pages)
        for (const Primitive* p : page.itemsNamed(QStringLiteral("separator_ward")))
            separators << p->text;
    // Ward "06" has nobody to feed: no sheet for it.
    EXPECT_EQ(separators,
              (QStringList{"หอผู้ป่วยอายุรกรรมชาย", "หอผู้ป่วยกุมารเวชกรรม", "หอผู้ป่วยสูติ-นรีเวชกรรม"}));
    const QString all = [&] {
        QString t;
        for (const Page& page : printed.pages)
            t += page.text();
        return t;
    }();
    for (const QString& an :
         GetSQLStringList(QStringLiteral("select an from ipt where ward in (\"02\",\"03\")")))
        EXPECT_FALSE(all.contains(an)) << an.toStdString();
}

TEST_F(AllWards, NoOrderListAndNothingTicked)
{
    sql(QStringLiteral(
        "delete from ipt_food_menu where an = '670001031' and meal = '1' and date_id = '3';"));
    ASSERT_EQ(tab->allwards_meal->value(),
              QStringLiteral("1")); // the first meal is chosen at first
    QTest::mouseClick(tab->allwards_show, Qt::LeftButton);
    ASSERT_EQ(tab->noOrder().rowCount(), 1);
    EXPECT_EQ(tab->noOrder().text(0, QStringLiteral("an")), u"670001031");
    EXPECT_EQ(tab->census().text(0, QStringLiteral("no_order")), u"1");
    EXPECT_EQ(tab->census_pages->tabText(1), u"ผู้ป่วยที่ยังไม่มีรายการอาหาร (1)");
    tab->census_pages->setCurrentIndex(1);
    QTest::mouseClick(tab->print_noorder, Qt::LeftButton);
    ASSERT_EQ(jobs, 1);
    EXPECT_TRUE(printed.pages.first().text().contains(u"670001031"));

    for (int i = 0; i < 6; ++i)
        clickTick(i);
    QTest::mouseClick(tab->print_foodlists, Qt::LeftButton);
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(testsupport::shownMessages().last(), u"ไม่ได้เลือกหอผู้ป่วย");
}

// The first tab shows each patient's order for the chosen meal, NPO white on black.
TEST_F(AllWards, BoardShowsTheMealOrderWithNpoStandingOut)
{
    BoardTab* board = window->board();
    window->cxPageControl1->setCurrentWidget(board);
    board->date_select->setDate(QDate(2024, 6, 12));
    for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
        if (window->data().ward_cds.text(r, QStringLiteral("ward")) == u"03")
            board->ward_select->selectRow(r); // breakfast is the first meal
    const QAbstractItemModel* model = board->cxGrid1->view()->model();
    ASSERT_EQ(model->columnCount(), 16);
    EXPECT_EQ(model->headerData(14, Qt::Horizontal).toString(), u"อาหารมื้อนี้");
    EXPECT_EQ(model->headerData(15, Qt::Horizontal).toString(), u"หมายเหตุ/แพ้อาหาร");
    int npoRow = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 1).data().toString() == u"670001044")
            npoRow = r;
    ASSERT_GE(npoRow, 0);
    const QModelIndex npo = model->index(npoRow, 14);
    EXPECT_EQ(npo.data().toString(), u"งดอาหาร NPO");
    QTableView* view = board->cxGrid1->view();
    view->scrollTo(npo);
    const QRect cell = view->visualRect(npo);
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cell.left() + 2, cell.top() + 2), QColor(Qt::black));
    // A diet that is not NPO keeps the grid's colours.
    const QModelIndex plain = model->index(npoRow == 0 ? 1 : 0, 14);
    const QRect plainCell = view->visualRect(plain);
    if (view->viewport()->rect().contains(plainCell)) {
        EXPECT_NE(shot.pixelColor(plainCell.left() + 2, plainCell.top() + 2), QColor(Qt::black));
    }
}

TEST_F(AllWards, ChangeCountsPerWardAndTheChangeOnlyRun)
{
    tab->allwards_meal->selectRow(1); // กลางวัน
    QTest::mouseClick(tab->print_stickers, Qt::LeftButton);
    ASSERT_EQ(jobs, 1);
    EXPECT_TRUE(tab->changeCounts().isEmpty());

    // After the run: one ward-01 diet changes, one ward-03 patient is discharged.
    sql(QStringLiteral(
        "update ipt_food_menu set nutrition_items_id = '31' where an = '670001031' and meal = '2' "
        "and date_id = '3'; update ipt set dchstts = '02' where an = (select an from (select an "
        "from ipt where ward = '03' and dchstts is null order by an limit 1) x);"));
    // The census grid, as each of its paints shows ward 01's change count: it never paints
    // the new census without its counts (the statements' message pump runs mid-refresh).
    struct CountPaints : QObject {
        QTableView* view;
        QStringList shown;
        explicit CountPaints(QTableView* v) : view(v) { v->viewport()->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                shown << view->model()->index(0, 10).data().toString();
            return false;
        }
    };
    QCoreApplication::processEvents(); // what the run left to paint, painted before
    CountPaints paints(tab->census_grid->view());
    QTest::mouseClick(tab->allwards_show, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(paints.shown.isEmpty());
    EXPECT_EQ(paints.shown.filter(QStringLiteral("1")).size(), paints.shown.size())
        << paints.shown.join(u'|').toStdString();
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 1);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("03")), 1);
    const QAbstractItemModel* model = tab->census_grid->view()->model();
    EXPECT_EQ(model->headerData(10, Qt::Horizontal).toString(), u"เปลี่ยน");
    EXPECT_EQ(model->index(0, 10).data().toString(), u"1");
    EXPECT_EQ(model->index(1, 10).data().toString(), u"");

    // Ward 03 off: only ward 01's change prints, ward 03's stays counted.
    clickTick(2);
    QTest::mouseClick(tab->print_changes, Qt::LeftButton);
    ASSERT_EQ(jobs, 2);
    ASSERT_EQ(printed.pages.size(), 2);
    EXPECT_EQ(printed.pages[0].itemsNamed(QStringLiteral("tick_box")).size(), 1);
    EXPECT_TRUE(printed.pages[1].text().contains(QStringLiteral("670001031")));
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 0);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("03")), 1);

    QTest::mouseClick(tab->print_changes, Qt::LeftButton);
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(testsupport::shownMessages().last(),
              QStringLiteral("ไม่มีรายการเปลี่ยนแปลงตั้งแต่พิมพ์ครั้งก่อน"));
}

// The tab as the kitchen supervisor sees it at 10:30 in the program's window at its default
// size, in a hospital of 40 wards: every ward's census at once, nothing cut, the coming
// meal and the day with the time the numbers were read; F5 reads the tab shown again.
class AllWardsAtDefaultSize : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        m_font = QApplication::font();
        QApplication::setFont(ProgramFont()); // as the program sets it
    }
    void TearDown() override
    {
        KitchenFixture::TearDown();
        QApplication::setFont(m_font);
    }
    QFont m_font;
};

// The texts of a grid view's cells and headers that the view cuts: a column narrower than
// its widest text or its header, or a column not wholly in view.
QStringList cutTexts(QTableView* view)
{
    QStringList cut;
    const QAbstractItemModel* m = view->model();
    const auto* items = static_cast<const QAbstractItemView*>(view); // sizeHintForColumn
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const QString head = m->headerData(c, Qt::Horizontal).toString();
        if (view->horizontalHeader()->sectionSizeHint(c) > view->columnWidth(c) ||
            items->sizeHintForColumn(c) > view->columnWidth(c))
            cut << head + QStringLiteral(" (too narrow)");
        if (view->columnViewportPosition(c) + view->columnWidth(c) > view->viewport()->width())
            cut << head + QStringLiteral(" (out of view)");
    }
    return cut;
}

TEST_F(AllWardsAtDefaultSize, FortyWardsFitAndF5ReadsTheTabAgain)
{
    for (int n = 7; n <= 40; ++n)
        sql(QStringLiteral("insert into ward (ward, name) values ('%1', '%2');")
                .arg(n, 2, 10, QChar(u'0'))
                .arg(QStringLiteral("หอผู้ป่วยสูติ-นรีเวชกรรม %1").arg(n)));
    const QDate day(2024, 6, 12); // Wednesday
    SetClockOverride(QDateTime(day, QTime(10, 30)));
    // Ward 01's lunch stickers went out; one patient's lunch changed since.
    testsupport::TestDb::connect(testsupport::TestDb::settings(dbName()));
    recordStickerRun(QStringLiteral("2"), day, {QStringLiteral("01")});
    sql("update ipt_food_menu set nutrition_items_id = '31' where an = '670001031' and meal = "
        "'2' and date_id = '3';");
    writeSettings();
    Tstart_f* window = startWindow();
    ASSERT_EQ(window->size(), QSize(1053, 640));
    auto* tab = kitchentest::openTab<AllWardsTab>(window, QStringLiteral("ทุกหอผู้ป่วย"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(kitchentest::waitUntil([&] { return tab->census().rowCount() == 41; }));

    // At 10:30 the coming meal is lunch, of today.
    EXPECT_EQ(tab->allwards_meal->value(), std::optional<QString>(QStringLiteral("2")));
    EXPECT_EQ(tab->allwards_date->date(), day);
    EXPECT_EQ(tab->census_when->text(), u"วันพุธ 12 มิถุนายน 2567   มื้อกลางวัน   ข้อมูล ณ 10:30");

    // Every row of the census in view, in one or two blocks inside the window.
    const QRect inWindow = window->rect();
    int shown = 0;
    for (QTableView* view : {tab->census_grid->view(), tab->census_grid2->view()}) {
        if (!view->isVisible())
            continue;
        const QRect viewport(view->viewport()->mapTo(window, QPoint(0, 0)),
                             view->viewport()->size());
        EXPECT_TRUE(inWindow.contains(viewport)) << viewport.x() << "," << viewport.y() << " "
                                                 << viewport.width() << "x" << viewport.height();
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->isRowHidden(r))
                continue;
            ++shown;
            const int top = view->rowViewportPosition(r);
            EXPECT_TRUE(top >= 0 && top + view->rowHeight(r) <= view->viewport()->height())
                << "row " << r << " at " << top;
            // Rows tall enough for Thai text with its marks above and below.
            EXPECT_GE(view->rowHeight(r), QFontMetrics(view->font()).height());
        }
        EXPECT_EQ(cutTexts(view), QStringList()) << cutTexts(view).join(u'|').toStdString();
    }
    EXPECT_EQ(shown, 41);
    // The changed lunch shows in ward 01's row, not cut.
    EXPECT_EQ(tab->censusModel()->index(0, 10).data().toString(), u"1");

    const QString shots = qEnvironmentVariable("GALLORAN_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window->grab().save(QDir(shots).filePath(QStringLiteral("allwards.png")));

    // F5 on this tab: the census read again (a lunch order gone, the time now), the wards
    // keep their ticks.
    clickCensusTick(tab, 1);
    ASSERT_FALSE(tab->tickedWards().contains(u"02"));
    sql("delete from ipt_food_menu where an = '670001031' and meal = '2' and date_id = '3';");
    SetClockOverride(QDateTime(day, QTime(10, 45)));
    QTest::keyClick(tab->census_grid->view(), Qt::Key_F5);
    EXPECT_EQ(tab->census().text(0, QStringLiteral("no_order")), u"1");
    EXPECT_TRUE(tab->census_when->text().endsWith(u"ข้อมูล ณ 10:45"));
    EXPECT_FALSE(tab->tickedWards().contains(u"02"));
    EXPECT_EQ(tab->tickedWards().size(), 39);

    // F5 on the board: a patient admitted since appears, the ticks set by hand stay, the
    // meal chosen stays.
    BoardTab* board = window->board();
    window->cxPageControl1->setCurrentWidget(board);
    board->meal_select->selectRow(1);
    const MemoryTable& rows = window->data().ipt_show_cds;
    ASSERT_EQ(rows.rowCount(), 30);
    const QModelIndex tick = board->ipt_show_ds->index(3, 0);
    const bool ticked = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    board->ipt_show_ds->setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    const QString an = rows.text(3, QStringLiteral("an"));
    sql("insert into ipt (an, hn, regdate, regtime, ward, spclty) select '679999999', hn, "
        "'2024-06-12', '10:40:00', '01', spclty from ipt where an = '670001031';");
    QTest::keyClick(board->cxGrid1->view(), Qt::Key_F5);
    EXPECT_EQ(rows.rowCount(), 31);
    EXPECT_EQ(board->meal_select->currentIndex(), 1);
    int kept = -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, QStringLiteral("an")) == an)
            kept = r;
    ASSERT_GE(kept, 0);
    EXPECT_EQ(board->ipt_show_ds->index(kept, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked,
              !ticked);
    EXPECT_NE(board->value_all->text(), u"---");
}

TEST_F(AllWardsAtDefaultSize, AfterSupperItOpensOnTomorrowsBreakfast)
{
    SetClockOverride(QDateTime(QDate(2024, 6, 12), QTime(19, 0)));
    writeSettings();
    Tstart_f* window = startWindow();
    auto* tab = kitchentest::openTab<AllWardsTab>(window, QStringLiteral("ทุกหอผู้ป่วย"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(kitchentest::waitUntil([&] { return tab->census().rowCount() == 7; }));
    EXPECT_EQ(tab->allwards_meal->value(), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(tab->allwards_date->date(), QDate(2024, 6, 13));
    EXPECT_EQ(qobject_cast<ThaiDateEdit*>(tab->allwards_date)->shownText(), u"พฤ. 13/06/2567");
    EXPECT_EQ(tab->census_when->text(), u"วันพฤหัสบดี 13 มิถุนายน 2567   มื้อเช้า   ข้อมูล ณ 19:00");
}

} // namespace
