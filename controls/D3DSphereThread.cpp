/*
 * Spins the sphere from a timer on the GUI thread: each timeout calls the sphere's Tick, then
 * emits ticked. Resume, Suspend and SetSphereVisible each set one flag and go through refresh,
 * which runs the timer only while resumed and visible.
 */
#include "D3DSphereThread.h"

#include "D3DSphere.h"

TD3DSphereThread::TD3DSphereThread(TD3DSphere *sphere, int intervalMs)
    : QObject(sphere)
    , m_sphere(sphere)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The QPointer reads null once the sphere is destroyed, so a late timeout does nothing.
        if (!m_sphere)
            return;
        m_sphere->Tick();
        emit ticked();
    });
}

TD3DSphereThread::~TD3DSphereThread()
{
    m_timer.stop();
}

void TD3DSphereThread::Resume()
{
    m_suspended = false;
    refresh();
}

void TD3DSphereThread::Suspend()
{
    m_suspended = true;
    refresh();
}

void TD3DSphereThread::SetSphereVisible(bool visible)
{
    m_visible = visible;
    refresh();
}

void TD3DSphereThread::refresh()
{
    const bool run = !m_suspended && m_visible;
    // Starting only an inactive timer leaves a running one on its current interval, since start()
    // on an active QTimer restarts it.
    if (run && !m_timer.isActive())
        m_timer.start();
    else if (!run)
        m_timer.stop();
}
