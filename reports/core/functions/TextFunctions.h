#pragma once
// Report functions that write texts: Thai dates, the Thai words for day, month and
// year, ISO dates in a layout's format, amounts in Thai words, ages, and UUDecode.
#include "reports/core/functions/ReportFunctionGroup.h"

#include <QDate>
#include <QString>

namespace galloran
{

// FormatThaiDate, ThaiDay, ISO2Date, ThaiMoney, ThaiMonth, ThaiYear, UUDecode, GetThaiAge.
ReportFunctionGroup TextReportFunctions();
void RegisterTextReportFunctions(FunctionRegistry& registry = functionRegistry());

// The age between two dates as a layout prints it (the earlier date is the birthday):
// years + " ปี", then " " + months + " เดือน"; with neither, days + " วัน" for more
// than one day and "แรกเกิด" for the day of birth and the day after it. A month and a
// day earlier in the month borrow the length of the birthday's month.
QString ThaiAgeText(QDate birthDay, QDate visitDay);

// The date at the start of `isoText` ("yyyy-mm-dd...") formatted with the date
// formatter's letters `format`; the empty text when it is not a date.
QString FormatIsoDateText(const QString& isoText, const QString& format);

} // namespace galloran
