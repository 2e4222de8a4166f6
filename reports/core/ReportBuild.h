#pragma once
// Building a report template of table `reporttemplate` with up to ten parameter values,
// without a window: nothing here asks the user or opens a dialog. What a person must
// answer comes in as a value (ReportAnswers, BuildOptions::startLabel): the window asks
// first and passes the answers in (reports/ReportPrint.h); galloran-print and the meal
// runs never ask.
//
// A build writes the values to "KSK-param.txt" and the template's working files into a
// working folder of its own (WorkFolder, in the user's temporary folder; removed when
// the build's PreparedReport goes), splices the values into the template's SQL text at
// its declared positions, runs the text's statement lines and then its query, and builds
// the pages from the rows and the layout.
//
// Errors reach the caller as exceptions: DbError for the database, ReportNotFoundError
// (reports/core/ReportDeclarations.h) when no row has the name, ReportError
// (reports/engine/ReportError.h) for the rest (an unreadable working file or layout, a
// script error, a bad parameter position, a question the template asks and nobody
// answered).
#include "data/MemoryTable.h"
#include "reports/engine/Layout.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Pipelines.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>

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

// The answer to the date-range question of a template whose parameter slots 1 and 2
// carry date-shaped defaults (ParamDeclarations::askDateRange): the chosen dates, or
// nothing when the person cancelled. The values spliced into the SQL text come from
// P1..P10 either way.
struct DateRangeAnswer {
    std::optional<std::pair<QDate, QDate>> range;
};

// What a person answered before the build.
struct ReportAnswers {
    // Required for a template that asks for a date range: without it the build stops
    // with a ReportError naming the template.
    std::optional<DateRangeAnswer> dateRange;
};

// The report of a template built: the row printed, the number of rows, the pages and the
// layout they were built from.
struct BuiltReport {
    QString name; // the row printed (the per-computer variant when there is one)
    int rows = 0; // rows of the report data
    PageModel pages;
    ReportLayout layout; // the loaded layout
    MemoryTable data;    // the rows the pages were built from
};

// One template printed with several sets of values, as a run prints it for ward after
// ward. Preparing does once what does not depend on the values: the pictures of the
// previous print deleted, the row found (or this computer's variant), the first values
// written to "KSK-param.txt", the declarations read, the working files written and the
// SQL text read. Each build then does what a print does with its values:
// "KSK-param.txt" (when the values changed), the splice, the statement lines, the report
// query, "report.cds" and the pages, with one report data module and one script engine
// for all builds: the layout's script runs at the first build, its beforeOpenData() at
// every build. The working files lie in a folder of the prepared report's own, removed
// with it. Throws as described above (ReportNotFoundError from the constructor when no
// row has the name).
class PreparedReport
{
    Q_DISABLE_COPY_MOVE(PreparedReport)
public:
    explicit PreparedReport(const QString& ReportName, const QStringList& firstValues = {});
    ~PreparedReport();

    // The prepared report, or null when no row has the name (the pictures of the previous
    // print are deleted either way). Throws as the constructor otherwise.
    static std::unique_ptr<PreparedReport> prepareIfFound(const QString& ReportName,
                                                          const QStringList& firstValues);

    const QString& name() const; // the row printed (the per-computer variant when there is one)
    const QString& workFolder() const; // the working files' folder, ending with "/"
    // The template asks for a date range: slots 1 and 2 carry date-shaped defaults.
    bool asksDateRange() const;

    // load() then paginate().
    BuiltReport build(const QStringList& values, const BuildOptions& options = {},
                      const ReportAnswers& answers = {});

    // The two halves of a build, for a caller that asks its questions between them (the
    // window's print asks for the first label once it knows there are rows):
    // load() writes the values, runs the statement lines and the report query and returns
    // the number of rows; layout() is the template's layout (loaded once); paginate()
    // builds the pages of the rows loaded last.
    int load(const QStringList& values, const ReportAnswers& answers = {});
    const ReportLayout& layout();
    BuiltReport paginate(const BuildOptions& options = {});

private:
    struct Impl;
    PreparedReport();
    std::unique_ptr<Impl> d;
};

// A template built once with the values P1..P10 (`values`, missing ones empty), as
// PreparedReport::build does.
BuiltReport BuildReportWithParam(const QString& ReportName, const QStringList& values,
                                 const BuildOptions& options = {},
                                 const ReportAnswers& answers = {});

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

} // namespace galloran
