#pragma once
// The parameter declarations of a report template.
//
// A template row of `reporttemplate` declares up to ten parameters in its `sqlparam`
// column: entries separated by ":", each entry "description^position^default", the
// position being "start-length" of the span in the template's SQL text. A print reads
// them (ReadReportDeclarations) before it splices its values into the SQL text.
#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace galloran
{

// The prepared parameter list of the last preparation that found its template row: one
// "description:position:default" text per declared slot, in slot order. One list for
// the whole program.
QStringList& ReportParamList();

// The declarations of one `sqlparam` text (null reads like empty).
struct ParamDeclarations {
    QStringList params;        // the entries as they go into ReportParamList()
    bool askDateRange = false; // slots 1 and 2 both carry date-shaped defaults
};
ParamDeclarations ParseParamDeclarations(const QString& sqlparam);

// True for a default written like a date "yyyy-mm-dd": ten characters with "-" as the
// 5th and 8th.
bool IsDateShapedDefault(const QString& value);

// Thrown when no template row has the name. Derives from DbError so that callers catching
// database failures see it too.
class ReportNotFoundError : public DbError
{
public:
    using DbError::DbError;
};

// Reads the declarations of the template `reportName` into ReportParamList() and returns
// them. Asks nothing: whether the template wants a date range is in the result, and the
// window asks it (TReportPrintForm, reports/ReportPrintForm.h). Throws
// ReportNotFoundError "Report Not Found " + name when no row has the name (the list then
// keeps its previous entries); database failures throw DbError.
ParamDeclarations ReadReportDeclarations(const QString& reportName);

} // namespace galloran
