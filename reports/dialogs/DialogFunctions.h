#pragma once
// The dialogs of the report functions that ask the user (declared without them in
// reports/core/functions/AskingFunctions.h): pick one entry, type a text, choose a date
// or date-time range, tick entries of a list, search a patient. Only the window program
// registers them. Every dialog runs through ExecModal().
//
// The range functions receive their dates in a JavaScript object, since a script passes
// values by copy: GetDateRangeDialog(r) sets r.date1 and r.date2 on OK; when the first
// two arguments are Date objects, their times are set instead. See
// docs/report-layouts.md.
#include "reports/core/functions/ReportFunctionGroup.h"

#include <QStringList>

namespace galloran
{

// GetPickupList, InputQuery, GetDateRangeDialog, GetDateTimeRangeDialog, GetMultipleList,
// SearchOPDPatient, with their dialogs.
ReportFunctionGroup DialogReportFunctions();
// Gives the functions that ask their dialogs (each keeps its place in the registry) and
// makes GetPickupList() show the pick-one dialog (InstallReportDialogs). The window
// program calls it at start, after RegisterReportFunctions().
void RegisterDialogReportFunctions(FunctionRegistry& registry = functionRegistry());

// The one-line input box: caption `title`, prompt `label`, starting empty. The entered
// text on OK, the empty text on Cancel.
QString AskInputQuery(const QString& title, const QString& label);

// The checked entries as an IN ( ... ) list: each between double quotes, joined with
// ","; nothing checked gives the empty text. Quotes inside entries are kept as they are.
QString QuotedItemList(const QStringList& items);

} // namespace galloran
