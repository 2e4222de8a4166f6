// galloran-bench: the kitchen's paths side by side with the raw MariaDB client and a bare
// PDF writer, on the large-hospital database that scripts/bench prepares.
//
//   galloran-bench [--reps N] [--host H] [--port P] [--user U] [--password W]
//                  [--database D] [--explain FILE] [--only NAME[,NAME...]]
//                  [--instruction-ratios FILE]
//   under callgrind: --count-instructions DIR [--server-pid PID] (scripts/bench
//   --instruction-ratios: every timed run's counts, bench/Instructions.h)
//   (internal: --memory-child, --startup-child [--design-timers]: the runs in a process
//   of their own)
//
// Every figure is the median of N timed repetitions after warm-up runs; the program's
// run and the baseline's run alternate, so both see the same server and cache state.
// The baseline replays the exact statement texts the program sent (taken from the
// server's general query log during an untimed run).
#include "bench/Explain.h"
#include "bench/Instructions.h"
#include "bench/RawClient.h"
#include "bench/Scenarios.h"
#include "kitchen/Application.h"
#include "ui/GuardedApplication.h"
#include "ui/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace
{

void usage()
{
    std::fprintf(stderr, "usage: galloran-bench [--reps N] [--host H] [--port P] [--user U] "
                         "[--password W] [--database D] [--explain FILE] [--only LIST] "
                         "[--instruction-ratios FILE] [--count-instructions DIR [--server-pid "
                         "PID]]\n");
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mainNs = bench::MonotonicNs();
    bench::Options opt;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto next = [&]() -> QString {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (!std::strcmp(a, "--reps"))
            opt.reps = qMax(3, next().toInt());
        else if (!std::strcmp(a, "--host"))
            opt.db.host = next();
        else if (!std::strcmp(a, "--port"))
            opt.db.port = next().toInt();
        else if (!std::strcmp(a, "--user"))
            opt.db.user = next();
        else if (!std::strcmp(a, "--password"))
            opt.db.password = next();
        else if (!std::strcmp(a, "--database"))
            opt.db.database = next();
        else if (!std::strcmp(a, "--explain"))
            opt.explainFile = next();
        else if (!std::strcmp(a, "--only"))
            opt.only = next().split(u',', Qt::SkipEmptyParts);
        else if (!std::strcmp(a, "--memory-child"))
            opt.memoryChild = true;
        else if (!std::strcmp(a, "--startup-child"))
            opt.startupChild = true;
        else if (!std::strcmp(a, "--design-timers"))
            opt.designTimers = true;
        else if (!std::strcmp(a, "--count-instructions"))
            opt.countDir = next();
        else if (!std::strcmp(a, "--server-pid"))
            opt.serverPid = next().toLongLong();
        else if (!std::strcmp(a, "--instruction-ratios"))
            opt.instructionRatios = next();
        else {
            usage();
            return 2;
        }
    }

    if (opt.startupChild) {
        // A fresh start-up: the parent prepared the settings and temporary folders (in the
        // environment this process inherited).
        // The program's own start: its application class, then what its main() does
        // before the window (name, type, message boxes, report functions, the
        // single-instance check).
        galloran::StartUpWarmer warmer;
        galloran::GuardedApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        try {
            std::unique_ptr<galloran::SingleInstance> single;
            if (!galloran::PrepareApplication(single, &warmer)) {
                std::fprintf(stderr, "bench: another instance holds the start-up's folder\n");
                return 1;
            }
            return bench::RunStartupChild(opt, mainNs, single.get());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: %s\n", e.what());
            return 1;
        }
    }

    // The program's files: private settings, data and temporary folders, set before
    // anything reads them.
    QTemporaryDir config, temp, data;
    if (!config.isValid() || !temp.isValid() || !data.isValid()) {
        std::fprintf(stderr, "bench: cannot create temporary folders\n");
        return 1;
    }
    // GALLORAN_BENCH_KEEP=1 keeps the three folders and names them, so that a child run
    // (--startup-child, --memory-child) can be started again by hand under a profiler.
    if (qEnvironmentVariableIsSet("GALLORAN_BENCH_KEEP")) {
        for (QTemporaryDir* d : {&config, &temp, &data})
            d->setAutoRemove(false);
        std::fprintf(stderr, "XDG_CONFIG_HOME=%s XDG_DATA_HOME=%s TMPDIR=%s\n",
                     qPrintable(config.path()), qPrintable(data.path()), qPrintable(temp.path()));
    }
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The kitchen store (its SQLite file) of the bench's own, not the user's.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("TMPDIR", temp.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        bench::PrepareProgramFiles(opt, temp.path());
        if (opt.memoryChild)
            return bench::RunMemoryChild(opt);
        if (!opt.explainFile.isEmpty())
            return bench::WriteExplain(opt);
        bench::SetInstructionCounting(opt.serverPid, opt.countDir);
        return bench::RunAll(opt, QCoreApplication::applicationFilePath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
}
