// The board row's pop-up menu reprints that one sticker and records it, so that the
// change-only run no longer counts the row's change.
#include "KitchenFixture.h"

#include "kitchen/BoardReprint.h"
#include "kitchen/BoardTab.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/store/Ledger.h"
#include "reports/ReportPrint.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/LookupComboBox.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QSignalSpy>

using namespace galloran;

namespace
{

class BoardReprint : public kitchentest::KitchenFixture
{
protected:
    // The fixture's SetUp runs before writeSettings and startWindow. Then the print output is
    // swapped for a capture: it keeps the last page model in printed and counts each call in jobs.
    void SetUp() override
    {
        KitchenFixture::SetUp();
        writeSettings();
        window = startWindow();
        board = window->board();
        // SetPrintOutput's return value is kept in previous and handed back in TearDown. This
        // happens before the fixture's own teardown, because the lambda captures this.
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

    // The morning's whole-ward sticker run of ward 01 for lunch, printed elsewhere.
    static void morningRun(const QDate& day)
    {
        // The morning run is given this local sink. Its print ignores the pages and answers with
        // the same name the RunContext below carries as its third argument.
        struct Elsewhere : PageSink {
            std::optional<QString> print(const PageModel&, const QString&) override
            {
                return QStringLiteral("KITCHEN2");
            }
        } sink;
        // Meal "2" and weekday "3" are the same values the tests' sql statements later match on
        // (meal = '2', date_id = '3'). This lets those statements change a tray this run has
        // printed.
        MealRunRequest request;
        request.meal = QStringLiteral("2");
        request.weekday = QStringLiteral("3");
        request.date = day;
        request.wards = WardsByCode({QStringLiteral("01")});
        RunContext ctx{WindowStore(), sink, QStringLiteral("KITCHEN2")};
        // A fatal assertion inside a helper only returns from morningRun, not from the calling
        // test, so the test carries on after a failed run.
        ASSERT_TRUE(RunStickers(ctx, request).printed);
    }

    // These are set in SetUp. printed and jobs start empty and zero for each test and are only
    // changed by the capture lambda.
    Tstart_f* window = nullptr;
    BoardTab* board = nullptr;
    PrintOutput previous;
    PageModel printed;
    int jobs = 0;
};

TEST_F(BoardReprint, RowMenuReprintsThatStickerAndRecordsIt)
{
    const QDate day(2024, 6, 12); // Wednesday
    // If several rows match, the last one wins. If none matches, -1 is passed to selectRow.
    int ward01 = -1;
    for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
        if (window->data().ward_cds.text(r, QStringLiteral("ward")) == u"01")
            ward01 = r;
    board->ward_select->selectRow(ward01);
    board->date_select->setDate(day);
    // findText returns -1 when no meal has that text, which the assertion catches before selectRow
    // is called.
    const int lunch = board->meal_select->findText(QStringLiteral("กลางวัน"));
    ASSERT_GE(lunch, 0);
    board->meal_select->selectRow(lunch);

    // A row whose patient has a lunch order that day.
    const QList<TrayState> trays = CurrentTrays(QStringLiteral("2"), day, {QStringLiteral("01")});
    ASSERT_FALSE(trays.isEmpty());
    const MemoryTable& rows = window->data().ipt_show_cds;
    int row = -1;
    // The row < 0 condition stops the loop at the first row with that an.
    for (int r = 0; r < rows.rowCount() && row < 0; ++r)
        if (rows.text(r, QStringLiteral("an")) == trays[0].an)
            row = r;
    ASSERT_GE(row, 0);
    // Making this the current row is what the reprint action below works on.
    board->cxGrid1->setCurrentRow(row);

    // The morning run of the ward, then the patient's diet changes: the board marks the row.
    morningRun(day);
    // Right after the morning run, no row is marked as changed.
    EXPECT_TRUE(MarkChangedRows(*board).isEmpty());
    sql(QStringLiteral(
            "update ipt_food_menu set nutrition_items_id = '31' where an = '%1' and meal = '2' "
            "and date_id = '3';")
            .arg(trays[0].an));
    EXPECT_EQ(MarkChangedRows(*board), QStringList{trays[0].an});
    const QModelIndex cell = board->ipt_show_ds->index(row, 2);
    EXPECT_TRUE(cell.data(Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("เปลี่ยน"));
    // A different row is checked: 1 when row is 0, otherwise 0. It must stay unmarked, showing the
    // mark is limited to the changed row.
    EXPECT_FALSE(board->ipt_show_ds->index(row == 0 ? 1 : 0, 2)
                     .data(Qt::BackgroundRole)
                     .value<QColor>()
                     .isValid());

    // The action is found by object name and must also be one of PopupMenu1's actions.
    auto* action = board->findChild<QAction*>(QStringLiteral("ReprintSticker1"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(board->findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions().contains(action));
    action->trigger();
    // Exactly one print job is expected. On failure, the shown messages are joined with '|' to
    // explain it.
    ASSERT_EQ(jobs, 1) << testsupport::shownMessages().join(u'|').toStdString();
    // Items named "ids" are counted over every page. One reprinted row gives a total of 1.
    int stickers = 0;
    for (const Page& page : printed.pages)
        stickers += page.itemsNamed(QStringLiteral("ids")).size();
    EXPECT_EQ(stickers, 1);
    EXPECT_TRUE(printed.pages.first().text().contains(trays[0].an));

    // The ledger for meal "2" on that day is read through LedgerView. Its printed() hash is keyed
    // by TrayKey of the an and 1.
    const QHash<QString, TrayState> last =
        LedgerView(WindowStore().ledger(QStringLiteral("2"), day)).printed();
    ASSERT_TRUE(last.contains(TrayKey(trays[0].an, 1)));
    const QList<TrayState> now = CurrentTrays(QStringLiteral("2"), day, {QStringLiteral("01")});
    const auto it = std::find_if(now.cbegin(), now.cend(),
                                 [&](const TrayState& t) { return t.an == trays[0].an; });
    ASSERT_NE(it, now.cend());
    // Equal fingerprints of the recorded tray and the current tray are what let the change-only
    // run see nothing to do for this row.
    EXPECT_EQ(TrayFingerprint(last[TrayKey(trays[0].an, 1)]), TrayFingerprint(*it));
    // Reprinted: the mark is gone.
    EXPECT_FALSE(cell.data(Qt::BackgroundRole).value<QColor>().isValid());
}

// The marks of the chosen ward: an order cancelled since the run marks its row with the
// reason, and only rows whose mark changes are redrawn.
TEST_F(BoardReprint, CancelledOrderMarksOnlyItsRow)
{
    const QDate day(2024, 6, 12); // Wednesday
    for (int r = 0; r < window->data().ward_cds.rowCount(); ++r)
        if (window->data().ward_cds.text(r, QStringLiteral("ward")) == u"01")
            board->ward_select->selectRow(r);
    board->date_select->setDate(day);
    board->meal_select->selectRow(board->meal_select->findText(QStringLiteral("กลางวัน")));
    const QList<TrayState> trays = CurrentTrays(QStringLiteral("2"), day, {QStringLiteral("01")});
    ASSERT_FALSE(trays.isEmpty());
    morningRun(day);
    const MemoryTable& rows = window->data().ipt_show_cds;
    int row = -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, QStringLiteral("an")) == trays.last().an)
            row = r;
    ASSERT_GE(row, 0);

    // Before the run every tray was new; now nothing is marked, and marking again the
    // same (nothing) redraws nothing.
    EXPECT_TRUE(MarkChangedRows(*board).isEmpty());
    // The spy counts dataChanged signals from here on. A second marking pass with nothing changed
    // must emit none.
    QSignalSpy repaints(board->ipt_show_ds, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(MarkChangedRows(*board).isEmpty());
    EXPECT_EQ(repaints.count(), 0);

    // Deleting the patient's order for the run's meal and day cancels the tray that was printed in
    // the morning.
    sql(QStringLiteral("delete from ipt_food_menu where an = '%1' and meal = '2' and date_id = '3';")
            .arg(trays.last().an));
    EXPECT_EQ(MarkChangedRows(*board), QStringList{trays.last().an});
    EXPECT_EQ(board->ipt_show_ds->index(row, 2).data(Qt::ToolTipRole).toString(),
              QStringLiteral("งดส่งถาด ยกเลิกคำสั่งอาหาร"));
    // Exactly one dataChanged signal is expected, and both its top-left and bottom-right indexes
    // are on the cancelled row.
    ASSERT_EQ(repaints.count(), 1);
    EXPECT_EQ(repaints.at(0).at(0).toModelIndex().row(), row);
    EXPECT_EQ(repaints.at(0).at(1).toModelIndex().row(), row);

    // Marking again with the same result emits nothing, so the count stays at 1.
    MarkChangedRows(*board);
    EXPECT_EQ(repaints.count(), 1);
}

} // namespace
