// The web service's figures: one refresh of the kitchen's wall for the forty wards against
// the raw statements it sends, and the database reads of fifty wall pages polling every
// ten seconds.
#include "bench/Instructions.h"
#include "bench/MealRunBench.h"

#include "bench/StatementLog.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/store/KitchenStore.h"
#include "web/WallData.h"
#include "web/WebService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>
#include <stdexcept>

namespace bench
{

// Builds a kitchen store in a schema named after the bench database plus "_webstore" and fills it
// with a confirmed morning run. It then measures the figures chosen by opt.only and drops the
// schema again. `raw` carries the baseline replay, and `reps` is the number of recorded rounds.
std::vector<MealRunFigure> WebFigures(const Options& opt, RawConnection& admin, RawConnection& raw,
                                      int reps)
{
    std::vector<MealRunFigure> out;
    galloran::WallMeal meal;
    // The meal is the smallest code in the meal table, on a fixed date, so the trays come from the
    // bench database's own data.
    meal.code = galloran::GetSQLVariantData(QStringLiteral("select min(meal) from meal")).toString();
    meal.date = QDate(2024, 6, 12);

    galloran::StoreSettings mariadb;
    mariadb.engine = galloran::StoreEngine::MariaDb;
    mariadb.schema = opt.db.database + QStringLiteral("_webstore");
    mariadb.server = opt.db.host;
    mariadb.port = opt.db.port;
    mariadb.user = opt.db.user;
    mariadb.password = opt.db.password;
    // Dropping the schema first gives each run an empty store, even when an earlier run stopped
    // before its final drop.
    admin.run("drop database if exists `" + mariadb.schema.toUtf8() + "`");
    const auto store = galloran::OpenKitchenStore(mariadb);

    // The morning run of every ward, so that the wall lists changes.
    QStringList wards;
    // Ward codes are zero-padded to two digits, "01" through "40".
    for (int w = 1; w <= 40; ++w)
        wards << QStringLiteral("%1").arg(w, 2, 10, QLatin1Char('0'));
    const QList<galloran::TrayState> trays = galloran::CurrentTrays(meal.code, meal.date, wards);
    if (trays.isEmpty())
        throw std::runtime_error("the bench database has no trays for the meal");
    QList<galloran::LedgerRow> morning;
    const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (qsizetype i = 0; i < trays.size(); ++i) {
        galloran::LedgerRow r;
        r.date = meal.date;
        r.meal = meal.code;
        r.tray = trays.at(i);
        // A tenth of the trays printed with another diet: they show as changed.
        if (i % 10 == 0)
            r.tray.diet += QStringLiteral(" (เดิม)");
        r.fingerprint = galloran::TrayFingerprint(r.tray);
        r.cause = QStringLiteral("run");
        r.runId = run;
        r.pc = QStringLiteral("BENCH");
        r.claimedAt = QDateTime::currentDateTime();
        morning << r;
    }
    store->insert(morning);
    // Confirmation attaches a printer and time to the run id, which the confirmation statement
    // below reads back.
    store->confirm(run, QStringLiteral("bench"), QDateTime::currentDateTime());

    // With opt.only empty, every figure runs; otherwise only the names it lists run.
    const auto wanted = [&](const char* name) {
        return opt.only.isEmpty() || opt.only.contains(QLatin1String(name));
    };
    if (wanted("wall-refresh")) {
        std::fprintf(stderr, "bench: wall refresh\n");
        galloran::ChangeAges ages;
        QJsonObject wall;
        // The thread to watch is the server connection GetSQLVariantData uses. The capture also
        // adds any connection BuildWallData opens on the bench database.
        const quint64 thread =
            galloran::GetSQLVariantData(QStringLiteral("select connection_id()")).toULongLong();
        const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(), [&] {
            wall = galloran::BuildWallData(*store, meal, QDateTime::currentDateTime(), ages);
        });
        // Connections on the _webstore schema do not match " on <database> ", so the store's reads
        // are not in the log. They are written out below as three statements with their values in
        // place.
        Replay replay(log, thread, opt.db);
        // The store's two statements, as the store sends them (values in place).
        const QByteArray schema = "`" + mariadb.schema.toUtf8() + "`";
        const QByteArray day = meal.date.toString(Qt::ISODate).toUtf8();
        const QByteArray ledgerSql =
            "select meal_date, meal, an, order_no, seq, status, kind, cause, fingerprint, hn, "
            "ptname, ward, ward_name, bed, diet, remark, npo, served, run_id, pc, printer, "
            "claimed_at, confirmed_at from " + schema + ".kitchen_ledger where meal_date = '" +
            day + "' and meal = '" + meal.code.toUtf8() + "' order by meal_date, meal, an, order_no, seq";
        // The printer and time of the run, for its printed rows.
        const QByteArray confirmationSql = "select run_id, printer, confirmed_at from " + schema +
                                           ".kitchen_run_confirmation where run_id in ('" +
                                           run.toUtf8() + "')";
        const QByteArray ackSql = "select an, order_no from " + schema +
                                  ".web_pull_ack where meal_date = '" + day + "' and meal = '" +
                                  meal.code.toUtf8() + "'";
        MealRunFigure f;
        const InstructionFigure counted(QStringLiteral("wall-refresh"));
        // The first two rounds warm up and are not recorded; they pass an empty name to CountedRun
        // instead of "prog" or "raw".
        for (int i = 0; i < reps + 2; ++i) {
            const auto program = [&] {
                CountedRun(i < 2 ? "" : "prog", [&] {
                    wall =
                        galloran::BuildWallData(*store, meal, QDateTime::currentDateTime(), ages);
                });
            };
            const auto baseline = [&] {
                CountedRun(i < 2 ? "" : "raw", [&] {
                    replay.run(&raw);
                    raw.run(ledgerSql);
                    raw.run(confirmationSql);
                    raw.run(ackSql);
                });
            };
            // Which side runs first alternates between rounds. In round 2 the program runs first
            // (`a` is the program); in round 3 the baseline does (`a` is the baseline). The two
            // pushes below undo this swap.
            const bool programFirst = i % 2 == 0;
            const double a = TimeMs(programFirst ? std::function<void()>(program) : baseline);
            const double b = TimeMs(programFirst ? std::function<void()>(baseline) : program);
            if (i < 2)
                continue; // warm-up
            f.program.push_back(programFirst ? a : b);
            f.raw.push_back(programFirst ? b : a);
        }
        f.name = QStringLiteral("wall-refresh");
        f.path = QStringLiteral("Wall page data of %1 wards, %2 trays (%3 changes)")
                     .arg(wall.value(QStringLiteral("wards")).toArray().size())
                     .arg(trays.size())
                     .arg(wall.value(QStringLiteral("totals")).toObject().value(QStringLiteral("changes")).toInteger());
        // The count is the replay's Statement steps only; the "3" are the store reads added by
        // hand.
        f.baseline = QStringLiteral("raw client, the same %1 hospital statements + the store's 3")
                         .arg(replay.statementCount());
        f.goal = 1.2;
        f.note = QStringLiteral("BuildWallData: the census, the no-order list, the ledger, the "
                                "trays of every ward, the diff, the acknowledged pulls, the JSON");
        out.push_back(f);
    }

