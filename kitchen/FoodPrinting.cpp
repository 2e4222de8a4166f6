#include "kitchen/FoodPrinting.h"

#include "data/QueryHelpers.h"
#include "kitchen/BoardReprint.h"
#include "kitchen/BoardTab.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/FoodPrints.h"
#include "kitchen/core/Weekday.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/PickupDialog.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>

namespace galloran
{

namespace
{

// The pick-one list, its header naming what is asked.
QString pick(const QString& subject, const QString& list)
{
    const PickupSubject named(subject);
    return GetPickupList(list);
}

QString askMeal()
{
    return MealValue(pick(QStringLiteral("มื้ออาหาร"), MealPickList()));
}

QString askBed()
{
    return BedTypeValue(pick(QStringLiteral("ประเภทเตียง"), BedTypePickList()));
}

void print(const FoodPrint& p)
{
    const QStringList& v = p.values;
    PrintReportWithParam(p.report, v.value(0), v.value(1), v.value(2), v.value(3), v.value(4),
                         v.value(5), v.value(6), v.value(7), v.value(8), v.value(9));
}

// Stickers go through the run protocol: what the accepted print showed is recorded in
// the kitchen store (a closed preview records nothing); the board's marks follow.
void printStickers(BoardTab& board, const FoodPrint& p, const QDate& date, const QString& cause,
                   const QStringList& wholeWards = {})
{
    WindowRun run;
    RunTemplateStickers(run, WindowTemplateBuild(), p.report, p.values, date, cause, wholeWards);
    MarkChangedRows(board);
}

} // namespace

// Each button computes the weekday, reads the board's ward (an unknown one stops the
// print before anything is asked), asks what the board does not hold and prints.

void cxButton1Click(BoardTab& board)
{
    const QDate date = board.date_select->date();
    const QString weekday = WeekdayNumber(date);
    const QString ward = BoardWardValue(board.ward_select->shownText());
    const QString meal = askMeal();
    const QString bed = askBed();
    printStickers(board, WardStickers(date, weekday, ward, meal, bed), date,
                  QStringLiteral("run"), WholeWardsOf(board.ward_select->shownText(), meal, bed));
}

void cxButton4Click(BoardTab& board)
{
    const QDate date = board.date_select->date();
    // The ticked rows in board order. The walk moves the current row through the board
    // and leaves the last row current, as the board's own walk always has.
    QStringList ticked;
    const MemoryTable& rows = board.data()->ipt_show_cds;
    for (int r = 0; r < rows.rowCount(); ++r) {
        board.cxGrid1->setCurrentRow(r);
        if (rows.text(r, QStringLiteral("check_id")) == u"N")
            ticked << rows.text(r, QStringLiteral("an"));
    }
    const QString weekday = WeekdayNumber(date);
    const QString ward = BoardWardValue(board.ward_select->shownText());
    const QString meal = askMeal();
    printStickers(board, TickedStickers(date, weekday, ward, meal, ticked), date,
                  QStringLiteral("ticked"));
}

void cxButton2Click(BoardTab& board)
{
    const QDate date = board.date_select->date();
    const QString weekday = WeekdayNumber(date);
    const QString ward = ListWardValue(pick(QStringLiteral("หอผู้ป่วย"), WardPickList()));
    const QString meal = askMeal();
    const QString bed = askBed();
    print(FoodList(date, weekday, ward, meal, bed));
}

} // namespace galloran
