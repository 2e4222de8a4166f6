/*
 * Routes every modal dialog and message box through ExecModal(). ExecModal() hands the dialog
 * first to the oldest queued responder, then to the fallback responder if one is set, and only
 * otherwise runs the dialog's own event loop. The queue and the fallback live in SeamSlot statics.
 * MessageBox(), the ShowMessage handler and both error boxes all end in ExecModal().
 */
#include "ui/ModalSeam.h"

#include "data/Error.h"
#include "data/Notify.h"
#include "ui/ErrorTexts.h"

#include <QApplication>
#include <QDialog>
#include <deque>

namespace galloran
{

namespace
{
std::deque<ModalResponder>& queued()
{
    static SeamSlot<std::deque<ModalResponder>> q;
    return q.get();
}
ModalResponder& fallback()
{
    static SeamSlot<ModalResponder> f;
    return f.get();
}
} // namespace

int ExecModal(QDialog* dialog)
{
    auto& queue = queued();
    if (!queue.empty()) {
        // Each queued responder answers one dialog and is removed before it runs, so a dialog it
        // opens goes to the next responder in line.
        ModalResponder next = std::move(queue.front());
        queue.pop_front();
        return next(dialog);
    }
    if (const ModalResponder& f = fallback())
        return f(dialog);
    return dialog->exec();
}

QMessageBox::StandardButton MessageBox(QWidget* parent, QMessageBox::Icon icon,
                                       const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons)
{
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, text, buttons,
                    parent);
    box.setObjectName(QStringLiteral("galloranMessageBox"));
    // Whatever integer the responder or exec() returns is taken as the pressed standard button.
    return static_cast<QMessageBox::StandardButton>(ExecModal(&box));
}

void PushModalResponder(ModalResponder responder)
{
    queued().push_back(std::move(responder));
}

void SetFallbackModalResponder(ModalResponder responder)
{
    fallback() = std::move(responder);
}

void ClearModalResponders()
{
    // Only the queue is cleared; the fallback stays until it is replaced.
    queued().clear();
}

bool HasQueuedModalResponders()
{
    return !queued().empty();
}

void InstallMessageBoxHandler()
{
    SetMessageHandler([](MessageKind kind, const QString& text) {
        const auto icon = kind == MessageKind::Error     ? QMessageBox::Critical
                          : kind == MessageKind::Warning ? QMessageBox::Warning
                                                         : QMessageBox::Information;
        MessageBox(nullptr, icon, QString(), text);
    });
}

void ShowErrorBox(const QString& text)
{
    // An error without a text still tells the user something happened and what to try.
    MessageBox(nullptr, QMessageBox::Critical, QString(), WindowErrorText(Error(text)));
}

void ShowErrorBox(const std::exception& e)
{
    MessageBox(nullptr, QMessageBox::Critical, QString(), WindowErrorText(e));
}

} // namespace galloran