    // Not counted: a count of census queries, not a run against a baseline (and under
    // callgrind the server's slow census would only make the run long).
    if (wanted("wall-pages") && !CountingInstructions()) {
        std::fprintf(stderr, "bench: wall pages\n");
        // Fifty pages, each asking every ten seconds, spread over the interval, for three
        // intervals; the service reads at most once per interval (REFRESH=10).
        galloran::WebSettings settings;
        // With port 0, listen() returns the port actually bound, which the request URLs use.
        settings.port = 0;
        settings.refreshSeconds = 10;
        settings.settingsFile = galloran::GetTempDir() + QStringLiteral("bench-web-none.ini");
        galloran::WebService service(*store, settings);
        const quint16 port = service.listen();
        QNetworkAccessManager net;
        // Requests are spaced intervalMs / pages = 200 ms apart, so page p of interval k is sent
        // at k*10000 + p*200 ms. For example, request 57 is k=1, p=7, sent at 11400 ms. That makes
        // 150 requests in all, the last at 29800 ms.
        const int pages = 50, intervals = 3, intervalMs = 10000;
        int answered = 0, ok = 0;
        const quint64 thread =
            galloran::GetSQLVariantData(QStringLiteral("select connection_id()")).toULongLong();
        const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(), [&] {
            QElapsedTimer clock;
            clock.start();
            QTimer tick; // wakes the loop to send the next page's request on time
            // The 5 ms timer makes WaitForMoreEvents return often enough for each send to leave
            // close to its planned moment.
            tick.start(5);
            int sent = 0;
            // After the last send, the loop keeps running until every reply has finished, so the
            // service's late reads still fall inside the capture.
            while (sent < pages * intervals || answered < sent) {
                // Page p asks at p * 200 ms into each interval.
                const int k = sent / pages, p = sent % pages;
                if (sent < pages * intervals && clock.elapsed() >= k * intervalMs + p * (intervalMs / pages)) {
                    QNetworkReply* r = net.get(QNetworkRequest(
                        QUrl(QStringLiteral("http://127.0.0.1:%1/api/kitchen").arg(port))));
                    // `answered` and `ok` are captured by reference; they outlive the lambdas
                    // because the loop waits for every reply. `ok` counts only HTTP 200 answers.
                    QObject::connect(r, &QNetworkReply::finished, [&, r] {
                        ++answered;
                        ok += r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
                        r->deleteLater();
                    });
                    ++sent;
                }
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        });
        // Census statements are recognised by the text "as no_order" in the captured log.
        int census = 0;
        for (const LoggedStatement& s : log)
            if (s.text.contains("as no_order"))
                ++census;
        MealRunFigure f;
        f.name = QStringLiteral("wall-pages");
        f.path = QStringLiteral("%1 wall pages polling every 10 s for %2 intervals: census "
                                "queries per interval")
                     .arg(pages)
                     .arg(intervals);
        f.baseline = QStringLiteral("one per interval");
        // The figure is census statements per interval; for example, 3 statements over 3 intervals
        // give 1.0, matching the baseline of one.
        f.program.push_back(double(census) / intervals);
        f.raw.push_back(1.0);
        f.goal = 1.0;
        f.note = QStringLiteral("%1 census statements, %2 wall reads for %3 requests (%4 answered "
                                "with data); the figure is a count, not ms")
                     .arg(census)
                     .arg(service.wallReads())
                     .arg(pages * intervals)
                     .arg(ok);
        out.push_back(f);
    }
    // The schema is dropped only on a normal return. After an exception, the drop at the start of
    // the next run clears it.
    admin.run("drop database if exists `" + mariadb.schema.toUtf8() + "`");
    return out;
}

} // namespace bench
