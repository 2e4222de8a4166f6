#pragma once
// The second tab "สรุปรายงาน": the diet orders of one ward totalled by diet item,
// optionally for one weekday and one meal, for the ward's current patients or for the
// patients admitted within a date range.
#include "kitchen/KitchenData.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QDate;
class QDateEdit;
class QGroupBox;

namespace galloran
{

class DataGrid;
class GridModel;
class LookupComboBox;

class SummaryTab : public QWidget
{
    Q_OBJECT
public:
    SummaryTab(KitchenData* data, QWidget* parent = nullptr);

    // One-shot timer (500 ms) that turns a burst of control changes into one rebuild.
    QTimer Timer_sum;

    // Controls (object names as the window's layout names them).
    QWidget* Panel2 = nullptr;
    LookupComboBox* ward_check = nullptr;
    QCheckBox* no_dch = nullptr;
    LookupComboBox* date_week_select = nullptr;
    LookupComboBox* meal_check = nullptr;
    QGroupBox* admit_date = nullptr;
    QDateEdit* ds1 = nullptr;
    QDateEdit* ds2 = nullptr;
    DataGrid* cxGrid2 = nullptr;
    GridModel* ipt_show_sum_ds = nullptr;

    // The lists were reloaded by the main window.
    void wardListReloaded();
    void mealListReloaded();
    void weekdayListReloaded();
    // Sets both admission dates (each change starts Timer_sum).
    void setAdmitDates(const QDate& date);

    // Handlers.
    void ward_checkPropertiesChange();
    void date_week_selectPropertiesChange();
    void meal_checkPropertiesChange();
    void ds1PropertiesChange();
    void ds2PropertiesChange();
    void no_dchPropertiesChange();
    void Timer_sumTimer();

    // The summary statement for the current choices; empty when no ward is chosen.
    QString summaryStatement() const;

signals:
    // The summary was reloaded from the database.
    void summaryRebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPanel();
    // Rebuilds a lookup box's items after its list was reloaded, keeping the chosen key
    // when the new list still has it.
    void reloadKeepingChoice(LookupComboBox* box);

    KitchenData* m_data;
};

} // namespace galloran
