/*
 * Implements the report functions that query the database, plus the conversions that turn a query
 * value into the text, date-time, integer or double a script expects. ReportValueToInteger falls
 * back on ReportValueToDouble, which uses ReportValueToDateTime for date values, and each failed
 * conversion throws std::runtime_error through cannotConvert. The single-value functions go
 * through firstValueOr, which turns any failure into a fixed fallback. The other functions are not
 * wrapped in a catch, so their database errors propagate.
 */
#include "reports/core/functions/QueryFunctions.h"

#include "data/QueryHelpers.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ScriptEngine.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace galloran
{

namespace
{

using Result = std::optional<QVariant>;

const FunctionCategory kString = FunctionCategory::String;

[[noreturn]] void cannotConvert(const QVariant& value, const char* type)
{
    // Throws a plain std::runtime_error, not a ReportError; firstValueOr catches it like any other
    // failure.
    throw std::runtime_error(QStringLiteral("Could not convert \"%1\" into %2")
                                 .arg(ValueText(value), QLatin1String(type))
                                 .toStdString());
}

bool isDateLike(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

bool isText(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

// Days since the zero date, with the time of day as the fraction.
double daySerial(const QDateTime& value)
{
    // For the day after the zero date at 12:00, the result is 1 + 43200000 / 86400000 = 1.5. Dates
    // before the zero date give negative whole days.
    const QDateTime zero = ZeroDateTime();
    return double(zero.date().daysTo(value.date())) +
           value.time().msecsSinceStartOfDay() / 86400000.0;
}

int roundToInteger(double value, const QVariant& original)
{
    // Halves go to the even neighbour, as the desktop's variant conversion rounds.
    const double rounded = std::nearbyint(value);
    // The range is checked after rounding: 2147483647.4 still fits, while 2147483647.5 rounds to
    // the even 2147483648 and throws.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min() ||
        rounded > std::numeric_limits<int>::max())
        cannotConvert(original, "Integer");
    return int(rounded);
}

// The value of the first column of the first row of `sql`, converted; `fallback` when
// there is no row, the value is NULL, the query fails or the value does not convert.
template <typename Convert>
Result firstValueOr(const QString& sql, Convert convert, const QVariant& fallback)
{
    // Catching everything turns a failed query, a failed conversion and a NULL alike into the
    // fallback, so a script gets the same value for a real zero and for a failure.
    try {
        const QVariant value = GetSQLVariantData(sql);
        if (IsNullValue(value))
            return fallback;
        return QVariant(convert(value));
    } catch (...) {
        return fallback;
    }
}

// ChangeDBPipeLineLinknSQL: refills the link pipeline n of the report being built.
FunctionBody fillLinkPipeline(int n)
{
    return [n](FunctionCall& call) -> Result {
        const QString name = QStringLiteral("DBPipeLineLink%1").arg(n);
        // The table is found through the script that made the call, so only a script running with
        // a pipeline set that holds DBPipeLineLinkn can fill it; any other call throws.
        MemoryTable* table = call.script && call.script->pipelines()
                                 ? call.script->pipelines()->find(name)
                                 : nullptr;
        if (!table)
            throw ReportError(
                QStringLiteral("there is no report print in progress with the pipeline \"%1\"")
                    .arg(name));
        // Clearing first means the pipeline holds only this query's rows.
        table->clear();
        GetSQLData(call.args.at(0).toString(), *table);
        table->clearChanges();
        // Like a data set just opened: the first row is current.
        call.script->setCurrentRecord(name, table->rowCount() > 0 ? 0 : -1);
        return QString();
    };
}

} // namespace

MemoryTable& ReportCDS()
{
    // One table for the whole program, separate from the ReportCDS member of TRBuilderDM;
    // ChangeReportSQL refills this one.
    static MemoryTable table;
    return table;
}

QDateTime ReportValueToDateTime(const QVariant& value)
{
    if (IsNullValue(value))
        return ZeroDateTime();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(ZeroDateTime().date(), value.toTime());
    default:
        break;
    }
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        // Formats are tried in order and the first valid one wins. Text matching none of them is
        // tried as a bare HH:mm:ss time on the zero date, and otherwise throws.
        for (const char* format :
             {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
            if (dt.isValid())
                return dt;
        }
        const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            return QDateTime(ZeroDateTime().date(), time);
        cannotConvert(value, "Date");
    }
    bool ok = false;
    const double serial = value.toDouble(&ok);
    // Numbers count days from the zero date, with the fraction as the time of day, limited to
    // three million days either way.
    if (!ok || !std::isfinite(serial) || std::fabs(serial) > 3e6)
        cannotConvert(value, "Date");
    const double days = std::trunc(serial);
    // The fraction is taken without its sign, so -1.25 gives the day before the zero date at
    // 06:00. The cap turns 0.9999999999, whose milliseconds round to 86400000, into 23:59:59.999
    // instead of an invalid time.
    const qint64 ms = std::llround(std::fabs(serial - days) * 86400000.0);
    return QDateTime(ZeroDateTime().date().addDays(qint64(days)),
                     QTime::fromMSecsSinceStartOfDay(int(qMin<qint64>(ms, 86399999))));
}

double ReportValueToDouble(const QVariant& value)
{
    if (IsNullValue(value))
        return 0;
    // Date and time values become day serials; a bare time lands on the zero date and so gives
    // only its fraction.
    if (isDateLike(value))
        return daySerial(ReportValueToDateTime(value));
    bool ok = false;
    // " 12.5 " gives 12.5. Text that does not read as a number throws, and so do infinities and
    // NaN.
    const double number =
        isText(value) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        cannotConvert(value, "Double");
    return number;
}

int ReportValueToInteger(const QVariant& value)
{
    if (IsNullValue(value))
        return 0;
    if (!isDateLike(value) && !isText(value)) {
        bool ok = false;
        const qlonglong whole = value.toLongLong(&ok);
        const int id = value.metaType().id();
        // Whole-number types return directly after a range check. Doubles and floats skip this
        // branch so that they are rounded below rather than truncated.
        if (ok && id != QMetaType::Double && id != QMetaType::Float) {
            if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
                cannotConvert(value, "Integer");
            return int(whole);
        }
    }
    if (isText(value)) {
        bool ok = false;
        // Text is read as a whole number first. "2.5" fails here, goes through ReportValueToDouble
        // to roundToInteger, and gives 2.
        const qlonglong whole = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
                cannotConvert(value, "Integer");
            return int(whole);
        }
    }
    // Dates also arrive here: a date at 18:00 is its day serial plus 0.75, which rounds up to the
    // next day's number.
    return roundToInteger(ReportValueToDouble(value), value);
}

