#pragma once
// Display formats of data fields: numbers with a pattern such as "#,##0.00" (literal text
// before and after the pattern is kept: "0 ราย"), dates and times with the program's
// date format letters (FormatDateTimeEx, so "ee"/"eeee" give Buddhist-era years).
#include <QString>
#include <QVariant>

namespace galloran
{

// NULL gives the empty text. Without a format: numbers plainly (no exponent), dates as
// "dd/mm/yyyy", date-times as "dd/mm/yyyy hh:nn", other values as text.
QString FormatValue(const QVariant& value, const QString& format);

QString FormatNumber(double value, const QString& pattern);

} // namespace galloran
