/*
 * Reads a template row's `sqlparam` text into the parameter list and the date-range flag.
 * ParseParamDeclarations reads slots 1 to 10 independently of each other. ReadReportDeclarations
 * fetches the row by name, parses it, and replaces the program-wide list only when the row exists.
 */
#include "reports/core/ReportDeclarations.h"

#include "data/DSDM.h"
#include "data/QueryHelpers.h"

namespace galloran
{

namespace
{
constexpr int MaxParams = 10;
const QString Blank = QStringLiteral(" "); // what GetColonPart gives for a missing part
} // namespace

QStringList& ReportParamList()
{
    static QStringList list;
    return list;
}

bool IsDateShapedDefault(const QString& value)
{
    // Only the shape counts: "abcd-ef-gh" passes as well, with "-" at indexes 4 and 7.
    return value.size() == 10 && value.at(4) == QLatin1Char('-') && value.at(7) == QLatin1Char('-');
}

ParamDeclarations ParseParamDeclarations(const QString& sqlparam)
{
    ParamDeclarations result;
    bool firstIsDate = false;
    bool secondIsDate = false;
    for (int slot = 1; slot <= MaxParams; ++slot) {
        // A missing slot is skipped rather than ending the loop, so later slots are still read and
        // the list can hold fewer entries than the highest slot number.
        QString entry = GetColonPart(sqlparam, slot);
        // A missing entry reads as one blank; an empty entry (two ":" in a row) is
        // still a declared parameter.
        if (entry == Blank)
            continue;
        entry = ReplaceStr(entry, QStringLiteral("^"), QStringLiteral(":"));
        result.params << entry;
        const QString defaultValue = GetColonPart(entry, 3);
        // Only slots 1 and 2 decide the date-range question, so a missing slot 1 leaves the flag
        // false.
        if (slot == 1)
            firstIsDate = IsDateShapedDefault(defaultValue);
        else if (slot == 2)
            secondIsDate = IsDateShapedDefault(defaultValue);
    }
    result.askDateRange = firstIsDate && secondIsDate;
    return result;
}

ParamDeclarations ReadReportDeclarations(const QString& reportName)
{
    bool found = false;
    ParamDeclarations declarations;
    {
        const ScratchTable fcds;
        GetSQLData(QStringLiteral("select * from reporttemplate where name=\"") +
                       SqlText(reportName) + QStringLiteral("\""),
                   *fcds);
        found = fcds->rowCount() > 0;
        if (found) {
            declarations = ParseParamDeclarations(fcds->text(0, QStringLiteral("sqlparam")));
            ReportParamList() = declarations.params;
        }
    }
    if (!found)
        throw ReportNotFoundError(QStringLiteral("Report Not Found ") + reportName);
    return declarations;
}

} // namespace galloran
