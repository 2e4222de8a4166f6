#pragma once
// A lookup combo box over an in-memory list: shows one column (the list column) and
// has the key column of the chosen row as its value.
#include "data/MemoryTable.h"

#include <QComboBox>
#include <optional>

namespace galloran
{

class LookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    LookupComboBox(MemoryTable* list, QString listField, QString keyField,
                   QWidget* parent = nullptr);

    // Rebuilds the items from the list (after the list was reloaded). Keeps no choice.
    void reload();
    // The key of the chosen row; nothing when no row is chosen.
    std::optional<QString> value() const;
    // The text shown in the box (the list column of the chosen row, or typed text).
    QString shownText() const { return currentText(); }
    // Chooses the row at `row` of the list (-1 clears); emits propertiesChange when the
    // choice changes.
    void selectRow(int row);

signals:
    // The choice changed (by the user or by selectRow).
    void propertiesChange();

private:
    MemoryTable* m_list;
    QString m_listField;
    QString m_keyField;
    bool m_reloading = false;
};

} // namespace galloran
