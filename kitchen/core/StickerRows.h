#pragma once
// The rows a sticker template's pages are built from, as the kitchen reads them: each
// row's order fingerprint filled in before the pages are built (so the sticker's QR code
// and the ledger share one fingerprint, whatever character set the hospital's columns
// use), and the trays the pages showed, taken from the same rows.
//
// A sticker template's rows carry the columns an, hn, ptname, ward, ward_name, bedno,
// diet, nutrition_items_id (the NPO state), food_remark and meal (the program's
// templates, db/templates.sql).
#include "data/MemoryTable.h"
#include "kitchen/core/store/Tray.h"

#include <QDate>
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

// The trays of the rows, in row order. An admission's orders for a meal are numbered
// (orderNo) as the change scan numbers them (CurrentTrays: in the order they were made):
// each row of an admission with several takes the number of the order now that has its
// diet and remark; a row that matches none keeps its place in the rows. Reads the orders
// of those admissions only (none when every admission has one row). Throws DbError.
QList<PrintedTray> TraysOfRows(const MemoryTable& rows, const QDate& date);

} // namespace galloran
