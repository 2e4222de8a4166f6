/*
 * Works out the change-only sticker run for a meal and date, and answers scanned sticker codes.
 * Current trays are read from the hospital database in ward, bed, AN and entry order. They are
 * then compared, key by key, with the ledger's last printed states, and each difference becomes a
 * NEW, CHANGED, MOVED or PULL change. Callers with a checker stamp each tray's check code before
 * the diff, so that code takes part in the comparison. The changes feed the ward counts and the
 * board's findings, and they also become table rows that a summary template and a sticker template
 * turn into pages. The QR text written on each sticker carries the tray's fingerprint, and
 * CheckTrayQr compares it against the admission's trays now and against the store's record of what
 * was printed.
 */
#include "kitchen/core/MealChanges.h"

#include "data/MariaDbRows.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/Ledger.h"
#include "reports/core/ReportBuild.h"
#include "reports/core/ReportDeclarations.h"
#include "reports/core/functions/ContextFunctions.h"
#include "thai/ThaiDate.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

namespace galloran
{

namespace
{

QString bedKey(const QString& bed)
{
    // Pads to five characters with leading zeros and cuts anything longer to five, as the
    // statement's lpad(ia.bedno, 5, "0") does. For example, "9" becomes "00009" and so sorts
    // before "12", which becomes "00012".
    return bed.rightJustified(5, u'0', true);
}

bool samePlace(const TrayState& a, const TrayState& b)
{
    // A place is the ward code and the bed only; a changed ward name alone does not make a move.
    return a.ward == b.ward && a.bed == b.bed;
}

// The tray check's outcome counts where both sides know it: a tray printed before the
// check existed is not changed by it.
bool sameOrder(const TrayState& a, const TrayState& b)
{
    // Only the diet text, the remark and the NPO flag are compared, plus the check code when both
    // sides have one; the diet item id and the patient fields are not.
    return a.diet == b.diet && a.remark == b.remark && a.npo == b.npo &&
           (a.check.isNull() || b.check.isNull() || a.check == b.check);
}

QString orderText(const TrayState& t)
{
    // An empty diet prints a fixed placeholder text, and a remark follows in parentheses, as in
    // "Soft (low salt)".
    QString text = t.diet.isEmpty() ? QStringLiteral("ยังไม่ได้สั่งอาหาร") : t.diet;
    if (!t.remark.isEmpty())
        text += QStringLiteral(" (") + t.remark + u')';
    return text;
}

QString placeText(const TrayState& t)
{
    // The ward's name is preferred to its code, and an empty bed prints as "-".
    return (t.wardName.isEmpty() ? t.ward : t.wardName) + QStringLiteral(" เตียง ") +
           (t.bed.isEmpty() ? QStringLiteral("-") : t.bed);
}

// The detail line of a change on the summary page and the sticker.
QString detailText(const TrayChange& c)
{
    // Pull shows only its reason, and Changed shows the new order before the old one.
    switch (c.kind) {
    case TrayChangeKind::New:
        return orderText(c.now);
    case TrayChangeKind::Changed:
        return orderText(c.now) + QStringLiteral("  เดิม: ") + orderText(c.before);
    case TrayChangeKind::Moved:
        return QStringLiteral("ย้ายจาก ") + placeText(c.before) + QStringLiteral("  ") +
               orderText(c.now);
    case TrayChangeKind::Pull:
        return c.reason;
    }
    // Reached only for a value outside the four kinds; it gives an empty line.
    return {};
}

// One row per change, then one per unconfirmed ledger claim, with the columns in the fixed order
// below. The meal's name and the Thai date are worked out once per call and repeated in every row.
MemoryTable changeRows(const QList<TrayChange>& changes, const QString& meal, const QDate& date,
                       const QList<LedgerRow>& unconfirmed = {},
                       const TrayChecker* checker = nullptr)
{
    const QString mealName =
        GetSQLVariantData(QStringLiteral("select name from meal where meal=\"") + SqlText(meal) +
                          QStringLiteral("\""))
            .toString();
    const QString dateText =
        FormatThaiDate(QStringLiteral("d mmm yy"), QDateTime(date, QTime(0, 0)));
    MemoryTable t;
    QVector<MemoryColumn> columns;
    // These 20 names fix the position of each value that the appendRow calls below must give;
    // adding a column means adding a value at the same place in both row lists.
    for (const char* name : {"kind", "kind_text", "ward", "ward_name", "bedno", "ptname", "hn",
                             "an", "meal", "meal_name", "meal_date", "diet", "food_remark",
                             "old_text", "moved_text", "reason", "detail", "qr", "npo",
                             "nutrition_items_id"}) {
        MemoryColumn c;
        c.name = QString::fromLatin1(name);
        columns << c;
    }
    t.setColumns(columns);
    for (const TrayChange& c : changes) {
        const TrayState& s = c.now;
        // The kind goes in upper case ("MOVED"), old_text is filled only for Changed and
        // moved_text only for Moved. The QR carries the fingerprint of the state now, so a scan
        // reads as current for as long as the tray stays as printed.
        t.appendRow(
            {ChangeKindCode(c.kind).toUpper(), ChangeKindText(c.kind), s.ward,
             s.wardName.isEmpty() ? s.ward : s.wardName, s.bed, s.ptname, s.hn, s.an, meal,
             mealName, dateText, s.diet, s.remark,
             c.kind == TrayChangeKind::Changed ? QStringLiteral("เดิม: ") + orderText(c.before)
                                               : QString(),
             c.kind == TrayChangeKind::Moved ? QStringLiteral("ย้ายจาก ") + placeText(c.before)
                                             : QString(),
             c.reason, detailText(c), TrayQrText(s.an, meal, date, TrayFingerprint(s)),
             s.npo ? QStringLiteral("Y") : QString(), s.dietItem});
    }
    // A claim whose printing is not confirmed gets the kind "UNKNOWN", empty old, moved, reason
    // and QR fields, and a detail line naming who claimed it.
    for (const LedgerRow& u : unconfirmed) {
        const TrayState& s = u.tray;
        t.appendRow({QStringLiteral("UNKNOWN"), QStringLiteral("พิมพ์แล้วหรือไม่ ไม่ทราบ"), s.ward,
                     s.wardName.isEmpty() ? s.ward : s.wardName, s.bed, s.ptname, s.hn, s.an, meal,
                     mealName, dateText, s.diet, s.remark, QString(), QString(), QString(),
                     ClaimedByText(u) + QStringLiteral("  ") + orderText(s), QString(),
                     s.npo ? QStringLiteral("Y") : QString(), s.dietItem});
    }
    // BuildChangeRun passes a checker only for the sticker rows, so the summary's rows never carry
    // check fields.
    if (checker) {
        ApplyTrayCheck(t, *checker, date);
        // A pull slip and an unknown claim are no tray's paper: nothing to mark on them.
        const int kind = t.columnIndex(QStringLiteral("kind"));
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString k = t.text(r, kind);
            if (k == u"PULL" || k == u"UNKNOWN")
                for (const QString& f : TrayCheckFields())
                    t.setValue(r, t.columnIndex(f), QString(QLatin1String("")));
        }
    }
    t.clearChanges();
    return t;
}

// A template's pages built from rows made here, not from its SQL text.
PageModel buildFromRows(const QString& name, const MemoryTable& rows)
{
    // The template's files in a folder of this build's own: a print at the same time
    // cannot put its layout in their place.
    const WorkFolder work;
    // The template is written under the work folder, and the build expects its layout under the
    // fixed file name below.
    SaveTemplateToTempFiles(name, work.path());
    const QString file = work.path() + QStringLiteral("KSK-Report.RTM");
    const QVariant found =
        GetSQLVariantData(QStringLiteral("select count(*) from reporttemplate where name=\"") +
                          SqlText(name) + QStringLiteral("\""));
    // A missing template row and a missing file both give the same ReportNotFoundError.
    if (found.toInt() == 0 || !QFile::exists(file))
        throw ReportNotFoundError(QStringLiteral("Report ") + name +
                                  QStringLiteral(" Not found !!!!"));
    // This build writes no values: GetUserParameter reads empty ones, never another
    // print's.
    const UserParameterFolder parameters(work.path());
    TRBuilderDM dm;
    dm.LoadTemplateFromFile(file, name);
    // The rows given here stand in as the report's dataset.
    dm.ReportCDS = rows;
    // The folder and the parameter override stay in place until BuildPages has returned, because
    // both objects live to the end of this scope.
    return dm.BuildPages();
}

} // namespace

