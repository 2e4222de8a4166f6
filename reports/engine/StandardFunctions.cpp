/*
 * Registers the engine's two Thai text functions, each with a registry name, a category, a
 * signature text and a body. EnsureReportFunctionsRegistered() makes sure they are added to the
 * shared registry only once per process.
 */
#include "reports/engine/StandardFunctions.h"

#include "thai/ThaiDate.h"

#include <mutex>

namespace galloran
{

void RegisterThaiTextFunctions(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("TmyFormatThaiDateFunction"), FunctionCategory::String,
                 QStringLiteral("function FormatThaiDate(fFormat:String;fDate:TDateTime): string;"),
                 [](FunctionCall& call) -> std::optional<QVariant> {
                     // callFunction() fills args with one value per declared parameter, so indexes
                     // 0 and 1 exist even when the script passes fewer arguments.
                     return FormatThaiDate(call.args.at(0).toString(),
                                           call.args.at(1).toDateTime());
                 });
    registry.add(QStringLiteral("TmyThaiMoneyFunction"), FunctionCategory::String,
                 QStringLiteral("function ThaiMoney(m:double): string;"),
                 [](FunctionCall& call) -> std::optional<QVariant> {
                     try {
                         return MoneyToThaiString(call.args.at(0).toDouble());
                     } catch (...) {
                         return QString(); // any error gives the empty text
                     }
                 });
}

void EnsureReportFunctionsRegistered()
{
    static std::once_flag once;
    // Later or concurrent calls wait for the first one to finish or return at once, so the
    // functions are never added twice.
    std::call_once(once, [] { RegisterThaiTextFunctions(functionRegistry()); });
}

} // namespace galloran
