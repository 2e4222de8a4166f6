// galloran-bench-bare: the baseline of the fresh-process start-up. A bare Qt Widgets
// program that opens one window and, once it is painted, runs the statements a start-up
// of the kitchen sent (a file written by galloran-bench) through the raw client.
//
//   galloran-bench-bare STATEMENTS HOST PORT USER PASSWORD DATABASE
//
// Prints the monotonic clock (ns) at main(), when the window was painted and when the
// last statement was read: "main_ns=", "window_ns=", "ready_ns=".
#include "bench/StatementLog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(what) ((void)(what))
#endif

namespace
{

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class FirstPaint : public QObject
{
public:
    std::function<void()> onPainted;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && onPainted) {
            // After this paint and its flush: the next turn of the event loop.
            auto f = std::move(onPainted);
            onPainted = nullptr;
            QTimer::singleShot(0, o, f);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const qint64 mainNs = nowNs();
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: galloran-bench-bare STATEMENTS HOST PORT USER PASSWORD DATABASE\n");
        return 2;
    }
    QApplication app(argc, argv);
    bench::DbSettings db;
    db.host = QString::fromLocal8Bit(argv[2]);
    db.port = QString::fromLocal8Bit(argv[3]).toInt();
    db.user = QString::fromLocal8Bit(argv[4]);
    db.password = QString::fromLocal8Bit(argv[5]);
    db.database = QString::fromLocal8Bit(argv[6]);
    const auto log = bench::LoadStatements(QString::fromLocal8Bit(argv[1]));
    if (log.isEmpty()) {
        std::fprintf(stderr, "bare: no statements in %s\n", argv[1]);
        return 1;
    }

    QLabel window(QStringLiteral("ระบบบริหารโรงครัว"));
    window.resize(1024, 768);
    qint64 windowNs = 0, readyNs = 0;
    int status = 0;
    FirstPaint paint;
    paint.onPainted = [&] {
        windowNs = nowNs();
        // Under callgrind (scripts/bench --instruction-ratios): the counts up to this moment.
        CALLGRIND_DUMP_STATS_AT("window painted");
        try {
            bench::Replay replay(log, 0, db);
            replay.run(nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bare: %s\n", e.what());
            status = 1;
        }
        readyNs = nowNs();
        app.quit();
    };
    window.installEventFilter(&paint);
    window.show();
    app.exec();
    std::printf("main_ns=%lld\nwindow_ns=%lld\nready_ns=%lld\n", (long long)mainNs,
                (long long)windowNs, (long long)readyNs);
    return status;
}
