#pragma once
// Report functions that read the hospital database: single values, IN lists, text
// lists, the hospital's name, and the data sets a layout fills: the program-wide
// ReportCDS (ChangeReportSQL) and the running print's link pipelines
// "DBPipeLineLink1".."DBPipeLineLink10" (ChangeDBPipeLineLink1SQL..10).
#include "data/MemoryTable.h"
#include "reports/core/functions/ReportFunctionGroup.h"

#include <QVariant>

namespace galloran
{

// GetSQLStringData, GetSQLDateData, GetSQLIntegerData, GetSQLDoubleData,
// GetSQLSubQueryData, ChangeReportSQL, ChangeDBPipeLineLink1SQL..10, HospitalName,
// GetListFromQuery.
ReportFunctionGroup QueryReportFunctions();
void RegisterQueryReportFunctions(FunctionRegistry& registry = functionRegistry());

// The data set ChangeReportSQL fills. No pipeline of a print reads it; it keeps the
// rows until the next ChangeReportSQL.
MemoryTable& ReportCDS();

// Conversions of a query's value as GetSQLDateData, GetSQLIntegerData and
// GetSQLDoubleData make them. Throw std::runtime_error for a value that does not
// convert (the functions then give 0); NULL converts to 0 (the zero date).
QDateTime ReportValueToDateTime(const QVariant& value);
int ReportValueToInteger(const QVariant& value);
double ReportValueToDouble(const QVariant& value);

} // namespace galloran