// Columns 0 to 8 of this select are read by position in CurrentTrays, so a change to the select
// list must move those indexes too. Menus are matched by the weekday number of `date`, not by the
// date itself. The left joins keep an order that has no bed, patient, ward or diet item row, with
// those fields empty. The bed sort uses the same five-character key as bedKey.
QString CurrentTraysStatement(const QString& meal, const QDate& date, const QStringList& wards)
{
    // The remark and the order of entry where the database keeps them.
    const OrderColumns optional = OptionalOrderColumns();
    QString sql =
        QStringLiteral(
            "select i.an, i.hn, "
            "concat(coalesce(p.pname, \"\"), coalesce(p.fname, \"\"), \" \", "
            "coalesce(p.lname, \"\")) as ptname, "
            "i.ward, w.name as ward_name, ia.bedno, n.name as diet, f.nutrition_items_id, ") +
        optional.remarkOf(QStringLiteral("f")) +
        QStringLiteral(" from ") + AdmittedIn(QStringLiteral("i"), wards) +
        QStringLiteral(" join ipt_food_menu f on f.an = i.an and f.meal = \"") +
        SqlText(meal) + QStringLiteral("\" and f.date_id = \"") + WeekdayNumber(date) +
        QStringLiteral("\" left join iptadm ia on ia.an = i.an left join patient p on p.hn = i.hn "
                       "left join ward w on w.ward = i.ward "
                       "left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id "
                       "where i.dchstts is null");
    // An empty ward list adds no ward condition here, so every ward is read.
    if (!wards.isEmpty())
        sql += QStringLiteral(" and i.ward in (") + SqlLiteralList(wards) + u')';
    sql += QStringLiteral(" order by i.ward, lpad(ia.bedno, 5, \"0\"), i.an, ") +
           optional.entryOrderOf(QStringLiteral("f"));
    return sql;
}

