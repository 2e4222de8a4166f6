/*
 * Formats dates and times from a format string and writes fixed ISO texts. FormatDateTimeEx reads
 * the process-wide DateTimeSettings (month and day names, separators, era year offset) through
 * dateTimeSettings(); that slot starts as the Thai settings and setDateTimeSettings replaces it.
 * The format is walked once: each run of one letter, in any mix of cases, picks its output by
 * letter and run length, and quoted text is copied. IsoDateText and IsoStampText write their
 * digits straight into a preallocated string and fall back to Qt's toString outside four-digit
 * years.
 */
#include "data/DateTimeFormat.h"

#include "data/Seams.h"

namespace galloran
{

// The E tokens add eraYearOffset to the Gregorian year, so 2024 is written as 2567 here. Both day
// lists start on Sunday, to match the weekday index FormatDateTimeEx computes.
DateTimeSettings DateTimeSettings::thai()
{
    DateTimeSettings s;
    s.longMonthNames = {
        QStringLiteral("มกราคม"),  QStringLiteral("กุมภาพันธ์"),  QStringLiteral("มีนาคม"),
        QStringLiteral("เมษายน"),  QStringLiteral("พฤษภาคม"),  QStringLiteral("มิถุนายน"),
        QStringLiteral("กรกฎาคม"), QStringLiteral("สิงหาคม"),   QStringLiteral("กันยายน"),
        QStringLiteral("ตุลาคม"),   QStringLiteral("พฤศจิกายน"), QStringLiteral("ธันวาคม")};
    s.shortMonthNames = {QStringLiteral("ม.ค."),  QStringLiteral("ก.พ."), QStringLiteral("มี.ค."),
                         QStringLiteral("เม.ย."), QStringLiteral("พ.ค."), QStringLiteral("มิ.ย."),
                         QStringLiteral("ก.ค."),  QStringLiteral("ส.ค."), QStringLiteral("ก.ย."),
                         QStringLiteral("ต.ค."),  QStringLiteral("พ.ย."), QStringLiteral("ธ.ค.")};
    s.longDayNames = {QStringLiteral("อาทิตย์"), QStringLiteral("จันทร์"),   QStringLiteral("อังคาร"),
                      QStringLiteral("พุธ"),    QStringLiteral("พฤหัสบดี"), QStringLiteral("ศุกร์"),
                      QStringLiteral("เสาร์")};
    s.shortDayNames = {QStringLiteral("อา."), QStringLiteral("จ."),  QStringLiteral("อ."),
                       QStringLiteral("พ."),  QStringLiteral("พฤ."), QStringLiteral("ศ."),
                       QStringLiteral("ส.")};
    s.eraYearOffset = 543;
    return s;
}

// An offset of 0 makes the E tokens write the plain Gregorian year.
DateTimeSettings DateTimeSettings::english()
{
    DateTimeSettings s;
    s.longMonthNames = {
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    s.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                         QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                         QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                         QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    s.longDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                      QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                      QStringLiteral("Thursday"), QStringLiteral("Friday"),
                      QStringLiteral("Saturday")};
    s.shortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                       QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                       QStringLiteral("Sat")};
    s.eraYearOffset = 0;
    return s;
}

