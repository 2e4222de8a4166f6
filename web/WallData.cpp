/*
 * Builds the JSON that the kitchen wall page and a ward page show for the coming meal.
 * CurrentWallMeal picks the meal and its serve and cutoff times. BuildWallData combines, per ward,
 * the census counts, the beds with no order, the tray changes against the printed stickers and the
 * pinned pull slips, and adds totals. BuildWardData lists one ward's trays, each with its print
 * state. ChangeAges carries first-seen times between builds, so repeated BuildWallData calls
 * report how long each change has stood.
 */
#include "web/WallData.h"

#include "data/IniFile.h"
#include "data/MemoryTable.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/MealTimes.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/Ledger.h"
#include "thai/ThaiDate.h"
#include "web/WebTokens.h"

#include <QJsonArray>
#include <algorithm>

namespace galloran
{

namespace
{

qint64 epochMs(const QDateTime& t)
{
    return t.toMSecsSinceEpoch();
}

// The diet shows as "-" when empty, gets " (NPO)" when flagged unless the text already says NPO,
// then " / remark". For example, diet "Soft" with NPO and remark "no salt" gives "Soft (NPO) / no
// salt".
QString orderText(const TrayState& s)
{
    QString text = s.diet.isEmpty() ? QStringLiteral("-") : s.diet;
    if (s.npo && !text.contains(QStringLiteral("NPO")))
        text += QStringLiteral(" (NPO)");
    if (!s.remark.isEmpty())
        text += QStringLiteral(" / ") + s.remark;
    return text;
}

// The age class the page colours a change by: "fresh" under 5 minutes, "recent" under
// 15, "old" after that.
QString ageClass(qint64 seconds)
{
    // Boundaries fall to the older class: 299 seconds is fresh, 300 is recent and 900 is old.
    if (seconds < 5 * 60)
        return QStringLiteral("fresh");
    if (seconds < 15 * 60)
        return QStringLiteral("recent");
    return QStringLiteral("old");
}

QJsonObject mealJson(const WallMeal& meal)
{
    QJsonObject m{{QStringLiteral("code"), meal.code},
                  {QStringLiteral("name"), meal.name},
                  {QStringLiteral("date"), meal.date.toString(Qt::ISODate)},
                  {QStringLiteral("dateText"), ThaiShownDate(meal.date)}};
    // Serve and cutoff times appear only when known. The millisecond forms let the page count down
    // without parsing the text; serveMs joins the meal's date with its serve time.
    if (meal.serveAt) {
        m.insert(QStringLiteral("serveAt"), meal.serveAt->toString(QStringLiteral("HH:mm")));
        m.insert(QStringLiteral("serveMs"), epochMs(QDateTime(meal.date, *meal.serveAt)));
    }
    if (meal.cutoff) {
        m.insert(QStringLiteral("cutoffText"), meal.cutoff->toString(QStringLiteral("HH:mm")));
        m.insert(QStringLiteral("cutoffMs"), epochMs(*meal.cutoff));
    }
    return m;
}

void stamp(QJsonObject& o, const QDateTime& now)
{
    // Every built object carries its build time both as epoch milliseconds and as clock text.
    o.insert(QStringLiteral("atMs"), epochMs(now));
    o.insert(QStringLiteral("atText"), now.toString(QStringLiteral("HH:mm:ss")));
}

} // namespace

QString MealCutoffSection()
{
    return QStringLiteral("MEAL-CUTOFF");
}

std::optional<WallMeal> CurrentWallMeal(const QString& settingsFile, const QDateTime& now)
{
    MemoryTable meals;
    GetSQLData(QStringLiteral("select * from meal"), meals);
    const std::optional<ComingMeal> coming = FindComingMeal(meals, now, settingsFile);
    // With no coming meal there is no wall meal, and nothing further is read.
    if (!coming)
        return std::nullopt;
    WallMeal m;
    m.code = meals.text(coming->row, QStringLiteral("meal"));
    // The name is read only when the meal table has a name column; otherwise it stays empty.
    if (meals.columnIndex(QStringLiteral("name")) >= 0)
        m.name = meals.text(coming->row, QStringLiteral("name"));
    m.date = coming->date;
    m.serveAt = MealTime(m.code, m.name, settingsFile);
    const IniFile ini(settingsFile.isEmpty() ? DefaultConnectionIniFile() : settingsFile);
    // The cutoff is a clock time kept per meal code in the MEAL-CUTOFF section. The first of the
    // three formats that parses wins; text that none parses leaves the meal without a cutoff.
    const QString text = ini.readString(MealCutoffSection(), m.code).trimmed();
    for (const char* format : {"H:mm", "HH:mm", "H.mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (!t.isValid())
            continue;
        // A cutoff later than the serve time belongs to the day before: a meal served at 06:30
        // with cutoff 18:00 gets 18:00 of the previous day. With no serve time, the cutoff stays
        // on the meal's date.
        const bool dayBefore = m.serveAt && t > *m.serveAt;
        m.cutoff = QDateTime(dayBefore ? m.date.addDays(-1) : m.date, t);
        break;
    }
    return m;
}

QString NameInitials(const QString& name)
{
    static const QStringList titles = {
        QStringLiteral("เด็กชาย"), QStringLiteral("เด็กหญิง"), QStringLiteral("นางสาว"),
        QStringLiteral("ด.ช."),   QStringLiteral("ด.ญ."),    QStringLiteral("น.ส."),
        QStringLiteral("นาย"),    QStringLiteral("นาง"),     QStringLiteral("Mrs."),
        QStringLiteral("Miss"),   QStringLiteral("Mr."),     QStringLiteral("Ms.")};
    // Only the first title that matches, in list order, is stripped, so the longer นางสาว is tried
    // before the นาง it begins with.
    QString rest = name.trimmed();
    for (const QString& t : titles)
        if (rest.startsWith(t, Qt::CaseInsensitive)) {
            rest = rest.mid(t.size()).trimmed();
            break;
        }
    QString out;
    // Each word gives its first letter and a dot, after any Thai leading vowels are skipped. "นาย
    // สมชาย ใจดี" gives "ส.จ." because ใ is skipped; a word whose kept character is not a letter
    // adds nothing.
    for (const QString& word : rest.split(u' ', Qt::SkipEmptyParts)) {
        int i = 0;
        // Thai leading vowels are written before the consonant they follow in speech.
        while (i < word.size() && QStringLiteral("เแโใไ").contains(word.at(i)))
            ++i;
        if (i < word.size() && word.at(i).isLetter()) {
            if (word.at(i).isHighSurrogate() && i + 1 < word.size())
                out += word.mid(i, 2);
            else
                out += word.at(i);
            out += u'.';
        }
    }
    return out;
}

QDateTime ChangeAges::firstSeen(const QString& key, const QDateTime& now)
{
    // The key is marked as seen in this round. Its first time is set to now only on its first
    // appearance, so repeated builds keep the same start while the change persists.
    m_seen.insert(key);
    auto it = m_first.find(key);
    if (it == m_first.end())
        it = m_first.insert(key, now);
    return it.value();
}

void ChangeAges::sweep()
{
    // Keys not seen since the last sweep are dropped, so a change that vanishes and later returns
    // starts its age again. The seen set is then emptied for the next round of firstSeen calls.
    for (auto it = m_first.begin(); it != m_first.end();)
        it = m_seen.contains(it.key()) ? std::next(it) : m_first.erase(it);
    m_seen.clear();
}

QJsonObject BuildWallData(KitchenStore& store, const WallMeal& meal, const QDateTime& now,
                          ChangeAges& ages)
{
    const QString weekday = WeekdayNumber(meal.date);
    MemoryTable census;
    LoadCensus(meal.code, weekday, {}, census);
    MemoryTable noOrder;
    LoadNoOrder(meal.code, weekday, {}, noOrder);
    const LedgerView ledger(store.ledger(meal.code, meal.date));
    // The trays of every ward, read once: the menu check's special trays (an allergy
    // banner or a hold slip) per ward, and the changes.
    const QList<TrayState> trays = CurrentTrays(meal.code, meal.date, {});
    const QHash<QString, int> specials =
        SpecialTrayCounts(*LoadTrayChecker(store), meal.code, meal.date, trays);
    // A new tray counts as a change only in a ward whose stickers were printed: before the
    // first print every tray is "new", and the wall would list the whole ward. The diff
    // is taken for those wards only (a move out of one or into one still counts); none
    // printed, no change.
    QSet<QString> printedWards;
    // A ward counts as printed when any row of the ledger's last view names it. The list is sorted
    // so ChangesAmong gets the same order on every build.
    for (const LedgerRow& row : ledger.last())
        printedWards.insert(row.tray.ward);
    QStringList diffWards(printedWards.begin(), printedWards.end());
    diffWards.sort();
    const QList<TrayChange> changes =
        diffWards.isEmpty() ? QList<TrayChange>()
                            : ChangesAmong(ledger.printed(), trays, diffWards);
    // Pulls acknowledged in the kitchen, keyed by TrayKey, are left out of the pinned slips below.
    const QSet<QString> acked = AcknowledgedPulls(store, meal.date, meal.code);

    QJsonArray lines;
    for (const DietLine& l : DietLines())
        lines.append(QJsonObject{{QStringLiteral("n"), l.number},
                                 {QStringLiteral("caption"), l.caption},
                                 {QStringLiteral("npo"), l.npo}});

    // These per-ward arrays are read by ward code only when the census rows are written, so
    // entries for a ward missing from the census are not shown.
    QHash<QString, QJsonArray> noOrderBeds, changesOf, pullsOf;
    for (int r = 0; r < noOrder.rowCount(); ++r)
        noOrderBeds[noOrder.text(r, QStringLiteral("ward"))].append(
            QJsonObject{{QStringLiteral("bed"), noOrder.text(r, QStringLiteral("bedno"))},
                        {QStringLiteral("initials"),
                         NameInitials(noOrder.text(r, QStringLiteral("ptname")))}});

    const auto changeJson = [&](const TrayChange& c, const TrayState& place, const QString& note) {
        // The key joins the change kind, the tray key and the tray's fingerprint, so a change
        // whose fingerprint differs counts as a new change with an age of its own.
        const QString key = ChangeKindCode(c.kind) + u'|' + TrayKey(c.now) + u'|' + TrayFingerprint(c.now);
        const qint64 age = ages.firstSeen(key, now).secsTo(now);
        return QJsonObject{{QStringLiteral("kind"), ChangeKindCode(c.kind)},
                           {QStringLiteral("kindText"), ChangeKindText(c.kind)},
                           {QStringLiteral("bed"), place.bed},
                           {QStringLiteral("initials"), NameInitials(c.now.ptname)},
                           {QStringLiteral("order"), orderText(c.now)},
                           {QStringLiteral("before"), c.kind == TrayChangeKind::New
                                                          ? QString()
                                                          : orderText(c.before)},
                           {QStringLiteral("note"), note},
                           {QStringLiteral("ageSec"), age},
                           {QStringLiteral("age"), ageClass(age)}};
    };
    qint64 shownChanges = 0;
    for (const TrayChange& c : changes) {
        // A New tray outside the printed wards is skipped. shownChanges counts only the changes
        // that reach a ward list.
        if (c.kind == TrayChangeKind::New && !printedWards.contains(c.now.ward))
            continue;
        ++shownChanges;
        QString note;
        if (c.kind == TrayChangeKind::Pull)
            note = c.reason;
        // A move between wards is listed in both: in the old ward with where it went, and in the
        // new ward with where it came from. A move within one ward is listed once, with no note.
        if (c.kind == TrayChangeKind::Moved && c.before.ward != c.now.ward) {
            note = QStringLiteral("ย้ายจาก ") + c.before.wardName + u' ' + c.before.bed;
            changesOf[c.before.ward].append(changeJson(
                c, c.before, QStringLiteral("ย้ายไป ") + c.now.wardName + u' ' + c.now.bed));
        }
        QJsonObject o = changeJson(c, c.now, note);
        changesOf[c.now.ward].append(o);
        // A pull is also pinned in the ward's pull list, marked not printed. The copy already in
        // changesOf has no printed field, because o was appended before the insert.
        if (c.kind == TrayChangeKind::Pull) {
            o.insert(QStringLiteral("printed"), false);
            pullsOf[c.now.ward].append(o);
        }
    }
    // A pull slip that was printed stays pinned until someone in the kitchen acknowledges
    // it: the tray must still be taken off the trolley.
    QList<LedgerRow> slips;
    for (const LedgerRow& row : ledger.last())
        if (row.kind == LedgerKind::Slip && row.status == LedgerStatus::Printed &&
            !acked.contains(TrayKey(row.tray)))
            slips << row;
    // Sorting by ward, bed, AN and order number keeps the printed slips in a fixed order between
    // builds, after the same ward's unprinted pulls.
    std::sort(slips.begin(), slips.end(), [](const LedgerRow& a, const LedgerRow& b) {
        return std::tie(a.tray.ward, a.tray.bed, a.tray.an, a.tray.orderNo) <
               std::tie(b.tray.ward, b.tray.bed, b.tray.an, b.tray.orderNo);
    });
    for (const LedgerRow& row : slips)
        pullsOf[row.tray.ward].append(QJsonObject{
            {QStringLiteral("kind"), QStringLiteral("pull")},
            {QStringLiteral("kindText"), ChangeKindText(TrayChangeKind::Pull)},
            {QStringLiteral("bed"), row.tray.bed},
            {QStringLiteral("initials"), NameInitials(row.tray.ptname)},
            {QStringLiteral("order"), orderText(row.tray)},
            {QStringLiteral("printed"), true},
            {QStringLiteral("printedAt"), row.confirmedAt.toString(QStringLiteral("HH:mm"))}});
    // The sweep runs after every change of this build has been seen, so only ages of vanished
    // changes are forgotten.
    ages.sweep();

    const DietLine* npoLine = nullptr;
    // If several lines are NPO, the last one supplies the npo figures; with none, npo is 0.
    for (const DietLine& l : DietLines())
        if (l.npo)
            npoLine = &l;

    QJsonArray wards;
    QJsonArray totals;
    std::array<qint64, 6> lineTotals{};
    qint64 total = 0, noOrderTotal = 0, npoTotal = 0;
    for (int r = 0; r < census.rowCount(); ++r) {
        const QString ward = census.text(r, QStringLiteral("ward"));
        QJsonArray counts;
        for (const DietLine& l : DietLines()) {
            const qint64 n = census.value(r, l.field()).toLongLong();
            counts.append(n);
            // Line numbers start at 1 and index the six totals; at() throws for a number outside 1
            // to 6.
            lineTotals.at(l.number - 1) += n;
        }
        // Ward totals and no-order counts come from the census's own columns, not from summing the
        // lines.
        const qint64 wardTotal = census.value(r, QStringLiteral("total")).toLongLong();
        const qint64 wardNoOrder = census.value(r, QStringLiteral("no_order")).toLongLong();
        const qint64 npo = npoLine ? census.value(r, npoLine->field()).toLongLong() : 0;
        total += wardTotal;
        noOrderTotal += wardNoOrder;
        npoTotal += npo;
        wards.append(QJsonObject{
            {QStringLiteral("ward"), ward},
            {QStringLiteral("name"), census.text(r, QStringLiteral("ward_name"))},
            {QStringLiteral("counts"), counts},
            {QStringLiteral("total"), wardTotal},
            {QStringLiteral("npo"), npo},
            {QStringLiteral("noOrder"), wardNoOrder},
            {QStringLiteral("printed"), printedWards.contains(ward)},
            {QStringLiteral("noOrderBeds"), noOrderBeds.value(ward)},
            {QStringLiteral("changes"), changesOf.value(ward)},
            {QStringLiteral("pulls"), pullsOf.value(ward)},
            // The trays the menu check marked (banner or hold slip).
            {QStringLiteral("specials"), qint64(specials.value(ward))}});
    }
    for (qint64 n : lineTotals)
        totals.append(n);

    QJsonObject out{{QStringLiteral("meal"), mealJson(meal)},
                    {QStringLiteral("lines"), lines},
                    {QStringLiteral("wards"), wards},
                    {QStringLiteral("totals"),
                     QJsonObject{{QStringLiteral("counts"), totals},
                                 {QStringLiteral("total"), total},
                                 {QStringLiteral("npo"), npoTotal},
                                 {QStringLiteral("noOrder"), noOrderTotal},
                                 {QStringLiteral("changes"), shownChanges}}}};
    stamp(out, now);
    return out;
}

QJsonObject BuildWardData(KitchenStore& store, const WallMeal& meal, const QString& ward,
                          const QDateTime& now)
{
    const QList<TrayState> trays = CurrentTrays(meal.code, meal.date, {ward});
    const LedgerView ledger(store.ledger(meal.code, meal.date));
    const QList<TrayChange> changes =
        ChangesInWardSince(ledger.printed(), meal.code, meal.date, ward);
    // The pointers stay valid while changes is not modified. A second change for the same tray key
    // replaces the first.
    QHash<QString, const TrayChange*> changeOf;
    for (const TrayChange& c : changes)
        changeOf.insert(TrayKey(c.now), &c);

    const auto trayJson = [](const TrayState& s) {
        return QJsonObject{{QStringLiteral("bed"), s.bed},
                           {QStringLiteral("name"), s.ptname},
                           {QStringLiteral("an"), s.an},
                           {QStringLiteral("order"), orderText(s)},
                           {QStringLiteral("npo"), s.npo}};
    };
    QJsonArray rows;
    QString wardName;
    for (const TrayState& s : trays) {
        wardName = s.wardName;
        QJsonObject o = trayJson(s);
        // States are tried in order. A pending pull comes first, then a change other than New made
        // after print. A New change, or a tray absent from the ledger's last view, shows as not
        // printed. Otherwise the ledger's last row decides between printed and its unconfirmed
        // text.
        const TrayChange* c = changeOf.value(TrayKey(s));
        if (c && c->kind == TrayChangeKind::Pull) {
            o.insert(QStringLiteral("state"), QStringLiteral("pull"));
            o.insert(QStringLiteral("stateText"), QStringLiteral("รอใบงดส่งถาด: ") + c->reason);
        } else if (c && c->kind != TrayChangeKind::New) {
            o.insert(QStringLiteral("state"), QStringLiteral("changed"));
            o.insert(QStringLiteral("stateText"), QStringLiteral("เปลี่ยนหลังพิมพ์ (") +
                                                      ChangeKindText(c->kind) +
                                                      QStringLiteral(") เดิม: ") +
                                                      orderText(c->before));
        } else if (c || !ledger.last().contains(TrayKey(s))) {
            o.insert(QStringLiteral("state"), QStringLiteral("not-printed"));
            o.insert(QStringLiteral("stateText"), QStringLiteral("ยังไม่พิมพ์สติกเกอร์"));
        } else {
            const LedgerRow& last = ledger.last().value(TrayKey(s));
            const bool printed = last.status == LedgerStatus::Printed;
            o.insert(QStringLiteral("state"),
                     printed ? QStringLiteral("printed") : QStringLiteral("not-printed"));
            o.insert(QStringLiteral("stateText"),
                     printed ? QStringLiteral("พิมพ์แล้ว ") +
                                   last.confirmedAt.toString(QStringLiteral("HH:mm"))
                             : UnconfirmedText(last));
        }
        rows.append(o);
    }
    // Trays that no longer go but were printed: the ward must send them back.
    for (const TrayChange& c : changes) {
        // Pulls whose tray is no longer among the current trays are added as extra rows, since the
        // loop above never met them.
        if (c.kind != TrayChangeKind::Pull || std::any_of(trays.begin(), trays.end(), [&](const TrayState& s) {
                return TrayKey(s) == TrayKey(c.now);
            }))
            continue;
        QJsonObject o = trayJson(c.now);
        o.insert(QStringLiteral("state"), QStringLiteral("pull"));
        o.insert(QStringLiteral("stateText"), QStringLiteral("รอใบงดส่งถาด: ") + c.reason);
        rows.append(o);
    }
    // With no trays to take it from, the name is read from the ward table.
    if (wardName.isEmpty())
        wardName = GetSQLVariantData(QStringLiteral("select name from ward where ward=\"") +
                                     SqlText(ward) + QStringLiteral("\""))
                       .toString();
    QJsonObject out{{QStringLiteral("meal"), mealJson(meal)},
                    {QStringLiteral("ward"), ward},
                    {QStringLiteral("wardName"), wardName},
                    {QStringLiteral("trays"), rows}};
    stamp(out, now);
    return out;
}

bool WardExists(const QString& ward)
{
    return !GetSQLVariantData(QStringLiteral("select ward from ward where ward=\"") + SqlText(ward) +
                              QStringLiteral("\""))
                .isNull();
}

bool QrBelongsToWard(KitchenStore& store, const QString& text, const QString& ward)
{
    // An unreadable QR belongs to no ward. Otherwise it belongs when one of the ward's current
    // trays for the QR's meal and date has the same AN, or failing that, when any ledger row for
    // that AN, meal and date was in the ward.
    const std::optional<TrayQr> qr = ParseTrayQr(text);
    if (!qr)
        return false;
    for (const TrayState& s : CurrentTrays(qr->meal, qr->date, {ward}))
        if (s.an == qr->an)
            return true;
    for (const LedgerRow& row : store.ledgerOf(qr->an, qr->meal, qr->date))
        if (row.tray.ward == ward)
            return true;
    return false;
}

} // namespace galloran