// Each tray is one menu order of an undischarged admission, with NPO worked out from the diet item
// id.
QList<TrayState> CurrentTrays(const QString& meal, const QDate& date, const QStringList& wards)
{
    QList<TrayState> out;
    ForEachSQLRow(CurrentTraysStatement(meal, date, wards), [&out](const ResultRow& row) {
        // At the first row the list is emptied and sized to the row count, which is clamped at
        // zero.
        if (row.first()) {
            out.clear();
            out.reserve(std::max<qsizetype>(row.rowCount(), 0));
        }
        // The rows come sorted by ward and bed: the ward, its name and often the diet are
        // those of the row before, and share its strings.
        const TrayState* before = out.isEmpty() ? nullptr : &out.constLast();
        // When a column equals the row before, the earlier tray's string is reused instead of
        // reading a new one.
        const auto text = [&](int column, QString TrayState::*field) {
            return before && row.sameAsPrevious(column) ? before->*field : row.text(column);
        };
        TrayState s;
        s.an = row.text(0);
        s.hn = text(1, &TrayState::hn);
        s.ptname = text(2, &TrayState::ptname);
        s.ward = text(3, &TrayState::ward);
        s.wardName = text(4, &TrayState::wardName);
        s.bed = text(5, &TrayState::bed);
        s.diet = text(6, &TrayState::diet);
        s.dietItem = text(7, &TrayState::dietItem);
        s.npo = IsNpoItem(s.dietItem);
        s.remark = text(8, &TrayState::remark);
        out.append(std::move(s));
    });
    // Two orders of one admission for one meal are two stickers: each its own tray,
    // numbered in the order the orders were made.
    QHash<QString, int> orders;
    orders.reserve(out.size());
    // Numbered in the order the rows come, which ends in entry order. For example, an AN with two
    // orders for the meal gets orderNo 1 and 2, and the next AN starts again at 1.
    for (TrayState& s : out)
        s.orderNo = ++orders[s.an];
    return out;
}

