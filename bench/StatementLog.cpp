/*
 * Captures what a piece of the program sends by switching the server's general query log to its
 * table around a callback, then keeps only the rows of the watched threads and of connections
 * opened on the given database. The captured list can be written to a file with QDataStream and
 * read back. Replay turns the list into ordered steps, mapping each logged thread to a connection
 * index where 0 is a connection the caller already holds. Its run() sends those steps through
 * RawConnection and opens the other connections when they are first used.
 */
#include "bench/StatementLog.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <cstdio>

namespace bench
{

QList<LoggedStatement> CaptureStatements(RawConnection& admin, const QSet<quint64>& threads,
                                         const QByteArray& database,
                                         const std::function<void()>& run)
{
    // The earlier log_output is read first so it can be put back. Both the normal path and the
    // exception path switch the log off and restore that value, so a throwing `run` does not leave
    // the server logging to the table.
    const QByteArray output = admin.firstValue("select @@global.log_output");
    admin.run("set global log_output = 'TABLE'");
    // Emptying the table before logging starts means the select below sees only this capture's
    // entries.
    admin.run("truncate table mysql.general_log");
    admin.run("set global general_log = 1");
    try {
        run();
    } catch (...) {
        admin.run("set global general_log = 0");
        admin.run("set global log_output = '" + output + "'");
        throw;
    }
    admin.run("set global general_log = 0");
    admin.run("set global log_output = '" + output + "'");

    // The table keeps the order in which the server wrote the entries.
    const auto rows = admin.rows("select thread_id, command_type, argument from mysql.general_log");
    // Emptying the table again after reading leaves none of the captured entries behind on the
    // server.
    admin.run("truncate table mysql.general_log");
    // `keep` starts with the given threads and grows as Connect entries on the database appear.
    // The rows come in the server's order, so a connection's Connect entry is seen before its
    // statements. With database "bench" the needle is " on bench ": the space appended to the text
    // lets a text ending in "on bench" match, while " on bench2" does not.
    QSet<quint64> keep = threads;
    const QByteArray onDatabase = " on " + database + " ";
    QList<LoggedStatement> out;
    for (const auto& r : rows) {
        LoggedStatement s{r.at(0).toULongLong(), r.at(1), r.at(2)};
        // The admin connection's own entries, such as the statement that switches the log off, are
        // dropped even when its thread is listed in `threads`.
        if (s.thread == admin.threadId())
            continue;
        if (s.command == "Connect" && (s.text + ' ').contains(onDatabase))
            keep.insert(s.thread);
        // Statements of a stored function body are logged too, after the statement that
        // called it; the server writes their parameters and locals as NAME_CONST(...).
        // They are part of the calling statement's work, not statements of the program.
        if (s.command == "Query" && s.text.contains("NAME_CONST("))
            continue;
        if (keep.contains(s.thread))
            out << s;
    }
    // Setting GALLORAN_BENCH_DUMP_LOG prints each kept entry to stderr, with its text cut to 160
    // bytes and its whitespace collapsed.
    if (qEnvironmentVariableIsSet("GALLORAN_BENCH_DUMP_LOG"))
        for (const LoggedStatement& s : out)
            std::fprintf(stderr, "log %llu %s: %s\n", static_cast<unsigned long long>(s.thread),
                         s.command.constData(), s.text.left(160).simplified().constData());
    return out;
}

// Index 0 is the existing thread, and each Connect entry takes the next index from m_connections,
// which starts at 1. After two Connect entries m_connections is 3, which is the size of run()'s
// connection vector. Only Query and Execute add to m_statements. Commands other than the five
// handled ones are dropped.
Replay::Replay(const QList<LoggedStatement>& log, quint64 existing, DbSettings settings)
    : m_settings(std::move(settings))
{
    QHash<quint64, int> connection;
    connection.insert(existing, 0);
    for (const LoggedStatement& s : log) {
        if (s.command == "Connect") {
            const int c = m_connections++;
            connection.insert(s.thread, c);
            m_steps.push_back({Step::Kind::Connect, c, {}});
            ++m_connects;
            continue;
        }
        const auto it = connection.constFind(s.thread);
        if (it == connection.cend())
            continue; // a connection opened before the capture that is not ours
        if (s.command == "Query" || s.command == "Execute") {
            m_steps.push_back({Step::Kind::Statement, *it, s.text});
            ++m_statements;
        } else if (s.command == "Prepare") {
            m_steps.push_back({Step::Kind::Prepare, *it, s.text});
        } else if (s.command == "Init DB") {
            m_steps.push_back({Step::Kind::SelectDb, *it, s.text});
        } else if (s.command == "Quit") {
            m_steps.push_back({Step::Kind::Quit, *it, {}});
        }
        // An executed prepared statement is logged with its values: the raw client runs
        // that text as one statement ("Close stmt" needs no round trip).
    }
}

// Writes a qint32 count, then thread, command and text for each entry. Returns false when the file
// cannot be opened or the stream reports an error.
bool SaveStatements(const QString& path, const QList<LoggedStatement>& log)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&f);
    out << qint32(log.size());
    for (const LoggedStatement& s : log)
        out << s.thread << s.command << s.text;
    return out.status() == QDataStream::Ok;
}

// An unopenable file gives an empty list, and a count of zero or less reads no entries. The loop
// stops once the stream reports an error.
QList<LoggedStatement> LoadStatements(const QString& path)
{
    QList<LoggedStatement> log;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return log;
    QDataStream in(&f);
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        LoggedStatement s;
        in >> s.thread >> s.command >> s.text;
        log << s;
    }
    return log;
}

// Lists only Statement steps, in replay order; Prepare, SelectDb and other texts are left out.
QList<QByteArray> Replay::statements() const
{
    QList<QByteArray> out;
    for (const Step& s : m_steps)
        if (s.kind == Step::Kind::Statement)
            out << s.text;
    return out;
}

// `own` has one slot per connection index. Slot 0 stays empty because index 0 always resolves to
// `existing`, so `existing` must be valid whenever a step uses index 0. The connections created
// here are destroyed when run() returns.
void Replay::run(RawConnection* existing)
{
    std::vector<std::unique_ptr<RawConnection>> own(m_connections);
    auto conn = [&](int c) -> RawConnection& {
        if (c == 0)
            return *existing;
        if (!own[c])
            own[c] = std::make_unique<RawConnection>();
        return *own[c];
    };
    for (const Step& s : m_steps) {
        switch (s.kind) {
        case Step::Kind::Connect:
            conn(s.connection).connect(m_settings);
            break;
        case Step::Kind::Statement:
            conn(s.connection).run(s.text);
            break;
        case Step::Kind::Prepare:
            conn(s.connection).prepareOnly(s.text);
            break;
        case Step::Kind::SelectDb:
            conn(s.connection).selectDb(s.text);
            break;
        case Step::Kind::Quit:
            conn(s.connection).close();
            break;
        }
    }
}

} // namespace bench
