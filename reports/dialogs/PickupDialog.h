#pragma once
// Pick-one dialog: the user picks (or types) one entry of a list.
#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace galloran
{

class TPickupDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPickupDialog)
public:
    explicit TPickupDialog(QWidget* parent = nullptr);

    // Offers `items`; the edit text starts empty.
    void setItems(const QStringList& items);
    // The text of the combo box: a picked item or what the user typed.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    QLabel* JvNavPanelHeader1;
    QLabel* Label1;
    QComboBox* dxPickEdit1;
    QPushButton* Button1; // OK (default button)
    QPushButton* Button2; // Cancel
};

// While one lives, pick-one dialogs name what is asked after "เลือกรายการ" in their
// header (" เลือกรายการ มื้ออาหาร"); the previous subject comes back when it goes.
class PickupSubject
{
    Q_DISABLE_COPY_MOVE(PickupSubject)
public:
    explicit PickupSubject(const QString& subject);
    ~PickupSubject();
    static QString current();

private:
    QString m_previous;
};

// Shows the pick-one dialog modally with `items`. Returns the combo box text when the
// user confirms with OK, nothing otherwise. Without a parent the dialog centres on the
// active window.
std::optional<QString> PickOne(const QStringList& items, QWidget* parent = nullptr);

} // namespace galloran
