/*
 * Builds the date-range dialog in code and runs it. The constructor creates a caption strip, two
 * labelled Thai date editors and OK and Cancel buttons tied to accept and reject, then fixes the
 * dialog at its laid-out size. AskDateRange puts the given dates into the editors, shows the
 * dialog through ExecModal, and reads both dates back only when the dialog is accepted.
 */
#include "reports/dialogs/GetDateRangeInput.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "reports/dialogs/HeaderPanel.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace galloran
{

namespace
{
QDateEdit* makeDateEdit(const QString& name, QWidget* parent)
{
    // The editor is a ThaiDateEdit handed back as its QDateEdit base; it opens on today, which
    // stays when AskDateRange gets no valid date.
    auto* edit = new ThaiDateEdit(parent);
    edit->setDate(Today());
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return edit;
}
} // namespace

TGetDateRangeInputForm::TGetDateRangeInputForm(QWidget* parent)
    // Title bar without any border icons: no close box, no system menu.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TGetDateRangeInputForm"));
    setWindowTitle(QStringLiteral("Choose Date"));
    QPalette pal = palette();
    // Setting the Window role alone is not enough; setAutoFillBackground makes the dialog paint
    // that colour behind its children.
    pal.setColor(QPalette::Window, QColor(234, 233, 215));
    setPalette(pal);
    setAutoFillBackground(true);

    JvNavPanelHeader1 = CreateHeaderPanel(QStringLiteral(" เลือกช่วงวันที่"), this);

    Label1 = new QLabel(QStringLiteral("ช่วงวันที่"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    dxDateEdit1 = makeDateEdit(QStringLiteral("dxDateEdit1"), this);
    Label2 = new QLabel(QStringLiteral("ถึง"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    dxDateEdit2 = makeDateEdit(QStringLiteral("dxDateEdit2"), this);

    SeSkinButton1 = new QPushButton(QStringLiteral("ตกลง"), this);
    SeSkinButton1->setObjectName(QStringLiteral("SeSkinButton1"));
    SeSkinButton2 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    SeSkinButton2->setObjectName(QStringLiteral("SeSkinButton2"));
    // With no close box, the buttons are the ways out; Escape still rejects, as in any QDialog.
    connect(SeSkinButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(SeSkinButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* dates = new QHBoxLayout;
    dates->addWidget(Label1);
    dates->addWidget(dxDateEdit1);
    dates->addWidget(Label2);
    dates->addWidget(dxDateEdit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SeSkinButton1);
    buttons->addWidget(SeSkinButton2);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->addLayout(dates);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    // Zero outer margins let the caption strip span the full width; the body layout carries its
    // own margins instead.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addLayout(body);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<std::pair<QDate, QDate>> AskDateRange(QDate first, QDate second, QWidget* parent)
{
    // Without a parent the active window is used, which may be null when no window is active.
    TGetDateRangeInputForm dialog(parent ? parent : QApplication::activeWindow());
    if (first.isValid())
        dialog.dxDateEdit1->setDate(first);
    if (second.isValid())
        dialog.dxDateEdit2->setDate(second);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    // Both dates are read after the dialog is accepted, as the user left them; their order is not
    // compared.
    return std::pair{dialog.dxDateEdit1->date(), dialog.dxDateEdit2->date()};
}

} // namespace galloran
