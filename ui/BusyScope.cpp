#include "ui/BusyScope.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace galloran
{

namespace
{

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Depth of the running actions per window.
QHash<const QWidget*, int>& busyWindows()
{
    static QHash<const QWidget*, int> windows;
    return windows;
}

class InputDropper : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()) || !watched->isWidgetType())
            return false;
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        return busyWindows().contains(window);
    }
};

InputDropper* dropper()
{
    static InputDropper* d = nullptr;
    if (!d && qApp) {
        d = new InputDropper;
        d->setParent(qApp);
        qApp->installEventFilter(d);
    }
    return d;
}

} // namespace

BusyScope::BusyScope(QWidget* widget)
    : m_window(widget ? widget->window() : nullptr), m_uncaught(std::uncaught_exceptions())
{
    if (!m_window || !dropper())
        return;
    if (busyWindows()[m_window]++ == 0)
        m_window->setCursor(Qt::WaitCursor);
}

BusyScope::~BusyScope()
{
    if (!m_window || !busyWindows().contains(m_window))
        return;
    if (busyWindows()[m_window] == 1) {
        // Clicks made while the last statement ran are still queued: let them arrive
        // while the window is still at work, so they are dropped like the others
        // instead of starting an action after this one. Not while an error is on its
        // way out (the handlers this runs must not meet an exception in flight).
        if (std::uncaught_exceptions() == m_uncaught) {
            try {
                QCoreApplication::processEvents();
            } catch (...) {
                // A handler's own error; this action has ended either way.
            }
        }
        busyWindows().remove(m_window);
        m_window->unsetCursor();
    } else {
        --busyWindows()[m_window];
    }
}

bool BusyScope::isBusy(const QWidget* widget)
{
    return widget && busyWindows().contains(widget->window());
}

} // namespace galloran
