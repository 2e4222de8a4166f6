#pragma once
// Paints a grid cell white on black, bold, when its row is flagged: nothing by mouth must
// not be missed on the board (as on the sticker).
#include "data/MemoryTable.h"

#include "ui/GridDelegate.h"

namespace galloran
{

class NpoDelegate : public GridDelegate
{
public:
    // `flagField` of `table` holds "Y" for the rows to mark.
    NpoDelegate(const MemoryTable* table, QString flagField, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const MemoryTable* m_table;
    QString m_flagField;
};

} // namespace galloran
