// The tab "เมนูอาหาร" in the real main window, as a dietitian uses it: two dishes (one with
// its substitute), the day's menu of a diet, a patient's confirmed allergy; then the
// all-wards tab counts that patient's tray as special and prints it on the list, and the
// ward's board marks the row.
#include "KitchenFixture.h"

#include "data/Seams.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/Application.h"
#include "kitchen/BoardReprint.h"
#include "kitchen/BoardTab.h"
#include "data/MemoryTable.h"
#include "kitchen/MenuTab.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/menu/KitchenMenu.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace galloran;

namespace
{

class MenuTabTest : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        SetClockOverride(QDateTime(QDate(2024, 6, 12), QTime(6, 0)));
        writeSettings();
        window = startWindow();
        menu = kitchentest::openTab<MenuTab>(window, QStringLiteral("เมนูอาหาร")); // reads the store
        ASSERT_TRUE(menu);
        ASSERT_TRUE(kitchentest::waitUntil([this] { return menu->menu_meal->count() > 0; }));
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

    void typeDish(const QString& name, const QString& allergens, const QString& subs)
    {
        menu->dish_grid->clearSelection();
        menu->dish_grid->setCurrentCell(-1, -1);
        menu->dish_name->setText(name);
        menu->dish_food->setCurrentIndex(menu->dish_food->findData(7));
        menu->dish_allergens->setText(allergens);
        menu->dish_subs->setText(subs);
        QTest::mouseClick(menu->dish_save, Qt::LeftButton);
    }

    Tstart_f* window = nullptr;
    MenuTab* menu = nullptr;
    PrintOutput previous;
    PageModel printed;
    int jobs = 0;
};

