#pragma once
// The tab "ผลิตอาหาร": what the cooks make for a date and meal (or the whole day). The
// sheet per production area and dish: portions by diet and texture, substitutes and the
// allergic patients' portions apart, the spare margin, what moved since the sheet was
// last printed, and last time's leftovers of the same cycle day. The sheet and the
// storeroom's pull list print through their templates; the grid exports to a
// spreadsheet; what was made and left over is entered in the grid and saved; recipes
// come from a CSV file.
#include "kitchen/core/production/Production.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace galloran
{

class TrayChecker;

class ProductionTab : public QWidget
{
    Q_OBJECT
public:
    explicit ProductionTab(QWidget* parent = nullptr);
    ~ProductionTab() override;

    QDateEdit* production_date = nullptr;
    QComboBox* production_meal = nullptr; // the meals, then "ทั้งวัน"
    QPushButton* production_show = nullptr;
    QLabel* production_summary = nullptr;
    QTableWidget* production_grid = nullptr;
    QPushButton* print_sheet = nullptr;
    QPushButton* print_pull = nullptr;
    QPushButton* export_sheet = nullptr;
    QPushButton* save_actuals = nullptr;
    QPushButton* set_margin = nullptr;
    QPushButton* import_recipes = nullptr;

    const ProductionSheet& sheet() const { return m_sheet; }
    // Fills the meal list from the hospital's meals (once connected).
    void reloadLists();
    // Builds the sheet for the chosen date and meal and shows it.
    void showSheet();
    // The grid's columns, by name; the editable ones are "made", "left", "temperature".
    int column(const QString& name) const;

private:
    void printSheet(bool pullList);
    void exportSheet();
    void saveActuals();
    void setMargin();
    void importRecipes();
    QStringList chosenMeals() const;

    ProductionSheet m_sheet;
    std::shared_ptr<const TrayChecker> m_checker;
    QStringList m_columns;
};

} // namespace galloran
