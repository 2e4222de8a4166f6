#pragma once
// Multiple-choice dialog: the user ticks any number of entries of a list. Its OK button
// only closes the window, so the checked entries count however the dialog was closed.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace galloran
{

class TMultipleListQueryForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMultipleListQueryForm)
public:
    explicit TMultipleListQueryForm(QWidget* parent = nullptr);

    // Offers `items`, all unchecked.
    void setItems(const QStringList& items);
    // The checked entries in list order.
    QStringList checkedItems() const;

    QLabel* JvNavPanelHeader1;
    QListWidget* ListBox;
    QPushButton* cxButton1; // closes the window (the result stays Cancel)
};

// Shows the dialog modally (centred on the screen) and returns the entries the user
// checked, in list order, whichever way the window was closed.
QStringList AskMultiple(const QStringList& items);

} // namespace galloran
