#pragma once
// The three prints of the board, without the window: the template and the values each
// print passes, from the board's values (the ward name shown, the chosen date, the ticked
// admissions) and the answers the window got from its pick-one lists (meal, bed type,
// ward of the list; kitchen/FoodPrinting.cpp asks them):
//
//   stickers, whole ward   "IPD-WARD-FOOD-STICKER-1-korvan"        meal, weekday, ward, bed,
//                                                                  "", date
//   stickers, ticked       "IPD-WARD-FOOD-STICKER-1-korvan-รายคน"  meal, weekday, ward, ANs,
//                                                                  "", date
//   food list              "IPD-Nutrition-List-Summary-1-korvan"   ward, meal, weekday, ward,
//                                                                  bed, date
//
// A name that matches no row throws KitchenError, and nothing is printed. Codes and
// admission numbers are passed in their SqlText() form, since the templates splice them
// between double quotes.
#include <QDate>
#include <QString>
#include <QStringList>

namespace galloran
{

// What a print button prints: the template and its values P1..P10.
struct FoodPrint {
    QString report;
    QStringList values;
};

// The pick-one lists the prints ask from: meals, bed types, wards (by name).
QString MealPickList();
QString BedTypePickList();
QString WardPickList();

// The values of the board and of the answers. The ward box's text: empty or "ALL" is
// every ward (the empty value). A ward answer of the food list and a meal answer: empty
// or "ALL" stays as it is. A bed type answer empty or "ALL" is "%" (any).
QString BoardWardValue(const QString& wardName);
QString ListWardValue(const QString& wardAnswer);
QString MealValue(const QString& mealAnswer);
QString BedTypeValue(const QString& bedAnswer);

// `weekday`: WeekdayNumber(date); `ward`, `meal`, `bed`: values as the functions above
// give them.
FoodPrint WardStickers(const QDate& date, const QString& weekday, const QString& ward,
                       const QString& meal, const QString& bed);
// `tickedAdmissions`: the ANs of the ticked rows, in board order.
FoodPrint TickedStickers(const QDate& date, const QString& weekday, const QString& ward,
                         const QString& meal, const QStringList& tickedAdmissions);
FoodPrint FoodList(const QDate& date, const QString& weekday, const QString& ward,
                   const QString& meal, const QString& bed);

// The ward codes a whole-ward sticker print covers completely: the ward of the board's
// ward box (`wardName`; every ward when it is empty or "ALL"), when the print is of one
// meal for every bed type (`meal`, `bed`: values as above); none otherwise. The run
// protocol records the trays of those wards it did not print as no longer served.
QStringList WholeWardsOf(const QString& wardName, const QString& meal, const QString& bed);

} // namespace galloran
