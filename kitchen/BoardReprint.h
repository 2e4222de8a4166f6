#pragma once
// The board row's pop-up menu item "พิมพ์สติกเกอร์รายนี้": reprints the sticker of the
// current row for the board's date and chosen meal through the run protocol, so that once
// it is printed the change-only run no longer counts it (a closed preview records
// nothing). The board also marks the rows whose tray changed since its sticker was last
// printed (for the chosen meal and the board's date), on any PC of the kitchen, and the
// rows whose last claim nobody confirmed ("พิมพ์แล้วหรือไม่ ไม่ทราบ").
#include <QStringList>

class QAction;

namespace galloran
{

class BoardTab;

// Adds the item to the board's pop-up menu "PopupMenu1" (object name "ReprintSticker1").
QAction* InstallBoardReprint(BoardTab& board);

// Marks the board's rows that changed since the last sticker run (pale yellow, the change
// in the tooltip; the admissions it returns), and the menu check's special trays (a hold
// slip pale red, a banner pale orange, the finding in the tooltip).
QStringList MarkChangedRows(BoardTab& board);

// Prints the sticker of the admission on the board's current row. Throws DbError,
// ReportError, KitchenError (no row, no meal chosen), StoreError.
void ReprintCurrentSticker(BoardTab& board);

} // namespace galloran
