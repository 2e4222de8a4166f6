/*
 * Routes pickup requests to PickOne, with no parent, through a provider lambda.
 */
#include "reports/dialogs/ReportDialogs.h"

#include "data/QueryHelpers.h"

namespace galloran
{

void InstallReportDialogs()
{
    SetPickupProvider([](const QStringList& items) { return PickOne(items); });
}

} // namespace galloran
