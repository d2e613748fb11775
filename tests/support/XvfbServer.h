#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>

// A private Xvfb for one test: started with -noreset (so the gamma ramp survives the
// last client's disconnect) on a display number the server picks itself (-displayfd),
// killed when the object goes.
class XvfbServer
{
public:
    explicit XvfbServer(QSize screen = QSize(640, 480));
    ~XvfbServer();

    bool isRunning() const { return !m_displayName.isEmpty(); }
    // ":N", or empty when the server did not come up.
    QByteArray displayName() const { return m_displayName; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QByteArray m_displayName;
    QString m_error;
};
