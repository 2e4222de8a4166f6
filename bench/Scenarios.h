#pragma once
// The measured paths of the kitchen and their baselines.
#include "bench/RawClient.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace galloran
{
class SingleInstance;
class Tstart_f;
}

namespace bench
{

struct Options {
    DbSettings db;
    int reps = 25;
    QString explainFile;
    QStringList only; // names of the figures to run (all when empty)
    bool memoryChild = false;
    bool startupChild = false;
    bool designTimers = false; // the start-up child keeps the one-shot timers' intervals
    // Instruction counts (bench/Instructions.h): the folder for the children's counts
    // (counting is on when given) and the server's pid, which runs under callgrind.
    QString countDir;
    qint64 serverPid = 0;
    // The instruction ratios of an earlier counting run (bench/instructions.py --ratios),
    // printed beside the figures: lines "key ratio".
    QString instructionRatios;
};

// CLOCK_MONOTONIC in ns: the same clock in every process, so a child's moments can be
// set against the moment its parent started it.
qint64 MonotonicNs();

// A fresh process's start-up: shows the main window and prints the monotonic clock at
// main() ("main_ns"), when the window's first paint was done ("window_ns"), when the
// grid had painted the board's rows ("board_ns") and when the start-up was ready
// ("ready_ns").
// `single` is the program's single-instance claim (the window is given to it).
int RunStartupChild(const Options& opt, qint64 mainNs, galloran::SingleInstance* single);

// Writes the connection settings file for the bench database and the application-login
// file (user "admin") into the private folders.
void PrepareProgramFiles(const Options& opt, const QString& tempDir);

// Shows a new main window and waits until its configuration snapshot is done and the
// start-up handlers have returned. With designTimers false the three one-shot timers
// fire at once (0 ms), so the time is the start-up's own work. `ms` receives the time
// from show() to ready. Throws when the start-up does not finish.
std::unique_ptr<galloran::Tstart_f> StartWindow(bool designTimers, double* ms = nullptr);

// The server thread of the window's main connection.
quint64 MainConnectionThread(galloran::Tstart_f& window);

// Lets pending events (posted deletes, paints) run.
void Drain(int ms = 0);

// Milliseconds of one call.
double TimeMs(const std::function<void()>& f);
double Median(std::vector<double> v);

int RunAll(const Options& opt, const QString& selfPath);
int RunMemoryChild(const Options& opt);

// Peak resident set size of this process (VmHWM) and current (VmRSS), in kB.
long ReadProcStatusKb(const char* key);

} // namespace bench
