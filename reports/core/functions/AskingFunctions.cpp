/*
 * Declares six dialog-opening report functions that share one body. That body always throws, so a
 * layout that calls one fails its script with a ReportError instead of asking anyone.
 * AskingReportFunctions returns the group for a registry to take in.
 */
#include "reports/core/functions/AskingFunctions.h"

#include "reports/engine/ReportError.h"

namespace galloran
{

namespace
{

const FunctionCategory kString = FunctionCategory::String;

// The engine puts the function's name before the text, and the script error names the
// layout: "... layout "X", script, line 3: Error: GetPickupList: it asks the user ...".
FunctionBody cannotAsk()
{
    // Each call of cannotAsk gives a fresh body that throws before producing any result, whatever
    // arguments the script passed.
    return [](FunctionCall&) -> std::optional<QVariant> {
        throw ReportError(QStringLiteral(
            "it asks the user, and this program has no window to ask in (print the template "
            "from the kitchen window)"));
    };
}

} // namespace

ReportFunctionGroup AskingReportFunctions()
{
    // All six sit in the String category, the boolean-returning date dialogs included.
    return {
        {QStringLiteral("TmyGetPickupListFunction"), kString,
         QStringLiteral("function GetPickupList(sql:string): string;"), cannotAsk()},
        {QStringLiteral("TmyInputQueryFunction"), kString,
         QStringLiteral("function InputQuery(title,label:string): string;"), cannotAsk()},
        {QStringLiteral("TmyGetDateRangeDialogFunction"), kString,
         QStringLiteral("function GetDateRangeDialog(date1,date2:TDateTime): boolean;"),
         cannotAsk()},
        {QStringLiteral("TmyGetDateTimeRangeDialogFunction"), kString,
         QStringLiteral("function GetDateTimeRangeDialog(date1,date2:TDateTime): boolean;"),
         cannotAsk()},
        {QStringLiteral("TmyGetMultipleList"), kString,
         QStringLiteral("function GetMultipleList(sql:string): string;"), cannotAsk()},
        {QStringLiteral("TmySearchOPDPatientFunction"), kString,
         QStringLiteral("function SearchOPDPatient: string;"), cannotAsk()},
    };
}

} // namespace galloran
