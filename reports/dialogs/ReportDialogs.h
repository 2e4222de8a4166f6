#pragma once
// The small input dialogs of the reports, each behind one call.
#include "reports/dialogs/GetDateRangeInput.h"
#include "reports/dialogs/GetDateTimeRangeInput.h"
#include "reports/dialogs/MultipleListQuery.h"
#include "reports/dialogs/PickupDialog.h"

namespace galloran
{

// Makes GetPickupList() show the pick-one dialog. The application calls it at start.
void InstallReportDialogs();

} // namespace galloran
