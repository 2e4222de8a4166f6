#pragma once
// Preparation of a report template's parameters before a print.
//
// A template row of `reporttemplate` declares up to ten parameters in its `sqlparam`
// column: entries separated by ":", each entry "description^position^default", the
// position being "start-length" of the span in the template's SQL text. A print creates
// a TReportPrintForm, calls PrepareReport(name), reads ReportParamList() and uses the
// holder's SqlEdit as the editable copy of the SQL text, then frees the holder.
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

// Thrown by PrepareReport when no template row has the name. Its message is
// "Report Not Found " + name. Derives from DbError so that callers catching database
// failures see it too.
class ReportNotFoundError : public DbError
{
public:
    using DbError::DbError;
};

// Non-visual holder of the parameter preparation (never shown).
class TReportPrintForm
{
    Q_DISABLE_COPY_MOVE(TReportPrintForm)
public:
    TReportPrintForm() = default;

    // Reads the declarations of the template `reportName` into ReportParamList() and,
    // when slots 1 and 2 are both date-shaped, asks the date-range question (the
    // answer is not used). Throws ReportNotFoundError when no row has the name (the
    // list then keeps its previous entries); database failures throw DbError.
    void PrepareReport(const QString& reportName);

    // The editable copy of the report's SQL text (CR LF line breaks, offsets from 0).
    QString SqlEdit;
};

} // namespace galloran
