#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TD3DSphere;

// The ticker that spins a sphere: a timer on the GUI thread, every 10 ms while it is
// resumed and the sphere is visible. It belongs to its sphere and goes with it, so no
// tick reaches a sphere being destroyed.
class TD3DSphereThread : public QObject
{
    Q_OBJECT

public:
    explicit TD3DSphereThread(TD3DSphere *sphere, int intervalMs = 10);
    ~TD3DSphereThread() override;

    void Resume();
    void Suspend();
    bool Suspended() const noexcept { return m_suspended; }
    // Ticks pause while the sphere is hidden.
    void SetSphereVisible(bool visible);
    bool IsTicking() const { return m_timer.isActive(); }
    int Interval() const { return m_timer.interval(); }

signals:
    void ticked();

private:
    void refresh();

    QPointer<TD3DSphere> m_sphere;
    QTimer m_timer;
    bool m_suspended = true;
    bool m_visible = false;
};
