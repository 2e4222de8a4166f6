#pragma once
// Production: from the trays of a meal to what the cooks make. Every tray is checked
// against the day's menu (TrayChecker); its dishes, with a clashing dish replaced by its
// substitute, become portions per dish, counted by diet item and IDDSI texture level,
// with the substitutes and the portions for patients with a food allergy counted apart and
// a spare margin the kitchen sets. The recipes scale the portions to an ingredient pull
// list for the storeroom. The sheet remembers what it showed when printed, so after a
// change-only run it shows what moved (+N/−N); what was made and left over is entered
// afterwards and shown on the sheet of the same cycle day next time.
//
// No window code: the production tab and galloran-print call it.
#include "data/Error.h"
#include "data/MemoryTable.h"
#include "reports/engine/PageModel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace galloran
{

class KitchenStore;
class TrayChecker;

// One ingredient of a dish's recipe, per portion.
struct RecipeIngredient {
    QString ingredient;
    double quantity = 0; // per portion, in `unit`
    QString unit;        // g, ml, ชิ้น, ...
};

struct Recipe {
    QString dish;        // the menu's dish name
    QString area;        // production area: ข้าว, ต้ม, ผัด, ทอด, ของหวาน, ...
    std::optional<double> portionSize;
    QString portionUnit; // of the portion size (g, ml, ทัพพี ...)
    QString utensil;     // serving utensil
    QList<RecipeIngredient> ingredients;
};

// A spare margin: per dish, or per production area when the dish has none.
struct SpareMargin {
    enum class Scope { Dish, Area };
    Scope scope = Scope::Area;
    QString name; // the dish or the area
    bool percent = true;
    double value = 0; // percent of the portions, or a fixed number of portions

    // The spare portions for `portions` (rounded up).
    int spareFor(int portions) const;
};

struct ProductionData {
    QHash<QString, Recipe> recipes; // by dish
    QList<SpareMargin> margins;
    // The margin that applies to a dish of an area: the dish's own, else the area's.
    const SpareMargin* marginFor(const QString& dish, const QString& area) const;
};

// Reads the recipes and margins. Throws StoreError.
ProductionData LoadProductionData(KitchenStore& store);
void SaveSpareMargin(KitchenStore& store, const SpareMargin& margin);
void RemoveSpareMargin(KitchenStore& store, SpareMargin::Scope scope, const QString& name);
// Adds or replaces a dish's recipe. Throws StoreError.
void SaveRecipe(KitchenStore& store, const Recipe& recipe);

// ---- Recipes from a CSV file ---------------------------------------------------------
//
// UTF-8 (a byte order mark is allowed), comma-separated, fields quoted with " where they
// hold a comma, a quote ("") or a line break. The first line names the columns:
//   dish,area,portion_size,portion_unit,utensil,ingredient,quantity,unit
// then one line per dish and ingredient. The dish's own fields (area, portion size and
// unit, utensil) repeat on each of its lines and must agree; portion_size may be empty.
// quantity is a number > 0 (a decimal point, no thousands separators). A file's dishes
// replace their recipes in the store; other dishes keep theirs.
class RecipeImportError : public Error
{
public:
    RecipeImportError(const QString& message, QStringList lineErrors)
        : Error(message), m_lines(std::move(lineErrors))
    {
    }
    // "line 7: quantity \"abc\" is not a number", one per bad line.
    const QStringList& lineErrors() const { return m_lines; }

private:
    QStringList m_lines;
};

struct RecipeImportResult {
    int dishes = 0;
    int ingredients = 0;
    QStringList unknownDishes; // dishes the menu does not have (imported all the same)
};

// Reads the whole file first: any bad line throws RecipeImportError listing every bad line,
// and nothing is written. Then one unit of work of the store. Throws StoreError too.
RecipeImportResult ImportRecipesCsv(KitchenStore& store, const QString& file);
// The same from text already read (the tests, a paste). `source` names it in messages.
QList<Recipe> ParseRecipesCsv(const QByteArray& content, const QString& source);

// ---- The sheet ------------------------------------------------------------------------

struct ProductionRequest {
    QDate date;
    QStringList meals;  // meal codes: one meal, or every meal of the day
    QStringList wards;  // ward codes; empty: every ward
};

// One dish of one meal on the sheet.
struct DishProduction {
    QString meal;
    QString mealName;
    QString area; // "" when the dish has no recipe
    QString dish;
    QString utensil;     // from the recipe
    QString portionText; // "250 g"
    int planned = 0;      // portions of the menu's trays that keep the dish
    int asSubstitute = 0; // portions served in place of a dish that clashes
    int allergenFree = 0; // of planned + asSubstitute: for patients with a food allergy
    int held = 0;         // held trays whose menu names the dish (a person decides)
    int spare = 0;        // the margin's portions
    QMap<QString, int> byDiet;  // diet item code -> portions (planned + asSubstitute)
    QMap<int, int> byLevel;     // IDDSI food level of the diet (-1 none) -> portions
    std::optional<int> printed;  // portions (planned + asSubstitute) when last printed
    std::optional<int> lastMade; // the same cycle day and meal last time
    std::optional<int> lastLeft;
    QDate lastDate;

    int portions() const { return planned + asSubstitute; }
    int toMake() const { return portions() + spare; }
    // "+3", "−2", "" (unchanged or never printed).
    QString movedText() const;
};

// An ingredient of the pull list: summed over the sheet's dishes (portions to make).
struct PullLine {
    QString ingredient;
    QString unit;
    double quantity = 0;
    QStringList dishes; // the dishes it goes into, in sheet order
};

struct ProductionSheet {
    QDate date;
    QStringList meals;
    QList<DishProduction> dishes; // by meal, area, dish
    QList<PullLine> pull;         // by ingredient, unit
    int trays = 0;    // trays with food (by-mouth orders whose diet has a tray)
    int noTray = 0;   // nothing by mouth, tube feeding
    int held = 0;     // trays on hold
    int noMenu = 0;   // trays whose diet item the menu names no dish for
    QStringList dishesWithoutRecipe;
    QHash<QString, QString> dietNames; // diet item code -> name
};

// Builds the sheet from the hospital's orders now (every undischarged admission's order
// for each meal and the weekday of the date), the checker's menu and dictionary, and the
// store's recipes, margins, printed counts and actuals. Throws DbError, StoreError.
ProductionSheet BuildProductionSheet(KitchenStore& store, const TrayChecker& checker,
                                     const ProductionRequest& request);

// Records what the sheet showed (its portions per dish and meal) as printed now. Throws
// StoreError.
void RecordProductionPrinted(KitchenStore& store, const ProductionSheet& sheet);

// What was made and left over, entered afterwards.
struct ProductionActual {
    QDate date;
    QString meal;
    QString dish;
    std::optional<int> made;
    std::optional<int> left;
    QString temperature;
};
// Saves the actuals of a date (replacing those of the same date, meal and dish); the
// cycle day comes from the menu. Throws StoreError.
void SaveProductionActuals(KitchenStore& store, const TrayChecker& checker,
                           const QList<ProductionActual>& actuals, const QString& by);

// The sheet's rows for its template and the spreadsheet (one row per dish), and the pull
// list's rows.
MemoryTable ProductionRows(const ProductionSheet& sheet);
MemoryTable PullListRows(const ProductionSheet& sheet);
QString ProductionTemplate(); // "IPD-Meal-Production-1-korvan"
QString PullListTemplate();   // "IPD-Meal-PullList-1-korvan"
// The printed sheet and pull list. Throws ReportNotFoundError, ReportError.
PageModel BuildProductionPages(const ProductionSheet& sheet);
PageModel BuildPullListPages(const ProductionSheet& sheet);

} // namespace galloran
