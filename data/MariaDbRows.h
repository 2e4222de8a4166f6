#pragma once
// Reading a finished query's rows straight from the MariaDB client library's stored
// result, without the Qt driver's per-value conversion (the QSqlQuery/QVariant round
// trip costs far more than the fetch itself on a few thousand values).
//
// The columns and values come out exactly as the Qt MySQL driver gives them: the same
// QMetaType per column, the same QVariant per value, NULL as an invalid QVariant.
#include "data/MemoryTable.h"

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
// E0 B8 80 to E0 B9 BF), which are decoded here in one pass over counted letters; any
// other byte sends the whole value to Qt's decoder, so other scripts and invalid bytes
// come out as Qt makes them.
QString TextFromServer(const char* p, qsizetype len);

// Runs `text` on `db` (an open QMYSQL connection) and keeps at most `maxRows` rows of its
// result, taking them from the server one by one as they arrive (mysql_use_result): the
// rows past the limit are read and dropped, never held, so a result of any size costs the
// memory of `maxRows` rows. Columns and values come out as ReadStoredResult gives them
// (BIT as the driver gives it, an unsigned 64-bit number). *more tells whether rows were
// dropped. A text without a result set gives no columns and no rows.
enum class StreamedRead { Unsupported, Done, Failed };
StreamedRead ReadRowsUpTo(const QSqlDatabase& db, const QString& text, qsizetype maxRows,
                          QVector<MemoryColumn>& columns, QVector<QVariantList>& rows, bool* more,
                          QSqlError* error);

} // namespace galloran
