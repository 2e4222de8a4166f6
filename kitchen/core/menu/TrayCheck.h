#pragma once
// The tray check: every tray (patient, meal, date, diet item) against the day's menu
// before its paper prints.
//
// Forbidden groups come from reading the order's remark (AllergyReader) and from the
// restriction a dietitian confirmed for the patient; the texture limit from the diet
// item (and the restriction). Nothing by mouth always wins: no tray, nothing to check.
//   clear   the normal sticker;
//   banner  a dish clashes and the menu names a substitute without the clash: the
//           sticker prints "แพ้: กุ้ง" inverse and "งด ต้มยำกุ้ง → แทน แกงจืดเต้าหู้"; also
//           an allergy found where the menu names no dish for the diet (the banner
//           without a substitute line, so the tray is never a plain one);
//   hold    a clash without a substitute, a dish above the diet's texture (a drink
//           thinner than it), a dish the menu names but does not describe, or a note
//           that speaks of an allergy the dictionary cannot map: a HOLD slip
//           "ระงับถาด ตรวจสอบอาหาร" prints in the sticker's place.
#include "data/MemoryTable.h"
#include "reports/engine/PageModel.h"
#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/menu/KitchenMenu.h"
#include "kitchen/core/store/Tray.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace galloran
{

enum class TrayVerdict { Clear, Banner, Hold, NoTray };

struct TrayInput {
    QString hn;
    QString meal;
    QDate date;
    QString dietItem; // nutrition_items code
    QString remark;
    bool npo = false;
};

struct TrayCheckResult {
    TrayVerdict verdict = TrayVerdict::Clear;
    QStringList groups;  // the forbidden group codes, sorted
    QString banner;      // "แพ้: กุ้ง" (banner and hold)
    QStringList swaps;   // "งด ต้มยำกุ้ง → แทน แกงจืดเต้าหู้"
    // The same swaps as (dish, substitute) pairs: what production makes instead.
    QList<std::pair<QString, QString>> replaced;
    QStringList findings; // hold: what a person must look at, one per line
    QStringList dishes;  // the dishes concerned (clashing, too coarse)
    bool unmapped = false; // the note spoke of an allergy the dictionary cannot map

    bool special() const { return verdict == TrayVerdict::Banner || verdict == TrayVerdict::Hold; }
    // "" for a plain sticker, else "BANNER" or "HOLD".
    QString kindText() const;
    // What the paper said, short: "" plain, else the kind and 8 hex digits of its words.
    // Kept in the ledger: a tray whose outcome differs now is CHANGED.
    QString code() const;
    // The finding in one line (the specials list, the slip).
    QString findingText() const;
};

class TrayChecker
{
public:
    TrayChecker(KitchenMenu menu, AllergyDictionary dictionary);
    // Its index points into its own menu.
    TrayChecker(const TrayChecker&) = delete;
    TrayChecker& operator=(const TrayChecker&) = delete;
    TrayCheckResult check(const TrayInput& tray) const;
    // One tray as read from the hospital's orders (CurrentTrays) for a meal and date.
    TrayCheckResult check(const TrayState& tray, const QString& meal, const QDate& date) const
    {
        return check(TrayInput{tray.hn, meal, date, tray.dietItem, tray.remark, tray.npo});
    }
    const KitchenMenu& menu() const { return m_menu; }
    const AllergyReader& reader() const { return m_reader; }
    // The menu's dishes of a meal and diet item on a date (KitchenMenu::dishesFor), from
    // an index of the menu made once: a whole hospital's trays look them up.
    QStringList dishesFor(const QDate& date, const QString& meal, const QString& dietItem) const;

private:
    QString groupName(const QString& code) const;
    // A menu day as the lookup compares it: a date or a cycle day (a day text that is
    // neither, exactly as the menu writes them, never matches).
    struct EntryDay {
        QDate date;
        int cycle = 0;
        const MenuEntry* entry = nullptr;
    };
    KitchenMenu m_menu;
    AllergyReader m_reader;
    // Per meal, per diet item: its menu days (cycle days and dated days) and their dishes.
    QHash<QString, QHash<QString, QList<EntryDay>>> m_entries;
    // Per dish: its allergen groups, sorted (Dish::groups(), made once).
    QHash<QString, QStringList> m_dishGroups;
};

// The checker of the store's menu and dictionary now. Throws StoreError.
std::shared_ptr<const TrayChecker> LoadTrayChecker(KitchenStore& store);
// The same, kept between calls for a window that checks on every ward and meal change:
// the store's data version (one short statement) is read first, and the menu and
// dictionary are read again when it moved, when another store is asked, or when the kept
// checker is older than kCheckerMaxAgeMs (changes made outside the program). A store that
// cannot tell its version is read every time. Printing takes LoadTrayChecker: what goes
// on paper is checked against the store as it is. Throws StoreError.
std::shared_ptr<const TrayChecker> CachedTrayChecker(KitchenStore& store);
constexpr qint64 kCheckerMaxAgeMs = 60 * 1000;

// Adds the check's columns to a sticker template's rows (hn, meal, nutrition_items_id,
// food_remark): check_kind ("", "BANNER", "HOLD"), check_banner, check_swap (lines),
// check_finding (joined by "; "), check_code. `unmapped` receives the remarks that read as unclear.
void ApplyTrayCheck(MemoryTable& rows, const TrayChecker& checker, const QDate& date,
                    QStringList* unmapped = nullptr);
QStringList TrayCheckFields();

// One special tray of a meal: its place, patient, note and what the check found.
struct SpecialTray {
    QString ward;
    QString wardName;
    QString bed;
    QString an;
    QString hn;
    QString ptname;
    QString diet;
    QString remark;
    TrayCheckResult result;
};
// A tray read from the hospital's orders with what its check found.
SpecialTray SpecialTrayOf(const TrayState& tray, const TrayCheckResult& result);

// The special trays (banner or hold) of a meal and date for `wards` (every ward when
// empty), in ward, bed and AN order, from the hospital's orders now and the store's
// menu and dictionary. Throws DbError, StoreError.
QList<SpecialTray> SpecialTrays(KitchenStore& store, const QString& meal, const QDate& date,
                                const QStringList& wards = {});
// Per ward code: the number of special trays (no entry: none). The census, the all-wards
// tab and the wall page show it.
QHash<QString, int> SpecialTrayCounts(KitchenStore& store, const QString& meal,
                                      const QDate& date, const QStringList& wards = {});
// The same of trays already read (CurrentTrays), checked with `checker`.
QHash<QString, int> SpecialTrayCounts(const TrayChecker& checker, const QString& meal,
                                      const QDate& date, const QList<TrayState>& trays);

// The specials list's template; its rows are made here (ward, ward_name, bedno, ptname,
// hn, an, diet, food_remark, kind, kind_text, finding, dishes, meal_name, meal_date).
QString SpecialsTemplate(); // "IPD-Meal-Specials-1-korvan"
MemoryTable SpecialTrayRows(const QList<SpecialTray>& trays, const QString& meal,
                            const QDate& date);
// The printed list of the special trays (a page saying there are none when empty).
// Throws ReportNotFoundError, ReportError, DbError.
PageModel BuildSpecialsList(const QList<SpecialTray>& trays, const QString& meal,
                            const QDate& date);

} // namespace galloran
