#pragma once
// The rows a sticker template's pages are built from, as the kitchen reads them: each
// row's order fingerprint filled in before the pages are built (so the sticker's QR code
// and the ledger share one fingerprint, whatever character set the hospital's columns
// use), and the trays the pages showed, taken from the same rows.
//
// A sticker template's rows carry the columns an, hn, ptname, ward, ward_name, bedno,
// diet, food_remark and meal (the program's templates, db/templates.sql), and
// ipt_food_menu_id when the template gives it (it numbers an admission's orders as the
// change scan does; without it the rows' order does).
#include "data/MemoryTable.h"
#include "kitchen/core/store/Tray.h"

#include <QList>
#include <QString>

namespace galloran
{

struct PrintedTray {
    QString meal;
    TrayState tray;
};

// Sets (or adds) the column order_fp of every row: TrayFingerprint of its ward, bedno,
// diet and food_remark.
void FillOrderFingerprints(MemoryTable& rows);

// The trays of the rows, in row order: orderNo 1, 2, ... per admission and meal.
QList<PrintedTray> TraysOfRows(const MemoryTable& rows);

} // namespace galloran
