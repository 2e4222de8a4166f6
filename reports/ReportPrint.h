#pragma once
// Printing a report template of table `reporttemplate` with up to ten parameter values.
//
// PrintReportWithParam(name, P1..P10) writes the values to "KSK-param.txt" and the
// template's working files into a working folder of the print's own (WorkFolder, in the
// user's temporary folder; removed when the print is done), splices the values into the
// template's SQL text at its declared positions, runs the text's statement lines and
// then its query, and shows the report built from the rows and the layout in a modal
// preview from which the user prints or saves a PDF.
//
// Errors after the "not found" check reach the caller as exceptions: DbError for the
// database, ReportError (reports/engine/ReportError.h) for the rest (an unreadable
// working file or layout, a script error, a bad parameter position). Both derive from
// std::runtime_error; the main window shows them in its standard error box.
#include "data/MemoryTable.h"
#include "data/Seams.h"
#include "reports/engine/Layout.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Pipelines.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace galloran
{

// The report data module of one print: the report data `ReportCDS` read by the pipeline
// "DBPipeline", and the ten link data sets DBPipeLineLinkCDS1..10 read by the pipelines
// "DBPipeLineLink1".."DBPipeLineLink10" (they start empty; a layout script fills them
// through the report functions). `ppReport` is the loaded layout.
class TRBuilderDM
{
    Q_DISABLE_COPY_MOVE(TRBuilderDM)
public:
    TRBuilderDM();
    ~TRBuilderDM();

    // The data module of the print in progress, or null: the report functions that fill
    // the link pipelines address it.
    static TRBuilderDM* running();

    MemoryTable ReportCDS;
    MemoryTable& DBPipeLineLinkCDS(int n); // n = 1..10; throws ReportError otherwise
    PipelineSet& pipelines() { return m_pipelines; }

    // Loads the layout from a file (the template's bytes); `reportName` names it in
    // error messages. Throws ReportError when the file or the layout cannot be read.
    void LoadTemplateFromFile(const QString& path, const QString& reportName);
    const ReportLayout& ppReport() const { return m_layout; }

    // Runs the layout's script and paginates (a new script engine every time).
    PageModel BuildPages(const BuildOptions& options = {});

private:
    std::array<MemoryTable, 10> m_links;
    PipelineSet m_pipelines;
    ReportLayout m_layout;
    TRBuilderDM* m_previous = nullptr;
};

void PrintReportWithParam(const QString& ReportName, const QString& P1 = {}, const QString& P2 = {},
                          const QString& P3 = {}, const QString& P4 = {}, const QString& P5 = {},
                          const QString& P6 = {}, const QString& P7 = {}, const QString& P8 = {},
                          const QString& P9 = {}, const QString& P10 = {});

// The report of a template built without showing it: steps as PrintReportWithParam up to
// the pages. Throws ReportNotFoundError (reports/ReportPrintForm.h) when no row has the
// name; other failures as PrintReportWithParam. `values` are P1..P10 (missing ones empty).
struct BuiltReport {
    QString name; // the row printed (the per-computer variant when there is one)
    int rows = 0; // rows of the report data
    PageModel pages;
    ReportLayout layout;    // the loaded layout
    bool cancelled = false; // the user cancelled the start-label choice
    MemoryTable data;       // the rows the pages were built from
};
BuiltReport BuildReportWithParam(const QString& ReportName, const QStringList& values,
                                 const BuildOptions& options = {});

// One template printed with several sets of values, as a run prints it for ward after
// ward. Preparing does once what does not depend on the values: the pictures of the
// previous print deleted, the row found (or this computer's variant), the first values
// written to "KSK-param.txt", the declarations read, the working files written, the SQL
// text read and the layout loaded. The working files lie in a folder of the prepared
// report's own, removed with it. Each build() then does what a print does with its
// values: "KSK-param.txt" (when the values changed), the splice, the statement lines,
// the report query, "report.cds" and the pages, with one report data module and one
// script engine for all builds: the layout's script runs at the first build, its
// beforeOpenData() at every build. Throws as BuildReportWithParam (ReportNotFoundError
// from the constructor when no row has the name).
class PreparedReport
{
    Q_DISABLE_COPY_MOVE(PreparedReport)
public:
    explicit PreparedReport(const QString& ReportName, const QStringList& firstValues = {});
    ~PreparedReport();

    const QString& name() const; // the row printed (the per-computer variant when there is one)
    const QString& workFolder() const; // the working files' folder, ending with "/"
    BuiltReport build(const QStringList& values, const BuildOptions& options = {});

private:
    friend class PreparedReportAccess;
    struct Impl;
    explicit PreparedReport(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Shows built pages in the modal preview from which the user prints (one print job), or
// hands them to the output set with SetPrintOutput(). Returns where they were printed
// (the printer's name, or the PDF file; "" for the output set with SetPrintOutput()), or
// nothing when the preview was closed without printing: the preview is accepted only
// after a print.
std::optional<QString> ShowReportPages(const PageModel& pages, const QString& title);

// The window's build of a template, as PrintReportWithParam builds it before its preview:
// the print interceptor first (an intercepted print is `cancelled`), the "not found" and
// "no data" messages (then `rows` is 0), and the start-label question of a label layout
// (`cancelled` when the user cancelled it). `options` as BuildReportWithParam's.
BuiltReport BuildReportAsking(const QString& ReportName, const QStringList& values,
                              const BuildOptions& options = {});

// Writes the named row's template, sqltext, script and script_dfm to the working files
// "KSK-Report.RTM", "KSK-Report.SQL", "KSK-Script.pas", "KSK-Script.dfm" and their
// "o" twins in `folder` (a print's working folder, ending with "/"). Does nothing when
// no row has the name.
void SaveTemplateToTempFiles(const QString& ReportName, const QString& folder);

// The report data of the last print ("tempcds"): each print frees and refills it.
MemoryTable& ReportTempCDS();

// The text with every line break (CR LF, LF alone or CR alone) written as CR LF. The
// declared positions count a line break as two characters, so a SQL text saved with LF
// or CR line breaks is brought to CR LF before the values are spliced in.
QString CrLfLineBreaks(const QString& text);

// Splices the values into the SQL text at the declared positions, last declaration
// first: entry j of `params` ("description:start-length:default") receives values[j].
// Throws ReportError when a position is not two integers joined by "-".
QString SpliceReportParams(const QString& sqlText, const QStringList& params,
                           const QStringList& values);

// The statement lines of a spliced text: lines whose trimmed text ends with ";". Each is
// replaced by three blanks in `remaining`; `statements` receives their trimmed texts in
// line order, after the quote conversion (both a double quote and "^^" become a single
// quote).
struct SplitSqlText {
    QStringList statements;
    QString remaining; // lines joined with CR LF
};
SplitSqlText SplitStatementLines(const QString& splicedText);

// Reads a working text file: UTF-8 or UTF-16 with a byte-order mark, code page 874
// without one.
QString ReadWorkingTextFile(const QString& path);

// A printer's calibration: the offset in millimetres (x right, y down, negative
// allowed) by which every page printed on it is moved. Kept in the program's settings
// file (DefaultConnectionIniFile()), section "PRINTER-OFFSET", one key per printer name
// with "x y" ("KitchenLabel=-1.5 0.8"). No entry, an empty one or no name (PDF): no offset;
// a value not two finite numbers within kMaxPrinterOffsetMm throws ReportError naming it.
QPointF PrinterOffsetMm(const QString& printerName);
bool SetPrinterOffsetMm(const QString& printerName, QPointF offsetMm);

// The "start at label N" question of a label layout's print: the first label to use on
// the first sheet (1 .. labels on a sheet), starting at `current`; empty when cancelled.
std::optional<int> AskStartLabel(const LabelGrid& labels, int current);

// The print's seams (SetPrintInterceptor, SetPrintOutput) are in data/Seams.h.

// An output that writes the pages to a PDF file.
PrintOutput PdfPrintOutput(const QString& path);

} // namespace galloran
