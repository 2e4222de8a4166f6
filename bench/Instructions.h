#pragma once
// Instruction counts of the figures (scripts/bench --instruction-ratios): the bench runs under
// callgrind and so does the database server. Every timed run of a figure is bracketed by
// a dump of the bench's own counts (a client request) and a dump of the server's
// (callgrind_control on its pid), both labelled "<side>.<figure>", side "prog" or "raw"
// (the label passes through a shell: letters, digits, '-' and '.' only).
// A child process a run starts (galloran-print, the bare programs) runs under callgrind
// too, its counts written to a file named after the same label. bench/instructions.py
// takes the median run of each side: the ratio of (program + server) to (baseline +
// server), which the machine's load does not move.
//
// Outside that mode every call here runs its work and nothing else.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace bench
{

// Set up from the bench's options: the server's pid (it runs under callgrind) and the
// folder for the children's counts. Counting is on when the folder is given.
void SetInstructionCounting(qint64 serverPid, const QString& childDir);
bool CountingInstructions();

// The figure the runs below it belong to (a key of the table's rows).
class InstructionFigure
{
public:
    explicit InstructionFigure(const QString& figure);
    ~InstructionFigure();
    InstructionFigure(const InstructionFigure&) = delete;
    InstructionFigure& operator=(const InstructionFigure&) = delete;

private:
    QString m_previous;
};

// Runs `run` as one timed run of the current figure on `side` ("prog" or "raw"), its
// counts bracketed when counting (the server's too unless `withServer` is false). An
// empty side (a warm-up run) is not counted.
void CountedRun(const char* side, const std::function<void()>& run, bool withServer = true);

// Ends the counted run going on here, before its work returns: a figure that stops at a
// moment inside the run (a label painted). Nothing when no run is counted.
void EndCountedRun();

// Starts a child process of the current run: under callgrind, its counts written next to
// the run's label, when counting; as given otherwise.
void StartChild(QProcess& process, const QString& program, const QStringList& args);

// A moment in a child process (the first window painted): the counts so far are dumped
// under `what`, so the figure can stop there.
void MarkInstructions(const char* what);

} // namespace bench
