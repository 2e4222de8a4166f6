#pragma once
// "ส่งออก Excel" from a grid's pop-up menu: the grid's visible columns and all its rows
// go to "export.xls" in the user's temporary folder, which then opens in the program
// the desktop associates with it.
#include "data/Seams.h" // SetFileOpener: how the written file is opened
#include "kitchen/export/ExcelWorkbook.h"

#include <QString>
#include <QUrl>
#include <functional>

class QAction;
class QWidget;

namespace galloran
{

class DataGrid;

// The grid as a sheet: the visible columns in their shown order with the captions the
// header shows, and every row of the grid's model.
SheetData GridSheet(const DataGrid& grid);

// The export file: the temporary folder followed by "export.xls" (both grids share it).
QString ExportFilePath();

// Writes the grid to ExportFilePath() and opens the file. A file that cannot be written
// or opened is reported with ShowMessage(); returns true when the file was written.
bool ExportGridToExcel(const DataGrid& grid);

// Writes a sheet to ExportFilePath() and opens the file, as ExportGridToExcel does.
bool ExportSheetToExcel(const SheetData& sheet);

// Names the grid's pop-up menu `menuName` and adds the entry "ส่งออก Excel" (object
// name `actionName`, owned by `owner`) that runs ExportGridToExcel on the grid.
QAction* InstallExportMenu(DataGrid* grid, const QString& menuName, const QString& actionName,
                           QWidget* owner);

} // namespace galloran
