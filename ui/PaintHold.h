#pragma once
// A widget that does not paint while a handler changes what it shows in several steps
// (new rows, then new columns, then row marks): the query helpers' message pump runs
// before every statement and would paint each intermediate state. The widget paints
// once, with the final state, when the outermost hold ends (also when the handler
// throws). Other widgets of the window (the counts) keep painting in the pump.
#include <QPointer>
#include <QWidget>

namespace galloran
{

class PaintHold
{
    Q_DISABLE_COPY_MOVE(PaintHold)
public:
    explicit PaintHold(QWidget* widget)
        : m_widget(widget), m_release(widget && widget->updatesEnabled())
    {
        if (m_release)
            widget->setUpdatesEnabled(false);
    }
    ~PaintHold()
    {
        // Enabling again schedules one update of the whole widget.
        if (m_release && m_widget)
            m_widget->setUpdatesEnabled(true);
    }

private:
    QPointer<QWidget> m_widget;
    bool m_release; // false for a nested hold: the outer one releases
};

} // namespace galloran