ReportFunctionGroup QueryReportFunctions()
{
    ReportFunctionGroup group = {
        {QStringLiteral("TmyGetSQLStringFunction"), kString,
         QStringLiteral("function GetSQLStringData(sql:string): string;"),
         [](FunctionCall& call) -> Result {
             return firstValueOr(
                 call.args.at(0).toString(), [](const QVariant& v) { return ValueText(v); },
                 QString());
         }},
        {QStringLiteral("TmyGetSQLDateFunction"), FunctionCategory::DateTime,
         QStringLiteral("function GetSQLDateData(sql:string): TDateTime;"),
         [](FunctionCall& call) -> Result {
             // ReportValueToDateTime throws for unreadable text, and firstValueOr turns that into
             // the zero date-time.
             return firstValueOr(call.args.at(0).toString(), ReportValueToDateTime, ZeroDateTime());
         }},
        {QStringLiteral("TmyGetSQLIntegerFunction"), FunctionCategory::Math,
         QStringLiteral("function GetSQLIntegerData(sql:string): Integer;"),
         [](FunctionCall& call) -> Result {
             return firstValueOr(call.args.at(0).toString(), ReportValueToInteger, 0);
         }},
        {QStringLiteral("TmyGetSQLDoubleFunction"), FunctionCategory::Math,
         QStringLiteral("function GetSQLDoubleData(sql:string): Double;"),
         [](FunctionCall& call) -> Result {
             return firstValueOr(call.args.at(0).toString(), ReportValueToDouble, 0.0);
         }},
        {QStringLiteral("TmyGetSQLSubQueryDataFunction"), kString,
         QStringLiteral("function GetSQLSubQueryData(sql:string): string;"),
         [](FunctionCall& call) -> Result {
             return GetSQLSubQueryData(call.args.at(0).toString());
         }},
        {QStringLiteral("TmyChangeReportSQLFunction"), kString,
         QStringLiteral("function ChangeReportSQL(sql:string): string;"),
         [](FunctionCall& call) -> Result {
             MemoryTable& table = ReportCDS();
             table.clear();
             GetSQLData(call.args.at(0).toString(), table);
             table.clearChanges();
             return QString();
         }},
    };
    // Adds ChangeDBPipeLineLink1SQL through ChangeDBPipeLineLink10SQL, each capturing its own n;
    // their class names leave out the word Link.
    for (int n = 1; n <= 10; ++n)
        group.append(
            {QStringLiteral("TmyChangeDBPipeLine%1SQLFunction").arg(n), kString,
             QStringLiteral("function ChangeDBPipeLineLink%1SQL(sql:string): string;").arg(n),
             fillLinkPipeline(n)});
    group.append({QStringLiteral("TmyHospitalNameFunction"), kString,
                  QStringLiteral("function HospitalName: string;"), [](FunctionCall&) -> Result {
                      // Gives the hospitalname of the first row of opdconfig, or the empty text
                      // when there is no row.
                      return firstValueOr(
                          QStringLiteral("select hospitalname from opdconfig"),
                          [](const QVariant& v) { return ValueText(v); }, QString());
                  }});
    group.append({QStringLiteral("TmyGetListFromQueryFunction"), kString,
                  QStringLiteral("function GetListFromQuery(sql:string): string;"),
                  [](FunctionCall& call) -> Result {
                      QString text;
                      // Every value is followed by CR LF, so a and b give "a\r\nb\r\n", and an
                      // empty result gives the empty text.
                      for (const QString& value : GetSQLStringList(call.args.at(0).toString()))
                          text += value + QStringLiteral("\r\n");
                      return text;
                  }});
    return group;
}

void RegisterQueryReportFunctions(FunctionRegistry& registry)
{
    AddReportFunctionGroup(registry, QueryReportFunctions());
}

} // namespace galloran
