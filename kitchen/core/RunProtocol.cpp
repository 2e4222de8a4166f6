#include "kitchen/core/RunProtocol.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/Ledger.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

namespace galloran
{

std::optional<QString> TargetSink::print(const PageModel& pages, const QString& title)
{
    SendPages(pages, m_target, title);
    if (m_target.kind == PrintTarget::Kind::Pdf)
        return QStringLiteral("pdf:") + m_target.name;
    return m_target.name.isEmpty() ? QStringLiteral("printer:default") : m_target.name;
}

namespace
{

QString newRunId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A moment before the next claim (another run took the same trays first), longer each
// time and a little random, so two PCs do not meet again; a window stays painted.
void pauseBeforeRetry(int attempt)
{
    const int ms = 20 * attempt + int(QRandomGenerator::global()->bounded(60));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        ProcessMessages();
        QThread::msleep(5);
    }
}

// The rows of one run, built from fresh ledger reads by `plan` and inserted in one
// transaction; tried again (with a fresh plan) while another run takes the same trays
// first. An empty plan claims nothing.
QList<LedgerRow> claim(RunContext& ctx, const std::function<QList<LedgerRow>()>& plan)
{
    for (int attempt = 1;; ++attempt) {
        const QList<LedgerRow> rows = plan();
        if (rows.isEmpty())
            return rows;
        try {
            ctx.store.insert(rows);
            return rows;
        } catch (const StoreConflict& e) {
            if (attempt >= kClaimAttempts)
                throw StoreError(
                    QStringLiteral("other PCs claimed the same trays %1 times in a row; nothing "
                                   "was printed: try again. (%2)")
                        .arg(attempt)
                        .arg(e.message()));
            pauseBeforeRetry(attempt);
        }
    }
}

// Builds the ledger rows of trays for one run, each with its tray's next sequence number.
class RowPlan
{
public:
    RowPlan(const RunContext& ctx, QString runId, QDate date)
        : m_ctx(ctx), m_runId(std::move(runId)), m_date(date), m_now(Now())
    {
    }

    void add(const QString& meal, const LedgerView& view, const TrayState& tray, LedgerKind kind,
             const QString& cause)
    {
        const QString key = meal + u'\x1f' + TrayKey(tray);
        // The same tray twice in one run (a template that repeats a row) takes two rows.
        int& seq = m_next[key];
        seq = std::max(seq + 1, view.nextSeq(TrayKey(tray)));
        LedgerRow r;
        r.date = m_date;
        r.meal = meal;
        r.tray = tray;
        r.seq = seq;
        r.status = LedgerStatus::Claimed;
        r.kind = kind;
        r.cause = cause;
        r.fingerprint = TrayFingerprint(tray);
        r.runId = m_runId;
        r.pc = m_ctx.pc;
        r.claimedAt = m_now;
        m_rows << r;
    }

