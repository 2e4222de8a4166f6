/*
 * Runs the desktop program's benchmark scenarios against a bench database and prints a Markdown
 * table comparing each timed path with a baseline. RunAll starts the main window and captures the
 * statements each handler sends with CaptureStatements. It replays them on a raw client connection
 * through Replay, timing program and baseline alternately through sideBySide, and turns the
 * medians and paired ratios into Figure rows that printTable writes to stdout. The fresh-process
 * and memory figures launch this same executable as a child (--startup-child, --memory-child).
 * RunStartupChild or RunMemoryChild then print "key=value" lines for the parent to parse.
 * installSeams replaces message boxes and modal dialogs with entries in shownMessages, so no run
 * waits for a person.
 */
#include "bench/Scenarios.h"

#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"

#include "bench/BarePages.h"
#include "bench/Instructions.h"
#include "bench/MealRunBench.h"
#include "bench/StatementLog.h"
#include "data/DSDM.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/BoardTab.h"
#include "kitchen/StartForm.h"
#include "kitchen/core/KitchenQueries.h"
#include "reports/ReportPrint.h"
#include "reports/engine/Renderer.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"
#include "ui/SingleInstance.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace bench
{

namespace
{

using galloran::Tstart_f;

// The report template looked up in table reporttemplate. When it is present, its own SQL supplies
// the sticker rows and its layout is used.
const char* const kStickerReport = "IPD-WARD-FOOD-STICKER-1-korvan";
// The number of sticker rows kept: firstRows trims both the template's result and the fallback
// SQL's result to this many.
constexpr int kStickerCount = 1000;
// The three start-up timers' design intervals summed, 300 + 100 + 100 = 500 ms. This amount is
// added to the baseline of the design-timer figures.
constexpr int kDesignTimerMs = 300 + 100 + 100;

// A function-local static, so the list exists before the first handler fires. printTable prints
// its distinct entries after the table.
QStringList& shownMessages()
{
    static QStringList m;
    return m;
}

void installSeams()
{
    // The handlers are process-wide, so they are installed once even though both
    // PrepareProgramFiles and RunStartupChild call this.
    static bool done = false;
    if (done)
        return;
    done = true;
    galloran::SetMessageHandler(
        [](galloran::MessageKind, const QString& text) { shownMessages() << text; });
    // A dialog would wait for a person: record it and answer Cancel.
    galloran::SetFallbackModalResponder([](QDialog* d) {
        shownMessages() << QStringLiteral("dialog %1: %2").arg(d->objectName(), d->windowTitle());
        // Rejected stands for Cancel, so the code that opened the dialog takes its cancel path and
        // the run goes on.
        return int(QDialog::Rejected);
    });
}

QString sourceDir()
{
    // The bench's data files (the sticker SQL and layout, and the demo menu) are read from under
    // the source tree this macro names.
    return QStringLiteral(GALLORAN_SOURCE_DIR);
}

// One row of the printed table. printTable picks the row's layout from its fields: a nonempty unit
// prints an absolute value against the goal; memory prints megabytes against a limit; otherwise it
// prints program and baseline times with their ratio.
struct Figure {
    QString name;       // short key for --only
    QString path;       // what the program does
    QString baseline;   // what the baseline does
    double program = 0; // median ms (or MB for memory)
    // Median baseline time in ms. When it is 0, the ratio cell stays empty and the medians' ratio
    // is never computed.
    double raw = 0;
    double ratio = 0; // median of the paired ratios (each program run over the baseline run
                      // next to it); 0: medians' ratio
    double goal = 0;  // ratio goal (or MB limit for memory); 0: information only
    // Set only on the peak-memory row. For that row, program holds megabytes and goal is a limit
    // in megabytes rather than a ratio.
    bool memory = false;
    // The key of its instruction counts (bench/Instructions.h) when not `name`.
    QString counted;
    // An absolute figure in this unit against an absolute goal (no baseline): "µs".
    QString unit;
    QString note;
};

// The timed runs of both sides in the order they were taken, so that index i of each list belongs
// to the same repetition.
struct SideBySide {
    std::vector<double> program, raw;
    // Each program run over the baseline run next to it: the machine's load moves both.
    double pairedRatio() const
    {
        // Pairs stop at the shorter list, and a baseline run of 0 is skipped. For example, program
        // {12, 10, 11} against raw {10, 10, 10} gives ratios 1.2, 1.0 and 1.1, whose median is
        // 1.1.
        std::vector<double> r;
        for (size_t i = 0; i < program.size() && i < raw.size(); ++i)
            if (raw[i] > 0)
                r.push_back(program[i] / raw[i]);
        return Median(r);
    }
};

// Warm-up runs, then `reps` timed runs; the order alternates each repetition. `settle`
// runs untimed before each run of the program (lets the window paint what the previous
// run left pending).
SideBySide sideBySide(
    int reps, int warm, const std::function<void()>& program, const std::function<void()>& raw,
    const std::function<void()>& settle = [] { Drain(); })
{
    // Warm-up rounds are neither timed nor kept, so caches, server plans and the window's first
    // layouts are in place before the first timed run.
    for (int i = 0; i < warm; ++i) {
        settle();
        program();
        raw();
    }
    SideBySide s;
    for (int i = 0; i < reps; ++i) {
        // Each timed run is handed to CountedRun under the key "prog" or "raw". TimeMs times that
        // whole call.
        const auto programRun = [&] { CountedRun("prog", program); };
        const auto rawRun = [&] { CountedRun("raw", raw); };
        // Even repetitions time the program first and odd ones time the baseline first, so an
        // advantage for whichever side runs second falls on both sides alike. settle always comes
        // just before the program and is never inside its time.
        if (i % 2 == 0) {
            settle();
            s.program.push_back(TimeMs(programRun));
            s.raw.push_back(TimeMs(rawRun));
        } else {
            s.raw.push_back(TimeMs(rawRun));
            settle();
            s.program.push_back(TimeMs(programRun));
        }
    }
    return s;
}

QString fmtMs(double ms)
{
    // The width follows the size: 123.4 prints as "123", 12.34 as "12.3" and 1.234 as "1.23".
    return ms >= 100 ? QString::number(ms, 'f', 0) : QString::number(ms, 'f', ms >= 10 ? 1 : 2);
}

bool wanted(const Options& opt, const char* name)
{
    // With no --only list, every figure runs; otherwise only the named ones run. Several figures
    // share a name (every fresh-process row is "fresh"), so one name can select a group.
    return opt.only.isEmpty() || opt.only.contains(QLatin1String(name));
}

int rowOfKey(const galloran::MemoryTable& t, const QString& column, const QString& key)
{
    // A linear scan comparing text. It returns the first matching row, or -1, which callers turn
    // into an error or a skip.
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.text(r, column) == key)
            return r;
    return -1;
}

// --- the report ----------------------------------------------------------------------------

// The first `n` rows of a table, with its columns and no change log.
galloran::MemoryTable firstRows(const galloran::MemoryTable& from, int n)
{
    galloran::MemoryTable t;
    t.setColumns(from.columns());
    // When `from` has fewer than n rows, all of them are copied.
    for (int r = 0; r < from.rowCount() && r < n; ++r)
        t.appendRow(from.row(r));
    t.clearChanges();
    return t;
}

// What the sticker figure needs: the layout file to load, the report name passed with it, the rows
// to print, and a description of their source for the table's note.
struct StickerInput {
    QString layoutFile;
    QString reportName;
    galloran::MemoryTable rows;
    QString source;
};

// The demo sticker template when the database has it (its rows come from its own SQL
// text, through the program's print with the output diverted); otherwise the bench's
// own layout of the same shape and its rows.
StickerInput stickerInput(const QString& temp, const QString& mealCode)
{
    StickerInput in;
    const QString name = QString::fromLatin1(kStickerReport);
    // The count of templates with this name decides which source is used. The name goes through
    // SqlText inside a double-quoted literal.
    const int templates = galloran::GetSQLVariantData(
                              QStringLiteral("select count(*) from reporttemplate where name=\"") +
                              galloran::SqlText(name) + QStringLiteral("\""))
                              .toInt();
    if (templates > 0) {
        // The print is sent to an output that does nothing, so nothing is drawn or written; only
        // the rows it leaves in ReportTempCDS are used. The previous output is restored on both
        // the normal path and the exception path.
        auto previous = galloran::SetPrintOutput([](const galloran::PageModel&) {});
        try {
            galloran::PrintReportWithParam(name, mealCode, QStringLiteral("1"),
                                           QStringLiteral("99"), QStringLiteral("%"));
            galloran::SetPrintOutput(previous);
        } catch (...) {
            galloran::SetPrintOutput(previous);
            throw;
        }
        // ReportTempCDS now holds the rows the diverted print read through the template's own SQL.
        // Only the first kStickerCount of them are kept.
        in.rows = firstRows(galloran::ReportTempCDS(), kStickerCount);
        in.layoutFile = temp + QStringLiteral("bench-sticker.RTM");
        // Any earlier copy is removed first, because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(in.layoutFile);
        // The print's working files went with it: the layout is written again.
        const galloran::WorkFolder work;
        // The template is saved into the scratch work folder, and its KSK-Report.RTM is copied
        // beside the other temp files before `work` goes out of scope.
        galloran::SaveTemplateToTempFiles(name, work.path());
        QFile::copy(work.path() + QStringLiteral("KSK-Report.RTM"), in.layoutFile);
        in.reportName = name;
        in.source = QStringLiteral("demo template \"%1\" from table reporttemplate").arg(name);
        return in;
    }
    // Fallback: the bench's own SQL file and JSON layout from the source tree. An unreadable SQL
    // file stops the bench.
    QFile sql(sourceDir() + QStringLiteral("/bench/sticker_rows.sql"));
    if (!sql.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read bench/sticker_rows.sql");
    galloran::MemoryTable all;
    galloran::GetSQLData(QString::fromUtf8(sql.readAll()), all);
    in.rows = firstRows(all, kStickerCount);
    in.layoutFile = sourceDir() + QStringLiteral("/bench/sticker.layout.json");
    in.reportName = QStringLiteral("bench sticker");
    in.source = QStringLiteral("bench/sticker.layout.json (no demo template in the database)");
    return in;
}

// --- the table -------------------------------------------------------------------------------

// A row of the table from a figure measured side by side with its baseline.
Figure figureOf(const MealRunFigure& m)
{
    // The medians are taken here from the neighbouring runs that the store, production, meal-run
    // and web figures measured. The ratio is paired exactly as sideBySide's is.
    Figure f;
    f.name = m.name;
    f.path = m.path;
    f.baseline = m.baseline;
    f.program = Median(m.program);
    f.raw = Median(m.raw);
    f.ratio = SideBySide{m.program, m.raw}.pairedRatio();
    f.goal = m.goal;
    f.note = m.note;
    return f;
}

// The reader of allergy notes: a 250-character note of the kind the wards write, read
// with a dictionary of 1,000 terms (the seed and words of a kitchen's own), per note.
Figure AllergyReaderFigure(int reps)
{
    // Starts from the seed dictionary and pads it with generated words until it holds exactly
    // 1,000 terms.
    galloran::AllergyDictionary dictionary = galloran::SeedAllergyDictionary();
    // A kitchen's own words up to 1,000 terms: Thai and Latin words of 3 to 9 letters.
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed that wraps at 2^32 through unsigned
    // overflow, so every bench run builds the same dictionary.
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    while (dictionary.terms.size() < 1000) {
        QString word;
        // Two words in three are Thai, because next() % 3 != 0. Their letters are drawn from the
        // 0x2E code points from U+0E01; the other words are lowercase Latin. Lengths are 3 +
        // (0..6), so 3 to 9 letters.
        const bool thai = next() % 3 != 0;
        const int length = 3 + int(next() % 7);
        for (int i = 0; i < length; ++i)
            word += thai ? QChar(char16_t(0x0E01 + next() % 0x2E)) : QChar(char16_t(u'a' + next() % 26));
        // Each generated term is an allergen mapped to FISH.
        dictionary.terms << galloran::AllergyTerm{word, galloran::TermKind::Allergen,
                                                  {QStringLiteral("FISH")}};
    }
    const galloran::AllergyReader reader(std::move(dictionary));
    QString note = QStringLiteral(
        "ผู้ป่วยแพ้กุ้ง ปู และอาหารทะเลทุกชนิด ไม่แพ้ปลา, Allergic to peanuts/cashew; "
        "แพ้ยา Penicillin (ผื่นขึ้น) ห้ามนมวัว ดื่มนมถั่วเหลืองได้ ชอบขนมปังกับไข่มุก "
        "ข้าวต้มปลายข้าว แพ้แป้งสาลี NKDA เเพ้งาดำ ");
    // The note is doubled until it reaches 250 characters and then cut to exactly 250. Its length
    // therefore does not depend on the sample text's length.
    while (note.size() < 250)
        note += note;
    note.truncate(250);
    // Each timed batch reads the note 2,000 times. ms × 1000 / 2000 turns the batch's milliseconds
    // into microseconds per note; for example, 30 ms gives 15 µs.
    const int perBatch = 2000;
    std::vector<double> perNote;
    // At least five batches are run, even when --reps is smaller.
    for (int r = 0; r < qMax(5, reps); ++r) {
        int groups = 0;
        const double ms = TimeMs([&] {
            for (int i = 0; i < perBatch; ++i)
                groups += int(reader.read(note).groups.size());
        });
        // Summing the group counts keeps every read's result in use. A total of zero means the
        // reader matched nothing in the note, and the bench stops.
        if (groups == 0)
            throw std::runtime_error("the allergy reader found nothing in the bench note");
        perNote.push_back(ms * 1000.0 / perBatch);
    }
    Figure f;
    f.name = QStringLiteral("allergy-reader");
    f.path = QStringLiteral("Allergy reader: one 250-character note, 1,000-term dictionary");
    f.baseline = QStringLiteral("absolute");
    // A nonempty unit makes printTable show this row as an absolute value against the 20 µs goal,
    // with no baseline time or ratio.
    f.unit = QStringLiteral("µs");
    f.program = Median(perNote);
    f.goal = 20;
    f.note = QStringLiteral("AllergyReader::read, median of %1 batches of %2 notes; groups found: %3")
                 .arg(perNote.size())
                 .arg(perBatch)
                 .arg(reader.read(note).groups.join(u' '));
    return f;
}

// The whole hospital's lunch stickers built with every tray checked against the demo's
// 7-day menu (db/demo-menu.json in a scratch SQLite store) next to the same build without
// the check: the check may cost at most a tenth.
Figure TrayCheckFigure(int reps)
{
    // A scratch folder holds a throwaway SQLite store and is removed with `dir` when the function
    // returns.
    const QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no scratch folder for the kitchen store");
    galloran::StoreSettings settings;
    settings.file = dir.filePath(QStringLiteral("kitchen.sqlite"));
    const auto store = galloran::OpenKitchenStore(settings);
    galloran::ImportMenuFile(*store, sourceDir() + QStringLiteral("/db/demo-menu.json"));
    // A fixed day keeps the weekday, and so the menu the check compares against, the same from run
    // to run.
    const QDate day(2024, 6, 12);
    galloran::MealRunRequest plain;
    plain.kind = galloran::MealRunKind::Stickers;
    plain.meal = QStringLiteral("2");
    plain.weekday = galloran::WeekdayNumber(day);
    plain.date = day;
    plain.wards = galloran::AllWards();
    // The checked request is a copy of the plain one. Only its check field differs, and that field
    // is set inside each timed run.
    galloran::MealRunRequest checked = plain;
    int rows = 0, special = 0;
    const InstructionFigure counted(QStringLiteral("tray-check"));
    // At least five repetitions and one warm-up round. The plain build is the baseline, so the
    // ratio is the check's own overhead, which the goal holds to 1.1.
    const SideBySide s = sideBySide(
        qMax(5, reps / 2), 1,
        [&] {
            // The run protocol loads the checker once per run: so does this.
            checked.check = galloran::LoadTrayChecker(*store);
            const galloran::MealRunResult r = galloran::BuildMealRun(checked);
            rows = int(r.trays.size());
            special = 0;
            // A tray counts as special when the check left it a nonempty value.
            for (const galloran::PrintedTray& t : r.trays)
                special += !t.tray.check.isEmpty();
        },
        [&] { galloran::BuildMealRun(plain); });
    Figure f;
    f.name = QStringLiteral("tray-check");
    f.path = QStringLiteral("Whole-hospital lunch stickers with the menu check (%1 trays)").arg(rows);
    f.baseline = QStringLiteral("the same run without the check");
    f.program = Median(s.program);
    f.raw = Median(s.raw);
    f.ratio = s.pairedRatio();
    f.goal = 1.1;
    f.note = QStringLiteral("BuildMealRun of every ward, the checker loaded from the store each "
                            "run; %1 trays special (banner or hold)")
                 .arg(special);
    return f;
}

// The instruction ratios of a counting run (bench/instructions.py --ratios): "key ratio"
// a line. Empty when no file was given; a file given but unreadable stops the bench.
QHash<QString, double> instructionRatios(const Options& opt)
{
    QHash<QString, double> ratios;
    if (opt.instructionRatios.isEmpty())
        return ratios;
    QFile file(opt.instructionRatios);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the instruction ratios " +
                                 opt.instructionRatios.toStdString());
    // Each line is simplified and then split on a single space; lines that do not give exactly two
    // parts, such as blank lines, are skipped. For example, "board 1.07" maps board to 1.07. A
    // ratio that is not a number reads as 0.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 2)
            ratios.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
    }
    return ratios;
}

