#include "bench/MealRunBench.h"

#include "bench/StatementLog.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace bench
{

namespace
{

// The whole hospital: the forty wards of the large database (ward "99" is the bench's
// copy of every admission, not a ward of the hospital).
QStringList hospitalWards()
{
    QStringList wards;
    for (int w = 1; w <= 40; ++w)
        wards << QStringLiteral("%1").arg(w, 2, 10, QLatin1Char('0'));
    return wards;
}

template <typename P, typename R>
void sideBySide(MealRunFigure& f, int reps, int warm, P program, R raw)
{
    for (int i = 0; i < warm; ++i) {
        program();
        raw();
    }
    for (int i = 0; i < reps; ++i) {
        if (i % 2 == 0) {
            f.program.push_back(TimeMs(program));
            f.raw.push_back(TimeMs(raw));
        } else {
            f.raw.push_back(TimeMs(raw));
            f.program.push_back(TimeMs(program));
        }
    }
}

} // namespace

std::vector<MealRunFigure>
MealRunFigures(const Options& opt, RawConnection& admin, RawConnection& raw,
               const QString& galloranPrint, int reps,
               const std::function<void(const galloran::PageModel&, const QString&)>& barePdf)
{
    std::vector<MealRunFigure> out;
    const QString meal =
        galloran::GetSQLVariantData(QStringLiteral("select min(meal) from meal")).toString();
    const QDate day(2024, 6, 12);
    const QString weekday = galloran::WeekdayNumber(day);
    const QStringList wards = hospitalWards();
    const QString temp = galloran::GetTempDir();

    {
        std::fprintf(stderr, "bench: census\n");
        const QString sql = galloran::CensusStatement(meal, weekday, wards);
        const QByteArray sent = galloran::ConvertSQLQuotes(sql).toUtf8();
        galloran::MemoryTable census;
        MealRunFigure f;
        sideBySide(
            f, reps, 3,
            [&] {
                galloran::LoadCensus(meal, weekday, wards, census);
                galloran::AppendCensusTotals(census);
            },
            [&] { raw.run(sent); });
        f.name = QStringLiteral("census");
        f.path = QStringLiteral("Census of %1 wards, one meal (%2 rows with the totals)")
                     .arg(wards.size())
                     .arg(census.rowCount());
        f.baseline = QStringLiteral("raw client, same statement");
        f.goal = 1.2;
        f.note = QStringLiteral("LoadCensus into an in-memory table and its totals row");
        out.push_back(f);
    }

    {
        std::fprintf(stderr, "bench: meal run\n");
        if (!QFileInfo::exists(galloranPrint))
            throw std::runtime_error("galloran-print is not built next to the bench");
        const QString programPdf = temp + QStringLiteral("bench-mealrun.pdf");
        const QString rawPdf = temp + QStringLiteral("bench-mealrun-raw.pdf");
        const QStringList args{QStringLiteral("--meal"),     meal,
                               QStringLiteral("--date"),     day.toString(Qt::ISODate),
                               QStringLiteral("--wards"),    wards.join(u','),
                               QStringLiteral("--what"),     QStringLiteral("stickers"),
                               QStringLiteral("--to"),       QStringLiteral("pdf:") + programPdf,
                               QStringLiteral("--settings"), galloran::DefaultConnectionIniFile()};
        auto command = [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            p.start(galloranPrint, args);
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
        const galloran::MealRunResult run = galloran::BuildMealRun(request);

        MealRunFigure f;
        sideBySide(f, qMax(3, reps / 5), 1, command, [&] {
            replay.run(nullptr);
            barePdf(run.pages, rawPdf);
        });
        int stickers = 0;
        for (const galloran::Page& page : run.pages.pages)
            stickers += int(page.itemsNamed(QStringLiteral("ids")).size());
        f.name = QStringLiteral("meal-run");
        f.path = QStringLiteral("galloran-print: %1 wards, %2 stickers → one PDF (%3 pages)")
                     .arg(wards.size())
                     .arg(stickers)
                     .arg(run.pages.pages.size());
        f.baseline = QStringLiteral("raw client (%1 connects + %2 statements) + bare QPdfWriter")
                         .arg(replay.connectionCount())
                         .arg(replay.statementCount());
        f.goal = 1.5;
        f.note = QStringLiteral("the whole command: process start, connect, the template prepared "
                                "once, each ward's query and pagination, and a PDF of %1 kB "
                                "(baseline PDF %2 kB)")
                     .arg(QFileInfo(programPdf).size() / 1024)
                     .arg(QFileInfo(rawPdf).size() / 1024);
        out.push_back(f);
    }
    return out;
}

} // namespace bench
