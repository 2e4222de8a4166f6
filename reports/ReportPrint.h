#pragma once
// The window's print of a report template of table `reporttemplate` with up to ten
// parameter values.
//
// PrintReportWithParam(name, P1..P10) prepares the template without a window
// (PreparedReport, reports/core/ReportBuild.h), asks what the template and the sheet
// need from the person printing (the template's date range, the first label of a
// part-used sheet), passes the answers to the build and shows the pages in a modal
// preview from which the user prints or saves a PDF.
//
// Errors after the "not found" check reach the caller as exceptions: DbError for the
// database, ReportError (reports/engine/ReportError.h) for the rest (an unreadable
// working file or layout, a script error, a bad parameter position). Both derive from
// std::runtime_error; the main window shows them in its standard error box.
#include "data/Seams.h"
#include "reports/core/PrinterOffset.h"
#include "reports/core/ReportBuild.h"
#include "reports/engine/Layout.h"
#include "reports/engine/PageModel.h"

#include <QString>
#include <optional>

namespace galloran
{

void PrintReportWithParam(const QString& ReportName, const QString& P1 = {}, const QString& P2 = {},
                          const QString& P3 = {}, const QString& P4 = {}, const QString& P5 = {},
                          const QString& P6 = {}, const QString& P7 = {}, const QString& P8 = {},
                          const QString& P9 = {}, const QString& P10 = {});

// Shows built pages in the modal preview from which the user prints (one print job), or
// hands them to the output set with SetPrintOutput(). Returns where they were printed
// (the printer's name, or the PDF file; "" for the output set with SetPrintOutput()), or
// nothing when the preview was closed without printing: the preview is accepted only
// after a print.
std::optional<QString> ShowReportPages(const PageModel& pages, const QString& title);

// The window's build of a template, as PrintReportWithParam builds it before its preview:
// the print interceptor first, the "not found" and "no data" messages, the template's
// date range and the start-label question of a label layout, then the build with
// `options` (its start label the person's). Nothing when there is nothing to show: the
// print was intercepted, the template is missing, it has no rows, or the person cancelled
// a question.
std::optional<BuiltReport> BuildReportAsking(const QString& ReportName,
                                             const QStringList& values,
                                             const BuildOptions& options = {});

// The "start at label N" question of a label layout's print: the first label to use on
// the first sheet (1 .. labels on a sheet), starting at `current`; empty when cancelled.
std::optional<int> AskStartLabel(const LabelGrid& labels, int current);

// The print's seams (SetPrintInterceptor, SetPrintOutput) are in data/Seams.h.

// An output that writes the pages to a PDF file.
PrintOutput PdfPrintOutput(const QString& path);

} // namespace galloran
