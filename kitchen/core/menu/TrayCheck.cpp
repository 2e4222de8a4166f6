/*
 * Builds a checker from the menu and allergy dictionary, then judges one tray at a time against
 * the day's dishes. The constructor indexes menu days by meal and diet item, and caches each
 * dish's allergen groups. check() merges the remark's groups with a confirmed patient restriction,
 * takes the stricter texture, then looks at each dish for a texture failure, an allergen clash
 * with or without a substitute, or a missing description. It then settles the verdict. The free
 * functions load or cache a checker, write results into sticker rows, and gather or count the
 * banner and hold trays of a meal.
 */
#include "kitchen/core/menu/TrayCheck.h"

#include "data/DateTimeFormat.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/store/KitchenStore.h"
#include "thai/ThaiDate.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMutex>
#include <algorithm>

namespace galloran
{

namespace
{

// Keeps the first 8 hex digits of the SHA-1 of the UTF-8 text, so the code carries 32 bits of the
// hash.
QString hex8(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

// True as soon as one element of a is in b; each test is a linear contains, which suits the short
// group lists passed here.
bool intersects(const QStringList& a, const QStringList& b)
{
    return std::any_of(a.cbegin(), a.cend(), [&](const QString& x) { return b.contains(x); });
}

// Keeps a's order and drops repeats, e.g. a = {"egg","milk","egg"}, b = {"egg"} gives {"egg"}.
QStringList common(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& x : a)
        if (b.contains(x) && !out.contains(x))
            out << x;
    return out;
}

} // namespace

QString TrayCheckResult::kindText() const
{
    // Clear and NoTray both give empty text, so this text alone cannot tell them apart.
    switch (verdict) {
    case TrayVerdict::Banner:
        return QStringLiteral("BANNER");
    case TrayVerdict::Hold:
        return QStringLiteral("HOLD");
    case TrayVerdict::Clear:
    case TrayVerdict::NoTray:
        break;
    }
    return QLatin1String("");
}

QString TrayCheckResult::code() const
{
    // Clear and NoTray have no code, so the ledger stores "" for them.
    if (!special())
        return QLatin1String("");
    // The fields are joined by a unit separator so that the boundaries stay part of the hash:
    // banner "a" with swaps "" hashes apart from banner "" with swaps "a". Groups and dishes are
    // not part of the code.
    return kindText() + u':' +
           hex8(QStringList{banner, swaps.join(u'\n'), findings.join(u'\n')}.join(u'\x1f'));
}

QString TrayCheckResult::findingText() const
{
    QStringList parts;
    // A hold shows its findings before the swaps; a banner shows only swaps, and a banner with
    // none is the no-dishes case, which gets the fixed message.
    if (verdict == TrayVerdict::Hold)
        parts << findings;
    parts << swaps;
    if (parts.isEmpty() && verdict == TrayVerdict::Banner)
        parts << QStringLiteral("ไม่มีรายการอาหารของมื้อนี้ ตรวจสอบก่อนส่ง");
    return parts.join(QStringLiteral("; "));
}

// The index stores pointers into m_menu.entries, so m_menu is moved in first and must not change
// after construction; copying is deleted for the same reason.
TrayChecker::TrayChecker(KitchenMenu menu, AllergyDictionary dictionary)
    : m_menu(std::move(menu)), m_reader(std::move(dictionary))
{
    // A whole hospital's trays look their dishes up: each menu day is read once here, so
    // that a lookup compares a date and a number instead of making texts of them.
    for (const MenuEntry& e : m_menu.entries) {
        EntryDay day;
        day.entry = &e;
        bool isNumber = false;
        const int cycle = e.day.toInt(&isNumber);
        // Only an exact positive number text is a cycle day: "7" gives 7, while "07" or "+7" fail
        // the round trip. They then fail the date test as well, and are skipped.
        if (isNumber && cycle > 0 && QString::number(cycle) == e.day) {
            day.cycle = cycle;
        } else {
            const QDate date = QDate::fromString(e.day, Qt::ISODate);
            // Requiring the ISO text to round-trip drops day texts that Qt would parse but the
            // menu does not write in that form.
            if (!date.isValid() || IsoDateText(date) != e.day)
                continue; // matches no date and no cycle day
            day.date = date;
        }
        // Days are appended in the menu's entry order, which dishesFor relies on when more than
        // one cycle entry matches.
        m_entries[e.meal][e.dietItem].append(day);
    }
    // Group lists are computed once per dish here so that check() never rebuilds them per tray.
    for (auto it = m_menu.dishes.cbegin(); it != m_menu.dishes.cend(); ++it)
        m_dishGroups.insert(it.key(), it->groups());
}

QStringList TrayChecker::dishesFor(const QDate& date, const QString& meal,
                                   const QString& dietItem) const
{
    // As KitchenMenu::dishesFor: the dated day's dishes when it has them, else the cycle
    // day's.
    const auto byMeal = m_entries.constFind(meal);
    if (byMeal == m_entries.cend())
        return {};
    const auto it = byMeal->constFind(dietItem);
    if (it == byMeal->cend())
        return {};
    // The cycle day number is computed once per lookup, not once per entry.
    const int cycle = m_menu.cycleDayNumber(date);
    const MenuEntry* fromCycle = nullptr;
    // The first dated entry equal to the date returns at once, even with an empty dish list. Among
    // cycle entries the last one matching is kept.
    for (const EntryDay& day : *it) {
        if (day.date.isValid()) {
            if (day.date == date)
                return day.entry->dishes;
        } else if (day.cycle == cycle) {
            fromCycle = day.entry;
        }
    }
    return fromCycle ? fromCycle->dishes : QStringList();
}

QString TrayChecker::groupName(const QString& code) const
{
    const AllergenGroup* g = m_reader.dictionary().group(code);
    // Falls back to the code itself when the dictionary lacks the group or its Thai name is empty.
    return g && !g->nameTh.isEmpty() ? g->nameTh : code;
}

TrayCheckResult TrayChecker::check(const TrayInput& t) const
{
    TrayCheckResult r;
    const auto texture = m_menu.textures.constFind(t.dietItem);
    // No tray comes before any reading: the result has no groups, no banner and unmapped false.
    if (t.npo || IsNpoItem(t.dietItem) ||
        (texture != m_menu.textures.cend() && texture->noTray)) {
        r.verdict = TrayVerdict::NoTray;
        return r;
    }
    const AllergyReading reading = m_reader.read(t.remark);
    const auto restriction = m_menu.restrictions.constFind(t.hn);
    // An empty HN never picks up a restriction, even one stored under an empty key.
    const bool restricted = !t.hn.isEmpty() && restriction != m_menu.restrictions.cend();

    // Forbidden groups and the words the banner names them by: the note's own words, then
    // the confirmed groups the note did not name.
    QStringList forbidden = reading.groups;
    QStringList words = reading.words();
    if (restricted) {
        // Confirmed groups come after the note's own, and a group or name already present is not
        // added twice.
        for (const QString& g : restriction->groups) {
            if (forbidden.contains(g))
                continue;
            forbidden << g;
            const QString name = groupName(g);
            if (!words.contains(name))
                words << name;
        }
    }
    // Only the group codes are sorted; the banner words keep the note's order first.
    forbidden.sort();
    r.groups = forbidden;
    // An unclear note stays unclear until a dietitian confirmed the patient's restriction
    // on exactly that note.
    r.unmapped = reading.isUnmapped() &&
                 !(restricted && NormaliseAllergyText(restriction->note).trimmed() ==
                                     NormaliseAllergyText(t.remark).trimmed());

    // The texture: the lower food level and the thicker drink of the diet and the patient.
    std::optional<int> foodLimit, drinkLimit;
    if (texture != m_menu.textures.cend()) {
        foodLimit = texture->foodLevel;
        drinkLimit = texture->drinkLevel;
    }
    // Food takes the lower level and drink the higher: diet food 6 with a restriction of 5 gives
    // 5, and diet drink 2 with a restriction of 3 gives 3. A limit only one side sets is taken as
    // it is.
    if (restricted) {
        if (restriction->foodLevel)
            foodLimit = foodLimit ? std::min(*foodLimit, *restriction->foodLevel)
                                  : *restriction->foodLevel;
        if (restriction->drinkLevel)
            drinkLimit = drinkLimit ? std::max(*drinkLimit, *restriction->drinkLevel)
                                    : *restriction->drinkLevel;
    }
    const auto tooCoarse = [&](const Dish& d) -> QString {
        // Food is tested first, so a dish with both levels out of range reports only its food
        // level. A dish or limit without a level never fails.
        if (d.foodLevel && foodLimit && *d.foodLevel > *foodLimit)
            return QStringLiteral("%1 เนื้ออาหารระดับ %2 เกินระดับ %3")
                .arg(d.name)
                .arg(*d.foodLevel)
                .arg(*foodLimit);
        // A drink thinner than the patient may swallow safely.
        if (d.drinkLevel && drinkLimit && *d.drinkLevel < *drinkLimit)
            return QStringLiteral("%1 ความข้นระดับ %2 ต่ำกว่าระดับ %3")
                .arg(d.name)
                .arg(*d.drinkLevel)
                .arg(*drinkLimit);
        return {};
    };
    const auto suits = [&](const Dish& d) {
        // An empty suits list fits every diet item.
        return d.suits.isEmpty() || d.suits.contains(t.dietItem);
    };

    const QStringList dishes = dishesFor(t.date, t.meal, t.dietItem);
    for (const QString& name : dishes) {
        const auto dish = m_menu.dishes.constFind(name);
        if (dish == m_menu.dishes.cend()) {
            // A name without a description is held only when something is checked; with no
            // forbidden group and no limit it passes.
            if (!forbidden.isEmpty() || foodLimit || drinkLimit) {
                r.findings << QStringLiteral("%1 ไม่มีรายละเอียดในรายการอาหาร").arg(name);
                r.dishes << name;
            }
            continue;
        }
        // A texture failure is held and skips the allergen test for that dish.
        const QString coarse = tooCoarse(*dish);
        if (!coarse.isEmpty()) {
            r.findings << coarse;
            r.dishes << name;
            continue;
        }
        if (forbidden.isEmpty())
            continue; // nothing is forbidden: no dish clashes
        // The cached groups include may-contain entries, so a may-contain match also clashes.
        const QStringList clash = common(m_dishGroups.value(name), forbidden);
        if (clash.isEmpty())
            continue;
        r.dishes << name;
        QString substitute;
        // The first substitute wins if it is described, has no forbidden group, passes the same
        // limits and suits the diet. An undescribed substitute is passed over.
        for (const QString& s : dish->substitutes) {
            const auto sub = m_menu.dishes.constFind(s);
            if (sub != m_menu.dishes.cend() && !intersects(m_dishGroups.value(s), forbidden) &&
                tooCoarse(*sub).isEmpty() && suits(*sub)) {
                substitute = s;
                break;
            }
        }
        // A swap goes to swaps, replaced and dishes; it does not hold the tray.
        if (!substitute.isEmpty()) {
            r.swaps << QStringLiteral("งด %1 → แทน %2").arg(name, substitute);
            r.replaced.append({name, substitute});
            continue;
        }
        QStringList names;
        for (const QString& g : clash)
            names << groupName(g);
        r.findings << QStringLiteral("%1 มี%2 ไม่มีอาหารแทน").arg(name, names.join(QStringLiteral(", ")));
    }
    // Prepended so the unclear note leads the findings and findingText.
    if (r.unmapped)
        r.findings.prepend(QStringLiteral("ข้อความที่ยังไม่รู้จัก"));

    // The banner text is set whenever there are words, even when the verdict ends Clear; kindText
    // and code stay empty for Clear.
    if (!words.isEmpty())
        r.banner = QStringLiteral("แพ้: ") + words.join(QStringLiteral(", "));
    // Any finding holds the tray. Otherwise a swap, or forbidden groups on a diet with no dishes,
    // gives a banner. For example, a shrimp allergy with one clashing dish that has a substitute
    // gives Banner.
    if (!r.findings.isEmpty())
        r.verdict = TrayVerdict::Hold;
    else if (!r.swaps.isEmpty() || (!forbidden.isEmpty() && dishes.isEmpty()))
        r.verdict = TrayVerdict::Banner;
    else
        r.verdict = TrayVerdict::Clear;
    return r;
}

std::shared_ptr<const TrayChecker> LoadTrayChecker(KitchenStore& store)
{
    // Reads the menu and dictionary anew on every call, with no caching.
    return std::make_shared<const TrayChecker>(LoadKitchenMenu(store),
                                               LoadAllergyDictionary(store));
}

std::shared_ptr<const TrayChecker> CachedTrayChecker(KitchenStore& store)
{
    struct Kept {
        const KitchenStore* store = nullptr;
        QString where; // with the address: a store opened anew where an old one was
        QString version;
        QElapsedTimer age;
        std::shared_ptr<const TrayChecker> checker;
    };
    // One cache for the whole process: a call with another store replaces what is kept.
    static QMutex mutex;
    static Kept kept;
    // Read before the menu and dictionary: a change committed in between makes the next
    // call read them again, never keeps a checker older than its version.
    const std::optional<QString> version = store.dataVersion();
    {
        // The lock is held only to compare, so two threads may both load, and the last one to
        // finish is kept.
        const QMutexLocker lock(&mutex);
        // The address, where() and the version must all match, and the age must be below the
        // limit, before the kept checker is returned.
        if (version && kept.checker && kept.store == &store && kept.where == store.where() &&
            kept.version == *version && kept.age.isValid() &&
            !kept.age.hasExpired(kCheckerMaxAgeMs))
            return kept.checker;
    }
    auto checker = LoadTrayChecker(store);
    const QMutexLocker lock(&mutex);
    // Kept only with a known version; without one the cache is emptied, so every call reads again.
    if (version) {
        kept.store = &store;
        kept.where = store.where();
        kept.version = *version;
        kept.age.start();
        kept.checker = checker;
    } else {
        kept = Kept{};
    }
    return checker;
}

QStringList TrayCheckFields()
{
    return {QStringLiteral("check_kind"), QStringLiteral("check_banner"),
            QStringLiteral("check_swap"), QStringLiteral("check_finding"),
            QStringLiteral("check_code")};
}

void ApplyTrayCheck(MemoryTable& rows, const TrayChecker& checker, const QDate& date,
                    QStringList* unmapped)
{
    const QStringList fields = TrayCheckFields();
    // The columns are added once (a template may already name some of them).
    QVector<MemoryColumn> columns = rows.columns();
    bool added = false;
    // Only the fields the rows lack are added, in TrayCheckFields order.
    for (const QString& f : fields) {
        if (rows.columnIndex(f) >= 0)
            continue;
        MemoryColumn c;
        c.name = f;
        columns << c;
        added = true;
    }
    if (added) {
        // Each row's values are copied out, padded with null values for the new columns, and
        // appended back after setColumns.
        QList<QVariantList> data;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QVariantList row;
            for (int col = 0; col < rows.columnCount(); ++col)
                row << rows.value(r, col);
            while (row.size() < columns.size())
                row << QVariant();
            data << row;
        }
        rows.setColumns(columns);
        for (const QVariantList& row : data)
            rows.appendRow(row);
    }
    const auto col = [&](const char* name) { return rows.columnIndex(QLatin1String(name)); };
    // A missing source column gives -1, which textOf turns into empty text; an empty hn then
    // matches no restriction.
    const int hn = col("hn"), meal = col("meal"), item = col("nutrition_items_id"),
              remark = col("food_remark");
    // Indices follow the fields order; all five exist once the columns were added above.
    int out[5];
    for (int i = 0; i < 5; ++i)
        out[i] = rows.columnIndex(fields[i]);
    const auto textOf = [&](int r, int c) { return c < 0 ? QString() : rows.text(r, c); };
    for (int r = 0; r < rows.rowCount(); ++r) {
        // npo stays false here, so a row gets NoTray only through its diet item or texture.
        TrayInput in;
        in.hn = textOf(r, hn);
        in.meal = textOf(r, meal);
        in.date = date;
        in.dietItem = textOf(r, item);
        in.remark = textOf(r, remark);
        const TrayCheckResult res = checker.check(in);
        // Each unclear remark text is collected once, however many rows carry it.
        if (res.unmapped && unmapped && !unmapped->contains(in.remark))
            *unmapped << in.remark;
        rows.setValue(r, out[0], res.kindText());
        rows.setValue(r, out[1], res.banner);
        rows.setValue(r, out[2], res.swaps.join(u'\n'));
        rows.setValue(r, out[3], res.findings.join(QStringLiteral("; ")));
        rows.setValue(r, out[4], res.code());
    }
}

