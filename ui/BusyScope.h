#pragma once
// A window at work: while one of its actions runs its statements, the query helpers'
// message pump keeps the window painting, but the user's clicks and keys aimed at that
// window are dropped, not queued, so no click can start a second action inside the
// running one (a print with the new ward's name and the old ward's list) or replay
// after it. The window shows the busy cursor meanwhile. Modal dialogs that the action
// opens (pick lists, message boxes, the preview) are windows of their own and take
// input as usual.
#include <QtGlobal>

class QWidget;

namespace galloran
{

class BusyScope
{
    Q_DISABLE_COPY_MOVE(BusyScope)
public:
    // `widget`: any widget of the window that is at work.
    explicit BusyScope(QWidget* widget);
    ~BusyScope();

    // Whether an action of the window holding `widget` is running.
    static bool isBusy(const QWidget* widget);

private:
    QWidget* m_window;
    int m_uncaught;
};

} // namespace galloran