void printTable(const QList<Figure>& figures, const Options& opt)
{
    const QHash<QString, double> counted = instructionRatios(opt);
    // The instruction ratio of a figure beside its time ratio, and whether it meets the
    // goal too: "1.12× yes".
    const auto instructions = [&](const Figure& f) -> QString {
        // A figure's instruction ratio is looked up under its `counted` key when that is set, and
        // otherwise under its name. This lets two rows named "fresh" differ.
        const auto it = counted.constFind(f.counted.isEmpty() ? f.name : f.counted);
        // Without a ratios file the column stays empty; with a file that lacks this key, the cell
        // shows a dash.
        if (it == counted.constEnd())
            return counted.isEmpty() ? QString() : QStringLiteral("–");
        // With ratio 1.07 and goal 1.1 the cell reads "1.07× yes". A figure without a goal shows
        // only the ratio.
        QString s = QStringLiteral("%1×").arg(*it, 0, 'f', 2);
        if (f.goal > 0)
            s += *it <= f.goal ? QStringLiteral(" yes") : QStringLiteral(" NO");
        return s;
    };
    std::printf("\n| Path | Galloran | Baseline | Ratio | Goal | Met | Instructions |\n");
    std::printf("|---|---:|---:|---:|---:|:---:|---:|\n");
    for (const Figure& f : figures) {
        // Absolute rows compare the program value with the goal directly. Their baseline column
        // holds only its description.
        if (!f.unit.isEmpty()) {
            std::printf("| %s | %.2f %s | %s | | ≤ %g %s | %s | |\n", qPrintable(f.path), f.program,
                        qPrintable(f.unit), qPrintable(f.baseline), f.goal, qPrintable(f.unit),
                        f.program <= f.goal ? "yes" : "NO");
            continue;
        }
        // Memory rows show megabytes against the limit; the ratio and instructions cells stay
        // empty.
        if (f.memory) {
            std::printf("| %s | %.1f MB | %s | | ≤ %.0f MB | %s | |\n", qPrintable(f.path),
                        f.program, qPrintable(f.baseline), f.goal,
                        f.program <= f.goal ? "yes" : "NO");
            continue;
        }
        // The paired ratio is used when there is one; otherwise the medians' ratio is used, so 12
        // ms over 10 ms gives 1.20. The result is 0 without a baseline time.
        const double ratio = f.ratio > 0 ? f.ratio : f.raw > 0 ? f.program / f.raw : 0;
        const QString goal =
            f.goal > 0 ? QStringLiteral("≤ %1×").arg(f.goal, 0, 'g', 3) : QString();
        // A goal of 0 marks information only, so the Goal and Met cells stay empty.
        const char* met = f.goal > 0 ? (ratio <= f.goal ? "yes" : "NO") : "";
        std::printf("| %s | %s ms | %s: %s ms | %s | %s | %s | %s |\n", qPrintable(f.path),
                    qPrintable(fmtMs(f.program)), qPrintable(f.baseline), qPrintable(fmtMs(f.raw)),
                    f.raw > 0 ? qPrintable(QStringLiteral("%1×").arg(ratio, 0, 'f', 2)) : "",
                    qPrintable(goal), met, qPrintable(instructions(f)));
    }
    // opt.reps is printed as the repetition count, although some figures scale it (half, a third,
    // a fifth, with minimums).
    std::printf("\nMedians of %d repetitions (after warm-up); the ratio is the median of the "
                "ratios of neighbouring runs; database %s on %s:%d.\n",
                opt.reps, qPrintable(opt.db.database), qPrintable(opt.db.host), opt.db.port);
    for (const Figure& f : figures)
        if (!f.note.isEmpty())
            std::printf("- %s: %s\n", qPrintable(f.path), qPrintable(f.note));
    // Each message is listed once, in first-seen order, and simplified to a single line.
    if (!shownMessages().isEmpty()) {
        std::printf("\nMessages the program showed during the runs:\n");
        QStringList seen;
        for (const QString& m : shownMessages())
            if (!seen.contains(m))
                seen << m;
        for (const QString& m : seen)
            std::printf("- %s\n", qPrintable(m.simplified()));
    }
    std::fflush(stdout);
}

} // namespace

