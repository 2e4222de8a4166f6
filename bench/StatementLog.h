#pragma once
// The statements a piece of the program sends, taken from the server's general query
// log, and their replay through the raw client: the baseline runs exactly the texts
// the program ran, on as many connections as it opened.
#include "bench/RawClient.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace bench
{

struct LoggedStatement {
    quint64 thread = 0;
    QByteArray command; // "Connect", "Query", "Execute", "Init DB", "Quit", ...
    QByteArray text;
};

// Records what `run` sends on the given server threads, and on every connection it
// opens to `database`. `admin` switches the general log on and off (it needs the
// SUPER privilege) and is never itself recorded.
QList<LoggedStatement> CaptureStatements(RawConnection& admin, const QSet<quint64>& threads,
                                         const QByteArray& database,
                                         const std::function<void()>& run);

// The captured statements in a file (for a replay in another process).
bool SaveStatements(const QString& path, const QList<LoggedStatement>& log);
QList<LoggedStatement> LoadStatements(const QString& path);

// A replay of captured statements through the raw client.
class Replay
{
public:
    // `existing` is the thread of a connection that was open before the capture; its
    // statements run on the connection given to run(). Other threads connect first.
    Replay(const QList<LoggedStatement>& log, quint64 existing, DbSettings settings);

    int statementCount() const { return m_statements; }
    int connectionCount() const { return m_connects; }
    QList<QByteArray> statements() const;

    // Runs every step in order: connects, statements, closes.
    void run(RawConnection* existing);

private:
    struct Step {
        enum class Kind { Connect, Statement, Prepare, SelectDb, Quit } kind;
        int connection; // 0 = the existing connection
        QByteArray text;
    };
    std::vector<Step> m_steps;
    int m_connections = 1;
    int m_statements = 0;
    int m_connects = 0;
    DbSettings m_settings;
};

} // namespace bench
