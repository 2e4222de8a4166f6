#include "reports/ReportPrintForm.h"

#include "reports/dialogs/GetDateRangeInput.h"

namespace galloran
{

void TReportPrintForm::PrepareReport(const QString& reportName)
{
    ask(ReadReportDeclarations(reportName).askDateRange);
}

void TReportPrintForm::PrepareReport(const PreparedReport& report)
{
    ask(report.asksDateRange());
}

void TReportPrintForm::ask(bool dateRange)
{
    // The editors are left as the dialog opens them; OK and Cancel both answer.
    if (dateRange)
        m_answers.dateRange = DateRangeAnswer{AskDateRange()};
}

} // namespace galloran
