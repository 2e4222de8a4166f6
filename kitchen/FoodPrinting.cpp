#include "kitchen/FoodPrinting.h"

#include "kitchen/BoardReprint.h"
#include "kitchen/BoardTab.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/FoodPrints.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>

namespace galloran
{

void cxButton1Click(BoardTab& board)
{
    WindowRun run;
    PrintWardStickers(run, WindowTemplateBuild(), board.ward_select->shownText(),
                      board.date_select->date());
    MarkChangedRows(board);
}

void cxButton4Click(BoardTab& board)
{
    // The ticked rows in board order. The walk moves the current row through the board
    // and leaves the last row current, as the board's own walk always has.
    QStringList ticked;
    const MemoryTable& rows = board.data()->ipt_show_cds;
    for (int r = 0; r < rows.rowCount(); ++r) {
        board.cxGrid1->setCurrentRow(r);
        if (rows.text(r, QStringLiteral("check_id")) == u"N")
            ticked << rows.text(r, QStringLiteral("an"));
    }
    WindowRun run;
    PrintTickedStickers(run, WindowTemplateBuild(), board.ward_select->shownText(),
                        board.date_select->date(), ticked);
    MarkChangedRows(board);
}

void cxButton2Click(BoardTab& board)
{
    PrintFoodList(board.date_select->date());
}

} // namespace galloran