    const QList<LedgerRow>& rows() const { return m_rows; }

private:
    const RunContext& m_ctx;
    QString m_runId;
    QDate m_date;
    QDateTime m_now;
    QHash<QString, int> m_next;
    QList<LedgerRow> m_rows;
};

void releaseQuietly(RunContext& ctx, const QString& runId)
{
    try {
        ctx.store.release(runId);
    } catch (const std::exception& e) {
        // The claims stay unconfirmed: later runs list them for a person to decide.
        qWarning("kitchen store: the claims of run %s were not released: %s", qPrintable(runId),
                 e.what());
    }
}

// Prints the pages of claimed trays, then confirms the claims (printed) or releases them
// (not printed, or the print failed).
void printClaimed(RunContext& ctx, const QString& runId, const PageModel& pages,
                  const QString& title, RunOutcome& out)
{
    std::optional<QString> where;
    try {
        where = ctx.sink.print(pages, title);
    } catch (...) {
        releaseQuietly(ctx, runId);
        throw;
    }
    out.pages = int(pages.pages.size());
    if (!where) {
        try {
            ctx.store.release(runId);
        } catch (const Error& e) {
            throw StoreError(QStringLiteral("nothing was printed, but the kitchen store did not "
                                            "take the claims back: later runs list those trays "
                                            "as \"พิมพ์แล้วหรือไม่ ไม่ทราบ\". ") +
                             e.message());
        }
        return;
    }
    out.printer = *where;
    try {
        ctx.store.confirm(runId, *where, Now());
    } catch (const Error& e) {
        throw StoreError(
            QStringLiteral("the pages were printed (%1), but the kitchen store did not record "
                           "them as printed: later runs do not print these trays again and list "
                           "them as \"พิมพ์แล้วหรือไม่ ไม่ทราบ\". ")
                .arg(*where) +
            e.message());
    }
    out.printed = true;
}

// Ledger views of the meals of a run, read fresh for each claim attempt.
QHash<QString, LedgerView> viewsOf(KitchenStore& store, const QStringList& meals,
                                   const QDate& date)
{
    QHash<QString, LedgerView> out;
    for (const QString& m : meals)
        out.insert(m, LedgerView(store.ledger(m, date)));
    return out;
}

QStringList mealsOf(const QList<PrintedTray>& trays)
{
    QStringList out;
    for (const PrintedTray& t : trays)
        if (!out.contains(t.meal))
            out << t.meal;
    return out;
}

// Claims, prints and confirms the stickers of `trays` (the rows `pages` were built from).
void recordAndPrint(RunContext& ctx, const QList<PrintedTray>& trays, const QDate& date,
                    const QString& cause, const QStringList& leftOutWards, const PageModel& pages,
                    const QString& title, RunOutcome& out)
{
    if (!date.isValid())
        throw MealRunError(QStringLiteral("a sticker run needs the meal's date"));
    const QString runId = newRunId();
    const QStringList meals = mealsOf(trays);
    const QList<LedgerRow> rows = claim(ctx, [&] {
        const QHash<QString, LedgerView> views = viewsOf(ctx.store, meals, date);
        RowPlan plan(ctx, runId, date);
        out.unconfirmed.clear();
        for (const PrintedTray& t : trays)
            plan.add(t.meal, views[t.meal], t.tray, LedgerKind::Sticker, cause);
        // A print of whole wards for one meal: what it left out no longer goes.
        if (!leftOutWards.isEmpty() && meals.size() == 1) {
            QList<TrayState> printed;
            for (const PrintedTray& t : trays)
                printed << t.tray;
            const LedgerView& view = views[meals.first()];
            for (const TrayState& s : LeftOutTrays(view.printed(), printed, leftOutWards))
                plan.add(meals.first(), view, s, LedgerKind::None,
                         QStringLiteral("left-out"));
        }
        for (const LedgerView& v : views)
            out.unconfirmed << v.unconfirmed(runId);
        return plan.rows();
    });
    out.trays = int(std::count_if(rows.cbegin(), rows.cend(), [](const LedgerRow& r) {
        return r.kind != LedgerKind::None;
    }));
    printClaimed(ctx, runId, pages, title, out);
}

// Keeps the notes that read as unclear for the list "ข้อความที่ยังไม่รู้จัก". The trays
// were held for them already: a store that cannot take the list does not stop the print.
void noteUnmapped(RunContext& ctx, const QStringList& notes)
{
    if (notes.isEmpty())
        return;
    try {
        NoteUnmapped(ctx.store, notes);
    } catch (const std::exception& e) {
        qWarning("kitchen store: the unclear notes were not recorded: %s", e.what());
    }
}

} // namespace

