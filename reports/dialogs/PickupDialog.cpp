#include "reports/dialogs/PickupDialog.h"

#include "ui/ModalSeam.h"
#include "reports/dialogs/HeaderPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace galloran
{

TPickupDialog::TPickupDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TPickupDialog"));
    setWindowTitle(QStringLiteral("กรุณาเลือกรายการ"));

    JvNavPanelHeader1 = CreateHeaderPanel(QStringLiteral(" เลือกรายการ"), this);

    Label1 = new QLabel(QStringLiteral("เลือกรายการ"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    // Editable so that an answer outside the list (such as "ALL") can be typed; typed
    // text is never added to the list.
    dxPickEdit1 = new QComboBox(this);
    dxPickEdit1->setObjectName(QStringLiteral("dxPickEdit1"));
    dxPickEdit1->setEditable(true);
    dxPickEdit1->setInsertPolicy(QComboBox::NoInsert);
    dxPickEdit1->setMinimumWidth(260);
    Label1->setBuddy(dxPickEdit1);

    Button1 = new QPushButton(QStringLiteral("ตกลง"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->addWidget(Label1);
    body->addWidget(dxPickEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    dxPickEdit1->setFocus();
}

void TPickupDialog::setItems(const QStringList& items)
{
    dxPickEdit1->clear();
    dxPickEdit1->addItems(items);
    dxPickEdit1->setCurrentIndex(-1);
    dxPickEdit1->setEditText(QString());
}

QString TPickupDialog::text() const
{
    return dxPickEdit1->currentText();
}

std::optional<QString> PickOne(const QStringList& items, QWidget* parent)
{
    TPickupDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setItems(items);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace galloran
