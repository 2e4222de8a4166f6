// galloran-bench-bare-pages: the baseline of the whole-meal command, a fresh bare process.
// Without a window, replays the statements of a run (on as many connections), then draws
// the run's pages (a file of bench/BarePages.h) into PDF with the bare QPdfWriter loop.
//
//   galloran-bench-bare-pages PAGES PDF STATEMENTS HOST PORT USER PASSWORD DATABASE
#include "bench/BarePages.h"
#include "bench/StatementLog.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 9) {
        std::fprintf(stderr, "usage: galloran-bench-bare-pages PAGES PDF STATEMENTS HOST PORT "
                             "USER PASSWORD DATABASE\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    bench::DbSettings db;
    db.host = QString::fromLocal8Bit(argv[4]);
    db.port = QString::fromLocal8Bit(argv[5]).toInt();
    db.user = QString::fromLocal8Bit(argv[6]);
    db.password = QString::fromLocal8Bit(argv[7]);
    db.database = QString::fromLocal8Bit(argv[8]);
    try {
        bench::Replay replay(bench::LoadStatements(QString::fromLocal8Bit(argv[3])), 0, db);
        replay.run(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bare: %s\n", e.what());
        return 1;
    }
    const QList<bench::BarePage> pages = bench::LoadBarePages(QString::fromLocal8Bit(argv[1]));
    if (pages.isEmpty()) {
        std::fprintf(stderr, "bare: no pages in %s\n", argv[1]);
        return 1;
    }
    bench::WriteBarePdf(pages, QString::fromLocal8Bit(argv[2]));
    return 0;
}
