#pragma once
// Reading a finished query's rows straight from the MariaDB client library's stored
// result, without the Qt driver's per-value conversion (the QSqlQuery/QVariant round
// trip costs far more than the fetch itself on a few thousand values).
//
// The columns and values come out exactly as the Qt MySQL driver gives them: the same
// QMetaType per column, the same QVariant per value, NULL as an invalid QVariant.
#include "data/MemoryTable.h"

class QSqlQuery;

namespace galloran
{

// Reads every row of `query` (executed with exec(text) on a QMYSQL connection, not yet
// read) into `columns` and `rows`. Returns false, reading nothing, when the query is not
// such a result (another driver, a prepared statement, rows already read, a column
// kind the reader does not know): the caller then reads it through QSqlQuery.
bool ReadStoredResult(QSqlQuery& query, QVector<MemoryColumn>& columns,
                      QVector<QVariantList>& rows);

} // namespace galloran
