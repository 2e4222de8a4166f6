/*
 * Streams rows of a query on an open QSQLITE connection by calling the SQLite library under the Qt
 * driver. connectionHandle takes the raw sqlite3 handle from the driver, bindValue fills the "?"
 * parameters, and each step's texts are copied by RowCopy into one of two buffers used in turn.
 * The callback sees a ResultRow over the current row and, after the first, the previous one. Once
 * the statement is prepared, a scope guard finalizes it on every return.
 */
#include "data/SqliteRows.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace galloran
{

namespace
{

sqlite3* connectionHandle(const QSqlDatabase& db)
{
    // Null when the connection is closed or the driver is not SQLite, so the caller can report
    // Unsupported.
    if (!db.isOpen() || !db.driver() || db.driver()->dbmsType() != QSqlDriver::SQLite)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || std::strcmp(type, "sqlite3*") != 0)
        return nullptr;
    // The QVariant stores the sqlite3* value itself, so one dereference of constData gives the
    // connection.
    return *static_cast<sqlite3* const*>(handle.constData());
}

// An error as the Qt driver reports it: its text, SQLite's message and the extended
// result code.
QSqlError sqliteError(sqlite3* s, const char* what)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(s)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(s)));
}

// Binds as the Qt driver does: NULL, whole numbers, reals, bytes as a blob, every other
// value as its text.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before returning; `bytes` and `text` are
        // locals destroyed when their case ends.
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// One row's texts copied out of SQLite (whose pointers last until the next step), so that
// the row after can be compared with it.
struct RowCopy {
    std::string bytes;
    std::vector<qsizetype> offsets; // -1 for NULL
    std::vector<unsigned long> lengths;
    std::vector<char*> pointers;

    void take(sqlite3_stmt* stmt, int columns)
    {
        bytes.clear();
        // An offset of -1 marks NULL, while empty text gets an offset and length 0, which keeps
        // the two apart. For "ab", NULL, "c": bytes "abc", offsets 0,-1,2, lengths 2,0,1.
        offsets.assign(size_t(columns), -1);
        lengths.assign(size_t(columns), 0);
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                continue;
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            const int n = sqlite3_column_bytes(stmt, i);
            offsets[size_t(i)] = qsizetype(bytes.size());
            lengths[size_t(i)] = static_cast<unsigned long>(n);
            // A null text pointer appends nothing, but the column keeps its offset and length.
            if (p)
                bytes.append(p, size_t(n));
        }
        // The pointers last: appending may have moved the bytes.
        pointers.assign(size_t(columns), nullptr);
        for (int i = 0; i < columns; ++i)
            if (offsets[size_t(i)] >= 0)
                pointers[size_t(i)] = bytes.data() + offsets[size_t(i)];
    }
};

} // namespace

StreamedRead ForEachSqliteRow(const QSqlDatabase& db, const QString& sql,
                              const QVariantList& values,
                              const std::function<void(const ResultRow&)>& each, QSqlError* error)
{
    sqlite3* s = connectionHandle(db);
    if (!s)
        return StreamedRead::Unsupported;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The guard does not exist yet on this path, so the statement is finalized here by hand.
    if (sqlite3_prepare_v2(s, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = sqliteError(s, "Unable to execute statement");
        sqlite3_finalize(stmt);
        return StreamedRead::Failed;
    }
    const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] binds to the first "?".
        if (bindValue(stmt, i + 1, values.at(i)) != SQLITE_OK) {
            *error = sqliteError(s, "Unable to bind parameters");
            return StreamedRead::Failed;
        }
    }
    const int columns = sqlite3_column_count(stmt);
    // Two copies taken in turn, never moved: a row's pointers stay where its bytes are.
    RowCopy copies[2];
    int current = 0;
    bool first = true;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return StreamedRead::Done;
        if (rc != SQLITE_ROW) {
            *error = sqliteError(s, "Unable to fetch row");
            return StreamedRead::Failed;
        }
        RowCopy& row = copies[current];
        RowCopy& before = copies[1 - current];
        row.take(stmt, columns);
        // The pointers are valid only until their buffer is reused two rows later, so `each` must
        // copy whatever it keeps.
        each(ResultRow(row.pointers.data(), row.lengths.data(),
                       first ? nullptr : before.pointers.data(),
                       first ? nullptr : before.lengths.data(), -1));
        first = false;
        current = 1 - current;
    }
}

} // namespace galloran
