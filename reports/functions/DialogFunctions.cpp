/*
 * Report functions that open dialogs while a report runs: a pick list and a multiple-choice list
 * filled by an SQL query, a free-text question, and two date-range pickers. Each entry pairs a
 * registered name, a category, a Pascal-style signature text and a lambda that reads call.args and
 * returns a value or nothing. The range pickers write the chosen dates back into the script's own
 * arguments through storeRange, and their return value only tells whether the user confirmed.
 * RegisterDialogReportFunctions adds the whole group to a registry.
 */
#include "reports/functions/DialogFunctions.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QInputDialog>
#include <QJSEngine>

namespace galloran
{

namespace
{

using Result = std::optional<QVariant>;

const FunctionCategory kString = FunctionCategory::String;

// Hands the two chosen date-times to the script: into two Date arguments (their times
// are set), or into the properties date1 and date2 of an object argument.
void storeRange(FunctionCall& call, const QDateTime& first, const QDateTime& second)
{
    const QJSValue a = call.rawArgs.value(0);
    const QJSValue b = call.rawArgs.value(1);
    if (a.isDate()) {
        // setTime is called on the script's own Date objects, so the caller sees the new values; a
        // second argument that is not a Date is left as it is.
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
    // The dialog starts empty and is parented to the active window, which may be none; Cancel
    // gives the empty text, the same as accepting empty input.
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(QString());
    if (ExecModal(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

// Example: ["a","b"] gives "a","b" with each item in double quotes; items are not escaped, and an
// empty list gives the empty text.
QString QuotedItemList(const QStringList& items)
{
    QString result;
    for (const QString& item : items) {
        if (!result.isEmpty())
            result += QLatin1Char(',');
        result += QLatin1Char('"') + item + QLatin1Char('"');
    }
    return result;
}

ReportFunctionGroup DialogReportFunctions()
{
    return {
        {QStringLiteral("TmyGetPickupListFunction"), kString,
         QStringLiteral("function GetPickupList(sql:string): string;"),
         [](FunctionCall& call) -> Result { return GetPickupList(call.args.at(0).toString()); }},
        {QStringLiteral("TmyInputQueryFunction"), kString,
         QStringLiteral("function InputQuery(title,label:string): string;"),
         [](FunctionCall& call) -> Result {
             return AskInputQuery(call.args.at(0).toString(), call.args.at(1).toString());
         }},
        {QStringLiteral("TmyGetDateRangeDialogFunction"), kString,
         QStringLiteral("function GetDateRangeDialog(date1,date2:TDateTime): boolean;"),
         [](FunctionCall& call) -> Result {
             const QDate today = Today();
             // Both range pickers open on the thirty days that end today.
             const auto range = AskDateRange(today.addDays(-30), today);
             if (!range)
                 return false; // the arguments stay as they were
             // The date-only picker stores both ends at midnight.
             storeRange(call, QDateTime(range->first, QTime(0, 0)),
                        QDateTime(range->second, QTime(0, 0)));
             return true;
         }},
        {QStringLiteral("TmyGetDateTimeRangeDialogFunction"), kString,
         QStringLiteral("function GetDateTimeRangeDialog(date1,date2:TDateTime): boolean;"),
         [](FunctionCall& call) -> Result {
             const QDate today = Today();
             const auto range = AskDateTimeRange(today.addDays(-30), today);
             if (!range)
                 return std::nullopt; // Cancel stores no result: the engine gives false
             storeRange(call, range->first, range->second);
             return true;
         }},
        {QStringLiteral("TmyGetMultipleList"), kString,
         QStringLiteral("function GetMultipleList(sql:string): string;"),
         [](FunctionCall& call) -> Result {
             MemoryTable rows;
             GetSQLData(call.args.at(0).toString(), rows);
             QStringList items;
             // Only the first column of the query's rows becomes the list; a result with no
             // columns gives an empty list.
             if (rows.columnCount() > 0)
                 for (int r = 0; r < rows.rowCount(); ++r)
                     items << rows.text(r, 0);
             // The chosen items come back as one quoted, comma-separated text.
             return QuotedItemList(AskMultiple(items));
         }},
    };
}

void RegisterDialogReportFunctions(FunctionRegistry& registry)
{
    AddReportFunctionGroup(registry, DialogReportFunctions());
}

} // namespace galloran
