#pragma once
// Report functions about the print and its context: the values passed to the print,
// the signed-in user, patients (search and address) and the signers' names.
#include "reports/functions/ReportFunctionGroup.h"

#include <QStringList>
#include <optional>

namespace galloran
{

// GetUserParameter, GetCurrentUser, SearchOPDPatient, SearchIPDPatient,
// GetPatientAddress, HospitalDirector, DrugDepCheif, DrugStockCheif, GetOnlineID.
ReportFunctionGroup ContextReportFunctions();
void RegisterContextReportFunctions(FunctionRegistry& registry = functionRegistry());

// The lines of "KSK-param.txt" in the temporary folder (code page 874; CR LF, LF or CR
// end a line; a final line break adds no empty line). Nothing when the file is missing.
std::optional<QStringList> ReadUserParameters();

// Line `index` (from 0) of "KSK-param.txt": the print's value P(index+1). The empty
// text when the file is missing; throws ReportError for an index outside its lines.
QString GetUserParameter(int index);

} // namespace galloran
