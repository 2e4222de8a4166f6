#pragma once
// Where a built document goes without a preview: a PDF file or a printer of the system's
// print service, in one job.
#include "reports/engine/PageModel.h"

#include <QString>
#include <optional>

namespace galloran
{

struct PrintTarget {
    enum class Kind { Pdf, Printer };
    Kind kind = Kind::Pdf;
    QString name; // the PDF file, or the printer ("" = the system's default printer)
};

// "pdf:FILE", "printer:NAME" or "printer:default"; absent for anything else.
std::optional<PrintTarget> ParsePrintTarget(const QString& text);

// Throws ReportError when the target printer is unknown (a PDF file is not checked).
void CheckPrintTarget(const PrintTarget& target);

// Sends every page as one job. A PDF file is written new and renamed over the name (a
// link there is replaced, not followed). Throws ReportError when the printer is unknown
// or the job cannot be finished, PdfWriteError (naming the file) when the PDF cannot be
// written whole.
void SendPages(const PageModel& pages, const PrintTarget& target, const QString& jobName);

} // namespace galloran