QString ChangeKindCode(TrayChangeKind kind)
{
    switch (kind) {
    case TrayChangeKind::New:
        return QStringLiteral("new");
    case TrayChangeKind::Changed:
        return QStringLiteral("changed");
    case TrayChangeKind::Moved:
        return QStringLiteral("moved");
    case TrayChangeKind::Pull:
        return QStringLiteral("pull");
    }
    // An out-of-range kind gives an empty code.
    return {};
}

QString ChangeKindText(TrayChangeKind kind)
{
    switch (kind) {
    case TrayChangeKind::New:
        return QStringLiteral("ใหม่");
    case TrayChangeKind::Changed:
        return QStringLiteral("เปลี่ยน");
    case TrayChangeKind::Moved:
        return QStringLiteral("ย้าย");
    case TrayChangeKind::Pull:
        return QStringLiteral("งดส่งถาด");
    }
    // An out-of-range kind gives an empty text.
    return {};
}

namespace
{

// The keys of the trays now (TrayKey, in the list's order) and the set of them, made once
// per scan; none when nothing was printed, as nothing is then looked up.
struct CurrentKeys {
    QList<QString> keys;
    QSet<QString> now;
};

// keys.keys runs parallel to `current`, index by index; diffTrays reads it only when `printed` is
// not empty, which is exactly when it was filled.
CurrentKeys keysOf(const QHash<QString, TrayState>& printed, const QList<TrayState>& current)
{
    CurrentKeys k;
    if (printed.isEmpty())
        return k;
    k.keys.reserve(current.size());
    k.now.reserve(current.size());
    for (const TrayState& s : current) {
        k.keys << TrayKey(s);
        k.now.insert(k.keys.constLast());
    }
    return k;
}

// A tray matching a served printed tray is tested in a fixed order: first its place (Moved), then
// a turn to NPO (Pull), then its order (Changed); if none apply, it is skipped. A tray with no
// printed match, or whose printed state is not served, is New. Served printed trays that are
// missing now follow as Pulls.
QList<TrayChange> diffTrays(const QHash<QString, TrayState>& printed,
                            const QList<TrayState>& current, const CurrentKeys& keys,
                            const QStringList& wards,
                            const std::function<QString(const QString& an)>& reasonOfAbsence)
{
    const auto chosen = [&](const QString& ward) {
        return wards.isEmpty() || wards.contains(ward);
    };
    QList<TrayChange> out;
    out.reserve(current.size());
    const QSet<QString>& now = keys.now;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const TrayState& s = current.at(i);
        const auto it = printed.isEmpty() ? printed.cend() : printed.constFind(keys.keys.at(i));
        // The kind first: a tray as it was printed (most of them) is passed over without
        // a copy.
        TrayChangeKind kind = TrayChangeKind::New;
        const TrayState* was = nullptr;
        // Each Pull found here is only a turn to NPO; a tray that was already NPO when printed and
        // is still NPO compares equal and is skipped.
        if (it != printed.cend() && it->served) {
            was = &*it;
            if (!samePlace(s, *it))
                kind = TrayChangeKind::Moved;
            else if (s.npo && !it->npo)
                kind = TrayChangeKind::Pull;
            else if (!sameOrder(s, *it))
                kind = TrayChangeKind::Changed;
            else
                continue;
        }
        // `was` is set whenever kind is Moved, so was->ward is read only then. For example, with
        // wards {"W2"}, a move from W2 to W5 is kept, a new tray in W5 is dropped, and a move from
        // W5 into W2 is kept because it is in W2 now.
        if (!chosen(s.ward) && !(kind == TrayChangeKind::Moved && chosen(was->ward)))
            continue;
        TrayChange c;
        c.kind = kind;
        c.now = s;
        if (was)
            c.before = *was;
        if (kind == TrayChangeKind::Pull)
            c.reason = QStringLiteral("งดอาหาร (NPO)");
        out << std::move(c);
    }
    // The tray to be taken back is the printed one: now and before are both its printed state, so
    // its place is where the tray was sent.
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        if (!it->served || now.contains(it.key()) || !chosen(it->ward))
            continue;
        TrayChange c;
        c.kind = TrayChangeKind::Pull;
        c.now = *it;
        c.before = *it;
        c.reason = reasonOfAbsence ? reasonOfAbsence(it->an) : QString();
        out << std::move(c);
    }
    // Ward, bed, AN, order. The trays come from the database in this order already, so
    // most lists need no sort (checked pairwise, without copies); only pull slips and
    // moves of printed trays that are gone from it do.
    const auto before = [](const TrayState& a, const TrayState& b) {
        if (a.ward != b.ward)
            return a.ward < b.ward;
        if (a.bed != b.bed) {
            const QString ka = bedKey(a.bed), kb = bedKey(b.bed);
            if (ka != kb)
                return ka < kb;
        }
        if (a.an != b.an)
            return a.an < b.an;
        return a.orderNo < b.orderNo;
    };
    bool inOrder = true;
    // Stops at the first pair that is out of order; a list of zero or one change counts as sorted.
    for (qsizetype i = 1; inOrder && i < out.size(); ++i)
        inOrder = !before(out.at(i).now, out.at(i - 1).now);
    if (inOrder)
        return out;
    // Each bed key built once, not on every comparison.
    using Key = std::tuple<QString, QString, QString, int>;
    std::vector<std::pair<Key, int>> keyed;
    keyed.reserve(size_t(out.size()));
    for (int i = 0; i < out.size(); ++i) {
        const TrayState& s = out.at(i).now;
        keyed.emplace_back(Key(s.ward, bedKey(s.bed), s.an, s.orderNo), i);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<TrayChange> sorted;
    sorted.reserve(out.size());
    // Each index appears once in `keyed`, so every change is moved out of `out` exactly once.
    for (const auto& k : keyed)
        sorted << std::move(out[k.second]);
    return sorted;
}

} // namespace

