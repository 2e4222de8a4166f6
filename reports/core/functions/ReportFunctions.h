#pragma once
// The report function library: the forty functions the program offers to layout
// scripts (queries, link pipelines, input dialogs, Thai dates, ages and amounts, the
// print's values, patient search and address), in four groups:
//   TextFunctions.h, QueryFunctions.h, AskingFunctions.h, ContextFunctions.h.
// No dialog is in reach here: the functions that ask the user fail in a program without
// windows; the window program gives them their dialogs (RegisterDialogReportFunctions,
// reports/dialogs/DialogFunctions.h).
#include "reports/engine/FunctionRegistry.h"

#include <QStringList>

namespace galloran
{

// Registers all forty functions in the library's order, with their class names,
// categories and signature texts. Functions registered by others keep their place
// after the forty, and the functions that ask keep the dialogs a window program gave
// them. Called once at program start; calling it again changes nothing.
void RegisterReportFunctions(FunctionRegistry& registry = functionRegistry());

// The names of the forty functions in registration order.
const QStringList& ReportFunctionOrder();

} // namespace galloran
