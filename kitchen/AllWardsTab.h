#pragma once
// The third tab "ทุกหอผู้ป่วย": one meal for the whole hospital. The production census of
// every ward, the wards to print (all ticked at first), their stickers or food lists in
// one print job, and the patients who have no order yet for the meal. Each ward shows how
// many of its trays changed since its stickers were last printed, and the change-only
// run prints just those.
#include "data/MemoryTable.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QDateEdit;
class QListWidget;
class QPushButton;

namespace galloran
{

class DataGrid;
class GridModel;
class LookupComboBox;
enum class MealRunKind;

class AllWardsTab : public QWidget
{
    Q_OBJECT
public:
    explicit AllWardsTab(QWidget* parent = nullptr);
    ~AllWardsTab() override;

    QDateEdit* allwards_date = nullptr;
    LookupComboBox* allwards_meal = nullptr;
    QPushButton* allwards_show = nullptr;
    DataGrid* census_grid = nullptr;
    QListWidget* ward_list = nullptr;
    QPushButton* print_stickers = nullptr;
    QPushButton* print_foodlists = nullptr;
    QPushButton* print_census = nullptr;
    QPushButton* print_changes = nullptr;
    DataGrid* noorder_grid = nullptr;
    QPushButton* print_noorder = nullptr;

    const MemoryTable& census() const { return m_census; }
    const MemoryTable& noOrder() const { return m_noOrder; }

    // Reloads the meal list (keeping the chosen meal) and the ward list (all ticked).
    void reloadLists();
    // Rebuilds the census and the "no order yet" list for the chosen date and meal.
    void showCensus();
    // Prints the ticked wards' stickers, food lists, the census or the no-order list.
    void printRun(MealRunKind kind);

    // Prints only what changed since the last sticker run of the ticked wards (on any PC
    // of the kitchen), recording it once the print was accepted.
    void printChanges();
    // Per ward code, the number of changes since the last run (shown in the ward list).
    const QHash<QString, int>& changeCounts() const { return m_changeCounts; }
    void showChangeCounts();

    // The codes of the ticked wards, in list order.
    QStringList tickedWards() const;

signals:
    void censusShown();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Runs a handler: its failure is shown in the standard error box, never thrown into Qt.
    QString weekday() const;
    QString meal() const;

    MemoryTable m_meals;
    MemoryTable m_census;
    MemoryTable m_noOrder;
    GridModel* m_censusModel = nullptr;
    GridModel* m_noOrderModel = nullptr;
    bool m_listsLoaded = false;
    QHash<QString, int> m_changeCounts;
};

} // namespace galloran
