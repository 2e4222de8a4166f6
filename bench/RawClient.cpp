/*
 * Wraps one MariaDB C client connection for the benchmark baselines. connect opens it and closes
 * any earlier handle first. run and rows send a statement with mysql_real_query and buffer the
 * whole result with mysql_store_result. Every failure after connect goes through fail, which
 * throws std::runtime_error carrying the server's message. run only counts rows and adds field
 * lengths to m_bytes, while rows copies each field into a QByteArray. firstValue, selectDb,
 * prepareOnly and threadId use the same handle, so connect must have succeeded before any of them
 * is called, except threadId, which returns 0 on a closed connection.
 */
#include "bench/RawClient.h"

#include <mysql.h>

namespace bench
{

void RawConnection::connect(const DbSettings& s)
{
    // Closing first lets connect be called again on an open object without leaking the previous
    // handle.
    close();
    m_db = mysql_init(nullptr);
    if (!m_db)
        throw std::runtime_error("mysql_init failed");
    mysql_options(m_db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), password = s.password.toUtf8(),
                     db = s.database.toUtf8();
    // An empty database name is passed as null, so the connection opens without a default schema.
    // CLIENT_FOUND_ROWS makes an UPDATE report the rows it matched rather than the rows it
    // changed.
    if (!mysql_real_connect(m_db, host.constData(), user.constData(), password.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(s.port), nullptr,
                            CLIENT_FOUND_ROWS)) {
        // The message is copied before close frees the handle that owns it.
        const std::string message = mysql_error(m_db);
        close();
        throw std::runtime_error("connect: " + message);
    }
}

void RawConnection::close()
{
    if (m_db) {
        mysql_close(m_db);
        m_db = nullptr;
    }
}

void RawConnection::fail(const QByteArray& sql) const
{
    // Only the first 200 bytes of the statement go into the message, so a long statement does not
    // swamp the error.
    throw std::runtime_error(std::string(mysql_error(m_db)) +
                             " in: " + sql.left(200).toStdString());
}

long long RawConnection::run(const QByteArray& sql)
{
    if (mysql_real_query(m_db, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(sql);
    MYSQL_RES* res = mysql_store_result(m_db);
    // A null result is an error only when the statement should have returned columns. A SET or an
    // INSERT has field count 0 and yields 0 rows.
    if (!res) {
        if (mysql_field_count(m_db) != 0)
            fail(sql);
        return 0;
    }
    const unsigned n = mysql_num_fields(res);
    long long count = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                m_bytes += lengths[i];
        ++count;
    }
    mysql_free_result(res);
    return count;
}

QList<QList<QByteArray>> RawConnection::rows(const QByteArray& sql)
{
    if (mysql_real_query(m_db, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        fail(sql);
    QList<QList<QByteArray>> out;
    MYSQL_RES* res = mysql_store_result(m_db);
    if (!res) {
        if (mysql_field_count(m_db) != 0)
            fail(sql);
        return out;
    }
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        QList<QByteArray> r;
        for (unsigned i = 0; i < n; ++i)
            r << (row[i] ? QByteArray(row[i], qsizetype(lengths[i])) : QByteArray());
        out << r;
    }
    mysql_free_result(res);
    return out;
}

QByteArray RawConnection::firstValue(const QByteArray& sql)
{
    const auto r = rows(sql);
    return r.isEmpty() || r.first().isEmpty() ? QByteArray() : r.first().first();
}

void RawConnection::selectDb(const QByteArray& name)
{
    if (mysql_select_db(m_db, name.constData()) != 0)
        fail("use " + name);
}

void RawConnection::prepareOnly(const QByteArray& sql)
{
    MYSQL_STMT* stmt = mysql_stmt_init(m_db);
    if (!stmt)
        fail(sql);
    const bool ok =
        mysql_stmt_prepare(stmt, sql.constData(), static_cast<unsigned long>(sql.size())) == 0;
    // The statement is closed before failing, so a failed prepare leaves no statement handle
    // behind.
    mysql_stmt_close(stmt);
    if (!ok)
        fail(sql);
}

unsigned long RawConnection::threadId() const
{
    return m_db ? mysql_thread_id(m_db) : 0;
}

} // namespace bench
