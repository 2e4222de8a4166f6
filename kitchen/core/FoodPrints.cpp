#include "kitchen/core/FoodPrints.h"

#include "kitchen/core/MealRun.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/KitchenQueries.h"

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

// P6 of every print: the date chosen on the board, which the templates print as the
// meal's date (templates that do not read it are not affected).
QString dateValue(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString MealPickList()
{
    return QStringLiteral(" select name from meal  ");
}

QString BedTypePickList()
{
    return QStringLiteral(" select name from bedtype  ");
}

QString WardPickList()
{
    return QStringLiteral(" select name from ward order by name ");
}

QString ListWardValue(const QString& wardAnswer)
{
    return isAllOrEmpty(wardAnswer)
               ? wardAnswer
               : required(WardCode(wardAnswer), QStringLiteral("หอผู้ป่วย"), wardAnswer);
}

QString BoardWardValue(const QString& wardName)
{
    return isAllOrEmpty(wardName) ? QString() : ListWardValue(wardName);
}

QString MealValue(const QString& mealAnswer)
{
    return isAllOrEmpty(mealAnswer)
               ? mealAnswer
               : required(MealCode(mealAnswer), QStringLiteral("มื้ออาหาร"), mealAnswer);
}

QString BedTypeValue(const QString& bedAnswer)
{
    return isAllOrEmpty(bedAnswer)
               ? QStringLiteral("%")
               : required(BedTypeCode(bedAnswer), QStringLiteral("ประเภทเตียง"), bedAnswer);
}

FoodPrint WardStickers(const QDate& date, const QString& weekday, const QString& ward,
                       const QString& meal, const QString& bed)
{
    return {QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan"),
            {meal, weekday, ward, bed, QString(), dateValue(date)}};
}

FoodPrint TickedStickers(const QDate& date, const QString& weekday, const QString& ward,
                         const QString& meal, const QStringList& tickedAdmissions)
{
    // The ticked admissions as a quoted list for the template's IN list; "1" keeps the
    // list valid when nothing is ticked.
    QString ans = QStringLiteral("\"1\"");
    for (const QString& an : tickedAdmissions)
        ans += QStringLiteral(",\"") + SqlText(an) + QStringLiteral("\"");
    return {QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน"),
            {meal, weekday, ward, ans, QString(), dateValue(date)}};
}

FoodPrint FoodList(const QDate& date, const QString& weekday, const QString& ward,
                   const QString& meal, const QString& bed)
{
    return {QStringLiteral("IPD-Nutrition-List-Summary-1-korvan"),
            {ward, meal, weekday, ward, bed, dateValue(date)}};
}

QStringList WholeWardsOf(const QString& wardName, const QString& meal, const QString& bed)
{
    if (isAllOrEmpty(meal) || bed != u"%")
        return {};
    if (!isAllOrEmpty(wardName)) {
        const std::optional<QString> code = WardCode(wardName);
        return code ? QStringList{*code} : QStringList();
    }
    QStringList out;
    for (const WardEntry& w : AllWards())
        out << w.ward;
    return out;
}

} // namespace galloran