namespace
{

// The static slot is filled with the Thai settings on the first call; every read and every
// replacement goes through it.
DateTimeSettings& settingsSlot()
{
    // A seam slot: the one reset after each test restores the program's settings.
    static SeamSlot<DateTimeSettings> s{DateTimeSettings::thai()};
    return s.get();
}

// The width is a minimum: a value is padded with zeros but never cut, so number(7, 2) is "07" and
// number(12345, 4) stays "12345".
QString number(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Names are looked up defensively: settings filled by a caller may have short lists.
QString nameAt(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// mid() clamps at the end of the text, so a format ending in "am/" compares unequal to "am/pm".
bool startsWithCi(const QString& text, qsizetype pos, QLatin1StringView word)
{
    return QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// True when an am/pm (or a/p) marker follows `pos`, outside quoted text: the hour is
// then written on the 12-hour clock.
bool hasAmPmAfter(const QString& format, qsizetype pos)
{
    // An unclosed quote swallows the rest of the format, so a marker inside it is not found. For
    // "hh:nn am/pm" the scan from after "hh" finds the marker and returns true.
    for (qsizetype i = pos; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'a' || c == u'A') {
            if (startsWithCi(format, i, QLatin1StringView("am/pm")) ||
                startsWithCi(format, i, QLatin1StringView("a/p")))
                return true;
        }
    }
    return false;
}

// Copies an am/pm marker keeping the case the format wrote it in ("AM/PM" gives "PM").
QString amPmText(const QString& marker, bool pm)
{
    // marker is "am/pm" (5 chars) or "a/p" (3 chars).
    if (marker.size() == 5)
        return pm ? marker.mid(3, 2) : marker.left(2);
    // For "a/p", left(1) is the am letter and mid(2, 1) the pm letter, so "A/P" in the afternoon
    // gives "P".
    return pm ? marker.mid(2, 1) : marker.left(1);
}

} // namespace

const DateTimeSettings& dateTimeSettings()
{
    return settingsSlot();
}

void setDateTimeSettings(const DateTimeSettings& settings)
{
    settingsSlot() = settings;
}

QString FormatDateTimeEx(const QString& format, const QDateTime& value)
{
    const DateTimeSettings& st = dateTimeSettings();
    const QDate date = value.date();
    // A date-only value has an invalid time; it is formatted as midnight.
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    QString out;
    out.reserve(format.size() + 16);

    // Letters are case-insensitive; "m" right after an hour letter means minutes.
    QChar lastToken;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar starter = format.at(i);
        // A run of one letter in any mix of cases ("Dd" is "dd").
        qsizetype count = 1;
        // A run of "Dd" has count 2 and is treated as "dd". Other characters also form runs, but
        // their cases advance one character at a time.
        while (i + count < format.size() && format.at(i + count).toUpper() == starter.toUpper())
            ++count;

        QChar token = starter.toUpper();
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }

        switch (token.unicode()) {
        case u'Y':
            // One or two letters give the year modulo 100 (2024 gives "24"); three or more give
            // four digits.
            out += count <= 2 ? number(date.year() % 100, 2) : number(date.year(), 4);
            i += count;
            break;
        case u'E': {
            // With the Thai offset, 2024 becomes 2567: "e" gives "2567", "ee" gives "67" and "eee"
            // gives "2567".
            const int eraYear = date.year() + st.eraYearOffset;
            if (count == 1)
                out += QString::number(eraYear);
            else if (count == 2)
                out += number(eraYear % 100, 2);
            else
                out += number(eraYear, 4);
            i += count;
            break;
        }
        // Count 1 gives "3", count 2 gives "03", count 3 gives the short name and 4 or more the
        // long name. The list index is the month minus 1.
        case u'M':
            if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += number(date.month(), 2);
            else if (count == 3)
                out += nameAt(st.shortMonthNames, date.month() - 1);
            else
                out += nameAt(st.longMonthNames, date.month() - 1);
            i += count;
            break;
        case u'D': {
            // dayOfWeek() runs from 1 (Monday) to 7 (Sunday); taking it modulo 7 turns Sunday into
            // 0, the first entry of the name lists.
            const int weekday = date.dayOfWeek() % 7; // Sunday first
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += number(date.day(), 2);
            else if (count == 3)
                out += nameAt(st.shortDayNames, weekday);
            else
                out += nameAt(st.longDayNames, weekday);
            i += count;
            break;
        }
        case u'H': {
            int hour = time.hour();
            // Only a marker after this hour run switches to the 12-hour clock: hour 0 becomes 12
            // and hour 13 becomes 1.
            if (hasAmPmAfter(format, i + count)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += count == 1 ? QString::number(hour) : number(hour, 2);
            i += count;
            break;
        }
        case u'N':
            out += count == 1 ? QString::number(time.minute()) : number(time.minute(), 2);
            i += count;
            break;
        case u'S':
            out += count == 1 ? QString::number(time.second()) : number(time.second(), 2);
            i += count;
            break;
        case u'Z':
            // One or two letters give unpadded milliseconds; three or more pad them to three
            // digits, so 7 ms gives "007".
            out += count <= 2 ? QString::number(time.msec()) : number(time.msec(), 3);
            i += count;
            break;
        // AM or PM follows the real hour (12 and above is PM). An 'a' that starts no marker is
        // copied as a single character.
        case u'A':
            if (startsWithCi(format, i, QLatin1StringView("am/pm"))) {
                out += amPmText(format.mid(i, 5), time.hour() >= 12);
                i += 5;
            } else if (startsWithCi(format, i, QLatin1StringView("a/p"))) {
                out += amPmText(format.mid(i, 3), time.hour() >= 12);
                i += 3;
            } else {
                out += starter;
                i += 1;
            }
            break;
        case u'"':
        case u'\'': {
            // Quoted text is copied; an unclosed quote runs to the end.
            qsizetype close = format.indexOf(starter, i + 1);
            if (close < 0)
                close = format.size();
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            break;
        }
        case u'/':
            // The slash and colon are replaced by the separators from the settings, not copied.
            out += st.dateSeparator;
            i += 1;
            break;
        case u':':
            out += st.timeSeparator;
            i += 1;
            break;
        // Characters with no token, including letters such as "x", are copied one at a time, even
        // when they form a longer run.
        default:
            out += starter;
            i += 1;
            break;
        }
    }
    return out;
}

namespace
{

// Writes `n` as `width` digits at `at`.
void putDigits(char16_t* at, int n, int width)
{
    // Digits are written from the right. Callers keep n below 10 to the power of width; any higher
    // digits would be dropped.
    for (int i = width - 1; i >= 0; --i, n /= 10)
        at[i] = char16_t(u'0' + n % 10);
}

} // namespace

QString IsoDateText(const QDate& day)
{
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    // Invalid dates and years outside 1 to 9999 do not fit four digits and are left to Qt's own
    // formatting.
    if (!day.isValid() || y < 1 || y > 9999)
        return day.toString(Qt::ISODate);
    // The ten uninitialised characters are all overwritten below, for example "2024-03-05".
    QString s(10, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(s.data());
    putDigits(o, y, 4);
    o[4] = u'-';
    putDigits(o + 5, m, 2);
    o[7] = u'-';
    putDigits(o + 8, d, 2);
    return s;
}

QString IsoStampText(const QDateTime& stamp)
{
    const QDate d = stamp.date();
    // The same fallback as IsoDateText, with milliseconds added.
    if (!stamp.isValid() || d.year() < 1 || d.year() > 9999)
        return stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QTime t = stamp.time();
    QString s = IsoDateText(d);
    // Growing the ten-character date to 23 characters leaves room for " 14:07:09.042", which is
    // filled in below.
    s.resize(23);
    char16_t* o = reinterpret_cast<char16_t*>(s.data());
    o[10] = u' ';
    putDigits(o + 11, t.hour(), 2);
    o[13] = u':';
    putDigits(o + 14, t.minute(), 2);
    o[16] = u':';
    putDigits(o + 17, t.second(), 2);
    o[19] = u'.';
    putDigits(o + 20, t.msec(), 3);
    return s;
}

} // namespace galloran