// --- shared helpers ----------------------------------------------------------------------------

double TimeMs(const std::function<void()>& f)
{
    // nsecsElapsed divided by 1e6 keeps sub-millisecond precision; for example, 1,250,000 ns
    // becomes 1.25 ms.
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so sorting leaves the caller's order alone, and returns 0 when it is
// empty. An odd size gives the middle value and an even size the mean of the two middle ones: {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Drain(int ms)
{
    // Deferred deletes are delivered first, so widgets released with deleteLater are gone before
    // the next run. Events are then processed in 10 ms slices until at least `ms` have passed; the
    // do-while always runs at least one slice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

qint64 MonotonicNs()
{
    // CLOCK_MONOTONIC is shared by every process on the machine. This lets a child's printed
    // moments be subtracted from a t0 the parent took with the same clock.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace
{
// Runs what the window has pending after a handler (layouts, then the paints of what
// changed and their flush to the screen), as the event loop does when the handler
// returns to it.
void PaintPending()
{
    // Several rounds are run because a layout handled in one round can post paints for the next.
    // ExcludeUserInputEvents keeps stray input from running a handler inside a figure's time.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
} // namespace

long ReadProcStatusKb(const char* key)
{
    // Reads /proc/self/status, so it works on Linux only. It returns the first number after
    // "key:", so "VmHWM:   51200 kB" gives 51200, or -1 when the file or the key is missing.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').first().toLong();
    return -1;
}

void PrepareProgramFiles(const Options& opt, const QString& tempDir)
{
    // Writes the connection settings under SECURITY in the program's default ini, with the
    // password passed through EncryptPassword, and writes a login ini in the temp folder naming
    // the user admin.
    installSeams();
    const QString ini = galloran::DefaultConnectionIniFile();
    // The ini's folder is created first, since it may not exist yet on a fresh machine.
    QDir().mkpath(QFileInfo(ini).absolutePath());
    galloran::IniFile settings(ini);
    settings.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_SERVER"), opt.db.host);
    settings.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_NAME"), opt.db.database);
    settings.writeString(QStringLiteral("SECURITY"), QStringLiteral("USERNAME"), opt.db.user);
    settings.writeString(QStringLiteral("SECURITY"), QStringLiteral("PASSWORD"),
                         galloran::EncryptPassword(opt.db.password));
    settings.writeString(QStringLiteral("SECURITY"), QStringLiteral("DB_PORT"),
                         QString::number(opt.db.port));
    galloran::IniFile login(tempDir + QStringLiteral("/AppLogin.INI"));
    login.writeString(QStringLiteral("LOGIN"), QStringLiteral("USERNAME"), QStringLiteral("admin"));
}

namespace
{
// GALLORAN_BENCH_TRACE_PAINT=1: counts the paint events (and resizes) of each widget
// during a start-up and prints them: where the start-up's drawing goes.
class PaintCounter : public QObject
{
public:
    QHash<QByteArray, int> counts;
    int total = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            // Keys are the class name plus the object name. A scroll area's viewport also carries
            // its parent's name and the painted rectangle's size, so a grid's partial repaints and
            // full repaints are counted apart.
            QByteArray key = QByteArray(o->metaObject()->className()) + ' ' + o->objectName().toUtf8();
            if (o->objectName() == u"qt_scrollarea_viewport" && o->parent()) {
                // Whose viewport, and how much of it.
                const QRect r = static_cast<QPaintEvent*>(e)->rect();
                key += " of " + o->parent()->objectName().toUtf8() + ' ' +
                       QByteArray::number(r.width()) + 'x' + QByteArray::number(r.height());
            }
            ++counts[key];
            ++total;
        }
        // Widget resizes are counted in the same table under a "RESIZE" prefix.
        if (e->type() == QEvent::Resize && o->isWidgetType())
            ++counts[QByteArray("RESIZE ") + o->metaObject()->className() + ' ' +
                     o->objectName().toUtf8()];
        // Returning false lets every event reach its target, so the counter only observes.
        return false;
    }
    void print() const
    {
        std::fprintf(stderr, "paint events: %d\n", total);
        QList<QPair<int, QByteArray>> sorted;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            sorted << qMakePair(it.value(), it.key());
        // Sorted by count, largest first. Only the top 60 keys are printed, to stderr.
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (int i = 0; i < sorted.size() && i < 60; ++i)
            std::fprintf(stderr, "  %4d %s\n", sorted[i].first, sorted[i].second.constData());
    }
};
} // namespace

// Builds the main window, shows it, and runs a local loop until the window emits configured or a
// 120-second guard quits the loop. When ms is given, *ms gets the time from show() to that moment;
// it is set even when the guard fired. Without design timers, the three start-up timers are set to
// 0 ms so only the start-up's own work is timed. If configured never came, the function throws
// with the messages shown so far.
std::unique_ptr<Tstart_f> StartWindow(bool designTimers, double* ms)
{
    std::unique_ptr<PaintCounter> paints;
    if (qEnvironmentVariableIsSet("GALLORAN_BENCH_TRACE_PAINT")) {
        paints = std::make_unique<PaintCounter>();
        qApp->installEventFilter(paints.get());
    }
    auto w = std::make_unique<Tstart_f>();
    if (!designTimers)
        for (QTimer* t : {&w->recheck, &w->Timer1, &w->Timer_start})
            t->setInterval(0);
    QEventLoop loop;
    bool ready = false;
    // `ready` tells the two ways out of the loop apart: the window's signal sets it, and the
    // guard's timeout does not.
    QObject::connect(w.get(), &Tstart_f::configured, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    QElapsedTimer t;
    t.start();
    w->show();
    // quit() from inside a nested handler takes effect once the handlers have returned.
    loop.exec();
    if (ms)
        *ms = double(t.nsecsElapsed()) / 1e6;
    if (paints) {
        qApp->removeEventFilter(paints.get());
        paints->print();
    }
    if (!ready)
        throw std::runtime_error(
            "the start-up did not reach its configuration snapshot; messages: " +
            shownMessages().join(QStringLiteral(" | ")).toStdString());
    return w;
}

quint64 MainConnectionThread(Tstart_f& window)
{
    // connection_id() on the window's own connection gives the server thread id that the handler
    // captures below pass to CaptureStatements.
    QSqlQuery q(window.dm()->DSDBConnection());
    if (!q.exec(QStringLiteral("select connection_id()")) || !q.next())
        throw std::runtime_error("cannot read the main connection's thread");
    return q.value(0).toULongLong();
}

// --- the figures -------------------------------------------------------------------------------

void Probe();

int RunAll(const Options& opt, const QString& selfPath)
{
    // GALLORAN_BENCH_PROBE turns the whole run into the diagnostic probe; no figures are measured
    // or printed.
    if (qEnvironmentVariableIsSet("GALLORAN_BENCH_PROBE")) {
        Probe();
        return 0;
    }
    QList<Figure> figures;
    // admin is handed to CaptureStatements and to the figure builders, while raw runs the
    // baselines' statements.
    RawConnection admin(opt.db);
    RawConnection raw(opt.db);
    const QString temp = galloran::GetTempDir();
    // Every side-by-side figure in this function gets three untimed warm-up rounds.
    const int warm = 3;

    std::fprintf(stderr, "bench: start-up\n");
    // This first window is replaced inside the capture below, so the log records the start-up of a
    // second window in the process.
    std::unique_ptr<Tstart_f> window = StartWindow(false);
    {
        // Start-up: show to ready, its work alone (timers at 0) and with the timers.
        const auto log = CaptureStatements(admin, {}, opt.db.database.toUtf8(), [&] {
            window.reset();
            Drain();
            window = StartWindow(false);
        });
        // This replay is run with no connection passed in, and its baseline description counts
        // connects as well as statements.
        Replay replay(log, 0, opt.db);
        // The rows below without a baseline run, or with nothing to count, are left out
        // of a counting run (bench/Instructions.h): it only makes the run longer.
        if (wanted(opt, "startup") && !CountingInstructions()) {
            // The window is built before show(): the figure runs from show() to ready.
            auto programOnce = [&](bool designTimers) {
                window.reset();
                Drain();
                double ms = 0;
                window = StartWindow(designTimers, &ms);
                return ms;
            };
            std::vector<double> prog, base;
            // The same alternation as in sideBySide, written out because the program side must
            // rebuild the window. It also returns StartWindow's show-to-ready time rather than the
            // whole lambda's time, which would include destroying the old window.
            for (int i = 0; i < warm; ++i) {
                programOnce(false);
                replay.run(nullptr);
            }
            for (int i = 0; i < opt.reps; ++i) {
                if (i % 2 == 0) {
                    prog.push_back(programOnce(false));
                    base.push_back(TimeMs([&] { replay.run(nullptr); }));
                } else {
                    base.push_back(TimeMs([&] { replay.run(nullptr); }));
                    prog.push_back(programOnce(false));
                }
            }
            Figure f;
            f.name = QStringLiteral("startup");
            f.path = QStringLiteral("Start-up work, window shown → ready (timers at 0 ms)");
            f.baseline = QStringLiteral("raw client, %1 connects + %2 statements")
                             .arg(replay.connectionCount())
                             .arg(replay.statementCount());
            f.program = Median(prog);
            f.raw = Median(base);
            f.ratio = SideBySide{prog, base}.pairedRatio();
            f.goal = 0; // the start-up goal is the fresh process's (below)
            f.note = QStringLiteral("the same %1 statements on %2 connections as the program sent "
                                    "(from the server's query log); the program's time includes "
                                    "painting the window and resolving the host name")
                         .arg(replay.statementCount())
                         .arg(replay.connectionCount());
            figures << f;

            std::vector<double> design;
            // A third as many runs, with at least three, since each run includes the 500 ms of
            // timers.
            for (int i = 0; i < qMax(3, opt.reps / 3); ++i)
                design.push_back(programOnce(true));
            Figure d;
            d.name = QStringLiteral("startup-design");
            d.path = QStringLiteral("Start-up with its one-shot timers (300 + 100 + 100 ms)");
            d.baseline = QStringLiteral("raw client + 500 ms");
            d.program = Median(design);
            // There is no paired ratio here. The baseline is the work-only baseline median plus
            // 500 ms (for example, 40 + 500 = 540 ms), and printTable falls back to the medians'
            // ratio.
            d.raw = f.raw + kDesignTimerMs;
            d.note = QStringLiteral("the timers let the window paint before each database step; "
                                    "500 ms of the figure are their fixed intervals by design");
            figures << d;
        }
        if (wanted(opt, "fresh")) {
            std::fprintf(stderr, "bench: fresh-process start-up\n");
            // The in-process window is destroyed while the children run, and it is started again
            // after the fresh-process figures.
            window.reset();
            Drain();
            const QString statements = temp + QStringLiteral("startup.statements");
            // The captured start-up statements go to a file that the bare program replays.
            if (!SaveStatements(statements, log))
                throw std::runtime_error("cannot write the start-up statements");
            // The bare program is expected in the same folder as this executable.
            const QString bare =
                QFileInfo(selfPath).absolutePath() + QStringLiteral("/galloran-bench-bare");
            const QStringList dbArgs{QStringLiteral("--host"),     opt.db.host,
                                     QStringLiteral("--port"),     QString::number(opt.db.port),
                                     QStringLiteral("--user"),     opt.db.user,
                                     QStringLiteral("--password"), opt.db.password,
                                     QStringLiteral("--database"), opt.db.database};
            // One run of a child: its moments in ms after the parent started it.
            auto child = [](const QString& exe, const QStringList& args) {
                QProcess p;
                p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // t0 is taken just before the start. Each "key=ns" line the child prints becomes
                // ms after t0; for example, 1,180,000,000 − 1,000,000,000 ns gives 180 ms.
                const qint64 t0 = MonotonicNs();
                StartChild(p, exe, args);
                // A child that times out, crashes or exits with a nonzero code stops the bench.
                if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit ||
                    p.exitCode() != 0)
                    throw std::runtime_error("a start-up child failed: " + exe.toStdString());
                QHash<QByteArray, double> at;
                for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                    const int eq = line.indexOf('=');
                    if (eq > 0)
                        at.insert(line.left(eq), double(line.mid(eq + 1).toLongLong() - t0) / 1e6);
                }
                return at;
            };
            // The program's child is this same executable in --startup-child mode, with the
            // database options appended after the mode flags.
            auto programOnce = [&](bool design) {
                QStringList args{QStringLiteral("--startup-child")};
                if (design)
                    args << QStringLiteral("--design-timers");
                return child(selfPath, args + dbArgs);
            };
            auto bareOnce = [&] {
                return child(bare, {statements, opt.db.host, QString::number(opt.db.port),
                                    opt.db.user, opt.db.password, opt.db.database});
            };
            for (int i = 0; i < warm; ++i) {
                programOnce(false);
                bareOnce();
            }
            std::vector<double> pMain, pWindow, pBoard, pReady, bMain, bWindow, bReady;
            auto keep = [&](const QHash<QByteArray, double>& p) {
                pMain.push_back(p.value("main_ns"));
                pWindow.push_back(p.value("window_ns"));
                pBoard.push_back(p.value("board_ns"));
                pReady.push_back(p.value("ready_ns"));
            };
            auto keepBare = [&](const QHash<QByteArray, double>& b) {
                bMain.push_back(b.value("main_ns"));
                bWindow.push_back(b.value("window_ns"));
                bReady.push_back(b.value("ready_ns"));
            };
            // Half of --reps pairs, with at least five, since each pair starts two processes.
            const int reps = qMax(5, opt.reps / 2);
            // Counted: each child's own instructions up to its first window painted (the
            // server's part is not in it: the children's statements come after).
            const QString key = QStringLiteral("fresh-window");
            const InstructionFigure counted(key);
            const auto countedProgram = [&] {
                CountedRun(
                    "prog", [&] { keep(programOnce(false)); }, false);
            };
            const auto countedBare = [&] {
                CountedRun(
                    "raw", [&] { keepBare(bareOnce()); }, false);
            };
            // Program children and bare children alternate their order just as sideBySide's runs
            // do.
            for (int i = 0; i < reps; ++i) {
                if (i % 2 == 0) {
                    countedProgram();
                    countedBare();
                } else {
                    countedBare();
                    countedProgram();
                }
            }
            Figure w;
            w.name = QStringLiteral("fresh");
            w.counted = key;
            w.path = QStringLiteral("Fresh process: exec → first window painted");
            w.baseline = QStringLiteral("bare Qt program: exec → its window painted");
            w.program = Median(pWindow);
            w.raw = Median(bWindow);
            w.ratio = SideBySide{pWindow, bWindow}.pairedRatio();
            // Only this row carries a goal (1.5); the board and ready rows below are for
            // information.
            w.goal = 1.5;
            w.note = QStringLiteral("the program's own start (its application class, name, type, "
                                    "message boxes, report functions and single-instance check, "
                                    "as main() does); exec → main(): %1 ms vs %2 ms for the bare "
                                    "program (dynamic linking and static initialisation)")
                         .arg(fmtMs(Median(pMain)), fmtMs(Median(bMain)));
            figures << w;
            // The board and ready rows share the name "fresh", so --only fresh selects every
            // fresh-process row. Both rows compare against the bare program's ready moment, which
            // comes after its window and the replayed statements.
            Figure b;
            b.name = QStringLiteral("fresh");
            b.path = QStringLiteral("Fresh process: exec → board painted (timers at 0 ms)");
            b.baseline = QStringLiteral("bare Qt program: window + %1 statements")
                             .arg(replay.statementCount());
            b.program = Median(pBoard);
            b.raw = Median(bReady);
            b.ratio = SideBySide{pBoard, bReady}.pairedRatio();
            figures << b;
            Figure r;
            r.name = QStringLiteral("fresh");
            r.path = QStringLiteral("Fresh process: exec → ready (timers at 0 ms)");
            r.baseline = b.baseline;
            r.program = Median(pReady);
            r.raw = Median(bReady);
            r.ratio = SideBySide{pReady, bReady}.pairedRatio();
            r.goal = 0; // the start-up's goal is the first window's (above)
            r.note =
                QStringLiteral("a new process per run (the bare program: bench/bare, Qt Widgets "
                               "and libmariadb only, the same statements on as many "
                               "connections); ready = the configuration snapshot done");
            figures << r;

            std::vector<double> dBoard, dReady;
            for (int i = 0; i < qMax(3, opt.reps / 5); ++i) {
                // The design-timer children: a fifth of --reps, with at least three. Their ready
                // median is compared with the bare ready median plus 500 ms.
                const auto p = programOnce(true);
                dBoard.push_back(p.value("board_ns"));
                dReady.push_back(p.value("ready_ns"));
            }
            Figure d;
            d.name = QStringLiteral("fresh");
            d.path = QStringLiteral(
                "Fresh process with the one-shot timers: exec → board painted / ready");
            d.baseline = QStringLiteral("bare program + 500 ms");
            d.program = Median(dReady);
            d.raw = Median(bReady) + kDesignTimerMs;
            d.note =
                QStringLiteral("board painted after %1 ms; 500 ms of the timers' intervals are "
                               "by design")
                    .arg(fmtMs(Median(dBoard)));
            figures << d;
            // The in-process window is started again for the handler figures that follow.
            window = StartWindow(false);
        }
    }
    // The window finishes what its start-up left pending before the handler figures start.
    if (window)
        Drain(50);

    galloran::BoardTab* board = window->board();
    galloran::KitchenData& data = window->data();
    // Ward 01 must exist, because the handler figures measure it and the growth figure returns to
    // it.
    const int ward01 = rowOfKey(data.ward_cds, QStringLiteral("ward"), QStringLiteral("01"));
    if (ward01 < 0)
        throw std::runtime_error("the bench database has no ward \"01\": run scripts/bench");
    // Ward 01 is selected only if the box shows another ward.
    if (board->ward_select->value() != QStringLiteral("01"))
        board->ward_select->selectRow(ward01);
    const quint64 thread = MainConnectionThread(*window);
    // Sets the same character set on the baseline's connection for the replayed statements.
    raw.run("SET NAMES utf8mb4");

    // A meal change, as the kitchen makes it: the meal box alternates between the first
    // two meals, so the seven labels change every time.
    auto countsFigure = [&](const QString& name, const QString& path, double goal) {
        // Two meals are needed because the figure alternates between meal rows 0 and 1.
        if (data.meal_cds.rowCount() < 2)
            throw std::runtime_error("the bench database needs two meals");
        QList<std::shared_ptr<Replay>> replays;
        // Row 1 is captured first and row 0 second, each a real change from the meal shown before
        // it. Each capture only keeps statements from the main connection's thread.
        for (int meal : {1, 0}) {
            const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(),
                                               [&] { board->meal_select->selectRow(meal); });
            replays << std::make_shared<Replay>(log, thread, opt.db);
        }
        int programTurn = 0, rawTurn = 0;
        const QString key = name + QStringLiteral("-handler");
        const InstructionFigure counted(key);
        const auto s = sideBySide(
            opt.reps, warm,
            [&] {
                // Program and baseline keep separate turn counters. The program alternates rows 0
                // and 1 while the baseline alternates the two captured replays, so every run on
                // either side changes meal.
                board->meal_select->selectRow(programTurn++ % 2);
                PaintPending();
            },
            [&] { replays.at(rawTurn++ % 2)->run(&raw); });
        Figure f;
        f.name = name;
        f.counted = key;
        f.path = path.arg(replays.first()->statementCount());
        f.baseline = QStringLiteral("raw client, same statements");
        f.program = Median(s.program);
        f.raw = Median(s.raw);
        f.ratio = s.pairedRatio();
        f.goal = goal;
        return f;
    };

    // What the kitchen waits for on a meal change: from the choice to the seven count
    // labels painted with their new numbers (the paint itself included). The baseline is
    // the raw client running the nine statements the counts are made of: the weekday, the
    // ward's admission list and the seven counts, with the texts the program's queries
    // build (whatever else the handler reads for the board comes after the counts).
    auto countsPaintedFigure = [&](const QString& ward, const QString& name, const QString& path,
                                   double goal) {
        // For each of the two meals, the baseline texts are built as the handler's queries build
        // them: the weekday query, the admission list, then one statement per count.
        QList<QList<QByteArray>> described;
        for (int meal : {1, 0}) {
            const QString mealCode = data.meal_cds.text(meal, QStringLiteral("meal"));
            const QDate day = board->date_select->date();
            QList<QByteArray> texts;
            int weekday = day.dayOfWeek(); // 1 = Monday .. 7 = Sunday, as the kitchen numbers
            texts << QByteArray("select dayofweek('") + day.toString(Qt::ISODate).toUtf8() +
                         "')-1";
            const QString admissionsSql = QStringLiteral("select an from ipt where ward in(\"") +
                                          galloran::SqlText(ward) +
                                          QStringLiteral("\") and dchstts is null");
            // The quote conversion is applied as the program's queries apply it, so the baseline
            // sends the texts the program would send.
            texts << galloran::ConvertSQLQuotes(admissionsSql).toUtf8();
            // The admission list is read once here, so every count statement carries the ward's
            // admissions as they stand when the figure starts.
            const QString admissions = galloran::WardAdmissionList(ward);
            for (const QString& count : galloran::DietCountStatements(
                     ward, mealCode, QString::number(weekday), admissions))
                texts << galloran::ConvertSQLQuotes(count).toUtf8();
            described << texts;
        }
        // The moment the last count label paints a number.
        class CountsPainted : public QObject
        {
        public:
            QLabel* label = nullptr;
            qint64 at = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                // Only the first paint showing text other than "---" after a run's reset counts.
                // `at` stays set, so later paints in the same run are ignored.
                if (o == label && e->type() == QEvent::Paint && !at &&
                    label->text() != QLatin1String("---")) {
                    at = MonotonicNs();
                    EndCountedRun(); // the figure ends here
                }
                return false;
            }
        } watch;
        watch.label = board->value_all;
        board->value_all->installEventFilter(&watch);
        int rawTurn = 0;
        std::vector<double> prog, base;
        auto programOnce = [&] {
            // Paints left pending by the previous run are flushed before t0, so they stay out of
            // this figure.
            PaintPending();
            watch.at = 0;
            // The other of the first two meals: a change every time.
            const int meal = board->meal_select->currentIndex() == 1 ? 0 : 1;
            const qint64 t0 = MonotonicNs();
            board->meal_select->selectRow(meal);
            // When the handler returns before the label has painted, one PaintPending gives the
            // posted paint its turn. If the label still has not painted, the run is treated as a
            // failure.
            if (!watch.at)
                PaintPending();
            if (!watch.at)
                throw std::runtime_error("the count labels were not painted after a meal change");
            // The time ends at the label's paint, not when PaintPending returns.
            return double(watch.at - t0) / 1e6;
        };
        auto rawOnce = [&] {
            return TimeMs([&] {
                // rawTurn advances inside the timed lambda, so the baseline alternates the two
                // meals' texts just as the program alternates meals.
                for (const QByteArray& t : described.at(rawTurn % 2))
                    raw.run(t);
                ++rawTurn;
            });
        };
        for (int i = 0; i < warm; ++i) {
            programOnce();
            rawOnce();
        }
        // Keyed by name and ward, for example "growth-98", so each ward's instruction counts are
        // filed separately.
        const QString key = name + u'-' + ward;
        const InstructionFigure counted(key);
        const auto countedProgram = [&] {
            double ms = 0;
            CountedRun("prog", [&] { ms = programOnce(); });
            return ms;
        };
        const auto countedRaw = [&] {
            double ms = 0;
            CountedRun("raw", [&] { ms = rawOnce(); });
            return ms;
        };
        for (int i = 0; i < opt.reps; ++i) {
            if (i % 2 == 0) {
                prog.push_back(countedProgram());
                base.push_back(countedRaw());
            } else {
                base.push_back(countedRaw());
                prog.push_back(countedProgram());
            }
        }
        // The filter is removed, and what the last run left pending is painted before the next
        // figure.
        board->value_all->removeEventFilter(&watch);
        PaintPending();
        Figure f;
        f.name = name;
        f.counted = key;
        f.path = path;
        f.baseline = QStringLiteral("raw client, the %1 described statements")
                         .arg(described.first().size());
        f.program = Median(prog);
        f.raw = Median(base);
        f.ratio = SideBySide{prog, base}.pairedRatio();
        f.goal = goal;
        f.note = QStringLiteral("the choice of meal until the total's label has painted its new "
                                "number; the baseline runs the weekday, the admission list and "
                                "the seven counts (the texts the program's count queries build)");
        return f;
    };

    // The painted-counts row carries the 1.2 goal; the whole-handler row after it has goal 0 and
    // is for information.
    if (wanted(opt, "counts")) {
        std::fprintf(stderr, "bench: counts\n");
        figures << countsPaintedFigure(QStringLiteral("01"), QStringLiteral("counts"),
                                       QStringLiteral("Meal change → the seven counts painted, "
                                                      "ward 01 (200 patients)"),
                                       1.2);
        // The whole handler is timed with its pending paints against a replay of every statement
        // it sent on the main connection.
        Figure f = countsFigure(
            QStringLiteral("counts"),
            QStringLiteral("Counts refresh on a meal change, the whole handler, ward 01 (%1 "
                           "statements)"),
            0);
        f.note = QStringLiteral("meal_selectPropertiesChange with the window shown, the change "
                                "marks and the board's meal columns included, and the paints "
                                "it leaves pending; against the same statements");
        figures << f;
    }

    if (wanted(opt, "board") || wanted(opt, "ward") || wanted(opt, "ward-paint")) {
        std::fprintf(stderr, "bench: board\n");
        const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(),
                                           [&] { board->ward_selectPropertiesChange(); });
        Replay replay(log, thread, opt.db);
        QByteArray boardText;
        // The last captured statement starting with "select spclty.ill_visit" is taken as the
        // board query. If there is none, the bench stops.
        for (const QByteArray& s : replay.statements())
            if (s.startsWith("select spclty.ill_visit"))
                boardText = s;
        if (boardText.isEmpty())
            throw std::runtime_error("the board statement was not found in the query log");
        if (wanted(opt, "board")) {
            // The captured text has only single quotes left, which the quote conversion
            // passes on unchanged: the server receives the same bytes.
            const QString text = QString::fromUtf8(boardText);
            const InstructionFigure counted(QStringLiteral("board"));
            const auto s = sideBySide(
                opt.reps, warm,
                [&] {
                    // GetSQLData refills the board's table and the reset rebuilds the model. The
                    // grid's own paint is left for settle.
                    galloran::GetSQLData(text, data.ipt_show_cds);
                    board->ipt_show_ds->reset();
                },
                [&] { raw.run(boardText); },
                // The grid's paint that the previous run's reset left pending (the view
                // lays out its rows on a zero timer, then paints) is not this figure's:
                // one turn of the loop left it for the statement's message pump.
                [] { PaintPending(); });
            Figure f;
            f.name = QStringLiteral("board");
            f.path = QStringLiteral("Board query → in-memory table + grid model, ward 01 (%1 rows)")
                         .arg(data.ipt_show_cds.rowCount());
            f.baseline = QStringLiteral("raw client fetch");
            f.program = Median(s.program);
            f.raw = Median(s.raw);
            f.ratio = s.pairedRatio();
            f.goal = 1.1;
            f.note = QStringLiteral("GetSQLData into ipt_show_cds and the model's reset (footer "
                                    "recount); the grid's repaint that follows is the next row");
            figures << f;

            const InstructionFigure countedPaint(QStringLiteral("board-paint"));
            const auto p = sideBySide(
                opt.reps, warm,
                [&] {
                    galloran::GetSQLData(text, data.ipt_show_cds);
                    board->ipt_show_ds->reset();
                    // repaint() paints synchronously, so the grid's drawing falls inside this
                    // figure's time.
                    board->cxGrid1->view()->viewport()->repaint();
                },
                [&] { raw.run(boardText); }, [] { PaintPending(); });
            Figure g;
            g.name = QStringLiteral("board-paint");
            g.path = QStringLiteral("… the same, and the grid repainted");
            g.baseline = QStringLiteral("raw client fetch");
            g.program = Median(p.program);
            g.raw = Median(p.raw);
            g.ratio = p.pairedRatio();
            figures << g;
        }
        if (wanted(opt, "ward")) {
            const InstructionFigure counted(QStringLiteral("ward"));
            // The ward handler is timed without the paints it leaves pending, against a replay of
            // its captured statements. This row has no goal.
            const auto s = sideBySide(
                opt.reps, warm, [&] { board->ward_selectPropertiesChange(); },
                [&] { replay.run(&raw); });
            Figure f;
            f.name = QStringLiteral("ward");
            f.path = QStringLiteral("Ward change handler, ward 01 (%1 statements)")
                         .arg(replay.statementCount());
            f.baseline = QStringLiteral("raw client, same statements");
            f.program = Median(s.program);
            f.raw = Median(s.raw);
            f.ratio = s.pairedRatio();
            f.note =
                QStringLiteral("ward_selectPropertiesChange: weekday, board, meal list, counts");
            figures << f;
        }
        if (wanted(opt, "ward-paint")) {
            // What the user waits for after choosing another ward: the change from ward 02
            // (shown and painted before each run, outside the figure) to ward 01, its
            // handler, then the layouts and paints it left pending (the grid's rows, the
            // footer, the labels that changed) and their flush.
            const int other =
                rowOfKey(data.ward_cds, QStringLiteral("ward"), QStringLiteral("02"));
            if (other < 0)
                throw std::runtime_error("the bench database has no ward \"02\"");
            auto showOther = [&] {
                board->ward_select->selectRow(other);
                PaintPending();
            };
            // Ward 02 is shown before the capture, so the log records a real 02 → 01 change.
            // showOther then serves as each run's settle, outside the timing.
            showOther();
            const auto changeLog = CaptureStatements(
                admin, {thread}, opt.db.database.toUtf8(),
                [&] { board->ward_select->selectRow(ward01); });
            Replay change(changeLog, thread, opt.db);
            const InstructionFigure counted(QStringLiteral("ward-paint"));
            const auto s = sideBySide(
                opt.reps, warm,
                [&] {
                    board->ward_select->selectRow(ward01);
                    PaintPending();
                },
                [&] { change.run(&raw); }, showOther);
            Figure f;
            f.name = QStringLiteral("ward-paint");
            f.path = QStringLiteral("Board as the user sees it: ward 02 → ward 01 chosen and the "
                                    "window painted (%1 rows)")
                         .arg(data.ipt_show_cds.rowCount());
            f.baseline =
                QStringLiteral("raw client, same %1 statements").arg(change.statementCount());
            f.program = Median(s.program);
            f.raw = Median(s.raw);
            f.ratio = s.pairedRatio();
            f.goal = 1.4;
            f.note = QStringLiteral("a real change of ward through the ward box, then the posted "
                                    "layouts and paints run and flushed (%1)")
                         .arg(QGuiApplication::platformName());
            figures << f;
        }
    }

    if (wanted(opt, "growth")) {
        // The counts refresh as a ward grows: 200, 2,000 and 5,000 admitted patients. Each
        // count statement carries the ward's whole admission list.
        struct Size {
            const char* ward;
            const char* patients;
        };
        // Wards 99 and 98 exist only in a database shaped for this; a missing ward is reported on
        // stderr and skipped instead of stopping the bench.
        for (const Size& z : {Size{"01", "200"}, Size{"99", "2,000"}, Size{"98", "5,000"}}) {
            const int row = rowOfKey(data.ward_cds, QStringLiteral("ward"), QLatin1String(z.ward));
            if (row < 0) {
                std::fprintf(stderr,
                             "bench: no ward %s (run scripts/bench to shape the database)\n",
                             z.ward);
                continue;
            }
            std::fprintf(stderr, "bench: growth, ward %s\n", z.ward);
            // The ward is chosen and drained first, because the program side of the figure changes
            // meal for whichever ward the board shows.
            board->ward_select->selectRow(row);
            Drain(50);
            Figure f = countsPaintedFigure(
                QLatin1String(z.ward), QStringLiteral("growth"),
                QStringLiteral("Meal change → counts painted, %1 patients in ward %2")
                    .arg(QLatin1String(z.patients), QLatin1String(z.ward)),
                1.2);
            f.note = QStringLiteral("the admission list of each count statement holds %1 ANs")
                         .arg(data.ipt_show_cds.rowCount());
            figures << f;
        }
        board->ward_select->selectRow(ward01);
        Drain(50);
    }

    if (wanted(opt, "stickers")) {
        std::fprintf(stderr, "bench: stickers\n");
        // The first column of the first meal row is passed as the meal code to the template's
        // print; it is empty when there are no meals.
        const QString meal = data.meal_cds.rowCount() > 0 ? data.meal_cds.text(0, 0) : QString();
        StickerInput in = stickerInput(QDir(temp).absolutePath() + u'/', meal);
        galloran::TRBuilderDM dm;
        dm.ReportCDS = in.rows;
        dm.LoadTemplateFromFile(in.layoutFile, in.reportName);
        galloran::BuildOptions options;
        // A fixed print time keeps the printed text, and so the pages, the same in every run.
        options.printTime = QDateTime(QDate(2024, 6, 10), QTime(8, 0));
        options.imageFolder = temp;
        const QString programPdf = temp + QStringLiteral("bench-program.pdf");
        const QString rawPdf = temp + QStringLiteral("bench-raw.pdf");
        // One build outside the timing gives the page count for the path and the pages that the
        // bare loop draws.
        const galloran::PageModel model = dm.BuildPages(options);
        const QList<BarePage> bare = ToBarePages(model);
        std::vector<double> paginate, paint;
        const InstructionFigure counted(QStringLiteral("stickers"));
        // At least five repetitions and a single warm-up round. The program side is also split
        // into pagination time and PDF-writing time for the note, while the baseline only draws
        // the prebuilt bare pages.
        const auto s = sideBySide(
            qMax(5, opt.reps / 2), 1,
            [&] {
                galloran::PageModel pages;
                paginate.push_back(TimeMs([&] { pages = dm.BuildPages(options); }));
                paint.push_back(TimeMs([&] { galloran::WritePdf(pages, programPdf); }));
            },
            [&] { WriteBarePdf(bare, rawPdf); });
        Figure f;
        f.name = QStringLiteral("stickers");
        f.path = QStringLiteral("%1 stickers → pages → PDF (%2 pages)")
                     .arg(in.rows.rowCount())
                     .arg(model.pages.size());
        f.baseline = QStringLiteral("bare QPdfWriter loop");
        f.program = Median(s.program);
        f.raw = Median(s.raw);
        f.ratio = s.pairedRatio();
        f.goal = 1.4;
        f.note = QStringLiteral("layout: %1; paginate %2 ms + write PDF %3 ms; PDF %4 kB vs %5 kB")
                     .arg(in.source, fmtMs(Median(paginate)), fmtMs(Median(paint)))
                     .arg(QFileInfo(programPdf).size() / 1024)
                     .arg(QFileInfo(rawPdf).size() / 1024);
        figures << f;
    }

    if (wanted(opt, "ledger") || wanted(opt, "change-scan")) {
        // Only the store figures whose names were asked for are kept, although StoreFigures
        // measures them all.
        for (const MealRunFigure& m : StoreFigures(opt, admin, raw, opt.reps)) {
            if (!wanted(opt, qPrintable(m.name)))
                continue;
            figures << figureOf(m);
        }
    }

    if (wanted(opt, "production")) {
        // When "production" is wanted, every production figure is added without filtering by its
        // own name.
        for (const MealRunFigure& m : ProductionFigures(opt, admin, raw, opt.reps)) {
            figures << figureOf(m);
        }
    }

    if (wanted(opt, "census")) {
        // The census as the user refreshes it on the all-wards tab: the census, the "no
        // order yet" list, the change counts of every ward (the store and the trays), the
        // grids rebuilt and arranged, and the window painted.
        std::fprintf(stderr, "bench: census refresh\n");
        // The all-wards tab (the third) is built and reads its first census when first
        // shown, untimed.
        window->cxPageControl1->setCurrentIndex(2);
        // The all-wards tab is found by type among the window's children; without it the bench
        // stops.
        auto* allWards = window->findChild<galloran::AllWardsTab*>();
        if (!allWards)
            throw std::runtime_error("the main window has no all-wards tab");
        PaintPending();
        // The capture covers one census refresh on the main connection, and the replay sends the
        // same statements on the raw connection.
        const auto log = CaptureStatements(admin, {thread}, opt.db.database.toUtf8(),
                                           [&] { allWards->showCensus(); });
        Replay replay(log, thread, opt.db);
        const InstructionFigure counted(QStringLiteral("census"));
        const auto s = sideBySide(
            opt.reps, warm,
            [&] {
                allWards->showCensus();
                PaintPending();
            },
            [&] { replay.run(&raw); }, [] { PaintPending(); });
        Figure f;
        f.name = QStringLiteral("census");
        // The census's row count minus one is printed as the number of wards.
        f.path = QStringLiteral("Census refresh of %1 wards as the user sees it (%2 statements)")
                     .arg(allWards->census().rowCount() - 1)
                     .arg(replay.statementCount());
        f.baseline = QStringLiteral("raw client, same statements");
        f.program = Median(s.program);
        f.raw = Median(s.raw);
        f.ratio = s.pairedRatio();
        f.goal = 1.15;
        f.note = QStringLiteral("AllWardsTab::showCensus, then the posted layouts and paints; "
                                "the baseline replays every statement it sent on the main "
                                "connection");
        figures << f;
        // The board tab is shown again and painted, so later figures start from the same window
        // state.
        window->cxPageControl1->setCurrentWidget(board);
        PaintPending();
    }

    if (wanted(opt, "census-statement") || wanted(opt, "meal-run")) {
        // The print tool is looked up in the folder above this executable's folder.
        const QString tool =
            QFileInfo(selfPath).absoluteDir().filePath(QStringLiteral("../galloran-print"));
        for (const MealRunFigure& m :
             MealRunFigures(opt, admin, raw, tool, opt.reps)) {
            if (!wanted(opt, qPrintable(m.name)))
                continue;
            figures << figureOf(m);
        }
    }

    // Left out of counting runs because it has no baseline run.
    if (wanted(opt, "allergy-reader") && !CountingInstructions()) {
        std::fprintf(stderr, "bench: allergy reader\n");
        figures << AllergyReaderFigure(opt.reps);
    }

    if (wanted(opt, "tray-check")) {
        std::fprintf(stderr, "bench: tray check\n");
        figures << TrayCheckFigure(opt.reps);
    }

    if (wanted(opt, "wall-refresh") || wanted(opt, "wall-pages")) {
        for (const MealRunFigure& m : WebFigures(opt, admin, raw, opt.reps)) {
            if (!wanted(opt, qPrintable(m.name)))
                continue;
            figures << figureOf(m);
        }
    }

    if (wanted(opt, "memory") && !CountingInstructions()) {
        std::fprintf(stderr, "bench: memory\n");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The memory child is this executable in --memory-child mode, so its peak reflects only
        // the window and its board, not the parent's measurements.
        child.start(selfPath, {QStringLiteral("--memory-child"), QStringLiteral("--host"),
                               opt.db.host, QStringLiteral("--port"), QString::number(opt.db.port),
                               QStringLiteral("--user"), opt.db.user, QStringLiteral("--password"),
                               opt.db.password, QStringLiteral("--database"), opt.db.database});
        // A three-minute limit. A child that fails or exits nonzero stops the bench.
        if (!child.waitForFinished(180000) || child.exitCode() != 0)
            throw std::runtime_error("the memory run failed");
        // Each "key=value" line becomes an entry; a missing key later reads as 0.
        QHash<QString, long> v;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                v.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toLong());
        }
        Figure f;
        f.name = QStringLiteral("memory");
        f.memory = true;
        f.path =
            QStringLiteral("Peak memory (VmHWM), window with a %1-row board").arg(v.value("rows"));
        // /proc gives kB of 1,024 bytes; MB here are millions of bytes, as the goal is.
        const auto mb = [](long kb) { return kb * 1024.0 / 1e6; };
        f.baseline = QStringLiteral("after start-up: %1 MB").arg(mb(v.value("startup_kb")), 0, 'f', 1);
        // For example, 51,200 kB × 1,024 = 52,428,800 bytes, which is 52.4 MB against the 60 MB
        // limit.
        f.program = mb(v.value("board_kb"));
        f.goal = 60;
        f.note = QStringLiteral("a separate process (%1): start-up, then ward 99 chosen and the "
                                "grid painted; resident now %2 MB; MB = 10⁶ bytes (%3 MiB)")
                     .arg(QGuiApplication::platformName())
                     .arg(mb(v.value("board_rss_kb")), 0, 'f', 1)
                     .arg(v.value("board_kb") / 1024.0, 0, 'f', 1);
        figures << f;
    }

    // The window is destroyed and its deferred deletes are delivered before printing, so messages
    // shown while closing are listed as well.
    window.reset();
    Drain();
    printTable(figures, opt);
    return 0;
}