TEST_F(MenuTabTest, ADietitiansMenuMakesTheTraySpecialOnTheAllWardsTab)
{
    menu->menu_pages->setCurrentIndex(1);
    typeDish(QStringLiteral("แกงจืดเต้าหู้"), QStringLiteral("SOYBEANS:เต้าหู้"), {});
    typeDish(QStringLiteral("ต้มยำกุ้ง"), QStringLiteral("crustaceans:กุ้ง, SESAME?"),
             QStringLiteral("แกงจืดเต้าหู้"));
    ASSERT_EQ(menu->dish_grid->rowCount(), 2);

    // Wednesday (cycle day 3), lunch, regular diet: the soup.
    menu->menu_pages->setCurrentIndex(0);
    menu->menu_day->setCurrentIndex(2);
    menu->menu_meal->setCurrentIndex(menu->menu_meal->findData(QStringLiteral("2")));
    menu->menu_diet->setCurrentIndex(menu->menu_diet->findData(QStringLiteral("1")));
    menu->menu_add_dish->setCurrentText(QStringLiteral("ต้มยำกุ้ง"));
    QTest::mouseClick(menu->menu_add, Qt::LeftButton);
    QTest::mouseClick(menu->menu_save, Qt::LeftButton);

    // Patient 670001041 (HN 6400314, regular diet at that lunch) is allergic to prawns.
    menu->menu_pages->setCurrentIndex(3);
    menu->restriction_hn->setText(QStringLiteral("6400314"));
    menu->restriction_groups->setText(QStringLiteral("crustaceans"));
    QTest::mouseClick(menu->restriction_save, Qt::LeftButton);
    EXPECT_TRUE(testsupport::shownMessages().isEmpty()) << testsupport::shownMessages().join(u'\n').toStdString();

    const KitchenMenu saved = LoadKitchenMenu(WindowStore());
    EXPECT_EQ(saved.dishesFor(QDate(2024, 6, 12), QStringLiteral("2"), QStringLiteral("1")),
              QStringList{QStringLiteral("ต้มยำกุ้ง")});
    const Dish soup = saved.dishes.value(QStringLiteral("ต้มยำกุ้ง"));
    ASSERT_EQ(soup.allergens.size(), 2);
    EXPECT_EQ(soup.allergens[0].group, QStringLiteral("CRUSTACEANS"));
    EXPECT_EQ(soup.allergens[0].ingredient, QStringLiteral("กุ้ง"));
    EXPECT_TRUE(soup.allergens[1].mayContain);
    EXPECT_EQ(soup.substitutes, QStringList{QStringLiteral("แกงจืดเต้าหู้")});
    EXPECT_EQ(saved.restrictions.value(QStringLiteral("6400314")).groups,
              QStringList{QStringLiteral("CRUSTACEANS")});

    // The all-wards tab at lunch: ward 01 has one special tray; its list prints it.
    auto* all = kitchentest::openTab<AllWardsTab>(window, QStringLiteral("ทุกหอผู้ป่วย"));
    ASSERT_TRUE(all);
    ASSERT_TRUE(kitchentest::waitUntil([all] { return all->census().rowCount() > 0; }));
    all->allwards_meal->selectRow(1); // กลางวัน
    QTest::mouseClick(all->allwards_show, Qt::LeftButton);
    EXPECT_EQ(all->specialCounts().value(QStringLiteral("01")), 1);
    EXPECT_EQ(all->specialCounts().size(), 1);
    const QAbstractItemModel* model = all->census_grid->view()->model();
    EXPECT_EQ(model->headerData(11, Qt::Horizontal).toString(), u"ถาดพิเศษ");
    EXPECT_EQ(model->index(0, 11).data().toString(), u"1");

    QTest::mouseClick(all->print_specials, Qt::LeftButton);
    ASSERT_EQ(jobs, 1);
    ASSERT_EQ(printed.pages.size(), 1);
    const QString page = printed.pages[0].text();
    EXPECT_TRUE(page.contains(QStringLiteral("670001041")) || page.contains(QStringLiteral("6400314")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("แทน แกงจืดเต้าหู้"))) << page.toStdString();

    // The board of ward 01 at that lunch marks the patient's row, the swap in its tip.
    BoardTab* board = window->findChild<BoardTab*>();
    ASSERT_TRUE(board);
    window->cxPageControl1->setCurrentWidget(board);
    for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
        if (window->data().ward_cds.text(r, QStringLiteral("ward")) == u"01")
            board->ward_select->selectRow(r);
    board->date_select->setDate(QDate(2024, 6, 12));
    board->meal_select->selectRow(board->meal_select->findText(QStringLiteral("กลางวัน")));
    MarkChangedRows(*board); // nothing printed yet: every row is new (pale yellow)
    const MemoryTable& rows = window->data().ipt_show_cds;
    int marked = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QModelIndex cell = board->ipt_show_ds->index(r, 2);
        const bool special = rows.text(r, QStringLiteral("an")) == u"670001041";
        const bool orange = cell.data(Qt::BackgroundRole).value<QColor>() == QColor(255, 222, 173);
        EXPECT_EQ(orange, special) << r;
        if (special) {
            ++marked;
            EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains(
                QStringLiteral("งด ต้มยำกุ้ง → แทน แกงจืดเต้าหู้")))
                << cell.data(Qt::ToolTipRole).toString().toStdString();
        }
    }
    EXPECT_EQ(marked, 1);

    // The ward's stickers printed (the button a person clicks): nothing is new. A changed
    // check (the patient's restriction lifted) then marks that tray as changed on the
    // board, as the change-only run and the all-wards count see it.
    for (const QString answer : {QStringLiteral("กลางวัน"), QStringLiteral("ALL")})
        PushModalResponder([answer](QDialog* d) { // the meal, then the bed type
            d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"))->setEditText(answer);
            return int(QDialog::Accepted);
        });
    QTest::mouseClick(board->cxButton1, Qt::LeftButton);
    ASSERT_EQ(jobs, 2);
    const auto yellowAns = [&] {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (board->ipt_show_ds->index(r, 2).data(Qt::BackgroundRole).value<QColor>() ==
                QColor(255, 244, 179))
                out << rows.text(r, QStringLiteral("an"));
        return out;
    };
    MarkChangedRows(*board);
    EXPECT_EQ(yellowAns(), QStringList());
    RemoveRestriction(WindowStore(), QStringLiteral("6400314"));
    MarkChangedRows(*board);
    EXPECT_EQ(yellowAns(), QStringList{QStringLiteral("670001041")});
    window->cxPageControl1->setCurrentWidget(all);
    QTest::mouseClick(all->allwards_show, Qt::LeftButton);
    EXPECT_EQ(all->changeCounts().value(QStringLiteral("01")), 1);
}

} // namespace
