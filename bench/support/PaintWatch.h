#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

// Whether a widget painted, since the last reset, while `ready` held.
namespace tw::bench {

class TPaintWatch : public QObject
{
public:
    TPaintWatch(QWidget *widget, std::function<bool()> ready)
        : m_ready(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    void reset() { m_painted = false; }
    bool painted() const { return m_painted; }
    // Resets, then turns the event loop until such a paint.
    void wait()
    {
        reset();
        while (!m_painted)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_ready())
            m_painted = true;
        return false;
    }

private:
    std::function<bool()> m_ready;
    bool m_painted = false;
};

} // namespace tw::bench