QList<TrayChange> DiffTrays(const QHash<QString, TrayState>& printed,
                            const QList<TrayState>& current, const QStringList& wards,
                            const std::function<QString(const QString& an)>& reasonOfAbsence)
{
    // The keys are built here, once, for this one diff.
    return diffTrays(printed, current, keysOf(printed, current), wards, reasonOfAbsence);
}

namespace
{

// The diff of `current` (the trays read now, checked when a checker was given) against
// the printed ones.
QList<TrayChange> diffCurrent(const QHash<QString, TrayState>& printed,
                              const QList<TrayState>& current, const QStringList& wards,
                              bool readWardsOnly)
{
    // Why a printed tray is not there now, asked once for all of them.
    QStringList absent;
    QSet<QString> absentSet;
    const CurrentKeys keys = keysOf(printed, current);
    for (auto it = printed.cbegin(); it != printed.cend(); ++it)
        if (it->served && !keys.now.contains(it.key()) &&
            (!readWardsOnly || wards.contains(it->ward)) && !absentSet.contains(it->an)) {
            absentSet.insert(it->an);
            absent << it->an;
        }
    QSet<QString> discharged;
    // No query runs when no served printed tray is missing.
    if (!absent.isEmpty()) {
        const QStringList gone = GetSQLStringList(
            QStringLiteral("select an from ipt where dchstts is not null and an in (") +
            SqlLiteralList(absent) + u')');
        discharged = QSet<QString>(gone.cbegin(), gone.cend());
    }
    // A missing tray of a discharged admission gets the discharge reason, and any other missing
    // tray gets the cancelled-order reason.
    return diffTrays(printed, current, keys, wards, [&](const QString& an) {
        return discharged.contains(an) ? QStringLiteral("จำหน่ายแล้ว")
                                       : QStringLiteral("ยกเลิกคำสั่งอาหาร");
    });
}

// The changes since the last run, against the trays of `wards` now. With `readWardsOnly`
// only those wards' trays are read and only their printed trays are compared; otherwise
// every ward is read, so a move is seen in both wards.
QList<TrayChange> changesSince(const QHash<QString, TrayState>& printed, const QString& meal,
                               const QDate& date, const QStringList& wards, bool readWardsOnly,
                               const TrayChecker* checker)
{
    // With readWardsOnly, only those wards are read, so a patient moved elsewhere is missing here
    // and shows as a pull; otherwise every ward is read and the same patient shows as a move.
    QList<TrayState> current = CurrentTrays(meal, date, readWardsOnly ? wards : QStringList());
    if (checker)
        for (TrayState& s : current)
            s.check = checker->check(s, meal, date).code();
    return diffCurrent(printed, current, wards, readWardsOnly);
}

} // namespace

