#pragma once
// Report functions that come with the engine: the Thai text functions FormatThaiDate
// and ThaiMoney. The report function library adds the rest to the same registry.
#include "reports/engine/FunctionRegistry.h"

namespace galloran
{

void RegisterThaiTextFunctions(FunctionRegistry& registry);

// Registers the program's report functions once per run (every print calls it first).
void EnsureReportFunctionsRegistered();

} // namespace galloran