SpecialTray SpecialTrayOf(const TrayState& s, const TrayCheckResult& result)
{
    return SpecialTray{s.ward, s.wardName, s.bed, s.an, s.hn, s.ptname, s.diet, s.remark, result};
}

QList<SpecialTray> SpecialTrays(KitchenStore& store, const QString& meal, const QDate& date,
                                const QStringList& wards)
{
    // Takes a fresh checker, not the cached one, and keeps the order of CurrentTrays.
    const auto checker = LoadTrayChecker(store);
    QList<SpecialTray> out;
    for (const TrayState& s : CurrentTrays(meal, date, wards))
        if (const TrayCheckResult res = checker->check(s, meal, date); res.special())
            out << SpecialTrayOf(s, res);
    return out;
}

QHash<QString, int> SpecialTrayCounts(KitchenStore& store, const QString& meal,
                                      const QDate& date, const QStringList& wards)
{
    return SpecialTrayCounts(*LoadTrayChecker(store), meal, date, CurrentTrays(meal, date, wards));
}

QHash<QString, int> SpecialTrayCounts(const TrayChecker& checker, const QString& meal,
                                      const QDate& date, const QList<TrayState>& trays)
{
    QHash<QString, int> out;
    // Only wards with at least one banner or hold tray get a key.
    for (const TrayState& s : trays)
        if (checker.check(s, meal, date).special())
            ++out[s.ward];
    return out;
}

