// The third tab "ทุกหอผู้ป่วย" in the real main window: the census of every ward for a
// date and meal, the wards to print, and one print job for the ticked wards.
#include "KitchenFixture.h"

#include "data/QueryHelpers.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/BoardTab.h"
#include "kitchen/core/MealRun.h"
#include "reports/ReportPrint.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>

using namespace galloran;

namespace
{

class AllWards : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        writeSettings();
        window = startWindow();
        tab = window->findChild<AllWardsTab*>(QStringLiteral("cxTabSheet3"));
        ASSERT_TRUE(tab);
        window->cxPageControl1->setCurrentWidget(tab); // the tab loads its lists when shown
        ASSERT_TRUE(kitchentest::waitUntil([this] { return tab->ward_list->count() == 6; }));
        tab->allwards_date->setDate(QDate(2024, 6, 12)); // Wednesday: weekday "3"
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

    // Clicks the tick box of a ward in the list, where a person clicks.
    void clickTick(int row)
    {
        QListWidget* list = tab->ward_list;
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(list->item(row));
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    }

    Tstart_f* window = nullptr;
    AllWardsTab* tab = nullptr;
    PrintOutput previous;
    PageModel printed;
    int jobs = 0;
};

TEST_F(AllWards, TabCensusAndTotalsRow)
{
    EXPECT_EQ(window->cxPageControl1->tabText(2), u"ทุกหอผู้ป่วย");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tab->ward_list->item(i)->checkState(), Qt::Checked);

    tab->allwards_meal->selectRow(1); // กลางวัน: the census follows the choice
    ASSERT_EQ(tab->census().rowCount(), 7);
    const QAbstractItemModel* model = tab->census_grid->view()->model();
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), u"4. งดอาหาร NPO");
    // Ward "01" for lunch on Wednesday, as the board counts it; then the totals row.
    const QStringList ward01{"01", "หอผู้ป่วยอายุรกรรมชาย", "10", "5", "5", "0", "6", "3", "0", "30"};
    for (int c = 0; c < ward01.size(); ++c)
        EXPECT_EQ(model->index(0, c).data().toString(), ward01[c]) << c;
    EXPECT_EQ(model->index(6, 1).data().toString(), u"รวม");
    EXPECT_EQ(model->index(6, 9).data().toString(), u"120");
    EXPECT_EQ(tab->noOrder().rowCount(), 0);
}

TEST_F(AllWards, StickersOfTheTickedWardsInOneJob)
{
    clickTick(1); // ward "02" off
    clickTick(2); // ward "03" off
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
    QTest::mouseClick(tab->allwards_show, Qt::LeftButton);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("01")), 1);
    EXPECT_EQ(tab->changeCounts().value(QStringLiteral("03")), 1);
    EXPECT_TRUE(tab->ward_list->item(0)->text().endsWith(QStringLiteral("(เปลี่ยน 1)")));
    EXPECT_FALSE(tab->ward_list->item(1)->text().contains(QStringLiteral("เปลี่ยน")));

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

} // namespace
