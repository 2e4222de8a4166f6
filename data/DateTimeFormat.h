#pragma once
// The program's date formatter (desktop format letters) and its process-wide settings.
//
// Letters: d dd ddd dddd, m mm mmm mmmm (minutes after h/hh), yy yyyy, e ee eee(+)
// (era year: Buddhist era by default), h hh, n nn, s ss, z zzz, am/pm, "quoted" and
// 'quoted' text copied, "/" and ":" replaced by the settings' separators.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace galloran
{

struct DateTimeSettings {
    QStringList shortMonthNames; // 12
    QStringList longMonthNames;  // 12
    QStringList shortDayNames;   // 7, Sunday first
    QStringList longDayNames;    // 7, Sunday first
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    int eraYearOffset = 543; // Buddhist era on a Thai workstation
    static DateTimeSettings thai();
    static DateTimeSettings english(); // Gregorian era (offset 0), English names
};

const DateTimeSettings& dateTimeSettings();
void setDateTimeSettings(const DateTimeSettings& settings);

QString FormatDateTimeEx(const QString& format, const QDateTime& value);

// A day as QDate::toString(Qt::ISODate) writes it ("2024-06-12"), digit by digit for the
// years 1 to 9999: Qt's formatter costs thousands of instructions a value, and a
// whole-hospital run or the ledger writes one per tray.
QString IsoDateText(const QDate& day);
// A stamp as QDateTime::toString("yyyy-MM-dd HH:mm:ss.zzz") writes it, the same way.
QString IsoStampText(const QDateTime& stamp);
inline QString FormatDateTimeEx(const QString& format, const QDate& value)
{
    return FormatDateTimeEx(format, QDateTime(value, QTime(0, 0)));
}

} // namespace galloran
