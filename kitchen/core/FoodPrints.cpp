#include "kitchen/core/FoodPrints.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/PickupDialog.h"

#include <optional>

namespace galloran
{

namespace
{

bool isAllOrEmpty(const QString& answer)
{
    return answer.isEmpty() || answer == u"ALL";
}

// The code found for a name, in the form the template's SQL text takes it.
QString required(const std::optional<QString>& code, const QString& what, const QString& name)
{
    if (!code)
        throw KitchenError(QStringLiteral("ไม่พบ%1 \"%2\"").arg(what, name));
    return SqlText(*code);
}

QString wardOf(const QString& name)
{
    return required(WardCode(name), QStringLiteral("หอผู้ป่วย"), name);
}

// WARD of a print from the board: the ward named in the ward box, or every ward.
QString boardWard(const QString& wardName)
{
    return isAllOrEmpty(wardName) ? QString() : wardOf(wardName);
}

QString askMeal()
{
    const PickupSubject subject(QStringLiteral("มื้ออาหาร"));
    const QString answer = GetPickupList(QStringLiteral(" select name from meal  "));
    return isAllOrEmpty(answer) ? answer
                                : required(MealCode(answer), QStringLiteral("มื้ออาหาร"), answer);
}

QString askBed()
{
    const PickupSubject subject(QStringLiteral("ประเภทเตียง"));
    const QString answer = GetPickupList(QStringLiteral(" select name from bedtype  "));
    return isAllOrEmpty(answer)
               ? QStringLiteral("%")
               : required(BedTypeCode(answer), QStringLiteral("ประเภทเตียง"), answer);
}

// P6 of every print: the date chosen on the board, which the templates print as the
// meal's date (templates that do not read it are not affected).
QString dateParam(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

RunOutcome PrintWardStickers(RunContext& ctx, const TemplateBuild& build, const QString& wardName,
                             const QDate& date)
{
    const QString wd = WeekdayNumber(date);
    const QString ward = boardWard(wardName);
    const QString meal = askMeal();
    const QString bed = askBed();
    // One meal for every bed type prints every tray of the ward (or of every ward).
    QStringList wholeWards;
    if (!isAllOrEmpty(meal) && bed == u"%") {
        if (ward.isEmpty()) {
            for (const WardEntry& w : AllWards())
                wholeWards << w.ward;
        } else {
            wholeWards << *WardCode(wardName);
        }
    }
    return RunTemplateStickers(ctx, build, QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan"),
                               {meal, wd, ward, bed, QString(), dateParam(date)}, date,
                               QStringLiteral("run"), wholeWards);
}

RunOutcome PrintTickedStickers(RunContext& ctx, const TemplateBuild& build,
                               const QString& wardName, const QDate& date,
                               const QStringList& tickedAdmissions)
{
    const QString wd = WeekdayNumber(date);
    const QString ward = boardWard(wardName);
    const QString meal = askMeal();
    // The ticked admissions as a quoted list for the template's IN list; "1" keeps the
    // list valid when nothing is ticked.
    QString ans = QStringLiteral("\"1\"");
    for (const QString& an : tickedAdmissions)
        ans += QStringLiteral(",\"") + SqlText(an) + QStringLiteral("\"");
    return RunTemplateStickers(ctx, build, QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน"),
                               {meal, wd, ward, ans, QString(), dateParam(date)}, date,
                               QStringLiteral("ticked"));
}

void PrintFoodList(const QDate& date)
{
    const QString wd = WeekdayNumber(date);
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
                         ward, bed, dateParam(date));
}

} // namespace galloran
