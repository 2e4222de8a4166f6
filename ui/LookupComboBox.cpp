/*
 * Fills a combo box from two columns of a MemoryTable: one gives each item's text, the other its
 * data. Choice changes are reported through propertiesChange, except while reload() rebuilds the
 * items.
 */
#include "ui/LookupComboBox.h"

namespace galloran
{

LookupComboBox::LookupComboBox(MemoryTable* list, QString listField, QString keyField,
                               QWidget* parent)
    : QComboBox(parent), m_list(list), m_listField(std::move(listField)),
      m_keyField(std::move(keyField))
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(18);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_reloading)
            emit propertiesChange();
    });
}

void LookupComboBox::reload()
{
    // The flag silences propertiesChange for the index changes caused by clear(), by the first
    // addItem and by the final reset to -1, so a reload is not reported as a choice.
    m_reloading = true;
    clear();
    const int listCol = m_list->columnIndex(m_listField);
    const int keyCol = m_list->columnIndex(m_keyField);
    for (int r = 0; r < m_list->rowCount(); ++r) {
        const QString text = listCol >= 0 ? m_list->value(r, listCol).toString() : QString();
        addItem(text, keyCol >= 0 ? m_list->value(r, keyCol) : QVariant());
    }
    setCurrentIndex(-1);
    m_reloading = false;
}

std::optional<QString> LookupComboBox::value() const
{
    const int i = currentIndex();
    if (i < 0)
        return std::nullopt;
    const QVariant v = itemData(i);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

void LookupComboBox::selectRow(int row)
{
    setCurrentIndex(row);
}

} // namespace galloran
