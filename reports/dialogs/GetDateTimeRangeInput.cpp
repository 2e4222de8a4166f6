/*
 * Builds the date-and-time range dialog and runs it. makeGroup creates one titled box with a Thai
 * date editor and a time editor and returns the editors through reference parameters. The
 * constructor calls it for the start and for the end, and adds OK and Cancel tied to accept and
 * reject. AskDateTimeRange puts the given dates into the date editors, shows the dialog through
 * ExecModal, and on OK joins each date with its time.
 */
#include "reports/dialogs/GetDateTimeRangeInput.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDateEdit>

#include "reports/dialogs/ThaiDateEdit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace galloran
{

namespace
{
// n numbers the widget names: group 1 gets Label1, Label2, cxDateEdit1 and cxTimeEdit1, and group
// 2 gets Label3, Label4, cxDateEdit2 and cxTimeEdit2.
QGroupBox* makeGroup(const QString& name, const QString& title, int n, QDateEdit*& dateEdit,
                     QTimeEdit*& timeEdit, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);

    auto* dateLabel = new QLabel(QStringLiteral("วันที่"), group);
    // The date label takes the odd number and the time label the even one, for example Label3 and
    // Label4 for n = 2.
    dateLabel->setObjectName(QStringLiteral("Label%1").arg(2 * n - 1));
    dateEdit = new ThaiDateEdit(group);
    dateEdit->setDate(Today());
    dateEdit->setObjectName(QStringLiteral("cxDateEdit%1").arg(n));
    dateEdit->setCalendarPopup(true);
    dateEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));

    auto* timeLabel = new QLabel(QStringLiteral("เวลา"), group);
    timeLabel->setObjectName(QStringLiteral("Label%1").arg(2 * n));
    // The time starts at midnight; AskDateTimeRange never changes it, so an untouched time gives
    // the start of the day.
    timeEdit = new QTimeEdit(QTime(0, 0, 0), group);
    timeEdit->setObjectName(QStringLiteral("cxTimeEdit%1").arg(n));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    // The grid is installed on the group box: dates on row 0, times on row 1, labels in column 0.
    auto* grid = new QGridLayout(group);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(dateEdit, 0, 1);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(timeEdit, 1, 1);
    return group;
}
} // namespace

TGetDateTimeRangeInputForm::TGetDateTimeRangeInputForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TGetDateTimeRangeInputForm"));
    setWindowTitle(QStringLiteral("Choose datetime range"));

    // The member pointers are assigned inside makeGroup through its reference parameters, so they
    // are valid once these calls return.
    GroupBox1 = makeGroup(QStringLiteral("GroupBox1"), QStringLiteral("วันที่เริ่มต้น"), 1, cxDateEdit1,
                          cxTimeEdit1, this);
    GroupBox2 = makeGroup(QStringLiteral("GroupBox2"), QStringLiteral("วันที่สิ้นสุด"), 2, cxDateEdit2,
                          cxTimeEdit2, this);

    cxButton1 = new QPushButton(QStringLiteral("ตกลง"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* groups = new QHBoxLayout;
    groups->addWidget(GroupBox1);
    groups->addWidget(GroupBox2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<std::pair<QDateTime, QDateTime>> AskDateTimeRange(QDate first, QDate second,
                                                                QWidget* parent)
{
    TGetDateTimeRangeInputForm dialog(parent ? parent : QApplication::activeWindow());
    // Only the dates come from the arguments; an invalid date leaves today in that editor.
    if (first.isValid())
        dialog.cxDateEdit1->setDate(first);
    if (second.isValid())
        dialog.cxDateEdit2->setDate(second);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    // Each QDateTime joins the date and time editors' values with the default local time spec.
    return std::pair{QDateTime(dialog.cxDateEdit1->date(), dialog.cxTimeEdit1->time()),
                     QDateTime(dialog.cxDateEdit2->date(), dialog.cxTimeEdit2->time())};
}

} // namespace galloran
