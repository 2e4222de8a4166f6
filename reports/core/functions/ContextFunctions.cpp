/*
 * Serves the report functions that read the print's context: the values in "KSK-param.txt", the
 * signed-in login name and a patient's address. UserParameterFolder sets the program-wide folder
 * that ReadUserParameters looks in and restores the previous one when it goes, so nested folders
 * unwind in reverse order. GetUserParameter rereads the whole file on every call.
 * ContextReportFunctions bundles the functions, and RegisterContextReportFunctions adds them to a
 * registry.
 */
#include "reports/core/functions/ContextFunctions.h"

#include "data/IniFile.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "data/Workstation.h"
#include "reports/engine/ReportError.h"

#include <QFile>

namespace galloran
{

namespace
{

using Result = std::optional<QVariant>;

const FunctionCategory kString = FunctionCategory::String;

const QString kParamFile = QStringLiteral("KSK-param.txt");

// Functions kept for layouts that call them: they do nothing and store no result.
FunctionBody storesNothing()
{
    // std::nullopt is the no-result answer, whereas SearchIPDPatient and GetOnlineID hand back the
    // empty text as their result.
    return [](FunctionCall&) -> Result { return std::nullopt; };
}

QString& parameterFolder()
{
    static QString folder;
    return folder;
}

} // namespace

// Saves the folder in force before overwriting it, so the destructor can put it back even when it
// was empty.
UserParameterFolder::UserParameterFolder(const QString& folder) : m_previous(parameterFolder())
{
    parameterFolder() = folder;
}

UserParameterFolder::~UserParameterFolder()
{
    parameterFolder() = m_previous;
}

QString UserParameterFolder::current()
{
    // An empty folder means no UserParameterFolder is alive, so the user's temporary folder is
    // read.
    return parameterFolder().isEmpty() ? GetTempDir() : parameterFolder();
}

std::optional<QStringList> ReadUserParameters()
{
    QFile file(UserParameterFolder::current() + kParamFile);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Cannot open the file %1: %2").arg(file.fileName(), file.errorString()));
    const QString text = IniFile::fromCodePage874(file.readAll());
    QStringList lines;
    qsizetype start = 0;
    // CR LF counts as one break and blank lines between breaks are kept. "a\r\nb\rc\n" gives a, b
    // and c, with no fourth line because start reaches the end. "a\n\nb" gives a, an empty line
    // and b.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString GetUserParameter(int index)
{
    const auto lines = ReadUserParameters();
    if (!lines)
        return QString();
    // An index past the end throws rather than giving empty text: with three lines, index 3 is an
    // error, while a missing file makes every index empty.
    if (index < 0 || index >= lines->size())
        throw ReportError(QStringLiteral("List index out of bounds (%1): %2 has %3 lines")
                              .arg(index)
                              .arg(kParamFile)
                              .arg(lines->size()));
    return lines->at(index);
}

ReportFunctionGroup ContextReportFunctions()
{
    return {
        {QStringLiteral("TmyGetUserParameterFunction"), kString,
         QStringLiteral("function GetUserParameter(i:integer): string;"),
         [](FunctionCall& call) -> Result { return GetUserParameter(call.args.at(0).toInt()); }},
        {QStringLiteral("TmyGetCurrentUserFunction"), kString,
         QStringLiteral("function GetCurrentUser: string;"),
         [](FunctionCall&) -> Result { return session().LoginName; }},
        {QStringLiteral("TmySearchIPDPatientFunction"), kString,
         QStringLiteral("function SearchIPDPatient: string;"),
         [](FunctionCall&) -> Result { return QString(); }},
        {QStringLiteral("TmyGetPatientAddressFunction"), kString,
         QStringLiteral("function GetPatientAddress(hn:string): string;"),
         [](FunctionCall& call) -> Result {
             return galloran::GetPatientAddress(call.args.at(0).toString());
         }},
        {QStringLiteral("TmyHospitalDirectorFunction"), kString,
         QStringLiteral("function HospitalDirector(x:string): string;"), storesNothing()},
        {QStringLiteral("TmyDrugDepCheifFunction"), kString,
         QStringLiteral("function DrugDepCheif(x:string): string;"), storesNothing()},
        {QStringLiteral("TmyDrugStockCheifFunction"), kString,
         QStringLiteral("function DrugStockCheif(x:string): string;"), storesNothing()},
        {QStringLiteral("TmyGetOnlineIDFunction"), kString,
         QStringLiteral("function GetOnlineID: string;"),
         // The sign-in records no online-session id.
         [](FunctionCall&) -> Result { return QString(); }},
    };
}

void RegisterContextReportFunctions(FunctionRegistry& registry)
{
    AddReportFunctionGroup(registry, ContextReportFunctions());
}

} // namespace galloran
