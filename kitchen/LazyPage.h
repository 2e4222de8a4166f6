#pragma once
// A tab page whose content is built the first time the page is shown. The window has
// tabs that most sessions never open (all wards, menu, production); building each at
// start-up cost as much as the board's own first paint.
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace galloran
{

class LazyPage : public QWidget
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    LazyPage(Factory factory, QWidget* parent) : QWidget(parent), m_factory(std::move(factory))
    {
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
    }

    // The page's content, built now if it was not yet.
    QWidget* content()
    {
        if (!m_content) {
            m_content = m_factory(this);
            m_factory = nullptr;
            layout()->addWidget(m_content);
            if (isVisible())
                m_content->show();
        }
        return m_content;
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        content(); // shown with the page

    }

private:
    Factory m_factory;
    QWidget* m_content = nullptr;
};

} // namespace galloran
