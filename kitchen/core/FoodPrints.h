#pragma once
// The three prints of the board, without the window: food stickers for a whole ward or
// for ticked patients, and the food list. Each takes the board's values (the ward name
// shown, the chosen date, the ticked admissions), asks for what the board does not hold
// (meal, bed type, ward of the list) through the pick-one list, and prints the template
// with its parameters:
//
//   stickers, whole ward   "IPD-WARD-FOOD-STICKER-1-korvan"        meal, weekday, ward, bed, "",
//   date stickers, ticked       "IPD-WARD-FOOD-STICKER-1-korvan-รายคน"  meal, weekday, ward, ANs,
//   "", date food list              "IPD-Nutrition-List-Summary-1-korvan"   ward, meal, weekday,
//   ward, bed, date
//
// A name that matches no row stops the print with KitchenError and nothing is printed.
// Codes and admission numbers are passed in their SqlText() form, since the templates
// splice them between double quotes.
//
// The stickers go through the run protocol (kitchen/core/RunProtocol.h): the trays on the
// printed pages are recorded in the kitchen store once the print was accepted; a
// whole-ward print of one meal and every bed type also records the ward's trays it left
// out as no longer served.
#include "kitchen/core/RunProtocol.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace galloran
{

// `wardName`: the ward box's text; empty or "ALL" prints every ward.
RunOutcome PrintWardStickers(RunContext& ctx, const TemplateBuild& build, const QString& wardName,
                             const QDate& date);
// `tickedAdmissions`: the ANs of the ticked rows, in board order.
RunOutcome PrintTickedStickers(RunContext& ctx, const TemplateBuild& build,
                               const QString& wardName, const QDate& date,
                               const QStringList& tickedAdmissions);
void PrintFoodList(const QDate& date);

} // namespace galloran
