/*
 * Builds the text group: each entry pairs a class name and a signature text with a lambda that
 * reads its arguments from the FunctionCall and returns a string. Two helpers do the real work and
 * are exposed for reuse. ThaiAgeText counts years, months and days between two dates.
 * FormatIsoDateText reads day, month and year from an ISO text and passes the date to the shared
 * formatter. The ISO2Date and ThaiMoney bodies catch every exception and give the empty text, so a
 * bad value prints blank rather than stopping the print.
 */
#include "reports/core/functions/TextFunctions.h"

#include "data/DateTimeFormat.h"
#include "thai/ThaiDate.h"

#include <utility>

namespace galloran
{

namespace
{

using Result = std::optional<QVariant>;

const FunctionCategory kString = FunctionCategory::String;

// A date argument; a missing or null date gives nothing.
QDateTime dateArg(const FunctionCall& call, int index)
{
    // QList::value gives a null QVariant for a missing index; its toDateTime is invalid, and the
    // callers test that.
    return call.args.value(index).toDateTime();
}

// ThaiDay, ThaiMonth and ThaiYear ignore their argument and give a fixed word.
FunctionBody fixedWord(const QString& word)
{
    // The word is captured by value, so each body keeps its own copy.
    return [word](FunctionCall&) -> Result { return word; };
}

} // namespace

QString ThaiAgeText(QDate birthDay, QDate visitDay)
{
    // After the swap the earlier date is always treated as the birthday, so the counts below are
    // never negative.
    if (visitDay < birthDay)
        std::swap(birthDay, visitDay);
    const int y1 = birthDay.year(), m1 = birthDay.month(), d1 = birthDay.day();
    const int y2 = visitDay.year(), m2 = visitDay.month(), d2 = visitDay.day();

    int years = y2 - y1;
    int months = 0;
    int days = 0;
    // A visit month before the birth month borrows a year: born day 5 of month 11, visit day 10 of
    // month 2 three calendar years later gives years 2 and months 12 + (2 - 11) = 3.
    if (m2 < m1) {
        months = 12;
        --years;
    }
    months += m2 - m1;
    if (d2 < d1) {
        // Borrowing takes the length of the birthday's month: born day 31 of month 1 in a leap
        // year, visit day 1 of month 3 gives months 2 - 1 = 1 and days 31 + (1 - 31) = 1.
        days = QDate(y1, m1, 1).daysInMonth();
        if (months > 0) {
            --months;
        } else {
            // With no month left to borrow, a year goes instead: born day 20 of month 5 (31 days),
            // visit day 10 of month 5 a year later gives years 0, months 11 and days 31 - 10 = 21.
            --years;
            months = 11;
        }
    }
    days += d2 - d1;

    QString text;
    if (years > 0)
        text += QString::number(years) + QStringLiteral(" ปี");
    // The month part always starts with a space, so an age under a year begins with one, as in "
    // 11 เดือน".
    if (months > 0)
        text += QLatin1Char(' ') + QString::number(months) + QStringLiteral(" เดือน");
    if (years + months == 0)
        text = days > 1 ? QString::number(days) + QStringLiteral(" วัน") : QStringLiteral("แรกเกิด");
    return text;
}

QString FormatIsoDateText(const QString& isoText, const QString& format)
{
    // Characters 9-10, 6-7 and 1-4 make day/month/year, read as the desktop reads a
    // date typed in that order.
    const QStringList parts{isoText.mid(8, 2), isoText.mid(5, 2), isoText.left(4)};
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        // trimmed lets a part padded with spaces through; a part that is not a whole number
        // (including a text too short to have it) or that is negative gives the empty text.
        if (!ok || numbers[i] < 0)
            return QString();
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    // QDate rejects impossible values, for example day 30 of month 2, which then gives the empty
    // text instead of a rolled-over date.
    if (!date.isValid())
        return QString();
    return FormatDateTimeEx(format, date);
}

ReportFunctionGroup TextReportFunctions()
{
    return {
        {QStringLiteral("TmyFormatThaiDateFunction"), kString,
         QStringLiteral("function FormatThaiDate(fFormat:String;fDate:TDateTime): string;"),
         [](FunctionCall& call) -> Result {
             // A null date (an empty column) prints as nothing rather than as a date of
             // the year 1899.
             const QDateTime date = dateArg(call, 1);
             // A null QVariant converts to an invalid QDateTime, which is how an empty column
             // reaches this test.
             if (!date.isValid())
                 return QString();
             return FormatThaiDate(call.args.at(0).toString(), date);
         }},
        {QStringLiteral("TmyThaiDayFunction"), kString,
         QStringLiteral("function ThaiDay(x:string): string;"), fixedWord(QStringLiteral("วัน"))},
        {QStringLiteral("TmyISO2DateFunction"), kString,
         QStringLiteral("function ISO2Date(d,f:string): string;"),
         [](FunctionCall& call) -> Result {
             try {
                 return FormatIsoDateText(call.args.at(0).toString(), call.args.at(1).toString());
             } catch (...) {
                 return QString(); // any error gives the empty text
             }
         }},
        {QStringLiteral("TmyThaiMoneyFunction"), kString,
         QStringLiteral("function ThaiMoney(m:double): string;"),
         [](FunctionCall& call) -> Result {
             try {
                 return MoneyToThaiString(call.args.at(0).toDouble());
             } catch (...) {
                 return QString(); // any error gives the empty text
             }
         }},
        {QStringLiteral("TmyThaiMonthFunction"), kString,
         QStringLiteral("function ThaiMonth(x:string): string;"),
         fixedWord(QStringLiteral("เดือน"))},
        {QStringLiteral("TmyThaiYearFunction"), kString,
         QStringLiteral("function ThaiYear(x:string): string;"), fixedWord(QStringLiteral("ปี"))},
        {QStringLiteral("TmyUUDecodeFunction"), kString,
         QStringLiteral("function UUDecode(S:string): string;"),
         [](FunctionCall& call) -> Result { return call.args.at(0).toString(); }},
        {QStringLiteral("TmyGetThaiAgeFunction"), kString,
         QStringLiteral("function GetThaiAge(BirthDay,VisitDay:TDateTime): string;"),
         [](FunctionCall& call) -> Result {
             const QDateTime birthDay = dateArg(call, 0);
             const QDateTime visitDay = dateArg(call, 1);
             // Either date missing gives the empty text before ThaiAgeText is called.
             if (!birthDay.isValid() || !visitDay.isValid())
                 return QString(); // an unknown birthday has no age
             return ThaiAgeText(birthDay.date(), visitDay.date());
         }},
    };
}

void RegisterTextReportFunctions(FunctionRegistry& registry)
{
    AddReportFunctionGroup(registry, TextReportFunctions());
}

} // namespace galloran