QList<TrayChange> ChangesSince(const QHash<QString, TrayState>& printed, const QString& meal,
                               const QDate& date, const QStringList& wards,
                               const TrayChecker* checker)
{
    // Reads every ward and reports the changes of `wards`, so moves across wards show as moves.
    return changesSince(printed, meal, date, wards, /*readWardsOnly=*/false, checker);
}

QList<TrayChange> ChangesAmong(const QHash<QString, TrayState>& printed,
                               const QList<TrayState>& current, const QStringList& wards)
{
    // The check codes, if any, are whatever the given trays already carry; no checker runs here.
    return diffCurrent(printed, current, wards, /*readWardsOnly=*/false);
}

QList<TrayChange> ChangesInWardSince(const QHash<QString, TrayState>& printed,
                                     const QString& meal, const QDate& date, const QString& ward,
                                     const TrayChecker* checker)
{
    // A patient moved out of `ward` comes out as a pull with the cancelled-order reason unless
    // discharged, because the new ward is not read.
    return changesSince(printed, meal, date, {ward}, /*readWardsOnly=*/true, checker);
}

QList<TrayChange> ChangesSinceLastRun(KitchenStore& store, const QString& meal,
                                      const QDate& date, const QStringList& wards)
{
    const auto checker = LoadTrayChecker(store);
    // The printed states are the ledger's last states for this meal and date.
    return ChangesSince(LedgerView(store.ledger(meal, date)).printed(), meal, date, wards,
                        checker.get());
}

QList<TrayChange> ChangesInWardSinceLastRun(KitchenStore& store, const QString& meal,
                                            const QDate& date, const QString& ward)
{
    const auto checker = LoadTrayChecker(store);
    return ChangesInWardSince(LedgerView(store.ledger(meal, date)).printed(), meal, date, ward,
                              checker.get());
}

WardTrayFindings WardTrayFindingsSince(const QHash<QString, TrayState>& printed,
                                       const TrayChecker* checker, const QString& meal,
                                       const QDate& date, const QString& ward)
{
    // One read of the ward's trays serves both the specials and the diff.
    QList<TrayState> current = CurrentTrays(meal, date, {ward});
    WardTrayFindings out;
    if (checker)
        for (TrayState& s : current) {
            // The code is stamped on the tray before the diff, so a changed outcome makes the tray
            // CHANGED.
            const TrayCheckResult res = checker->check(s, meal, date);
            s.check = res.code();
            if (res.special())
                out.specials << SpecialTrayOf(s, res);
        }
    out.changes = diffCurrent(printed, current, {ward}, /*readWardsOnly=*/true);
    return out;
}

