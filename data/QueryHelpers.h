#pragma once
// The query helpers every part of the program uses to reach the hospital database.
// All run on the main connection of the data module (TDSDM::instance()).
//
// Statement texts write string literals in double quotes; ConvertSQLQuotes turns every
// double quote into a single quote and then every "^^" into a double quote before a
// text runs. Database errors are thrown as galloran::DbError with the server's message.
#include "data/DbError.h"
#include "data/MemoryTable.h"
#include "data/Seams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace galloran
{

// Runs a text. A query fills `packet`; a command (UPDATE/DROP/CREATE/ALTER/DELETE/INSERT
// after trimming and upper-casing) leaves it untouched.
void GetSQLData(const QString& sql, MemoryTable& packet);
bool IsCommandText(const QString& sql);

class ResultRow;
// Runs a query text as GetSQLData does and hands each row to `each` as it lies in the
// client library's result, for readers that build their own records from a large result
// (the trays of every ward) without a table of values in between. `each` may be called
// again from the first row if the text had to be sent once more on a new connection.
void ForEachSQLRow(const QString& sql, const std::function<void(const ResultRow&)>& each);

// Applies the table's change log to the table named by `sql` ("select * from T ...").
// Returns the number of rows that finally failed; clears the applied changes.
int UpdateDelta(MemoryTable& table, const QString& sql);

QVariant GetSQLVariantData(const QString& sql); // null QVariant when no row or NULL
QString GetSQLSubQueryData(const QString& sql); // "1,2" or "'a','b'"; "-999" / "\"\"" when empty
// The first column of every row as literals for an IN list of a statement text:
// "a","b\"c" (each value through SqlText, so every value arrives exactly and none can
// end its literal); "" when there is no row.
QString GetSQLLiteralList(const QString& sql);
QStringList GetSQLStringList(const QString& sql);
QString LookupFieldValue(const QString& keyColumn, const QString& keyValue, const QString& field,
                         const QString& table);

// Pick-one list: fills the pick-one dialog with the first column of `sql`; returns the
// chosen text, or the empty text when cancelled. The dialog comes from the reports
// layer, which installs it with SetPickupProvider() (data/Seams.h); without a provider
// the answer is empty.
QString GetPickupList(const QString& sql);

// Text helpers.
QString ReplaceStr(const QString& text, const QString& search, const QString& replacement);
QString ConvertSQLQuotes(const QString& text);
QString EscapeMySQLString(const QString& text);
QString GetColonPart(const QString& text, int part);   // parts 1..10, " " when absent
QString GetColonPartEx(const QString& text, int part); // parts 1..20
QString PadZeroLeft(const QString& text, int length);
QChar BoolToYN(bool value);
// The text without the blanks and control characters (every character up to U+0020) at
// both ends; a view of `text`, so nothing is copied.
QStringView TrimBlanksAndControls(QStringView text);

// A value from outside the program (typed text, names and codes read from the database,
// host and login names, file contents) made safe to stand between the double quotes of
// a statement text: after ConvertSQLQuotes the server reads exactly `value`. Line
// breaks, Ctrl-Z and NUL are written as escapes, so the text gains no line.
// Use as:  "... where name=\"" + SqlText(value) + "\""
QString SqlText(const QString& value);

// A value as one double-quoted literal of a statement text: "value" (through SqlText).
QString SqlQuoted(const QString& value);

// Values as literals for an IN list of a statement text: "a","b\"c" (each through
// SqlQuoted); empty for no values.
QString SqlLiteralList(const QStringList& values);

} // namespace galloran
