#pragma once
// Reading an SQLite result straight from the SQLite library under the Qt driver, as
// MariaDbRows does for MariaDB: the driver fetches every value of every row into a
// QVariant, asking SQLite for UTF-16 text it converts on each call; a reader of many rows
// that wants a few texts of each pays for all of that.
#include "data/MariaDbRows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <functional>

namespace galloran
{

// Prepares `sql` on `db` (an open QSQLITE connection), binds `values` to its "?" in order
// as the Qt driver binds them (NULL, integers, reals, bytes as a blob, anything else as
// its text), and hands every row to `each`, in order, as a ResultRow over the row's UTF-8
// texts (a number as SQLite writes it; NULL kept apart from the empty text). Unsupported
// for another driver. A failure carries SQLite's extended result code as the driver's
// own error does, so that a busy or locked store is recognised alike.
StreamedRead ForEachSqliteRow(const QSqlDatabase& db, const QString& sql,
                              const QVariantList& values,
                              const std::function<void(const ResultRow&)>& each, QSqlError* error);

} // namespace galloran
