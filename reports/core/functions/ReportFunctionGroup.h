#pragma once
// A group of report functions as the engine registers them: class name, category,
// signature text and body of each. Every group has an entry point that lists its
// functions and one that registers them; RegisterReportFunctions() (ReportFunctions.h)
// registers all groups together in the library's fixed order.
#include "reports/engine/FunctionRegistry.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace galloran
{

struct ReportFunctionEntry {
    QString className;
    FunctionCategory category = FunctionCategory::String;
    QString signatureText;
    FunctionBody body;
};

using ReportFunctionGroup = QVector<ReportFunctionEntry>;

// Registers the group's functions in the group's own order.
void AddReportFunctionGroup(FunctionRegistry& registry, const ReportFunctionGroup& group);

// The function name a signature text declares ("function Name(...): T;"); empty when
// the text cannot be read.
QString ReportFunctionName(const QString& signatureText);

// The date-time 0 of the stored layouts: 30 December 1899, midnight (day numbers count
// from it).
QDateTime ZeroDateTime();

} // namespace galloran
