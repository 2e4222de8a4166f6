#pragma once
// The one run protocol of every print that puts stickers or pull slips on trays, written
// once for the window and for galloran-print: each caller reads its inputs and makes one
// call, saying where the pages go.
//
//   1. build the pages (a sticker template's rows, or the changes since the last run);
//   2. claim in the kitchen store's ledger exactly the trays the pages were built from,
//      each order of an admission under its own key (one transaction; a tray another run
//      claimed first is that run's: a change-only run leaves it out, any other run takes
//      the tray's next row), with bounded retries;
//   3. print;
//   4. confirm the claims once the print was accepted, or release them when it was not
//      (a preview closed without printing, a failed print).
// A PC that stops between 2 and 4 leaves its claims unconfirmed: later runs do not print
// those trays again and list them as "พิมพ์แล้วหรือไม่ ไม่ทราบ" with the PC and time.
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/PrintTarget.h"
#include "kitchen/core/store/KitchenStore.h"
#include "reports/core/ReportBuild.h"

#include <QString>
#include <functional>
#include <optional>

namespace galloran
{

// Where a run's pages go.
class PageSink
{
public:
    virtual ~PageSink() = default;
    // Prints the pages; returns where they were printed (a printer, a file), or nothing
    // when they were not printed (a preview closed without printing). Throws when the
    // output fails.
    virtual std::optional<QString> print(const PageModel& pages, const QString& title) = 0;
};

// A PDF file or a printer, without a preview (galloran-print).
class TargetSink : public PageSink
{
public:
    explicit TargetSink(PrintTarget target) : m_target(std::move(target)) {}
    std::optional<QString> print(const PageModel& pages, const QString& title) override;

private:
    PrintTarget m_target;
};

// How a template is built: the window asks the start-label question (BuildReportAsking),
// an unattended run does not (BuildReportWithParam). Nothing: nothing to print (the
// person cancelled a question, the template is missing or has no rows).
using TemplateBuild = std::function<std::optional<BuiltReport>(
    const QString& name, const QStringList& values, const BuildOptions& options)>;

struct RunContext {
    KitchenStore& store;
    PageSink& sink;
    QString pc; // this PC's name, in the ledger
    MealRunProgress progress = {};
};

struct RunOutcome {
    bool printed = false; // the pages were printed (and their trays confirmed)
    int pages = 0;
    int trays = 0;                     // ledger rows written for printed stickers and slips
    QString printer;                   // where the pages went
    MealRunResult run;                 // whole-ward runs: the wards printed and empty
    QList<TrayChange> changes;         // change-only: the changes printed
    QList<LedgerRow> unconfirmed;      // claims of other runs nobody confirmed
};

// How often a claim is tried again after another run took the same trays first.
constexpr int kClaimAttempts = 6;

// A whole-ward sticker run (the all-wards tab, galloran-print --what stickers): the
// stickers of `request.wards`, and the trays the run left out as no longer served.
// Throws MealRunError (nothing to print, no ward), DbError, ReportError, StoreError.
RunOutcome RunStickers(RunContext& ctx, const MealRunRequest& request);

// The food lists, the census or the no-order list of a meal: printed, nothing recorded.
RunOutcome PrintMealDocuments(RunContext& ctx, const MealRunRequest& request);

// The change-only run of the meal and date for `wards` (every ward when empty): nothing
// printed when there is no change (outcome.changes empty; outcome.unconfirmed still says
// which trays are unknown).
RunOutcome RunChangesOnly(RunContext& ctx, const QString& meal, const QDate& date,
                          const QStringList& wards);

// The stickers of one sticker template printed with its values for the meal's `date`
// (the board's "whole ward" and "ticked" prints). `leftOutWards`: the wards whose every
// tray of the meal the template printed (a whole-ward print of one meal and every bed
// type); their trays last recorded as served and not printed now are recorded as no
// longer served. `cause` is the ledger's ("run", "ticked", "reprint").
RunOutcome RunTemplateStickers(RunContext& ctx, const TemplateBuild& build, const QString& name,
                               const QStringList& values, const QDate& date,
                               const QString& cause, const QStringList& leftOutWards = {});

// The board row's "พิมพ์สติกเกอร์รายนี้": the sticker(s) of one admission for the meal and
// date, printed and recorded. `ward` may be empty (every ward).
RunOutcome ReprintSticker(RunContext& ctx, const TemplateBuild& build, const QString& meal,
                          const QDate& date, const QString& ward, const QString& an);

} // namespace galloran