// The child side of the fresh-process figures. It builds and shows the window in a new process and
// records three moments: when the window first painted, when the grid first painted with rows, and
// when configured fired. It prints these with mainNs as "key=ns" lines on stdout for the parent.
int RunStartupChild(const Options& opt, qint64 mainNs, galloran::SingleInstance* single)
{
    installSeams();
    std::unique_ptr<Tstart_f> w = std::make_unique<Tstart_f>();
    // When a single-instance object is given, the window is handed to it.
    if (single)
        single->setWindow(w.get());
    if (!opt.designTimers)
        for (QTimer* t : {&w->recheck, &w->Timer1, &w->Timer_start})
            t->setInterval(0);
    qint64 windowNs = 0, boardNs = 0, readyNs = 0;
    QEventLoop loop;
    // The loop quits only once both the board and ready moments are known. The window moment comes
    // before both of them.
    auto done = [&] {
        if (boardNs && readyNs)
            loop.quit();
    };
    // A paint of the window (the first one) or of the grid with rows: its moment is
    // taken on the next turn of the event loop, after the paint and its flush.
    class Watch : public QObject
    {
    public:
        std::function<void(QObject*)> onPaint;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint(o);
            return false;
        }
    } watch;
    QWidget* grid = w->board()->cxGrid1->view()->viewport();
    watch.onPaint = [&](QObject* o) {
        if (!windowNs && o->isWidgetType() &&
            (o == w.get() || static_cast<QWidget*>(o)->window() == w.get())) {
            // -1 marks the paint as seen, so later paints do not schedule another timer. The real
            // moment is taken by the zero timer, after the paint and its flush. If the loop ends
            // first, the value stays -1 and the check below throws.
            windowNs = -1;
            QTimer::singleShot(0, &loop, [&] {
                windowNs = MonotonicNs();
                MarkInstructions("window painted");
            });
        }
        // The grid's viewport counts only once the board table has rows, so an empty first paint
        // of the grid is ignored.
        if (!boardNs && o == grid && w->data().ipt_show_cds.rowCount() > 0) {
            boardNs = -1;
            QTimer::singleShot(0, &loop, [&] {
                boardNs = MonotonicNs();
                done();
            });
        }
    };
    qApp->installEventFilter(&watch);
    QObject::connect(w.get(), &Tstart_f::configured, &loop, [&] {
        readyNs = MonotonicNs();
        done();
    });
    // A 60-second guard ends a start-up that never reaches both moments. The check after the loop
    // then throws.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(60000);
    w->show();
    loop.exec();
    qApp->removeEventFilter(&watch);
    // All three moments must be real, since a -1 means a paint was seen but its timer never ran.
    if (!readyNs || boardNs <= 0 || windowNs <= 0)
        throw std::runtime_error("the start-up did not reach its board and snapshot; messages: " +
                                 shownMessages().join(QStringLiteral(" | ")).toStdString());
    std::printf("main_ns=%lld\nwindow_ns=%lld\nboard_ns=%lld\nready_ns=%lld\n", (long long)mainNs,
                (long long)windowNs, (long long)boardNs, (long long)readyNs);
    std::fflush(stdout);
    return 0;
}

