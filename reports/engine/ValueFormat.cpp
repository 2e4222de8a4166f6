/*
 * Turns field values into display text. FormatValue chooses by the value's type: dates and times
 * go to FormatDateTimeEx with a default pattern when none is given, numbers go to plainNumber or
 * FormatNumber, bytes become UTF-8 text, and anything else becomes its string. FormatNumber splits
 * the pattern into a literal prefix, a numeric part and a literal suffix. It rounds to the most
 * decimals the pattern allows, then trims, pads and groups the digits.
 */
#include "reports/engine/ValueFormat.h"

#include "data/DateTimeFormat.h"
#include "data/MemoryTable.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace galloran
{

namespace
{

// Floating values are written with ten fixed decimals, then trailing zeros and a bare point are
// cut, so 2.5 gives "2.5" and 3.0 gives "3" with no exponent; other types use toString.
QString plainNumber(const QVariant& v)
{
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        QString s = QString::number(v.toDouble(), 'f', 10);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        // A tiny negative value rounds to "-0" here and is shown as "0".
        return s == u"-0" ? QStringLiteral("0") : s;
    }
    return v.toString();
}

} // namespace

QString FormatNumber(double value, const QString& pattern)
{
    // The numeric part is the first run of pattern characters; the rest is literal text.
    static const QString patternChars = QStringLiteral("#0,.");
    // Example: "#,##0.00 Bt" gives an empty prefix, numeric "#,##0.00" and suffix " Bt"; the scan
    // stops at the first character that is not one of "#0,.".
    int begin = 0;
    while (begin < pattern.size() && !patternChars.contains(pattern[begin]))
        ++begin;
    int end = begin;
    while (end < pattern.size() && patternChars.contains(pattern[end]))
        ++end;
    const QString prefix = pattern.left(begin);
    const QString suffix = pattern.mid(end);
    const QString numeric = pattern.mid(begin, end - begin);
    // A pattern with no pattern characters is returned as it is, and the value is not shown.
    if (numeric.isEmpty())
        return pattern;

    const int dot = numeric.indexOf(u'.');
    const QString intPart = dot < 0 ? numeric : numeric.left(dot);
    const QString fracPart = dot < 0 ? QString() : numeric.mid(dot + 1);
    // Zeros after the point are decimals that are always shown, and '#' adds decimals shown only
    // when non-zero: ".0#" gives a minimum of 1 and a maximum of 2. A comma before the point turns
    // grouping on, and zeros before it set the minimum integer digits.
    const int minDecimals = int(fracPart.count(u'0'));
    const int maxDecimals = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const bool grouping = intPart.contains(u',');
    const int minIntDigits = int(intPart.count(u'0'));

    // Trace -1234.5 with "#,##0.00": digits "1234.50", whole "1234", frac "50" (kept, minimum 2),
    // a comma at index 1 gives "1,234", so the result is "-1,234.50".
    QString digits = QString::number(std::fabs(value), 'f', maxDecimals);
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    while (frac.size() > minDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    // With no '0' before the point ("#.##"), a zero whole part is dropped, so 0.5 shows ".5"; if
    // nothing is left at all the text becomes "0".
    if (whole == u"0" && minIntDigits == 0)
        whole.clear();
    while (whole.size() < minIntDigits)
        whole.prepend(u'0');
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    QString result = whole;
    if (!frac.isEmpty())
        result += u'.' + frac;
    if (result.isEmpty())
        result = QStringLiteral("0");
    // The sign is added only when a non-zero digit survives rounding, so -0.001 with "0.00" gives
    // "0.00".
    const bool negative = value < 0 && result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return prefix + (negative ? QStringLiteral("-") : QString()) + result + suffix;
}

QString FormatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int id = value.metaType().id();
    if (id == QMetaType::QDate) {
        return FormatDateTimeEx(format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format,
                                value.toDate());
    }
    if (id == QMetaType::QDateTime) {
        return FormatDateTimeEx(format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : format,
                                value.toDateTime());
    }
    if (id == QMetaType::QTime) {
        return FormatDateTimeEx(format.isEmpty() ? QStringLiteral("hh:nn") : format,
                                QDateTime(QDate(1899, 12, 30), value.toTime()));
    }
    if (IsNumericType(id))
        return format.isEmpty() ? plainNumber(value) : FormatNumber(value.toDouble(), format);
    if (id == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (!format.isEmpty()) {
        // A text column with a number format (DECIMAL read as text, "12.50").
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        // The text is used as a number only when it parses and the format has a '#' or '0';
        // otherwise it is shown unchanged.
        if (ok && format.contains(QRegularExpression(QStringLiteral("[#0]"))))
            return FormatNumber(d, format);
    }
    return value.toString();
}

} // namespace galloran
