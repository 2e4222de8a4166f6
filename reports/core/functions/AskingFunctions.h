#pragma once
// The report functions that ask the user: GetPickupList, InputQuery, GetDateRangeDialog,
// GetDateTimeRangeDialog, GetMultipleList and SearchOPDPatient. Their dialogs belong to
// the window program. Here they are declared (class name, category, signature text) with
// a body that fails, naming the function, so that a layout calling one in a program
// without windows (galloran-print) ends with a clear error instead of a dialog; the
// window program gives them their dialogs with RegisterDialogReportFunctions()
// (reports/dialogs/DialogFunctions.h).
#include "reports/core/functions/ReportFunctionGroup.h"

namespace galloran
{

ReportFunctionGroup AskingReportFunctions();

} // namespace galloran
