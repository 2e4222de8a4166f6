/*
 * Builds the bench figures that time a whole program path against a bare baseline. The figures are
 * the census statement, the meal-run print command, two kitchen-store figures (recording a ledger
 * and scanning for changes), and the production sheet. Each figure passes a program lambda and a
 * baseline lambda to sideBySide. sideBySide alternates which runs first and fills the figure's
 * program and raw time lists, inside an InstructionFigure scope so counted runs carry the figure's
 * name. Most baselines are made by capturing the statements the program path sends, from the
 * server's log, and then replaying them on the raw client.
 */
#include "bench/MealRunBench.h"

#include "bench/Instructions.h"
#include "bench/StatementLog.h"
#include "data/IniFile.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/KitchenMenu.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/production/Production.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <functional>
#include <stdexcept>

namespace bench
{

namespace
{

// The whole hospital: every ward of the database, but for the two large wards that
// bench/prepare.sql adds to bench_scale for the memory and growth figures ("98": 5,000
// patients, "99": a copy of every admission); they are not wards of the hospital.
QStringList hospitalWards()
{
    // Wards 98 and 99 are excluded only when the bench_prepared table exists in the current
    // schema. Sorting by length and then by code puts "2" before "10".
    const QStringList wards = galloran::GetSQLStringList(QStringLiteral(
        "select ward from ward where not (ward in ('98', '99') and exists (select 1 from "
        "information_schema.tables where table_schema = database() and table_name = "
        "'bench_prepared')) order by length(ward), ward"));
    if (wards.isEmpty())
        throw std::runtime_error("the bench database has no wards");
    return wards;
}

// The warm-up runs are neither timed nor counted. In the timed runs, even i runs the program first
// and odd i runs the baseline first, so neither side always meets caches the other has just
// warmed: with reps = 5, the program goes first three times. beforeProgram runs before each
// program run but outside its timing.
template <typename P, typename R>
void sideBySide(MealRunFigure& f, int reps, int warm, P program, R raw,
                const std::function<void()>& beforeProgram = {})
{
    const auto prepared = [&] {
        if (beforeProgram)
            beforeProgram(); // outside the figure
    };
    for (int i = 0; i < warm; ++i) {
        prepared();
        program();
        raw();
    }
    for (int i = 0; i < reps; ++i) {
        // The labels "prog" and "raw" become the sides of the instruction-count label when
        // counting is on.
        const auto programRun = [&] { CountedRun("prog", program); };
        const auto rawRun = [&] { CountedRun("raw", raw); };
        if (i % 2 == 0) {
            prepared();
            f.program.push_back(TimeMs(programRun));
            f.raw.push_back(TimeMs(rawRun));
        } else {
            f.raw.push_back(TimeMs(rawRun));
            prepared();
            f.program.push_back(TimeMs(programRun));
        }
    }
}

} // namespace

// Copies every field whatever the kind, so text fields also travel with lines and images. A
// Barcode primitive becomes a Symbol, with its module grid copied as is.
QList<BarePage> ToBarePages(const galloran::PageModel& model)
{
    QList<BarePage> out;
    for (const galloran::Page& page : model.pages) {
        BarePage b;
        b.size = page.size;
        for (const galloran::Primitive& p : page.items) {
            BareItem i;
            i.rect = p.rect;
            switch (p.kind) {
            case galloran::Primitive::Kind::Text:
                i.kind = BareItem::Text;
                break;
            case galloran::Primitive::Kind::Line:
                i.kind = BareItem::Line;
                break;
            case galloran::Primitive::Kind::Rect:
                i.kind = BareItem::Rect;
                break;
            case galloran::Primitive::Kind::Image:
                i.kind = BareItem::Image;
                break;
            case galloran::Primitive::Kind::Barcode:
                i.kind = BareItem::Symbol;
                break;
            }
            i.text = p.text;
            i.family = p.font.family;
            i.pointSize = p.font.size;
            i.bold = p.font.bold;
            i.color = p.font.color;
            // The alignment flags are stored as a plain int so BarePages can write them as qint32.
            i.align = int(p.align);
            i.wordWrap = p.wordWrap;
            i.background = p.background;
            i.lineColor = p.lineColor;
            i.lineWidth = p.lineWidth;
            i.image = p.image;
            i.columns = p.barcode.columns;
            i.rows = p.barcode.rows;
            i.modules = p.barcode.modules;
            b.items << i;
        }
        out << b;
    }
    return out;
}

std::vector<MealRunFigure> MealRunFigures(const Options& opt, RawConnection& admin,
                                          RawConnection& raw, const QString& galloranPrint,
                                          int reps)
{
    std::vector<MealRunFigure> out;
    // The figures use the meal with the smallest code.
    const QString meal =
        galloran::GetSQLVariantData(QStringLiteral("select min(meal) from meal")).toString();
    const QDate day(2024, 6, 12);
    const QString weekday = galloran::WeekdayNumber(day);
    const QStringList wards = hospitalWards();
    const QString temp = galloran::GetTempDir();

    {
        std::fprintf(stderr, "bench: census\n");
        const QString sql = galloran::CensusStatement(meal, weekday, wards);
        // The raw side sends the statement as ConvertSQLQuotes returns it, encoded once as UTF-8
        // outside the timed runs.
        const QByteArray sent = galloran::ConvertSQLQuotes(sql).toUtf8();
        galloran::MemoryTable census;
        MealRunFigure f;
        const InstructionFigure counted(QStringLiteral("census-statement"));
        // 3 warm-up runs. The census table is reused across runs, and LoadCensus fills it anew
        // each time.
        sideBySide(
            f, reps, 3,
            [&] {
                galloran::LoadCensus(meal, weekday, wards, census);
                galloran::AppendCensusTotals(census);
            },
            [&] { raw.run(sent); });
        f.name = QStringLiteral("census-statement");
        f.path = QStringLiteral("… the census statement alone, %1 wards (%2 rows with the totals)")
                     .arg(wards.size())
                     .arg(census.rowCount());
        f.baseline = QStringLiteral("raw client, same statement");
        f.goal = 0; // the goal is the whole refresh's (the row above)
        f.note = QStringLiteral("LoadCensus into an in-memory table and its totals row");
        out.push_back(f);
    }

    {
        std::fprintf(stderr, "bench: meal run\n");
        if (!QFileInfo::exists(galloranPrint))
            throw std::runtime_error("galloran-print is not built next to the bench");
        const QString programPdf = temp + QStringLiteral("bench-mealrun.pdf");
        const QString rawPdf = temp + QStringLiteral("bench-mealrun-raw.pdf");
        // galloran-print keeps its ledger in a kitchen store of its own, which this process
        // never opens: with the bench's window holding the same SQLite file open, the
        // print's writes stayed in the write-ahead log, and a copy of the file alone was an
        // empty store (every timed run then made the store anew).
        const QString settingsFile = temp + QStringLiteral("bench-mealrun.ini");
        const QString store = temp + QStringLiteral("bench-mealrun-kitchen.sqlite");
        // Removing the settings copy, the store and its SQLite log and shared-memory files makes
        // the capture run start from no store.
        for (const QString& f :
             {settingsFile, store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm")})
            QFile::remove(f);
        if (!QFile::copy(galloran::DefaultConnectionIniFile(), settingsFile))
            throw std::runtime_error("cannot copy the settings file for the meal run");
        // The copied settings point the print command at its private store, so the bench's own
        // settings file is left untouched.
        galloran::IniFile(settingsFile)
            .writeString(QStringLiteral("KITCHEN"), QStringLiteral("STORE_FILE"), store);
        const QStringList args{QStringLiteral("--meal"),     meal,
                               QStringLiteral("--date"),     day.toString(Qt::ISODate),
                               QStringLiteral("--wards"),    wards.join(u','),
                               QStringLiteral("--what"),     QStringLiteral("stickers"),
                               QStringLiteral("--to"),       QStringLiteral("pdf:") + programPdf,
                               QStringLiteral("--settings"), settingsFile};
        auto command = [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            StartChild(p, galloranPrint, args);
            // Waits up to ten minutes. Only stdout is forwarded, so stderr stays readable and can
            // be quoted when the exit code is not 0.
            if (!p.waitForFinished(600000) || p.exitCode() != 0)
                throw std::runtime_error("galloran-print failed: " +
                                         p.readAllStandardError().toStdString());
        };
        // The statements the command sends, from the server's log, and the pages it draws.
        const auto log = CaptureStatements(admin, {}, opt.db.database.toUtf8(), command);
        Replay replay(log, 0, opt.db);
        galloran::MealRunRequest request;
        request.kind = galloran::MealRunKind::Stickers;
        request.meal = meal;
        request.weekday = weekday;
        request.wards = galloran::WardsByCode(wards);
        // The same request is built in this process only to get the pages the bare baseline will
        // draw.
        const galloran::MealRunResult run = galloran::BuildMealRun(request);

        // The baseline in a fresh process too: a bare program (Qt Gui and the raw client)
        // that replays the statements and draws the same pages with the bare loop.
        const QString statements = temp + QStringLiteral("mealrun.statements");
        const QString pagesFile = temp + QStringLiteral("mealrun.pages");
        if (!SaveStatements(statements, log) || !SaveBarePages(pagesFile, ToBarePages(run.pages)))
            throw std::runtime_error("cannot write the meal run's statements and pages");
        // The bare program is looked up in a bench folder next to the print executable.
        const QString bare =
            QFileInfo(galloranPrint).absoluteDir().filePath(QStringLiteral("bench/galloran-bench-bare-pages"));
        // The bare program takes positional arguments: the pages file, the output PDF, the
        // statements file, then host, port, user, password and database.
        const QStringList bareArgs{pagesFile, rawPdf, statements,
                                   opt.db.host, QString::number(opt.db.port), opt.db.user,
                                   opt.db.password, opt.db.database};
        auto bareCommand = [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            StartChild(p, bare, bareArgs);
            if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit ||
                p.exitCode() != 0)
                throw std::runtime_error("the bare meal-run baseline failed");
        };
        // Every timed run meets the kitchen store as the capture left it: the meal's ledger
        // holding one earlier run, as on a day the meal is printed a second time. (Kept as
        // it grows, each run would read every earlier repetition's 2,000 claims back, and
        // the figure would depend on the number of repetitions.) The print closed the
        // store, its last connection: the file holds everything, no log beside it.
        const QString snapshot = temp + QStringLiteral("bench-mealrun-store.sqlite");
        QFile::remove(snapshot);
        // A log file beside the store would mean the file alone is incomplete, so its presence
        // counts as a failure just like a failed copy.
        if (QFileInfo::exists(store + QStringLiteral("-wal")) || !QFile::copy(store, snapshot))
            throw std::runtime_error("cannot keep a copy of the meal run's kitchen store");
        // The log and shared-memory files are removed before the copy goes back, so SQLite finds
        // no stale log to apply over the snapshot.
        const auto restoreStore = [&] {
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(store + QLatin1String(suffix));
            if (!QFile::copy(snapshot, store))
                throw std::runtime_error("cannot put the meal run's kitchen store back");
        };
        MealRunFigure f;
        const InstructionFigure counted(QStringLiteral("meal-run"));
        // Each side gets a fifth of the reps, but at least 3: reps = 20 gives 4 and reps = 10
        // gives 3. There is one warm-up. The store is restored only before program runs, because
        // the bare baseline never opens it.
        sideBySide(f, qMax(3, reps / 5), 1, command, bareCommand, restoreStore);
        int stickers = 0;
        for (const galloran::Page& page : run.pages.pages)
            stickers += int(page.itemsNamed(QStringLiteral("ids")).size());
        f.name = QStringLiteral("meal-run");
        f.path = QStringLiteral("galloran-print: %1 wards, %2 stickers → one PDF (%3 pages)")
                     .arg(wards.size())
                     .arg(stickers)
                     .arg(run.pages.pages.size());
        f.baseline = QStringLiteral("fresh bare process: raw client (%1 connects + %2 "
                                    "statements) + bare QPdfWriter")
                         .arg(replay.connectionCount())
                         .arg(replay.statementCount());
        // The goal ratio of program time to baseline time for this figure.
        f.goal = 1.3;
        f.note = QStringLiteral("the whole command: process start, connect, the template prepared "
                                "once, each ward's query and pagination, and a PDF of %1 kB; "
                                "the baseline: process start, the same statements, the same "
                                "pages drawn (PDF %2 kB)")
                     .arg(QFileInfo(programPdf).size() / 1024)
                     .arg(QFileInfo(rawPdf).size() / 1024);
        out.push_back(f);
    }
    return out;
}

std::vector<MealRunFigure> StoreFigures(const Options& opt, RawConnection& admin,
                                        RawConnection& raw, int reps)
{
    std::vector<MealRunFigure> out;
    const QString meal =
        galloran::GetSQLVariantData(QStringLiteral("select min(meal) from meal")).toString();
    const QDate day(2024, 6, 12);
    const QStringList wards = hospitalWards();
    const QString temp = galloran::GetTempDir();

    // The two stores, fresh: a schema of the bench database's server, a file here.
    galloran::StoreSettings mariadb;
    mariadb.engine = galloran::StoreEngine::MariaDb;
    // The MariaDB store lives in a schema named after the bench database with "_store" appended.
    // It is dropped before use and again at the end.
    mariadb.schema = opt.db.database + QStringLiteral("_store");
    mariadb.server = opt.db.host;
    mariadb.port = opt.db.port;
    mariadb.user = opt.db.user;
    mariadb.password = opt.db.password;
    admin.run("drop database if exists `" + mariadb.schema.toUtf8() + "`");
    galloran::StoreSettings sqlite;
    sqlite.file = temp + QStringLiteral("bench-store.sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(sqlite.file + QLatin1String(suffix));
    const auto maria = galloran::OpenKitchenStore(mariadb);
    // The SQLite store starts from removed files, so both stores begin empty.
    const auto lite = galloran::OpenKitchenStore(sqlite);

    // These trays are the pool that runRows cycles through.
    const QList<galloran::TrayState> trays = galloran::CurrentTrays(meal, day, wards);
    if (trays.isEmpty())
        throw std::runtime_error("the bench database has no trays for the meal");
    // A whole hospital of 2,000 stickers: the trays of the forty wards, made up to 2,000.
    const auto runRows = [&](const QDate& date, int count) {
        QList<galloran::LedgerRow> rows;
        const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (int i = 0; i < count; ++i) {
            galloran::LedgerRow r;
            r.date = date;
            r.meal = meal;
            r.tray = trays.at(i % trays.size());
            if (i >= trays.size())
                r.tray.an += QStringLiteral("-%1").arg(i / trays.size());
            r.fingerprint = galloran::TrayFingerprint(r.tray);
            r.cause = QStringLiteral("run");
            r.runId = run;
            r.pc = QStringLiteral("BENCH");
            r.claimedAt = QDateTime::currentDateTime();
            rows << r;
        }
        return rows;
    };
    // A recorded run is 2000 rows inserted and then the run confirmed under its id.
    const auto record = [&](galloran::KitchenStore& store, const QDate& date) {
        const QList<galloran::LedgerRow> rows = runRows(date, 2000);
        store.insert(rows);
        store.confirm(rows.first().runId, QStringLiteral("bench"), QDateTime::currentDateTime());
    };

    {
        std::fprintf(stderr, "bench: ledger\n");
        // Each side has its own counter, and warm-up runs advance it too, so the dates go 1001,
        // 1002, … days after the figure's day on each store.
        int programDay = 0, rawDay = 0; // each run records its own day: no key is taken
        MealRunFigure f;
        const InstructionFigure counted(QStringLiteral("ledger"));
        sideBySide(
            f, reps, 2, [&] { record(*maria, day.addDays(1000 + ++programDay)); },
            [&] { record(*lite, day.addDays(1000 + ++rawDay)); });
        f.name = QStringLiteral("ledger");
        f.path = QStringLiteral("Recording a run of 2,000 stickers in the MariaDB store "
                                "(claim + confirm)");
        f.baseline = QStringLiteral("the same in the SQLite store");
        f.goal = 1.2;
        f.note = QStringLiteral("KitchenStore::insert in one transaction (MariaDB: text "
                                "statements of 500 rows; SQLite: 40 bound rows a statement) and "
                                "confirm; MariaDB on %1:%2")
                     .arg(opt.db.host)
                     .arg(opt.db.port);
        out.push_back(f);
    }

    {
        std::fprintf(stderr, "bench: change scan\n");
        // The morning run of the forty wards, then a tenth of the trays change.
        QList<galloran::LedgerRow> morning = runRows(day, int(trays.size()));
        maria->insert(morning);
        maria->confirm(morning.first().runId, QStringLiteral("bench"), QDateTime::currentDateTime());
        // The id of the connection the program's queries use. It filters the capture and is passed
        // to the replay.
        const quint64 thread =
            galloran::GetSQLVariantData(QStringLiteral("select connection_id()")).toULongLong();
        QList<galloran::TrayChange> changes;
        const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(), [&] {
            // The scan also runs once during the capture, and changes holds its result until the
            // timed runs overwrite it.
            changes = galloran::ChangesSinceLastRun(*maria, meal, day, wards);
        });
        Replay replay(log, thread, opt.db);
        // The ledger's statement, as the store sends it (its values in place).
        const QByteArray ledgerSql =
            "select meal_date, meal, an, order_no, seq, status, kind, cause, fingerprint, hn, "
            "ptname, ward, ward_name, bed, diet, remark, npo, served, run_id, pc, printer, "
            "claimed_at, confirmed_at from `" +
            mariadb.schema.toUtf8() + "`.kitchen_ledger where meal_date = '" +
            day.toString(Qt::ISODate).toUtf8() + "' and meal = '" + meal.toUtf8() +
            "' order by meal_date, meal, an, order_no, seq";
        // Reads the confirmation of the morning run only, by its run id.
        const QByteArray confirmationSql =
            "select run_id, printer, confirmed_at from `" + mariadb.schema.toUtf8() +
            "`.kitchen_run_confirmation where run_id in ('" + morning.first().runId.toUtf8() + "')";
        MealRunFigure f;
        const InstructionFigure counted(QStringLiteral("change-scan"));
        sideBySide(
            f, reps, 2, [&] { changes = galloran::ChangesSinceLastRun(*maria, meal, day, wards); },
            [&] {
                replay.run(&raw);
                raw.run(ledgerSql);
                raw.run(confirmationSql);
            });
        f.name = QStringLiteral("change-scan");
        f.path = QStringLiteral("Change scan of %1 wards, %2 trays in the MariaDB ledger (%3 "
                                "changes)")
                     .arg(wards.size())
                     .arg(trays.size())
                     .arg(changes.size());
        f.baseline = QStringLiteral("raw client, the same %1 hospital statements + the ledger's 2")
                         .arg(replay.statementCount());
        f.goal = 1.2;
        f.note = QStringLiteral("ChangesSinceLastRun: the ledger read, the trays of every ward, "
                                "the diff");
        out.push_back(f);
    }
    // Removes the store schema these figures created.
    admin.run("drop database if exists `" + mariadb.schema.toUtf8() + "`");
    return out;
}

std::vector<MealRunFigure> ProductionFigures(const Options& opt, RawConnection& admin,
                                             RawConnection& raw, int reps)
{
    std::vector<MealRunFigure> out;
    std::fprintf(stderr, "bench: production\n");
    const QDate day(2024, 6, 12);
    const QStringList wards = hospitalWards();
    // The demo menu and recipes in a fresh SQLite store.
    galloran::StoreSettings settings;
    settings.file = galloran::GetTempDir() + QStringLiteral("bench-production.sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(settings.file + QLatin1String(suffix));
    const auto store = galloran::OpenKitchenStore(settings);
    // The demo menu and recipes are read from the source tree, so the production figures depend on
    // those two files.
    galloran::ImportMenuFile(*store, QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-menu.json"));
    galloran::ImportRecipesCsv(*store, QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-recipes.csv"));
    const auto checker = galloran::LoadTrayChecker(*store);
    QStringList meals;
    galloran::MemoryTable all;
    // Every meal in code order, so the request covers the whole day.
    galloran::GetSQLData(QStringLiteral("select meal from meal order by meal"), all);
    for (int r = 0; r < all.rowCount(); ++r)
        meals << all.value(r, 0).toString();
    const galloran::ProductionRequest request{day, meals, wards};

    const quint64 thread =
        galloran::GetSQLVariantData(QStringLiteral("select connection_id()")).toULongLong();
    galloran::ProductionSheet sheet;
    // The production sheet is built once under capture to get the statements for the replay. The
    // SQLite store's own work does not appear in the server's log.
    const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(), [&] {
        sheet = galloran::BuildProductionSheet(*store, *checker, request);
    });
    Replay replay(log, thread, opt.db);
    MealRunFigure f;
    const InstructionFigure counted(QStringLiteral("production"));
    // The baseline replays only the captured server statements; the store reads and the tray
    // checks have no part in it.
    sideBySide(
        f, reps, 2, [&] { sheet = galloran::BuildProductionSheet(*store, *checker, request); },
        [&] { replay.run(&raw); });
    int portions = 0;
    for (const galloran::DishProduction& d : sheet.dishes)
        portions += d.portions();
    f.name = QStringLiteral("production");
    f.path = QStringLiteral("Production sheet of a whole day, %1 wards (%2 meals, %3 trays, %4 "
                            "portions of %5 dish lines)")
                 .arg(wards.size())
                 .arg(meals.size())
                 .arg(sheet.trays + sheet.held)
                 .arg(portions)
                 .arg(sheet.dishes.size());
    f.baseline = QStringLiteral("raw client, the same %1 statements").arg(replay.statementCount());
    f.goal = 1.2;
    f.note = QStringLiteral("BuildProductionSheet: the trays of each meal, every tray checked "
                            "against the menu, the portions, margins, printed counts and "
                            "actuals from the SQLite store, the pull list");
    out.push_back(f);
    return out;
}

} // namespace bench
