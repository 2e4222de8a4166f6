#include "kitchen/FoodPrinting.h"

#include "kitchen/BoardTab.h"
#include "kitchen/core/FoodPrints.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>

namespace galloran
{

void cxButton1Click(BoardTab& board)
{
    PrintWardStickers(board.ward_select->shownText(), board.date_select->date());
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
    PrintTickedStickers(board.ward_select->shownText(), board.date_select->date(), ticked);
}

void cxButton2Click(BoardTab& board)
{
    PrintFoodList(board.date_select->date());
}

} // namespace galloran