WardTrayCounts WardTrayCountsSinceLastRun(KitchenStore& store, const QString& meal,
                                          const QDate& date)
{
    const auto checker = LoadTrayChecker(store);
    const QHash<QString, TrayState> printed = LedgerView(store.ledger(meal, date)).printed();
    // Every ward is read in one query, so moves are counted in both wards.
    QList<TrayState> current = CurrentTrays(meal, date, {});
    WardTrayCounts out;
    // Special trays are counted per ward code of each tray's place now.
    for (TrayState& s : current) {
        const TrayCheckResult res = checker->check(s, meal, date);
        s.check = res.code();
        if (res.special())
            ++out.specials[s.ward];
    }
    out.changes = ChangeCountsByWard(diffCurrent(printed, current, {}, /*readWardsOnly=*/false));
    return out;
}

QHash<QString, int> ChangeCountsByWard(const QList<TrayChange>& changes)
{
    QHash<QString, int> out;
    for (const TrayChange& c : changes) {
        ++out[c.now.ward];
        // A move within one ward (a bed change) counts once; a move between wards counts in both.
        if (c.kind == TrayChangeKind::Moved && c.before.ward != c.now.ward)
            ++out[c.before.ward];
    }
    return out;
}

TrayState StateAfter(const TrayChange& c)
{
    TrayState s = c.now;
    // An NPO pull stays served with its NPO state, so the next diff compares equal and does not
    // pull it again; a tray that is gone becomes not served.
    if (c.kind == TrayChangeKind::Pull && !c.now.npo)
        s.served = false; // discharged or order cancelled: no tray goes any more
    return s;
}

// Unlike the diff functions, an empty `wards` here matches no ward, so nothing is left out.
QList<TrayState> LeftOutTrays(const QHash<QString, TrayState>& printed,
                              const QList<TrayState>& trays, const QStringList& wards)
{
    QList<TrayState> out;
    QSet<QString> now;
    for (const TrayState& s : trays)
        now.insert(TrayKey(s));
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        if (it->served && wards.contains(it->ward) && !now.contains(it.key())) {
            TrayState s = *it;
            s.served = false;
            out << s;
        }
    }
    return out;
}

QString ChangeSummaryTemplate()
{
    return QStringLiteral("IPD-Meal-Changes-Summary-1-korvan");
}

QString ChangeStickerTemplate()
{
    return QStringLiteral("IPD-Meal-Changes-Sticker-1-korvan");
}

PageModel BuildTemplateFromRows(const QString& name, const MemoryTable& rows)
{
    return buildFromRows(name, rows);
}

PageModel BuildChangeRun(const QList<TrayChange>& changes, const QString& meal, const QDate& date,
                         const QList<LedgerRow>& unconfirmed, const TrayChecker* checker)
{
    PageModel out;
    out.layoutName = ChangeStickerTemplate();
    // With no change, nothing is queried or built, and the unconfirmed claims are not printed.
    if (changes.isEmpty())
        return out;
    // The sticker rows get the checker but not the unconfirmed claims, and the summary rows get
    // the claims but not the checker.
    const MemoryTable rows = changeRows(changes, meal, date, {}, checker);
    const PageModel summary =
        buildFromRows(ChangeSummaryTemplate(), changeRows(changes, meal, date, unconfirmed));
    const PageModel stickers = buildFromRows(ChangeStickerTemplate(), rows);
    out.landscape = summary.landscape;
    // Summary pages come first, then the stickers, and the landscape setting is taken from the
    // summary.
    out.pages = summary.pages + stickers.pages;
    return out;
}

QString TrayQrText(const QString& an, const QString& meal, const QDate& date,
                   const QString& fingerprint)
{
    // Five fields in a fixed order, joined by "|", with the date in ISO form; ParseTrayQr takes
    // back only an AN and a meal that contain no "|".
    return QStringList{QStringLiteral("GLN1"), an, meal, date.toString(Qt::ISODate), fingerprint}
        .join(u'|');
}

