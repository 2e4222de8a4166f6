#pragma once
// The third tab "ทุกหอผู้ป่วย": one meal for the whole hospital. The production census of
// every ward for the meal the kitchen works towards (by the meal times of its settings),
// with a tick per ward for the wards to print, their stickers or food lists in one print
// job, and the patients who have no order yet for the meal. Each ward shows how many of
// its trays changed since its stickers were last printed, and the change-only run prints
// just those.
//
// The census fits a hospital's 40 wards in the window's default size: its rows are
// compact, and when they do not fit the height in one block they continue in a second
// block beside the first.
#include "data/MemoryTable.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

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
    // "วันพุธ 12 มิถุนายน 2567  มื้อกลางวัน  ข้อมูล ณ 10:30": what the census shows, and when
    // it was read.
    QLabel* census_when = nullptr;
    QTabWidget* census_pages = nullptr; // the census and the "no order yet" list
    // The census in one or two blocks (rows 0..n-1 in the first, the rest in the second),
    // over one model: the tick column "พิมพ์" chooses the wards to print.
    DataGrid* census_grid = nullptr;
    DataGrid* census_grid2 = nullptr;
    QLabel* census_legend = nullptr;
    QPushButton* print_stickers = nullptr;
    QPushButton* print_foodlists = nullptr;
    QPushButton* print_census = nullptr;
    QPushButton* print_changes = nullptr;
    QPushButton* print_specials = nullptr;
    DataGrid* noorder_grid = nullptr;
    QPushButton* print_noorder = nullptr;

    const MemoryTable& census() const { return m_census; }
    const MemoryTable& noOrder() const { return m_noOrder; }
    // The census grids' model (one row per ward, then the totals row).
    GridModel* censusModel() const { return m_censusModel; }
    // The number of census rows in the first block.
    int firstBlockRows() const { return m_firstBlockRows; }

    // Reloads the meal list and chooses the meal the kitchen works towards now (date and
    // meal by the meal times).
    void reloadLists();
    // Rebuilds the census and the "no order yet" list for the chosen date and meal; the
    // wards keep their ticks.
    void showCensus();
    // Prints the ticked wards' stickers, food lists, the census or the no-order list.
    void printRun(MealRunKind kind);

    // Prints only what changed since the last sticker run of the ticked wards (on any PC
    // of the kitchen), recording it once the print was accepted.
    void printChanges();
    // Per ward code, the number of changes since the last run (the census column
    // "เปลี่ยน").
    const QHash<QString, int>& changeCounts() const { return m_changeCounts; }
    // Also the special trays per ward (banner or hold; the census column "ถาดพิเศษ").
    void showChangeCounts();
    const QHash<QString, int>& specialCounts() const { return m_specialCounts; }
    // Previews the list of the ticked wards' special trays (ward, bed, patient, note,
    // finding, dish).
    void printSpecials();

    // The codes of the ticked wards, in census order.
    QStringList tickedWards() const;
    // Ticks or unticks a ward's row.
    void setWardTicked(const QString& ward, bool ticked);

signals:
    void censusShown();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The change and special-tray counts read (the store and the trays), then written into
    // the census grid: apart, so that a census refresh reads everything before its grids
    // change.
    void readChangeCounts();
    void putChangeCounts();
    QString weekday() const;
    QString meal() const;
    // Puts the census rows into one block, or two when one does not fit the height.
    void arrangeCensusBlocks();

    MemoryTable m_meals;
    MemoryTable m_census;
    MemoryTable m_noOrder;
    GridModel* m_censusModel = nullptr;
    GridModel* m_noOrderModel = nullptr;
    bool m_listsLoaded = false;
    int m_firstBlockRows = 0;
    bool m_arranging = false;
    QHash<QString, int> m_changeCounts;
    QHash<QString, int> m_specialCounts;
};

} // namespace galloran
