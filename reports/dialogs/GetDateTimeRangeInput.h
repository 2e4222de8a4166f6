#pragma once
// Date-and-time-range dialog: a start and an end, each a date and a time of day.
#include <QDateTime>
#include <QDialog>
#include <optional>
#include <utility>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QTimeEdit;

namespace galloran
{

class TGetDateTimeRangeInputForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGetDateTimeRangeInputForm)
public:
    // Dates open on today, times on 00:00:00.
    explicit TGetDateTimeRangeInputForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QDateEdit* cxDateEdit1;
    QTimeEdit* cxTimeEdit1;
    QGroupBox* GroupBox2;
    QDateEdit* cxDateEdit2;
    QTimeEdit* cxTimeEdit2;
    QPushButton* cxButton1; // OK
    QPushButton* cxButton2; // Cancel
};

// Shows the dialog modally with the two dates (an invalid date leaves that editor as
// it opens); the times open on 00:00:00. Returns each date with its time of day on OK,
// nothing on Cancel.
std::optional<std::pair<QDateTime, QDateTime>> AskDateTimeRange(QDate first, QDate second,
                                                                QWidget* parent = nullptr);

} // namespace galloran
