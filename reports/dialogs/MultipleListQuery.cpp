/*
 * Builds a list of check boxes and reports which rows the user ticked. AskMultiple creates the
 * form on the stack and fills it with setItems. It then runs the form modally through ExecModal
 * and reads checkedItems. The list widget is the only state shared between filling and reading, so
 * the dialog's result code plays no part in what is returned.
 */
#include "reports/dialogs/MultipleListQuery.h"

#include "reports/dialogs/HeaderPanel.h"
#include "ui/ModalSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace galloran
{

TMultipleListQueryForm::TMultipleListQueryForm(QWidget* parent) : QDialog(parent)
{
    // AskMultiple creates it without a parent, so Qt centres it on the screen.
    setObjectName(QStringLiteral("TMultipleListQueryForm"));
    setWindowTitle(QStringLiteral("Multiple list"));
    setSizeGripEnabled(true);
    resize(320, 400);

    JvNavPanelHeader1 = CreateHeaderPanel(QStringLiteral(" เลือกรายการ"), this);

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));

    cxButton1 = new QPushButton(QStringLiteral("ตกลง"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // Only closes: the result is not marked OK, and nobody reads it.
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(ListBox);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(JvNavPanelHeader1);
    layout->addLayout(body);
}

void TMultipleListQueryForm::setItems(const QStringList& items)
{
    // Clearing first means a second call replaces the offer instead of appending to it; the new
    // items are owned by ListBox and deleted with it.
    ListBox->clear();
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, ListBox);
        // ItemIsUserCheckable lets a click toggle the box, and setting an explicit check state is
        // what makes the box appear.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList TMultipleListQueryForm::checkedItems() const
{
    QStringList checked;
    // Walks the rows by index so the result keeps list order; an entry listed twice and checked
    // twice appears twice, and an empty list gives an empty result.
    for (int i = 0; i < ListBox->count(); ++i) {
        if (ListBox->item(i)->checkState() == Qt::Checked)
            checked << ListBox->item(i)->text();
    }
    return checked;
}

QStringList AskMultiple(const QStringList& items)
{
    TMultipleListQueryForm dialog;
    dialog.setItems(items);
    ExecModal(&dialog);
    // Read after ExecModal returns but before the stack-allocated dialog is destroyed at the end
    // of the function.
    return dialog.checkedItems();
}

} // namespace galloran
