#pragma once
// Reading a finished query's rows straight from the MariaDB client library's stored
// result, without the Qt driver's per-value conversion (the QSqlQuery/QVariant round
// trip costs far more than the fetch itself on a few thousand values).
//
// The columns and values come out exactly as the Qt MySQL driver gives them: the same
// QMetaType per column, the same QVariant per value, NULL as an invalid QVariant.
#include "data/MemoryTable.h"

#include <functional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace galloran
{

// Reads every row of `query` (executed with exec(text) on a QMYSQL connection, not yet
// read) into `columns` and `rows`. Returns false, reading nothing, when the query is not
// such a result (another driver, a prepared statement, rows already read, a column
// kind the reader does not know): the caller then reads it through QSqlQuery.
bool ReadStoredResult(QSqlQuery& query, QVector<MemoryColumn>& columns,
                      QVector<QVariantList>& rows);

// A text value as the server sends it (UTF-8) as a QString, exactly as
// QString::fromUtf8 gives it. Hospital texts are ASCII and Thai (three bytes a letter,
// E0 B8 80 to E0 B9 BF), which are decoded here in one pass into a buffer on the stack
// and copied into a string of their length; any other byte, or a text longer than the
// buffer, goes to Qt's decoder whole, so other scripts and invalid bytes come out as Qt
// makes them.
QString TextFromServer(const char* p, qsizetype len);

// How a read straight from the client library went: Unsupported for another driver.
enum class StreamedRead { Unsupported, Done, Failed };

// One row of a result, read where it lies: the client library's bytes of a stored result,
// or the values of a row read through QSqlQuery (another driver). Texts come out as
// TextFromServer gives them (a number as the server wrote it) or ValueText gives them,
// NULL as a null QString.
class ResultRow
{
public:
    ResultRow(char** values, const unsigned long* lengths, char** previous,
              const unsigned long* previousLengths, qsizetype rowCount)
        : m_values(values), m_lengths(lengths), m_previous(previous),
          m_previousLengths(previousLengths), m_rowCount(rowCount)
    {
    }
    ResultRow(const QVariantList* values, const QVariantList* previous)
        : m_row(values), m_previousRow(previous)
    {
    }

    // The first row of the result: a reader starts its records afresh here.
    bool first() const { return !m_previous && !m_previousRow; }
    // How many rows the result has, where known (-1 where not): to reserve room.
    qsizetype rowCount() const { return m_rowCount; }

    bool isNull(int column) const;
    QString text(int column) const;
    int number(int column) const; // 0 for NULL or a text that is no number
    // Whether the column holds exactly what it held in the row before (false on the first
    // row). Sorted results repeat a ward's name or a diet row after row: a reader keeps
    // the string it made for the row before instead of making the same one again.
    bool sameAsPrevious(int column) const;

private:
    char** m_values = nullptr;
    const unsigned long* m_lengths = nullptr;
    char** m_previous = nullptr;
    const unsigned long* m_previousLengths = nullptr;
    const QVariantList* m_row = nullptr;
    const QVariantList* m_previousRow = nullptr;
    qsizetype m_rowCount = -1;
};

// Runs `text` on `db` (an open QMYSQL connection) and hands every row of its result to
// `each`, in order, without making values of the columns the reader does not ask for.
// Unsupported for another driver: the caller then reads the rows through QSqlQuery.
StreamedRead ForEachResultRow(const QSqlDatabase& db, const QString& text,
                              const std::function<void(const ResultRow&)>& each, QSqlError* error);
// Runs `utf8` (a statement in the connection's character set, UTF-8) on `db` (an open
// QMYSQL connection) and drops any result it has: a long statement written as bytes is
// sent without a copy into UTF-16 and back. Unsupported for another driver. The error
// carries the server's code, as the driver's own would.
StreamedRead ExecUtf8Statement(const QSqlDatabase& db, const QByteArray& utf8, QSqlError* error);
// `text` as a quoted string literal in UTF-8 for a statement on `db` (an open QMYSQL
// connection), escaped by the client library as the session needs it: with the
// connection's character set, and with quotes alone doubled where the server's sql_mode
// has NO_BACKSLASH_ESCAPES (where a backslash is a letter). The Qt driver's own
// formatValue doubles every backslash whatever the mode, which stores a text with a
// backslash wrongly on such a server. A null QByteArray for another driver.
QByteArray QuotedServerText(const QSqlDatabase& db, const QString& text);
// The same for a query already run through QSqlQuery (another driver, a prepared
// statement): its rows one by one, each as a ResultRow over its values.
void ForEachQueryRow(QSqlQuery& query, const std::function<void(const ResultRow&)>& each);

// Runs `text` on `db` (an open QMYSQL connection) and keeps at most `maxRows` rows of its
// result, taking them from the server one by one as they arrive (mysql_use_result): the
// rows past the limit are read and dropped, never held, so a result of any size costs the
// memory of `maxRows` rows. Columns and values come out as ReadStoredResult gives them
// (BIT as the driver gives it, an unsigned 64-bit number). *more tells whether rows were
// dropped. A text without a result set gives no columns and no rows.
StreamedRead ReadRowsUpTo(const QSqlDatabase& db, const QString& text, qsizetype maxRows,
                          QVector<MemoryColumn>& columns, QVector<QVariantList>& rows, bool* more,
                          QSqlError* error);

} // namespace galloran
