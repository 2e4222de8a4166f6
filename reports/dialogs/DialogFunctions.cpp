/*
 * Gives the functions that ask the user their window bodies. DialogReportFunctions starts from the
 * entries of AskingReportFunctions and replaces each body with the one in a table keyed by
 * function name. Class names, categories and signatures therefore stay those of the core group,
 * and a name missing from the table gets an empty FunctionBody from QHash::value. The range
 * functions return only whether the user pressed OK. storeRange writes the chosen values back into
 * the script's own arguments.
 */
#include "reports/dialogs/DialogFunctions.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/core/functions/AskingFunctions.h"
#include "reports/dialogs/ReportDialogs.h"
#include "search/PatientSearchForm.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QHash>
#include <QInputDialog>
#include <QJSEngine>

namespace galloran
{

namespace
{

using Result = std::optional<QVariant>;

// Hands the two chosen date-times to the script: into two Date arguments (their times
// are set), or into the properties date1 and date2 of an object argument.
void storeRange(FunctionCall& call, const QDateTime& first, const QDateTime& second)
{
    // QList::value gives an undefined QJSValue when the script passed fewer arguments, so neither
    // branch below matches and nothing is stored.
    const QJSValue a = call.rawArgs.value(0);
    const QJSValue b = call.rawArgs.value(1);
    // The Date objects are changed in place by calling their own setTime with milliseconds since
    // the epoch; the second one is set only when it is a Date too.
    if (a.isDate()) {
        const auto setTime = [](QJSValue date, const QDateTime& value) {
            if (date.isDate())
                date.property(QStringLiteral("setTime"))
                    .callWithInstance(date, {double(value.toMSecsSinceEpoch())});
        };
        setTime(a, first);
        setTime(b, second);
    } else if (a.isObject() && !a.isArray() && !a.isCallable()) {
        QJSValue target = a;
        target.setProperty(QStringLiteral("date1"), call.engine->toScriptValue(first));
        target.setProperty(QStringLiteral("date2"), call.engine->toScriptValue(second));
    }
}

} // namespace

QString AskInputQuery(const QString& title, const QString& label)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The text is cleared so that every call opens on an empty box.
    dialog.setTextValue(QString());
    if (ExecModal(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

QString QuotedItemList(const QStringList& items)
{
    QString result;
    for (const QString& item : items) {
        // A comma goes before every item but the first: the items a and b give "a","b".
        if (!result.isEmpty())
            result += QLatin1Char(',');
        result += QLatin1Char('"') + item + QLatin1Char('"');
    }
    return result;
}

ReportFunctionGroup DialogReportFunctions()
{
    const QHash<QString, FunctionBody> bodies = {
        {QStringLiteral("GetPickupList"),
         [](FunctionCall& call) -> Result { return GetPickupList(call.args.at(0).toString()); }},
        {QStringLiteral("InputQuery"),
         [](FunctionCall& call) -> Result {
             return AskInputQuery(call.args.at(0).toString(), call.args.at(1).toString());
         }},
        {QStringLiteral("GetDateRangeDialog"),
         [](FunctionCall& call) -> Result {
             const QDate today = Today();
             // The dialog opens on the thirty days before today through today.
             const auto range = AskDateRange(today.addDays(-30), today);
             if (!range)
                 return false; // the arguments stay as they were
             // Both dates get midnight as their time, so a Date argument ends up at the start of
             // its day.
             storeRange(call, QDateTime(range->first, QTime(0, 0)),
                        QDateTime(range->second, QTime(0, 0)));
             return true;
         }},
        {QStringLiteral("GetDateTimeRangeDialog"),
         [](FunctionCall& call) -> Result {
             const QDate today = Today();
             const auto range = AskDateTimeRange(today.addDays(-30), today);
             if (!range)
                 return std::nullopt; // Cancel stores no result: the engine gives false
             storeRange(call, range->first, range->second);
             return true;
         }},
        {QStringLiteral("GetMultipleList"),
         [](FunctionCall& call) -> Result {
             // The query fills a local table; only the text of its first column becomes entries,
             // and a result with no columns gives an empty list.
             MemoryTable rows;
             GetSQLData(call.args.at(0).toString(), rows);
             QStringList items;
             if (rows.columnCount() > 0)
                 for (int r = 0; r < rows.rowCount(); ++r)
                     items << rows.text(r, 0);
             return QuotedItemList(AskMultiple(items));
         }},
        {QStringLiteral("SearchOPDPatient"),
         [](FunctionCall&) -> Result { return GetPatientHNFromSearch(); }},
    };
    // Starting from the core group keeps each entry's order and metadata identical to the core
    // declarations.
    ReportFunctionGroup group = AskingReportFunctions();
    for (ReportFunctionEntry& e : group)
        e.body = bodies.value(ReportFunctionName(e.signatureText));
    return group;
}

void RegisterDialogReportFunctions(FunctionRegistry& registry)
{
    // GetPickupList reaches its dialog through the query helpers' provider.
    InstallReportDialogs();
    AddReportFunctionGroup(registry, DialogReportFunctions());
}

} // namespace galloran
