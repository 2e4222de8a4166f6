#pragma once
// The window's preparation of a report template's parameters before a print.
//
// The declarations are read without a window (reports/core/ReportDeclarations.h); what a
// person must answer is asked here, before the build, which never asks: when the
// template's parameter slots 1 and 2 both carry date-shaped defaults, the date-range
// dialog. A print from the window creates a TReportPrintForm, prepares the report with
// it and passes answers() to the build.
#include "reports/core/ReportBuild.h"
#include "reports/core/ReportDeclarations.h"

#include <QString>
#include <QtGlobal>

namespace galloran
{

// Non-visual holder of the parameter preparation (never shown).
class TReportPrintForm
{
    Q_DISABLE_COPY_MOVE(TReportPrintForm)
public:
    TReportPrintForm() = default;

    // Reads the declarations of the template `reportName` into ReportParamList() and,
    // when slots 1 and 2 are both date-shaped, asks the date-range question. Throws
    // ReportNotFoundError when no row has the name (the list then keeps its previous
    // entries); database failures throw DbError.
    void PrepareReport(const QString& reportName);
    // The same questions for a template already prepared for its build.
    void PrepareReport(const PreparedReport& report);

    // The answers for the build.
    const ReportAnswers& answers() const { return m_answers; }

    // The editable copy of the report's SQL text (CR LF line breaks, offsets from 0).
    QString SqlEdit;

private:
    void ask(bool dateRange);
    ReportAnswers m_answers;
};

} // namespace galloran
