#pragma once
// Turns a layout and its data pipelines into pages of positioned primitives.
//
// Order on the page: the title band (first page only, at the top), the page header,
// then for the main pipeline's rows the group headers (outermost first), the detail
// band and the group footers (innermost first), and after the last row the summary
// bands; the page footer sits at the bottom of every page. A band that does not fit
// above the page footer moves to a new page. With a label grid, each row of the main
// pipeline fills one label (the detail band) on the sheet, starting at the start label.
// A sub-report prints after the detail band of every main row: its pipeline is filled by
// its SQL text with that row's values, then its header, one detail per row, its footer.
#include "reports/engine/Layout.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/Pipelines.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace galloran
{

class ScriptEngine;

struct BuildOptions {
    QDateTime printTime;           // Date/DateTime system values; default: galloran::Now()
    QString imageFolder;           // where relative image file names are looked up
    std::optional<int> startLabel; // overrides the layout's (and the script's) start label
    // Called once the script engine exists, before the layout script runs.
    std::function<void(ScriptEngine&)> prepareScript;
    // Runs a sub-report's SQL text (its places already filled) into its pipeline's
    // table, keeping at most `maxRows` rows; returns true when the text had more (those
    // need not be read at all: GetSQLDataUpTo). Without it a layout with a sub-report
    // cannot be printed.
    std::function<bool(const QString& sql, MemoryTable& rows, qsizetype maxRows)> runQuery;
    // A template print (reports/ReportPrint) calls it with the report data its query read,
    // before the pages are built from it: the caller may complete the rows (the kitchen
    // fills each sticker's order fingerprint in) and keeps what the pages showed.
    std::function<void(MemoryTable& rows)> prepareRows;
};

// Runs the layout's script, its beforeOpenData() event, then paginates. Throws
// ReportError for script errors, unknown pipelines and unknown fields.
PageModel BuildReport(const ReportLayout& layout, PipelineSet& pipelines,
                      const BuildOptions& options = {});

// Builds one layout several times, each time with the data then in the pipelines (a run
// that prints the same layout for many wards). The script engine is created and the
// layout's script runs at the first build only; the beforeOpenData() event runs at every
// build, after the pipelines' script objects were reset to the new data. The print time
// (PrintDate and the Date system values) is the first build's for all of them. The
// layout and the pipelines must outlive the builder. Throws as BuildReport.
class ReportBuilder
{
    Q_DISABLE_COPY_MOVE(ReportBuilder)
public:
    ReportBuilder(const ReportLayout& layout, PipelineSet& pipelines);
    ~ReportBuilder();

    PageModel build(const BuildOptions& options = {});

private:
    const ReportLayout& m_layout;
    PipelineSet& m_pipelines;
    QDateTime m_printTime;
    std::unique_ptr<ScriptEngine> m_script;
};

// Paginates with a script engine whose script has already run.
PageModel Paginate(const ReportLayout& layout, PipelineSet& pipelines, ScriptEngine& script,
                   const BuildOptions& options = {});

} // namespace galloran
