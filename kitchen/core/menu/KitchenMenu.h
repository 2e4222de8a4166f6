#pragma once
// The kitchen's menu: dishes (their allergen groups, IDDSI levels, the diet items they
// suit, their substitutes), the menu cycle (cycle day or dated day x meal x diet item ->
// dishes), each diet item's texture (or no tray), and the restrictions a dietitian
// confirmed per patient. Kept in the kitchen store (migration 0003_menu.sql), read and
// written here through KitchenStore::readData / writeData.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace galloran
{

class KitchenStore;

// IDDSI levels: food 3..7 (7 regular, 6 soft and bite-sized, 5 minced and moist,
// 4 pureed, 3 liquidised), drink 0..4 (0 thin .. 4 extremely thick).
constexpr int kFoodLevelMin = 3;
constexpr int kFoodLevelMax = 7;
constexpr int kDrinkLevelMin = 0;
constexpr int kDrinkLevelMax = 4;

struct DishAllergen {
    QString group;      // allergen group code
    QString ingredient; // "" when the dish itself names the group
    bool mayContain = false;
};

struct Dish {
    QString name;
    std::optional<int> foodLevel;  // IDDSI food level of the dish as served
    std::optional<int> drinkLevel; // a drink: its IDDSI drink level
    QList<DishAllergen> allergens;
    QStringList suits;       // diet item codes it suits (empty: any)
    QStringList substitutes; // dish names, first choice first

    // The group codes of the dish (may contain included), sorted, each once.
    QStringList groups() const;
};

// A diet item's texture: the highest food level it takes, the thinnest drink level it
// takes, or no tray at all (nothing by mouth, tube feeding).
struct DietTexture {
    QString item;
    std::optional<int> foodLevel;
    std::optional<int> drinkLevel;
    bool noTray = false;
};

struct MenuEntry {
    QString day;      // cycle day "1".."14", or a date "yyyy-MM-dd" (replaces the cycle)
    QString meal;     // meal code
    QString dietItem; // nutrition_items code
    QStringList dishes;
};

// What a dietitian decided for a patient after reading the notes.
struct PatientRestriction {
    QString hn;
    QStringList groups; // forbidden group codes
    std::optional<int> foodLevel;
    std::optional<int> drinkLevel;
    QString note; // the note it was decided on
    QString confirmedBy;
    QDateTime confirmedAt;
};

struct KitchenMenu {
    // The cycle: 7 days (day 1 is Monday, as the wards' weekday numbers) or 14 days
    // counted from `cycleStart` (day 1).
    int cycleDays = 7;
    QDate cycleStart;
    QHash<QString, Dish> dishes; // by name
    QList<MenuEntry> entries;
    QHash<QString, DietTexture> textures;             // by diet item
    QHash<QString, PatientRestriction> restrictions; // by HN

    // The cycle day ("1".."14") of a date, and the same as a number.
    QString cycleDay(const QDate& date) const;
    int cycleDayNumber(const QDate& date) const;
    // The dishes of a meal and diet item on a date: the dated day's when it has them,
    // else the cycle day's. Empty: the menu names none.
    QStringList dishesFor(const QDate& date, const QString& meal, const QString& dietItem) const;
    // A short fingerprint of everything the check reads here: a tray printed with an
    // earlier menu is checked again.
    QString fingerprint() const;
};

// Reads the whole menu. Throws StoreError.
KitchenMenu LoadKitchenMenu(KitchenStore& store);

// Edits. Each is one unit of work of the store; throws StoreError.
void SaveMenuCycle(KitchenStore& store, int days, const QDate& start);
// Adds or replaces a dish (its allergens, suits and substitutes with it). A new name
// given in `oldName` renames the dish everywhere.
void SaveDish(KitchenStore& store, const Dish& dish, const QString& oldName = {});
void RemoveDish(KitchenStore& store, const QString& name);
// Sets the dishes of one day, meal and diet item (empty: none).
void SetMenuDishes(KitchenStore& store, const QString& day, const QString& meal,
                   const QString& dietItem, const QStringList& dishes);
void SaveDietTexture(KitchenStore& store, const DietTexture& texture);
void SaveRestriction(KitchenStore& store, const PatientRestriction& restriction);
void RemoveRestriction(KitchenStore& store, const QString& hn);

// Reads a menu file (JSON, README "Menu file") into the store: its dishes, textures and
// restrictions are added or replaced, its menu days replace those days. One unit of work:
// all or nothing. Throws StoreError (also for a file that cannot be read, naming the
// place).
struct MenuImportResult {
    int dishes = 0;
    int entries = 0;
    int textures = 0;
    int restrictions = 0;
};
MenuImportResult ImportMenuFile(KitchenStore& store, const QString& file);

} // namespace galloran
