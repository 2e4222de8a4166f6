#include "ui/ModalSeam.h"

#include "data/Notify.h"

#include <QApplication>
#include <QDialog>
#include <deque>

namespace galloran
{

namespace
{
struct Responders {
    std::deque<ModalResponder> queue;
    ModalResponder fallback;
};
Responders& responders()
{
    static Responders r;
    return r;
}
} // namespace

int ExecModal(QDialog* dialog)
{
    auto& r = responders();
    if (!r.queue.empty()) {
        ModalResponder next = std::move(r.queue.front());
        r.queue.pop_front();
        return next(dialog);
    }
    if (r.fallback)
        return r.fallback(dialog);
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
    return static_cast<QMessageBox::StandardButton>(ExecModal(&box));
}

void PushModalResponder(ModalResponder responder)
{
    responders().queue.push_back(std::move(responder));
}

void SetFallbackModalResponder(ModalResponder responder)
{
    responders().fallback = std::move(responder);
}

void ClearModalResponders()
{
    responders().queue.clear();
}

bool HasQueuedModalResponders()
{
    return !responders().queue.empty();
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
    MessageBox(nullptr, QMessageBox::Critical, QString(),
               text.trimmed().isEmpty()
                   ? QStringLiteral("The action failed without a message. Check the database "
                                    "connection (F1 opens the connection settings).")
                   : text);
}

} // namespace galloran
