#include "bench/Instructions.h"

#include <QDir>
#include <stdexcept>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's headers the client requests do nothing; so does counting.
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what) ((void)(what))
#endif

namespace bench
{

namespace
{
struct Counting {
    qint64 serverPid = 0;
    QString childDir;
    QString figure;
    QString label; // "<side>.<figure>" of the run going on
    bool withServer = true;
};

Counting& counting()
{
    static Counting c;
    return c;
}

// Dumps the server's counts under `label` (callgrind_control on its pid). A dump also
// zeroes them, so the next dump holds only what came after.
void dumpServer(const QString& label)
{
    if (counting().serverPid <= 0)
        return;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // callgrind_control finds the run by the pipes valgrind made in the server's TMPDIR,
    // which scripts/bench sets to /tmp; the bench's own TMPDIR is a private folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("callgrind_control"),
            {QStringLiteral("--dump=") + label, QString::number(counting().serverPid)});
    // callgrind_control exits 0 also when it found no such run: its answer says.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !p.readAllStandardOutput().contains("OK."))
        throw std::runtime_error("callgrind_control could not dump the server's counts");
}
} // namespace

void SetInstructionCounting(qint64 serverPid, const QString& childDir)
{
    counting().serverPid = serverPid;
    counting().childDir = childDir;
}

bool CountingInstructions()
{
    return !counting().childDir.isEmpty();
}

InstructionFigure::InstructionFigure(const QString& figure) : m_previous(counting().figure)
{
    counting().figure = figure;
}

InstructionFigure::~InstructionFigure()
{
    counting().figure = m_previous;
}

void CountedRun(const char* side, const std::function<void()>& run, bool withServer)
{
    Counting& c = counting();
    if (!CountingInstructions() || c.figure.isEmpty() || !*side) {
        run();
        return;
    }
    const QString label = QLatin1String(side) + u'.' + c.figure;
    if (withServer)
        dumpServer(QStringLiteral("between"));
    c.label = label;
    c.withServer = withServer;
    CALLGRIND_ZERO_STATS;
    try {
        run();
    } catch (...) {
        c.label.clear();
        throw;
    }
    EndCountedRun();
}

void EndCountedRun()
{
    Counting& c = counting();
    if (c.label.isEmpty())
        return;
    const QString label = c.label;
    CALLGRIND_DUMP_STATS_AT(label.toUtf8().constData());
    c.label.clear();
    if (c.withServer)
        dumpServer(label);
}

void StartChild(QProcess& process, const QString& program, const QStringList& args)
{
    const Counting& c = counting();
    if (!CountingInstructions() || c.label.isEmpty()) {
        process.start(program, args);
        return;
    }
    // %p is the child's pid: every run has its own file.
    const QString out =
        QDir(c.childDir).filePath(QStringLiteral("child.") + c.label + QStringLiteral(".%p"));
    process.start(QStringLiteral("valgrind"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("--tool=callgrind"),
                              QStringLiteral("--callgrind-out-file=") + out, program} +
                      args);
}

void MarkInstructions(const char* what)
{
    CALLGRIND_DUMP_STATS_AT(what);
}

} // namespace bench
