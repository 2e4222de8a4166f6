/*
 * Paints the rows of a grid whose flag field holds "Y" in white bold text on black. Other cells
 * keep the look the base delegate gives them.
 */
#include "kitchen/NpoDelegate.h"

#include <QPalette>

namespace galloran
{

NpoDelegate::NpoDelegate(const MemoryTable* table, QString flagField, QObject* parent)
    : GridDelegate(parent), m_table(table), m_flagField(std::move(flagField))
{
}

void NpoDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int column = m_table->columnIndex(m_flagField);
    // The view's row number is read as the table's row, so marks land on the right rows only while
    // the view shows the table's rows in its own order. A missing flag column or a row past the
    // table's end leaves the cell unmarked.
    if (column < 0 || index.row() >= m_table->rowCount() ||
        m_table->text(index.row(), column) != u"Y")
        return;
    option->backgroundBrush = QBrush(Qt::black);
    option->palette.setColor(QPalette::Text, Qt::white);
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
    option->font.setBold(true);
}

} // namespace galloran
