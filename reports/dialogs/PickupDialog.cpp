/*
 * Offers one choice from a list in an editable combo box with OK and Cancel, under a header that
 * may name a subject. PickOne builds the dialog and fills it with setItems. It then runs the
 * dialog through ExecModal and returns the combo text only when the result is Accepted.
 * PickupSubject is a scope guard over one function-local static string: its constructor saves the
 * old value and installs the new one, and its destructor puts the old one back, so nested guards
 * unwind in reverse order. The dialog reads the subject once, in its constructor, so a guard must
 * be alive when the dialog is created.
 */
#include "reports/dialogs/PickupDialog.h"

#include "reports/dialogs/HeaderPanel.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

    const QString subject = PickupSubject::current();
    // An empty subject leaves the bare caption; otherwise one space separates the caption and the
    // subject.
    JvNavPanelHeader1 = CreateHeaderPanel(
        QStringLiteral(" เลือกรายการ") + (subject.isEmpty() ? QString() : u' ' + subject), this);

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
    // The filter is installed on the line edit rather than the combo box because the line edit is
    // the widget that receives the key presses.
    dxPickEdit1->lineEdit()->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("ตกลง"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Without this, Cancel would become the default while focused and Enter on it would cancel
    // instead of confirming.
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
    // SetFixedSize fixes the dialog at its layout's size hint, which goes with the fixed-size
    // window hint passed to QDialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    dxPickEdit1->setFocus();
}

void TPickupDialog::setItems(const QStringList& items)
{
    dxPickEdit1->clear();
    dxPickEdit1->addItems(items);
    // Without the reset, addItems would select the first entry; with it, OK pressed before any
    // choice returns empty text.
    dxPickEdit1->setCurrentIndex(-1);
    dxPickEdit1->setEditText(QString());
}

bool TPickupDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the box answers with what the box shows, also when the typed prefix has
    // just been completed to an entry (the completion alone would keep the dialog open).
    if (watched == dxPickEdit1->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // MatchFixedString compares without case, so typing "all" when the list holds "ALL"
            // selects that entry and text() returns the list's spelling; typed text with no match
            // is left as it is.
            const int item =
                dxPickEdit1->findText(dxPickEdit1->currentText(), Qt::MatchFixedString);
            if (item >= 0)
                dxPickEdit1->setCurrentIndex(item); // the entry as the list writes it
            Button1->click();
            // Returning true consumes the key, so the combo box never handles the same Enter a
            // second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TPickupDialog::text() const
{
    return dxPickEdit1->currentText();
}

namespace
{
QString& currentSubject()
{
    static QString subject;
    return subject;
}
} // namespace

PickupSubject::PickupSubject(const QString& subject) : m_previous(currentSubject())
{
    currentSubject() = subject;
}

PickupSubject::~PickupSubject()
{
    currentSubject() = m_previous;
}

QString PickupSubject::current()
{
    return currentSubject();
}

std::optional<QString> PickOne(const QStringList& items, QWidget* parent)
{
    // With no parent given, the active window is used; if there is none, the dialog is created
    // without a parent.
    TPickupDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setItems(items);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace galloran
