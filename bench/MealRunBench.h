#pragma once
// The meal run's figures: the whole-hospital sticker run from the command to the PDF, and
// the census of every ward.
#include "bench/BarePages.h"
#include "bench/RawClient.h"
#include "bench/Scenarios.h"

#include <QString>
#include <functional>
#include <vector>

namespace galloran
{
struct PageModel;
}

namespace bench
{

// One measured path, as the table prints it.
struct MealRunFigure {
    QString name, path, baseline, note;
    std::vector<double> program, raw; // neighbouring runs
    double goal = 0;
};

// `galloranPrint` is the program to run. Wards "01".."40" of the bench database make the
// run; its baseline is a fresh bare process (galloran-bench-bare next to the bench) that
// replays the run's statements and draws its pages with the bare QPdfWriter loop.
std::vector<MealRunFigure> MealRunFigures(const Options& opt, RawConnection& admin,
                                          RawConnection& raw, const QString& galloranPrint,
                                          int reps);

// The pages as the bare loop draws them (bench/BarePages.h).
QList<BarePage> ToBarePages(const galloran::PageModel& model);

} // namespace bench

namespace bench
{

// The kitchen store's figures: recording a whole-hospital run of 2,000 stickers in the
// MariaDB store against recording it in SQLite, and the change scan of the forty wards
// against the raw statements it sends (the hospital's and the ledger's).
std::vector<MealRunFigure> StoreFigures(const Options& opt, RawConnection& admin,
                                        RawConnection& raw, int reps);

// The production sheet of a whole day for the forty wards against the raw statements it
// sends to the hospital's database.
std::vector<MealRunFigure> ProductionFigures(const Options& opt, RawConnection& admin,
                                             RawConnection& raw, int reps);

} // namespace bench

namespace bench
{

// The web service's figures: a wall refresh of the forty wards against the raw statements
// it sends, and the census queries of fifty wall pages polling every ten seconds.
std::vector<MealRunFigure> WebFigures(const Options& opt, RawConnection& admin,
                                      RawConnection& raw, int reps);

} // namespace bench
