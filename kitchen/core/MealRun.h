#pragma once
// One meal for many wards: the production census, the "no order yet" list, and the
// stickers, food lists, census sheet and no-order sheet of chosen wards built as one
// document (one print job). No window code: the all-wards tab and galloran-print use it.
#include "data/Error.h"
#include "data/MemoryTable.h"
#include "kitchen/core/StickerRows.h"
#include "reports/engine/PageModel.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace galloran
{

class TrayChecker;

// A ward as the runs list it: code and name, in ward-code order.
struct WardEntry {
    QString ward;
    QString name;
};
// Every ward, in ward-code order.
QList<WardEntry> AllWards();
// The named ward codes in ward-code order; throws MealRunError naming the first code
// that is no ward.
QList<WardEntry> WardsByCode(const QStringList& codes);

// The census statement: one row per ward (of `wards`, every ward when empty) with the
// columns ward, ward_name, diet_1 .. diet_6 (the board's count lines 1..6, DietLines()),
// no_order (admitted patients with no order for the meal and weekday) and total
// (the board's total line). The counts follow the board's definitions: the orders of the
// meal and weekday of the ward's undischarged admissions; a diet item that is null counts
// in the total only.
QString CensusStatement(const QString& meal, const QString& weekday, const QStringList& wards = {});
void LoadCensus(const QString& meal, const QString& weekday, const QStringList& wards,
                MemoryTable& census);

// Appends the totals row: ward empty, ward_name "รวม", each count column summed.
void AppendCensusTotals(MemoryTable& census);

// The "no order yet" list: ward, ward_name, bedno, ptname, hn, an of every undischarged
// admission (of `wards`, every ward when empty) with no order for the meal and weekday,
// in ward, bed and AN order.
QString NoOrderStatement(const QString& meal, const QString& weekday,
                         const QStringList& wards = {});
void LoadNoOrder(const QString& meal, const QString& weekday, const QStringList& wards,
                 MemoryTable& list);

// Adds each patient's order for one meal and weekday to the board of `ward` (rows keep
// their order and ticks): meal_diet (the diet item names, several joined by " + "),
// meal_npo ("Y" when an order is nothing by mouth: an item of the NPO diet line)
// and meal_remark (the order's remark or allergy note). A patient without an order has
// NULL there. Columns left from an earlier call are replaced.
void AddMealOrderColumns(MemoryTable& board, const QString& ward, const QString& meal,
                         const QString& weekday);
// Empties those columns (NULL in every row) where the board has them: the orders shown
// no longer belong to the meal, date or ward chosen.
void ClearMealOrderColumns(MemoryTable& board);
// The names of the columns AddMealOrderColumns adds.
QStringList MealOrderFields();

// A run's failure that is no database or report error (an unknown ward, nothing to print).
class MealRunError : public Error
{
public:
    using Error::Error;
};

enum class MealRunKind { Stickers, FoodList, Census, NoOrder };

// The report templates the runs print.
QString MealRunTemplate(MealRunKind kind);

struct MealRunRequest {
    MealRunKind kind = MealRunKind::Stickers;
    QString meal;    // meal code
    QString weekday; // "1".."7"
    QList<WardEntry> wards;
    QDate date; // the meal's day, printed on the stickers and in their QR code (when valid)
    // Stickers: every tray checked against the day's menu (TrayCheck.h) before its label
    // is drawn; the run protocol sets it from the kitchen store.
    std::shared_ptr<const TrayChecker> check;
};

struct MealRunResult {
    PageModel pages;
    QStringList printedWards; // codes of the wards with pages, in order
    QStringList emptyWards;   // codes of the wards without a row (nothing printed for them)
    // Stickers: the trays the pages show, from the rows they were built from (each row's
    // order fingerprint filled in by the kitchen, FillOrderFingerprints).
    QList<PrintedTray> trays;
    // Stickers with the check: the remarks that spoke of an allergy no term maps.
    QStringList unmapped;
};

// Builds the run. Stickers and food lists: ward by ward in the given order, each ward
// starting on a new sheet; a ward without a row is left out. On a label sheet the ward's
// first label is its separator (the ward's name, the meal and its day, the number of
// stickers, inside the label's printable area); a list's first page names the ward in its
// heading (a layout whose first page does not gets a separator page in front). Census and
// no-order: one document for all the given wards, with the meal's day as the sixth value.
// `progress` receives one line per ward.
// The template is prepared once per run (PreparedReport): its working files are written
// once, its layout script runs once; each ward's values go to "KSK-param.txt" and its
// beforeOpenData() event runs before its rows are paginated.
// Throws DbError, ReportError, ReportNotFoundError, MealRunError.
using MealRunProgress = std::function<void(const QString& line)>;
MealRunResult BuildMealRun(const MealRunRequest& request, const MealRunProgress& progress = {});

// The quoted ward list ("01","02") of the census and no-order templates.
QString QuotedWardList(const QList<WardEntry>& wards);

} // namespace galloran