int RunMemoryChild(const Options& opt)
{
    Q_UNUSED(opt);
    // Starts with the timers at their design intervals and drains, so the start-up's peak is
    // complete before the first reading.
    std::unique_ptr<Tstart_f> window = StartWindow(true);
    Drain(200);
    // VmHWM is the peak resident size so far. startup_kb is the peak after start-up, and board_kb
    // is the peak after the large ward and the scroll.
    const long startup = ReadProcStatusKb("VmHWM");
    galloran::KitchenData& data = window->data();
    // Ward 99 is the large ward whose board rows drive the peak being measured.
    const int row = rowOfKey(data.ward_cds, QStringLiteral("ward"), QStringLiteral("99"));
    if (row < 0)
        throw std::runtime_error("the bench database has no ward \"99\": run scripts/bench");
    window->board()->ward_select->selectRow(row);
    Drain(300);
    // Scroll through the whole grid once, as a person checking the list would.
    window->board()->cxGrid1->setCurrentRow(data.ipt_show_cds.rowCount() - 1);
    Drain(200);
    std::printf("rows=%d\nstartup_kb=%ld\nboard_kb=%ld\nboard_rss_kb=%ld\n",
                data.ipt_show_cds.rowCount(), startup, ReadProcStatusKb("VmHWM"),
                ReadProcStatusKb("VmRSS"));
    std::fflush(stdout);
    window.reset();
    return 0;
}

} // namespace bench

