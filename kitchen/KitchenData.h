#pragma once
// The main window's in-memory tables and their data sources, shared by its tabs.
#include "data/MemoryTable.h"

#include <QString>

namespace galloran
{

struct KitchenData {
    MemoryTable ward_cds;          // "select * from ward"
    MemoryTable meal_cds;          // "select * from meal"
    MemoryTable oapp_week_day_cds; // "select * from oapp_week_day"
    MemoryTable ipt_show_cds;      // the inpatient board
    MemoryTable ipt_show_sum_cds;  // the diet summary

    // The weekday number ("1".."7") of the board's date, as last computed.
    QString time_week;
};

} // namespace galloran
