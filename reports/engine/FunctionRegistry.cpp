/*
 * Parses Pascal-style function declarations, keeps the registered report functions in one
 * program-wide list, and converts script values to declared types. add parses the signature first
 * and throws if parsing fails. It then replaces any entry whose name matches regardless of case,
 * or else appends; find uses the same comparison. ConvertToType maps undefined and null to
 * DefaultOfType, and turns numbers and strings into date-times through a day-count rule and a
 * fixed list of formats.
 */
#include "reports/engine/FunctionRegistry.h"

#include "reports/engine/ReportError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace galloran
{

namespace
{

std::optional<ValueType> typeNamed(const QString& name)
{
    // Names are trimmed and lower-cased, so " TDateTime" and "tdatetime" both give DateTime;
    // several names fold into one type.
    const QString n = name.trimmed().toLower();
    if (n == u"string")
        return ValueType::String;
    if (n == u"integer" || n == u"longint" || n == u"int64")
        return ValueType::Integer;
    if (n == u"double" || n == u"extended" || n == u"currency" || n == u"single")
        return ValueType::Double;
    if (n == u"tdatetime" || n == u"tdate" || n == u"ttime")
        return ValueType::DateTime;
    if (n == u"boolean")
        return ValueType::Boolean;
    return std::nullopt;
}

} // namespace

std::optional<FunctionSignature> FunctionSignature::parse(const QString& text)
{
    // Capture 1 is the name, capture 2 is the text between the parentheses (empty when there are
    // none), and capture 3 is the result type; the parameter text cannot contain ')'.
    static const QRegularExpression shape(
        QStringLiteral(
            R"(^\s*function\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(([^)]*)\))?\s*:\s*([A-Za-z]+)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    FunctionSignature sig;
    sig.name = m.captured(1);
    const auto result = typeNamed(m.captured(3));
    if (!result)
        return std::nullopt;
    sig.result = *result;
    const QString params = m.captured(2).trimmed();
    if (!params.isEmpty()) {
        // Groups are separated by ';' and each group holds names that share one type.
        // "a,b:string;var c:TDateTime" gives a and b as String by value and c as DateTime by
        // reference.
        for (const QString& group : params.split(u';', Qt::SkipEmptyParts)) {
            const int colon = group.indexOf(u':');
            if (colon < 0)
                return std::nullopt;
            const auto type = typeNamed(group.mid(colon + 1));
            if (!type)
                return std::nullopt;
            QString names = group.left(colon).trimmed();
            bool byRef = false;
            // "var" is recognised only when followed by a blank, and those four characters are cut
            // off before the names are split at commas.
            if (names.startsWith(QStringLiteral("var "), Qt::CaseInsensitive)) {
                byRef = true;
                names = names.mid(4);
            }
            for (const QString& name : names.split(u',')) {
                // An empty name, as in "a,:string", rejects the whole signature.
                if (name.trimmed().isEmpty())
                    return std::nullopt;
                sig.parameters.append({name.trimmed(), *type, byRef});
            }
        }
    }
    return sig;
}

void FunctionRegistry::add(const QString& className, FunctionCategory category,
                           const QString& signatureText, FunctionBody body)
{
    const auto sig = FunctionSignature::parse(signatureText);
    if (!sig)
        throw ReportError(QStringLiteral("Report function %1: cannot read the signature \"%2\"")
                              .arg(className, signatureText));
    // The registered name is the one in the signature text, not className.
    ReportFunction f{sig->name, className, category, signatureText, *sig, std::move(body)};
    for (ReportFunction& existing : m_functions) {
        // Replacing in place keeps the first registration's position in the list, while the name
        // takes the new spelling.
        if (existing.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            existing = std::move(f);
            return;
        }
    }
    m_functions.append(std::move(f));
}

const ReportFunction* FunctionRegistry::find(const QString& name) const
{
    for (const ReportFunction& f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString FunctionRegistry::categoryCaption(FunctionCategory category)
{
    switch (category) {
    case FunctionCategory::String:
        return QStringLiteral("String");
    case FunctionCategory::DateTime:
        return QStringLiteral("Date/Time");
    case FunctionCategory::Math:
        return QStringLiteral("Math");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

FunctionRegistry& functionRegistry()
{
    // A function-local static is created on first call and shared by every caller for the rest of
    // the run.
    static FunctionRegistry registry;
    return registry;
}

QVariant DefaultOfType(ValueType type)
{
    switch (type) {
    case ValueType::String:
        return QString();
    case ValueType::Integer:
        return 0;
    case ValueType::Double:
        return 0.0;
    case ValueType::Boolean:
        return false;
    case ValueType::DateTime:
        return QVariant(); // null
    }
    return {};
}

QVariant ConvertToType(const QJSValue& value, ValueType type)
{
    // Checked before the switch, so no type ever converts undefined or null; for DateTime the
    // default is a null QVariant.
    if (value.isUndefined() || value.isNull())
        return DefaultOfType(type);
    switch (type) {
    case ValueType::String:
        return value.toString();
    case ValueType::Integer:
        // JavaScript integer conversion truncates, so 3.7 gives 3.
        return value.toInt();
    case ValueType::Double:
        return value.toNumber();
    case ValueType::Boolean:
        return value.toBool();
    case ValueType::DateTime: {
        if (value.isDate())
            return value.toDateTime();
        if (value.isNumber()) {
            // A day count from 30 December 1899 with the time as the fraction, as the
            // stored layouts' date arithmetic produces.
            // Day and time are taken apart, so local time-zone history plays no part.
            const double serial = value.toNumber();
            // Serial 45000.25 splits into 45000 days and a fraction of 0.25, which is 21600000 ms,
            // or 06:00. For -1.25, trunc gives -1 days and fabs turns the fraction into 06:00 on
            // that day.
            const double days = std::trunc(serial);
            const qint64 ms = std::llround(std::fabs(serial - days) * 86400000.0);
            // The time is clamped to the last millisecond of the day because rounding a fraction
            // just under 1 can reach 86400000, which QTime rejects.
            return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)),
                             QTime::fromMSecsSinceStartOfDay(int(qMin<qint64>(ms, 86399999))));
        }
        const QString s = value.toString().trimmed();
        // The formats are tried in order, then ISO with milliseconds; text that matches none gives
        // a null QVariant.
        for (const QString& f :
             {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
              QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
            const QDateTime dt = QDateTime::fromString(s, f);
            if (dt.isValid())
                return dt;
        }
        const QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
        return iso.isValid() ? QVariant(iso) : QVariant();
    }
    }
    return {};
}

} // namespace galloran
