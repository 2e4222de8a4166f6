#pragma once
// Date-range dialog: two dates, OK and Cancel. It has no close box: the user ends it
// with one of its two buttons.
#include <QDate>
#include <QDialog>
#include <optional>
#include <utility>

class QDateEdit;
class QLabel;
class QPushButton;

namespace galloran
{

class TGetDateRangeInputForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGetDateRangeInputForm)
public:
    // Both editors open on today's date.
    explicit TGetDateRangeInputForm(QWidget* parent = nullptr);

    QLabel* JvNavPanelHeader1;
    QLabel* Label1;
    QLabel* Label2;
    QDateEdit* dxDateEdit1;
    QDateEdit* dxDateEdit2;
    QPushButton* SeSkinButton1; // OK
    QPushButton* SeSkinButton2; // Cancel
};

// Shows the date-range dialog modally. An invalid `first` or `second` leaves that
// editor as the dialog opens it. Returns both dates on OK, nothing on Cancel.
std::optional<std::pair<QDate, QDate>> AskDateRange(QDate first = {}, QDate second = {},
                                                    QWidget* parent = nullptr);

} // namespace galloran
