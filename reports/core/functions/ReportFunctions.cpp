/*
 * Implements the helpers every report function group uses and the registration of the whole
 * library. RegisterReportFunctions first collects the entries of the four groups in a table keyed
 * by the name read from each signature text. It then gives the asking functions any body the
 * registry already holds for them. Finally it builds a new registry in the order of
 * ReportFunctionOrder, appends the functions only the caller's registry has, and replaces the
 * caller's registry with it.
 */
#include "reports/core/functions/ReportFunctions.h"

#include "reports/core/functions/AskingFunctions.h"
#include "reports/core/functions/ContextFunctions.h"
#include "reports/core/functions/QueryFunctions.h"
#include "reports/core/functions/TextFunctions.h"
#include "reports/engine/ReportError.h"

#include <QHash>

namespace galloran
{

void AddReportFunctionGroup(FunctionRegistry& registry, const ReportFunctionGroup& group)
{
    for (const ReportFunctionEntry& e : group)
        registry.add(e.className, e.category, e.signatureText, e.body);
}

// When parsing fails the name is empty; in RegisterReportFunctions such entries share the empty
// key, and the order list never looks them up.
QString ReportFunctionName(const QString& signatureText)
{
    const auto signature = FunctionSignature::parse(signatureText);
    return signature ? signature->name : QString();
}

QDateTime ZeroDateTime()
{
    // QTime(0, 0) with the default time spec gives local midnight, so the value has no time part.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

const QStringList& ReportFunctionOrder()
{
    // The static local is built once on the first call; every later call returns the same list by
    // reference.
    static const QStringList order = [] {
        QStringList names = {
            QStringLiteral("FormatThaiDate"),     QStringLiteral("ThaiDay"),
            QStringLiteral("ISO2Date"),           QStringLiteral("ThaiMoney"),
            QStringLiteral("GetUserParameter"),   QStringLiteral("GetSQLStringData"),
            QStringLiteral("GetCurrentUser"),     QStringLiteral("GetSQLDateData"),
            QStringLiteral("GetSQLIntegerData"),  QStringLiteral("GetSQLDoubleData"),
            QStringLiteral("GetSQLSubQueryData"), QStringLiteral("GetPickupList"),
            QStringLiteral("InputQuery"),         QStringLiteral("ChangeReportSQL"),
        };
        // Adds ChangeDBPipeLineLink1SQL through ChangeDBPipeLineLink10SQL directly after
        // ChangeReportSQL, which brings the list to 14 + 10 + 16 = 40 names.
        for (int n = 1; n <= 10; ++n)
            names << QStringLiteral("ChangeDBPipeLineLink%1SQL").arg(n);
        names << QStringList{
            QStringLiteral("GetDateRangeDialog"), QStringLiteral("GetDateTimeRangeDialog"),
            QStringLiteral("ThaiMonth"),          QStringLiteral("ThaiYear"),
            QStringLiteral("HospitalName"),       QStringLiteral("SearchOPDPatient"),
            QStringLiteral("SearchIPDPatient"),   QStringLiteral("GetPatientAddress"),
            QStringLiteral("GetListFromQuery"),   QStringLiteral("HospitalDirector"),
            QStringLiteral("DrugDepCheif"),       QStringLiteral("DrugStockCheif"),
            QStringLiteral("UUDecode"),           QStringLiteral("GetThaiAge"),
            QStringLiteral("GetMultipleList"),    QStringLiteral("GetOnlineID"),
        };
        return names;
    }();
    return order;
}

void RegisterReportFunctions(FunctionRegistry& registry)
{
    // insert replaces an earlier entry of the same name, so if two groups declared one name, the
    // later group in this list would win.
    QHash<QString, ReportFunctionEntry> byName;
    for (const ReportFunctionGroup& group : {TextReportFunctions(), QueryReportFunctions(),
                                             AskingReportFunctions(), ContextReportFunctions()})
        for (const ReportFunctionEntry& e : group)
            byName.insert(ReportFunctionName(e.signatureText), e);
    // A function that asks keeps the dialog the window program gave it.
    for (const ReportFunctionEntry& e : AskingReportFunctions()) {
        const QString name = ReportFunctionName(e.signatureText);
        if (const ReportFunction* registered = registry.find(name))
            byName[name].body = registered->body;
    }

    // Rebuilt from empty so that the order is the library's even when some of the
    // functions were registered before.
    FunctionRegistry ordered;
    for (const QString& name : ReportFunctionOrder()) {
        const auto it = byName.constFind(name);
        // The throw comes before the caller's registry is assigned, so a name without an entry
        // leaves that registry exactly as it was.
        if (it == byName.constEnd())
            throw ReportError(QStringLiteral("Report function %1 has no implementation").arg(name));
        ordered.add(it->className, it->category, it->signatureText, it->body);
    }
    // Functions known only to the caller's registry follow the forty in that registry's order;
    // names already placed are skipped.
    for (const ReportFunction& f : registry.functions())
        if (!ordered.find(f.name))
            ordered.add(f.className, f.category, f.signatureText, f.body);
    // The whole registry is replaced in one assignment at the end, after every lookup has
    // succeeded.
    registry = ordered;
}

} // namespace galloran
