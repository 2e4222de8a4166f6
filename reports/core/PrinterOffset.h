#pragma once
// Printer calibration, kept outside the layouts so that one layout serves every kitchen
// PC. It lies below the windows, so that printing without a window reads the same
// setting as the preview.
#include <QPointF>
#include <QString>

namespace galloran
{

// A printer's calibration: the offset in millimetres (x right, y down, negative
// allowed) by which every page printed on it is moved. Kept in the program's settings
// file (DefaultConnectionIniFile()), section "PRINTER-OFFSET", one key per printer name
// with "x y" ("KitchenLabel=-1.5 0.8"). No entry, an empty one or no name (PDF): no offset;
// a value not two finite numbers within kMaxPrinterOffsetMm throws ReportError naming it.
QPointF PrinterOffsetMm(const QString& printerName);
bool SetPrinterOffsetMm(const QString& printerName, QPointF offsetMm);

} // namespace galloran