std::optional<TrayQr> ParseTrayQr(const QString& text)
{
    // ASCII digits only (\d would take Thai digits too), and nothing after the fields.
    static const QRegularExpression form(QStringLiteral(
        "^GLN1\\|([^|]+)\\|([^|]+)\\|([0-9]{4}-[0-9]{2}-[0-9]{2})\\|([0-9a-f]{8})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern lets through impossible dates such as month 13; the date conversion rejects them
    // here.
    const QDate date = QDate::fromString(m.captured(3), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return TrayQr{m.captured(1), m.captured(2), date, m.captured(4)};
}

TrayQrAnswer CheckTrayQr(KitchenStore& store, const QString& text)
{
    // The code is checked first, so text that does not parse throws before any query runs.
    const auto qr = ParseTrayQr(text);
    if (!qr)
        throw MealRunError(QStringLiteral("not a sticker code: \"%1\"").arg(text));
    const auto notCurrent = [](const QString& answer) {
        return TrayQrAnswer{TrayQrStatus::NotCurrent, answer};
    };
    MemoryTable admission;
    GetSQLData(QStringLiteral("select an, dchstts from ipt where an=\"") + SqlText(qr->an) +
                   QStringLiteral("\""),
               admission);
    if (admission.rowCount() == 0)
        return {TrayQrStatus::UnknownAdmission, QStringLiteral("unknown admission")};
    // A non-null dchstts means the admission is discharged.
    const bool discharged = !admission.value(0, 1).isNull();

    // The admission's trays now: one per order.
    QList<TrayState> trays;
    // Every ward's trays for the sticker's meal and date are read, then filtered to this AN.
    for (const TrayState& s : CurrentTrays(qr->meal, qr->date))
        if (s.an == qr->an)
            trays << s;
    // Any of the admission's orders with the printed fingerprint is enough to count as current,
    // whatever the ledger holds.
    for (const TrayState& s : trays)
        if (TrayFingerprint(s) == qr->fingerprint)
            return {TrayQrStatus::Current, QStringLiteral("current")};
    // The printed record is looked up only after no current tray matched, and it is also used to
    // explain an admission that has no trays now.
    const auto printed = store.printedWith(qr->an, qr->meal, qr->date, qr->fingerprint);
    if (trays.isEmpty()) {
        if (discharged)
            return notCurrent(QStringLiteral("PULL: จำหน่ายแล้ว"));
        // An order was cancelled only when a sticker of it was printed: without one, the
        // admission simply has no order for this meal and date (a date the ward never
        // ordered for, a meal code of no meal).
        if (printed || !store.ledgerOf(qr->an, qr->meal, qr->date).isEmpty())
            return notCurrent(QStringLiteral("PULL: ยกเลิกคำสั่งอาหาร"));
        return notCurrent(QStringLiteral("NO ORDER: ไม่มีคำสั่งอาหารมื้อนี้ของวันที่ ") +
                          qr->date.toString(QStringLiteral("yyyy-MM-dd")) +
                          QStringLiteral(" และไม่มีบันทึกการพิมพ์สติกเกอร์นี้"));
    }
    // The tray of the printed order, or the admission's first when the code is unknown.
    const TrayState* now = &trays.first();
    if (printed)
        for (const TrayState& s : trays)
            if (s.orderNo == printed->tray.orderNo)
                now = &s;
    if (!printed)
        return notCurrent(QStringLiteral("CHANGED: now ") + placeText(*now) +
                          QStringLiteral(", ") + orderText(*now) +
                          QStringLiteral(" (the printed order is not in the ledger)"));
    // The remaining answers follow the same order as diffTrays: place first, then a turn to NPO,
    // then any other change of order.
    if (!samePlace(*now, printed->tray))
        return notCurrent(QStringLiteral("MOVED: ") + placeText(printed->tray) +
                          QStringLiteral(" -> ") + placeText(*now));
    if (now->npo && !printed->tray.npo)
        return notCurrent(QStringLiteral("PULL: งดอาหาร (NPO)"));
    return notCurrent(QStringLiteral("CHANGED: ") + orderText(*now) + QStringLiteral("  เดิม: ") +
                      orderText(printed->tray));
}

} // namespace galloran
