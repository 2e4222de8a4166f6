#pragma once
// The raw MariaDB C client, as the baseline of the benchmarks: one connection, a
// statement run with mysql_real_query, its result read whole (mysql_store_result, as
// the program's helpers read every row) and every field of every row touched.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

struct st_mysql;

namespace bench
{

struct DbSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3417;
    QString user = QStringLiteral("galloran");
    QString password = QStringLiteral("galloran");
    QString database = QStringLiteral("bench_scale");
};

class RawConnection
{
public:
    RawConnection() = default;
    explicit RawConnection(const DbSettings& s) { connect(s); }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Connects with utf8mb4 and CLIENT_FOUND_ROWS (as the program's connections do).
    // Throws std::runtime_error with the server's message.
    void connect(const DbSettings& s);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one statement and reads its result whole; returns the number of rows read
    // (0 for a statement without a result).
    long long run(const QByteArray& sql);
    // All rows as texts; a NULL is a null QByteArray.
    QList<QList<QByteArray>> rows(const QByteArray& sql);
    QByteArray firstValue(const QByteArray& sql);
    void selectDb(const QByteArray& name);
    // Prepares a statement on the server and closes it again (a driver's probe).
    void prepareOnly(const QByteArray& sql);
    unsigned long threadId() const;

    // Bytes of field data read so far (keeps the reads from being optimised away).
    quint64 bytesRead() const { return m_bytes; }

private:
    [[noreturn]] void fail(const QByteArray& sql) const;
    st_mysql* m_db = nullptr;
    quint64 m_bytes = 0;
};

} // namespace bench
