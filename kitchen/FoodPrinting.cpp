#include "kitchen/FoodPrinting.h"

#include "data/QueryHelpers.h"
#include "kitchen/BoardTab.h"
#include "kitchen/KitchenErrors.h"
#include "kitchen/Weekday.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/PickupDialog.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>

namespace galloran
{

namespace
{

bool isAllOrEmpty(const QString& answer)
{
    return answer.isEmpty() || answer == u"ALL";
}

// The code of a named row; a name that matches no row stops the button with an error
// and nothing is printed. The print splices the code into the template's SQL text
// between double quotes, so it is passed in its SqlText() form: a code holding a quote
// or a backslash stays one value there (plain codes are unchanged).
QString codeOf(const char* codeColumn, const char* table, const QString& name, const QString& what)
{
    const QVariant v =
        GetSQLVariantData(QStringLiteral("select %1 from %2 where name=\"")
                              .arg(QString::fromLatin1(codeColumn), QString::fromLatin1(table)) +
                          SqlText(name) + QStringLiteral("\" "));
    if (v.isNull())
        throw KitchenError(QStringLiteral("ไม่พบ%1 \"%2\"").arg(what, name));
    return SqlText(v.toString());
}

QString wardOf(const QString& name)
{
    return codeOf("ward", "ward", name, QStringLiteral("หอผู้ป่วย"));
}

// WARD from the board: the ward name shown in the ward box.
QString boardWard(BoardTab& board)
{
    const QString shown = board.ward_select->shownText();
    return isAllOrEmpty(shown) ? QString() : wardOf(shown);
}

QString askMeal()
{
    const PickupSubject subject(QStringLiteral("มื้ออาหาร"));
    const QString answer = GetPickupList(QStringLiteral(" select name from meal  "));
    return isAllOrEmpty(answer) ? answer
                                : codeOf("meal", "meal", answer, QStringLiteral("มื้ออาหาร"));
}

QString askBed()
{
    const PickupSubject subject(QStringLiteral("ประเภทเตียง"));
    const QString answer = GetPickupList(QStringLiteral(" select name from bedtype  "));
    return isAllOrEmpty(answer)
               ? QStringLiteral("%")
               : codeOf("bedtype", "bedtype", answer, QStringLiteral("ประเภทเตียง"));
}

QString weekdayOf(BoardTab& board)
{
    return WeekdayNumber(board.date_select->date());
}

// P6 of every print: the date chosen on the board, which the templates print as the
// meal's date (templates that do not read it are not affected).
QString chosenDateOf(BoardTab& board)
{
    return board.date_select->date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void cxButton1Click(BoardTab& board)
{
    const QString wd = weekdayOf(board);
    const QString ward = boardWard(board);
    const QString meal = askMeal();
    const QString bed = askBed();
    PrintReportWithParam(QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan"), meal, wd, ward, bed,
                         QString(), chosenDateOf(board));
}

void cxButton4Click(BoardTab& board)
{
    const QString wd = weekdayOf(board);
    const QString ward = boardWard(board);
    const QString meal = askMeal();
    // The ticked admissions as a quoted list for the template's IN list; "1" keeps the
    // list valid when nothing is ticked. The walk leaves the last row current.
    QString ans = QStringLiteral("\"1\"");
    MemoryTable& rows = board.data()->ipt_show_cds;
    for (int r = 0; r < rows.rowCount(); ++r) {
        board.cxGrid1->setCurrentRow(r);
        if (rows.text(r, QStringLiteral("check_id")) == u"N")
            ans += QStringLiteral(",\"") + SqlText(rows.text(r, QStringLiteral("an"))) +
                   QStringLiteral("\"");
    }
    PrintReportWithParam(QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน"), meal, wd, ward,
                         ans, QString(), chosenDateOf(board));
}

void cxButton2Click(BoardTab& board)
{
    const QString wd = weekdayOf(board);
    QString ward;
    {
        const PickupSubject subject(QStringLiteral("หอผู้ป่วย"));
        ward = GetPickupList(QStringLiteral(" select name from ward order by name "));
    }
    if (!isAllOrEmpty(ward))
        ward = wardOf(ward);
    const QString meal = askMeal();
    const QString bed = askBed();
    PrintReportWithParam(QStringLiteral("IPD-Nutrition-List-Summary-1-korvan"), ward, meal, wd,
                         ward, bed, chosenDateOf(board));
}

} // namespace galloran
