#pragma once
// A query whose result may be far larger than what its caller can use (a report's
// sub-report text that gives millions of rows): only the rows wanted are kept.
#include "data/MemoryTable.h"

#include <QString>

namespace galloran
{

// As GetSQLData (data/QueryHelpers.h), but a query keeps at most `maxRows` rows; true when
// it had more. The rows are taken from the server as they arrive and those past the limit
// are dropped as they are read, so a result of millions of rows costs the memory of
// `maxRows`.
bool GetSQLDataUpTo(const QString& sql, MemoryTable& packet, qsizetype maxRows);

} // namespace galloran
