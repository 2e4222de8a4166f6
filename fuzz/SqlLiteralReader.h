#pragma once
// MySQL's reading of one quoted string literal, shared by the fuzz targets and the hostile
// tests, which check that a value put into a statement reaches the server unchanged.
#include <QString>
#include <optional>

namespace fuzztargets
{

struct QuotedLiteral {
    QString value; // the value as the server reads it
    qsizetype end; // the index just past the closing quote
};

// The literal whose opening quote (' or ") stands at sql[start], read as the server does
// in its default mode: backslash escapes (\0 \b \n \r \t \Z; \% and \_ keep their
// backslash, for LIKE; any other escaped character stands for itself) and a doubled
// quote for one quote. Nothing when the literal is never closed.
inline std::optional<QuotedLiteral> readQuotedLiteral(const QString& sql, qsizetype start)
{
    const qsizetype n = sql.size();
    const QChar quote = sql.at(start);
    QString value = QStringLiteral(""); // an empty literal is the empty text, not null
    qsizetype j = start + 1;
    while (j < n) {
        const QChar d = sql.at(j);
        if (d == u'\\') {
            if (j + 1 >= n)
                return std::nullopt; // the backslash escapes the end: never closed
            const QChar e = sql.at(j + 1);
            switch (e.unicode()) {
            case u'0':
                value += QChar(u'\0');
                break;
            case u'b':
                value += QChar(u'\b');
                break;
            case u'n':
                value += QChar(u'\n');
                break;
            case u'r':
                value += QChar(u'\r');
                break;
            case u't':
                value += QChar(u'\t');
                break;
            case u'Z':
                value += QChar(0x1a);
                break;
            case u'%':
            case u'_':
                value += u'\\';
                value += e;
                break;
            default:
                value += e;
            }
            j += 2;
            continue;
        }
        if (d == quote) {
            if (j + 1 < n && sql.at(j + 1) == quote) { // doubled quote
                value += d;
                j += 2;
                continue;
            }
            return QuotedLiteral{value, j + 1};
        }
        value += d;
        ++j;
    }
    return std::nullopt;
}

} // namespace fuzztargets
