#pragma once
// Thai text utilities: dates in the Buddhist era and amounts of money in Thai words.
#include <QDateTime>
#include <QString>

namespace galloran
{

// Formats `value` by a named option ("dd/mm/yyyy", "eeee", ...) with the year in the
// Buddhist era. Options are compared with exact case. An unknown option that contains
// "ee" shows an error message and gives an empty text; other unknown options go to
// FormatDateTimeEx with "yyyy"/"yy" replaced by the Buddhist-era year.
QString FormatThaiDate(const QString& option, const QDateTime& value);

// The Buddhist-era year of `date` as text (Gregorian year + 543).
QString ThaiEraYear(const QDate& date);

// The short Thai weekday name of `date`: "จ." Monday to "อา." Sunday; empty for an
// invalid date.
QString ThaiShortDayName(const QDate& date);

// How the windows show a date: the short Thai weekday name, a blank and dd/mm/yyyy with
// the year in the Buddhist era ("อา. 13/12/2569"); empty for an invalid date.
QString ThaiShownDate(const QDate& date);

// A whole number in Thai words without blanks; 0 gives an empty text.
QString ThaiNumberWords(quint32 n);

// An amount of baht in Thai words: the baht words + "บาท", then a blank and the satang
// words + "สตางค์" when the amount has satang. Empty below 1 baht and above the 32-bit range.
QString MoneyToThaiString(double amount);

} // namespace galloran
