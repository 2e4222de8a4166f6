/*
 * Turns dates into Thai text using Buddhist-era years, and whole numbers and money amounts into
 * Thai words. FormatThaiDate works out the era year and its four- and two-digit pieces once, then
 * looks the option up in a fixed table of builders that join FormatDateTimeEx output with those
 * pieces. Options outside the table that contain no "ee" have their year letters replaced by era
 * digits before formatting. ThaiNumberWords builds words recursively by place value, and
 * MoneyToThaiString rounds to whole satang and writes baht and satang with it.
 */
#include "thai/ThaiDate.h"

#include "data/DateTimeFormat.h"
#include "data/Notify.h"

#include <array>
#include <cmath>
#include <functional>

namespace galloran
{

namespace
{

// Added to the Gregorian year. For example, 2024 becomes 2567.
constexpr int kBuddhistEraOffset = 543;

struct ThaiDateParts {
    QDateTime value;
    // For 2567, be4 is "2567" and be2 is "67".
    QString be;  // the whole Buddhist-era year
    QString be4; // its first four characters
    QString be2; // its third and fourth characters

    QString fmt(const QString& letters) const { return FormatDateTimeEx(letters, value); }
};

// The table below is searched for an exact match of the whole option text. Some options give
// identical text, such as "dd/mm/yy" with "dd/mm/ee" and "yyyy" with "eeee".
struct ThaiDateOption {
    const char* option;
    QString (*build)(const ThaiDateParts& p);
};

// Compared in this order; the first equal option decides.
const std::array<ThaiDateOption, 28> kOptions = {{
    {"ddmmyy", [](const ThaiDateParts& p) { return p.fmt("ddmm") + p.be2; }},
    {"yymmdd", [](const ThaiDateParts& p) { return p.be2 + p.fmt("mmdd"); }},
    {"dd/mm/yy", [](const ThaiDateParts& p) { return p.fmt("dd\"/\"mm\"/\"") + p.be2; }},
    {"dd/mm/ee", [](const ThaiDateParts& p) { return p.fmt("dd\"/\"mm\"/\"") + p.be2; }},
    {"dd/mm/yyyy", [](const ThaiDateParts& p) { return p.fmt("dd\"/\"mm\"/\"") + p.be4; }},
    {"dd/mm/yyyy hh:nn:ss",
     [](const ThaiDateParts& p) {
         // Unlike "yy-mm-dd hh:nn:ss.zzz", which leaves the year to the formatter, this entry
         // writes the era year itself.
         return p.fmt("dd\"/\"mm\"/\"") + p.be4 + QLatin1Char(' ') + p.fmt("hh:nn:ss");
     }},
    {"yy-mm-dd hh:nn:ss.zzz",
     [](const ThaiDateParts& p) { return p.fmt("yy-mm-dd hh:nn:ss.zzz"); }},
    {"dd-mm-yyyy", [](const ThaiDateParts& p) { return p.fmt("dd-mm-") + p.be4; }},
    {"d/m/yyyy", [](const ThaiDateParts& p) { return p.fmt("d\"/\"m\"/\"") + p.be4; }},
    {"dd mmmm yyyy", [](const ThaiDateParts& p) { return p.fmt("dd mmmm ") + p.be; }},
    {"d m yyyy", [](const ThaiDateParts& p) { return p.fmt("d m ") + p.be; }},
    {"d mmmm yyyy", [](const ThaiDateParts& p) { return p.fmt("d mmmm ") + p.be; }},
    {"d mmm yy", [](const ThaiDateParts& p) { return p.fmt("d mmm ") + p.be2; }},
    {"d mmmm yy", [](const ThaiDateParts& p) { return p.fmt("d mmmm ") + p.be2; }},
    {"mmmm yyyy", [](const ThaiDateParts& p) { return p.fmt("mmmm ") + p.be; }},
    {"d mmm yyyy", [](const ThaiDateParts& p) { return p.fmt("d mmm ") + p.be; }},
    {"yyyy", [](const ThaiDateParts& p) { return p.be; }},
    {"yy/mm/dd",
     [](const ThaiDateParts& p) { return p.be2 + QLatin1Char('/') + p.fmt("mm\"/\"dd"); }},
    {"mm/yy", [](const ThaiDateParts& p) { return p.fmt("mm\"/\"") + p.be2; }},
    {"yy/mm", [](const ThaiDateParts& p) { return p.be2 + QLatin1Char('/') + p.fmt("mm"); }},
    {"ee", [](const ThaiDateParts& p) { return p.be2; }},
    {"mmyy", [](const ThaiDateParts& p) { return p.fmt("mm") + p.be2; }},
    {"mm/ee", [](const ThaiDateParts& p) { return p.fmt("mm\"/\"") + p.be2; }},
    {"yymm", [](const ThaiDateParts& p) { return p.be2 + p.fmt("mm"); }},
    {"yy", [](const ThaiDateParts& p) { return p.be2; }},
    {"mm", [](const ThaiDateParts& p) { return p.fmt("mm"); }},
    {"eemmddhhnnss", [](const ThaiDateParts& p) { return p.be2 + p.fmt("mmddhhnnss"); }},
    {"eeee", [](const ThaiDateParts& p) { return p.be; }},
}};

// Indexed by digit minus one, so the word for 1 sits at index 0.
const std::array<const char*, 9> kUnitWords = {"หนึ่ง", "สอง", "สาม", "สี่",  "ห้า",
                                               "หก",  "เจ็ด", "แปด", "เก้า"};
const std::array<const char*, 9> kTensWords = {"สิบ",   "ยี่สิบ",   "สามสิบ", "สี่สิบ",  "ห้าสิบ",
                                               "หกสิบ", "เจ็ดสิบ", "แปดสิบ", "เก้าสิบ"};

} // namespace

// Year plus the era offset as plain digits, for example 2024-06-12 gives "2567".
QString ThaiEraYear(const QDate& date)
{
    return QString::number(date.year() + kBuddhistEraOffset);
}

QString ThaiShortDayName(const QDate& date)
{
    // Fixed here rather than taken from the locale, so the text does not depend on the
    // workstation's language settings.
    static const char* const kNames[] = {"จ.", "อ.", "พ.", "พฤ.", "ศ.", "ส.", "อา."};
    // Guarded because dayOfWeek() would give 0 here and index before the array. For valid dates 1
    // (Monday) to 7 map to indexes 0 to 6.
    if (!date.isValid())
        return QString();
    return QString::fromUtf8(kNames[date.dayOfWeek() - 1]);
}

// The short day name, then a zero-padded day and month and the era year. For example, 2024-06-12
// gives the Wednesday name, then " 12/06/2567".
QString ThaiShownDate(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return ThaiShortDayName(date) + QLatin1Char(' ') +
           QStringLiteral("%1/%2/%3")
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(ThaiEraYear(date));
}

QString FormatThaiDate(const QString& option, const QDateTime& value)
{
    ThaiDateParts parts;
    parts.value = value;
    parts.be = ThaiEraYear(value.date());
    parts.be4 = parts.be.left(4);
    parts.be2 = parts.be.mid(2, 2);

    for (const ThaiDateOption& entry : kOptions) {
        if (option == QLatin1StringView(entry.option))
            return entry.build(parts);
    }

    // Not in the table. The era letters cannot be combined freely, so such an option is
    // refused; "yyyy"/"yy" become Buddhist-era digits, which the formatter copies.
    if (option.contains(QLatin1StringView("ee"))) {
        ShowMessage(QStringLiteral("Options not found for Format Thaidate function ! ") + option,
                    MessageKind::Error);
        return QString();
    }
    QString format = option;
    // Only one kind is replaced. If "yyyy" is present, every "yyyy" becomes the full era year and
    // any "yy" is left to the formatter. Otherwise every "yy" becomes the two-digit piece.
    if (format.contains(QLatin1StringView("yyyy")))
        format.replace(QLatin1StringView("yyyy"), parts.be);
    else if (format.contains(QLatin1StringView("yy")))
        format.replace(QLatin1StringView("yy"), parts.be2);
    return FormatDateTimeEx(format, value);
}

// Zero gives an empty string, so a place with no remainder adds nothing; for example, 10 gives the
// tens word alone. Parts above a million recurse on n / 1000000, so the full quint32 range is
// written.
QString ThaiNumberWords(quint32 n)
{
    if (n == 0)
        return QString();
    if (n < 10)
        return QString::fromUtf8(kUnitWords[n - 1]);
    if (n < 100) {
        const QString tens = QString::fromUtf8(kTensWords[n / 10 - 1]);
        // "เอ็ด" only follows a tens word; a lone one after higher places stays "หนึ่ง".
        return n % 10 == 1 ? tens + QStringLiteral("เอ็ด") : tens + ThaiNumberWords(n % 10);
    }
    // The hundreds digit takes a unit word, then the remainder is written below 100. For example,
    // 101 is the hundreds word plus the plain word for one.
    if (n < 1000)
        return QString::fromUtf8(kUnitWords[n / 100 - 1]) + QStringLiteral("ร้อย") +
               ThaiNumberWords(n % 100);
    if (n < 10000)
        return ThaiNumberWords(n / 1000) + QStringLiteral("พัน") + ThaiNumberWords(n % 1000);
    if (n < 100000)
        return ThaiNumberWords(n / 10000) + QStringLiteral("หมื่น") + ThaiNumberWords(n % 10000);
    if (n < 1000000)
        return ThaiNumberWords(n / 100000) + QStringLiteral("แสน") + ThaiNumberWords(n % 100000);
    return ThaiNumberWords(n / 1000000) + QStringLiteral("ล้าน") + ThaiNumberWords(n % 1000000);
}

QString MoneyToThaiString(double amount)
{
    // Written so that NaN falls out here as well.
    if (!(amount >= 1.0 && amount <= 4294967295.99))
        return QString();

    // Round to whole satang before writing anything, so that 5.999 becomes six baht
    // rather than five baht and a hundred satang. nearbyint() rounds halves to even
    // under the default rounding mode.
    const double whole = std::floor(amount);
    quint64 baht = static_cast<quint64>(whole);
    // The fraction in hundredths is rounded. For 5.999, whole is 5 and 99.9 rounds to 100, which
    // the carry below turns into baht 6 and satang 0.
    auto satang = static_cast<quint32>(std::nearbyint((amount - whole) * 100.0));
    if (satang >= 100) {
        baht += 1;
        satang -= 100;
    }
    // After the carry the baht must still fit the quint32 that ThaiNumberWords takes. Otherwise
    // the result is an empty string.
    if (baht > 0xFFFFFFFFull)
        return QString();

    QString result = ThaiNumberWords(static_cast<quint32>(baht)) + QStringLiteral("บาท");
    // An amount with no satang, such as 6.00, ends with the baht word.
    if (satang != 0)
        result += QLatin1Char(' ') + ThaiNumberWords(satang) + QStringLiteral("สตางค์");
    return result;
}

} // namespace galloran