namespace bench
{
// Diagnostics (GALLORAN_BENCH_PROBE=1): costs of single pieces of the start-up.
void Probe()
{
    // Each probe reading is the median of repeated runs, and everything is printed to stderr.
    std::unique_ptr<galloran::Tstart_f> w = StartWindow(false);
    Drain(100);
    std::vector<double> full, tab, grid;
    for (int i = 0; i < 15; ++i) {
        // The whole window, the tab widget and the grid's viewport are each repainted
        // synchronously 15 times.
        full.push_back(TimeMs([&] { w->repaint(); }));
        tab.push_back(TimeMs([&] { w->cxPageControl1->repaint(); }));
        grid.push_back(TimeMs([&] { w->board()->cxGrid1->view()->viewport()->repaint(); }));
    }
    std::fprintf(stderr, "repaint window %.2f ms, tab widget %.2f ms, grid %.2f ms\n", Median(full),
                 Median(tab), Median(grid));
    std::vector<double> host;
    // Resolves the local host name five times, timing each lookup.
    for (int i = 0; i < 5; ++i)
        host.push_back(TimeMs([] { QHostInfo::fromName(QHostInfo::localHostName()); }));
    std::fprintf(stderr, "host lookup %.2f ms\n", Median(host));
    std::vector<double> ctor;
    for (int i = 0; i < 5; ++i) {
        // Only constructs and destroys a window; it is never shown and does not start up.
        ctor.push_back(TimeMs([] { galloran::Tstart_f t; }));
    }
    std::fprintf(stderr, "window construction %.2f ms\n", Median(ctor));

    // The paint events of one meal change and of one ward change (with what they leave
    // pending painted), per widget: what the handlers make the window draw.
    galloran::BoardTab* board = w->board();
    for (const char* what : {"meal change", "ward change"}) {
        PaintPending();
        PaintCounter paints;
        qApp->installEventFilter(&paints);
        // The second letter tells "meal change" apart from "ward change". A meal change flips
        // between rows 0 and 1, so it always changes meal.
        if (what[1] == 'e')
            board->meal_select->selectRow(board->meal_select->currentIndex() == 0 ? 1 : 0);
        else
            board->ward_selectPropertiesChange();
        PaintPending();
        qApp->removeEventFilter(&paints);
        std::fprintf(stderr, "%s: ", what);
        paints.print();
    }
}
} // namespace bench
