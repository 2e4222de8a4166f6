#pragma once
// Report functions about the print and its context: the values passed to the print,
// the signed-in user, patients (address) and the signers' names. (SearchOPDPatient
// opens the patient search: it is one of the functions that ask, AskingFunctions.h.)
#include "reports/core/functions/ReportFunctionGroup.h"

#include <QStringList>
#include <optional>

namespace galloran
{

// GetUserParameter, GetCurrentUser, SearchIPDPatient, GetPatientAddress,
// HospitalDirector, DrugDepCheif, DrugStockCheif, GetOnlineID.
ReportFunctionGroup ContextReportFunctions();
void RegisterContextReportFunctions(FunctionRegistry& registry = functionRegistry());

// While one lives, GetUserParameter reads "KSK-param.txt" in `folder`: the working folder
// of the print being built (a print writes its values there). The previous folder comes
// back when it goes, so a print started inside another print's build (from a dialog's
// event loop) leaves the outer print reading its own values again. Without one, the file
// in the user's temporary folder is read.
class UserParameterFolder
{
    Q_DISABLE_COPY_MOVE(UserParameterFolder)
public:
    explicit UserParameterFolder(const QString& folder);
    ~UserParameterFolder();
    // The folder GetUserParameter reads now, ending with "/".
    static QString current();

private:
    QString m_previous;
};

// The lines of "KSK-param.txt" in UserParameterFolder::current() (code page 874; CR LF, LF or CR
// end a line; a final line break adds no empty line). Nothing when the file is missing.
std::optional<QStringList> ReadUserParameters();

// Line `index` (from 0) of "KSK-param.txt": the print's value P(index+1). The empty
// text when the file is missing; throws ReportError for an index outside its lines.
QString GetUserParameter(int index);

} // namespace galloran