RunOutcome RunStickers(RunContext& ctx, const MealRunRequest& request)
{
    if (request.kind != MealRunKind::Stickers)
        return PrintMealDocuments(ctx, request);
    RunOutcome out;
    MealRunRequest checked = request;
    if (!checked.check)
        checked.check = LoadTrayChecker(ctx.store);
    out.run = BuildMealRun(checked, ctx.progress);
    noteUnmapped(ctx, out.run.unmapped);
    if (out.run.pages.pages.isEmpty())
        return out;
    QStringList wards;
    for (const WardEntry& w : request.wards)
        wards << w.ward;
    recordAndPrint(ctx, out.run.trays, request.date, QStringLiteral("run"), wards, out.run.pages,
                   MealRunTemplate(request.kind), out);
    return out;
}

RunOutcome PrintMealDocuments(RunContext& ctx, const MealRunRequest& request)
{
    RunOutcome out;
    out.run = BuildMealRun(request, ctx.progress);
    if (out.run.pages.pages.isEmpty())
        return out;
    const std::optional<QString> where = ctx.sink.print(out.run.pages, MealRunTemplate(request.kind));
    out.pages = int(out.run.pages.pages.size());
    out.printed = where.has_value();
    out.printer = where.value_or(QString());
    return out;
}

RunOutcome RunChangesOnly(RunContext& ctx, const QString& meal, const QDate& date,
                          const QStringList& wards)
{
    RunOutcome out;
    const QString runId = newRunId();
    const auto checker = LoadTrayChecker(ctx.store);
    const QList<LedgerRow> rows = claim(ctx, [&] {
        const LedgerView view(ctx.store.ledger(meal, date));
        out.changes = ChangesSince(view.printed(), meal, date, wards, checker.get());
        out.unconfirmed.clear();
        for (const LedgerRow& r : view.unconfirmed(runId))
            if (wards.isEmpty() || wards.contains(r.tray.ward))
                out.unconfirmed << r;
        RowPlan plan(ctx, runId, date);
        for (const TrayChange& c : out.changes)
            plan.add(meal, view, StateAfter(c),
                     c.kind == TrayChangeKind::Pull ? LedgerKind::Slip : LedgerKind::Sticker,
                     ChangeKindCode(c.kind));
        return plan.rows();
    });
    if (rows.isEmpty())
        return out;
    out.trays = int(rows.size());
    PageModel pages;
    try {
        pages = BuildChangeRun(out.changes, meal, date, out.unconfirmed, checker.get());
    } catch (...) {
        releaseQuietly(ctx, runId);
        throw;
    }
    printClaimed(ctx, runId, pages, ChangeStickerTemplate(), out);
    return out;
}

RunOutcome RunTemplateStickers(RunContext& ctx, const TemplateBuild& build, const QString& name,
                               const QStringList& values, const QDate& date,
                               const QString& cause, const QStringList& leftOutWards)
{
    RunOutcome out;
    const auto checker = LoadTrayChecker(ctx.store);
    QStringList unmapped;
    BuildOptions options;
    options.prepareRows = [&](MemoryTable& rows) {
        FillOrderFingerprints(rows);
        ApplyTrayCheck(rows, *checker, date, &unmapped);
    };
    const std::optional<BuiltReport> built = build(name, values, options);
    noteUnmapped(ctx, unmapped);
    if (!built || built->rows == 0 || built->pages.pages.isEmpty())
        return out;
    recordAndPrint(ctx, TraysOfRows(built->data, date), date, cause, leftOutWards, built->pages,
                   built->name, out);
    return out;
}

RunOutcome ReprintSticker(RunContext& ctx, const TemplateBuild& build, const QString& meal,
                          const QDate& date, const QString& ward, const QString& an)
{
    // The templates splice their values between double quotes: codes go in their
    // SqlText() form; the sixth value is the meal's day.
    return RunTemplateStickers(
        ctx, build, QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน"),
        {SqlText(meal), WeekdayNumber(date), SqlText(ward),
         QStringLiteral("\"") + SqlText(an) + QStringLiteral("\""), QString(),
         date.toString(Qt::ISODate)},
        date, QStringLiteral("reprint"));
}

} // namespace galloran
