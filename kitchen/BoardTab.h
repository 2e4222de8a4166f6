#pragma once
// The first tab "พิมพ์สติกเกอร์อาหาร": the ward inpatient board, the diet counts of one
// meal and the print buttons.
#include "kitchen/KitchenData.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace galloran
{

class DataGrid;
class GridModel;
class LookupComboBox;

class BoardTab : public QWidget
{
    Q_OBJECT
public:
    BoardTab(KitchenData* data, QWidget* parent = nullptr);

    KitchenData* data() const { return m_data; }

    // Controls (object names as the window's layout names them).
    LookupComboBox* ward_select = nullptr;
    QDateEdit* date_select = nullptr;
    DataGrid* cxGrid1 = nullptr;
    GridModel* ipt_show_ds = nullptr;
    LookupComboBox* meal_select = nullptr;
    QLabel* value_1 = nullptr;
    QLabel* value_2 = nullptr;
    QLabel* value_3 = nullptr;
    QLabel* value_4 = nullptr;
    QLabel* value_5 = nullptr;
    QLabel* value_6 = nullptr;
    QLabel* value_all = nullptr;
    QPushButton* cxButton1 = nullptr; // stickers for the whole ward
    QPushButton* cxButton4 = nullptr; // stickers for the ticked patients
    QPushButton* cxButton2 = nullptr; // food list

    // The ward list was reloaded: rebuild the ward box's items (no ward chosen).
    void wardListReloaded();

    // Handlers.
    void ward_selectPropertiesChange();       // reloads the board, meal list and counts
    void meal_selectPropertiesChange();       // refreshes the counts
    void cxLookupComboBox1PropertiesChange(); // the counts refresh itself

    // F5: reads the chosen ward's board, counts and orders again for the date and meal
    // shown. The ticks stay on the patients still listed, and the meal, the current
    // patient and the scroll position stay as they were.
    void refresh();

    // Computes the weekday number of date_select into time_week.
    void computeTimeWeek();

    // Shows "---" on the seven counts: they no longer belong to what is chosen.
    void clearCounts();
    // Blanks everything the board shows for a meal (the seven counts, each patient's
    // order, the change marks): it no longer belongs to the ward, date and meal chosen.
    void clearMealView();

signals:
    void boardLoaded();
    void mealListReloaded();
    // The counts and each patient's order of the chosen ward, date and meal are shown.
    void mealShown();

private:
    QGroupBox* buildBoard();
    QGroupBox* buildCounts();
    QGroupBox* buildPrintButtons();

    std::array<QLabel*, 7> countLabels() const;
    QStringList countTexts() const;
    void setCountTexts(const QStringList& texts); // missing entries show "---"

    KitchenData* m_data;
    int m_boardWardRow = -1; // the ward box row whose patients the board lists
    QVariant m_pressedTick;  // the tick under the last press in the tick column
};

} // namespace galloran
