/*
 * Starts a private Xvfb found on the PATH and learns its display number from what the server
 * writes on standard output. On any failure it sets the error and leaves the display name empty,
 * so isRunning reports false. The destructor asks a running server to end, then kills it if it has
 * not ended within five seconds.
 */
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XvfbServer::XvfbServer(QSize screen)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is read, and it carries nothing but the display number.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                              QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("Xvfb did not start");
        return;
    }
    // The server writes its display number once it accepts connections.
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    while (!output.contains('\n') && !deadline.hasExpired()) {
        // The loop stops early when no output comes before the deadline or the server exits.
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    const QByteArray number = output.trimmed();
    bool ok = false;
    // The number only has to parse: output "5\n" trims to "5" and gives ":5".
    number.toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb gave no display number");
        return;
    }
    m_displayName = ':' + number;
}

XvfbServer::~XvfbServer()
{
    // Nothing to end when Xvfb was never found, failed to start or has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