QString SpecialsTemplate()
{
    return QStringLiteral("IPD-Meal-Specials-1-korvan");
}

MemoryTable SpecialTrayRows(const QList<SpecialTray>& trays, const QString& meal,
                            const QDate& date)
{
    // The meal code goes through SqlText before it is spliced into the quoted statement.
    const QString mealName =
        GetSQLVariantData(QStringLiteral("select name from meal where meal=\"") + SqlText(meal) +
                          QStringLiteral("\""))
            .toString();
    const QString dateText =
        FormatThaiDate(QStringLiteral("d mmm yy"), QDateTime(date, QTime(0, 0)));
    MemoryTable t;
    QVector<MemoryColumn> columns;
    for (const char* name : {"ward", "ward_name", "bedno", "ptname", "hn", "an", "diet",
                             "food_remark", "kind", "kind_text", "banner", "finding", "dishes",
                             "meal", "meal_name", "meal_date"}) {
        MemoryColumn c;
        c.name = QString::fromLatin1(name);
        columns << c;
    }
    t.setColumns(columns);
    for (const SpecialTray& s : trays)
        t.appendRow({s.ward, s.wardName.isEmpty() ? s.ward : s.wardName, s.bed, s.ptname, s.hn,
                     s.an, s.diet, s.remark, s.result.kindText(),
                     s.result.verdict == TrayVerdict::Hold ? QStringLiteral("ระงับถาด")
                                                           : QStringLiteral("แถบแพ้อาหาร"),
                     s.result.banner, s.result.findingText(),
                     s.result.dishes.join(QStringLiteral(", ")), meal, mealName, dateText});
    t.clearChanges();
    return t;
}

PageModel BuildSpecialsList(const QList<SpecialTray>& trays, const QString& meal,
                            const QDate& date)
{
    // The rows are built here and filled into the specials template by name.
    return BuildTemplateFromRows(SpecialsTemplate(), SpecialTrayRows(trays, meal, date));
}

} // namespace galloran
