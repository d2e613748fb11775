/*
 * Starts a private cupsd on a Unix socket in a temporary folder from two configuration files
 * written there, then points CUPS_SERVER and libcups at that socket and polls lpstat until the
 * scheduler answers. The command-line helpers (lpadmin, cupsreject, lpstat) go through run(),
 * which gives each child CUPS_SERVER set to the socket and records any failure in m_error.
 * jobAttributes() instead sends IPP requests through libcups on the default connection. stop(),
 * called from the destructor and from a failed start, ends the process and puts back the previous
 * CUPS_SERVER.
 */
#include "CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace tw::test {

namespace {

// Succeeds only if the file opens and every byte is written; a short write counts as failure.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Each early return leaves m_running false and m_error saying why; m_error is cleared only once
// lpstat reports the scheduler running.
TCupsServer::TCupsServer()
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFileInfo(cupsd).isExecutable()) {
        m_error = QStringLiteral("cupsd is not installed");
        return;
    }
    // Short: the socket's path must fit a Unix socket address.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/cups-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = m_dir->errorString();
        return;
    }
    const QString root = m_dir->path();
    // The scheduler's helpers run as the lp account and must reach the spool.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // Creates the spool, cache, state, temp and log folders that cups-files.conf below names,
    // before cupsd starts.
    for (const char *folder : {"spool", "cache", "state", "tmp", "log"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
    const QByteArray r = root.toLocal8Bit();
    // cupsd.conf makes the scheduler listen only on the socket in the folder, with no browsing, no
    // web interface and no authentication. cups-files.conf puts every root, cache, state, temp and
    // log path inside the folder, while ServerBin and DataDir stay the system ones.
    const bool written = writeText(root + QStringLiteral("/cupsd.conf"),
                                   "Listen " + r + "/cups.sock\n"
                                   "LogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        && writeText(root + QStringLiteral("/cups-files.conf"),
                     "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r + "/cache\nStateDir " + r
                         + "/state\nTempDir " + r + "/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                           "AccessLog " + r + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r
                         + "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
    if (!written) {
        m_error = QStringLiteral("cannot write the scheduler's configuration");
        return;
    }

    // Merged channels let the failure message below include everything cupsd printed; -f keeps
    // cupsd in the foreground, so this QProcess owns it.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // Ends with the test process, also when that one is killed.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                          QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(10000)) {
        m_error = m_cupsd.errorString();
        return;
    }
    // The old value, and whether there was one, are kept so that stop() can restore or unset it.
    // m_running is set before the readiness wait, so a stop() after a timeout also restores the
    // environment.
    m_hadPreviousServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
    // libcups keeps the server it first used per thread: name ours explicitly.
    cupsSetServer(socketPath().toLocal8Bit().constData());
    m_running = true;

    // Polls every 50 ms for up to 30 s: the socket file must exist and lpstat -r must start with
    // "scheduler is running". A cupsd that exits early ends the wait at once.
    const QDeadlineTimer deadline(30000);
    const auto ready = [this] {
        QByteArray answer;
        return QFile::exists(socketPath()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &answer)
            && answer.startsWith("scheduler is running");
    };
    while (!ready()) {
        if (deadline.hasExpired() || m_cupsd.state() != QProcess::Running) {
            m_error = QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(m_cupsd.readAll());
            stop();
            return;
        }
        QThread::msleep(50);
    }
    // Each failed lpstat poll during the wait left its message in m_error through run().
    m_error.clear();
}

TCupsServer::~TCupsServer()
{
    stop();
}

// Asks cupsd to terminate, and kills it after 10 s. A second call does nothing more, because the
// process is no longer running and m_running is false.
void TCupsServer::stop()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    // Undone only if the constructor got as far as changing CUPS_SERVER; cupsSetServer(nullptr)
    // returns libcups to its default server lookup.
    if (m_running) {
        if (m_hadPreviousServer)
            qputenv("CUPS_SERVER", m_previousServer);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    m_running = false;
}

QString TCupsServer::socketPath() const
{
    // Empty when the constructor stopped before it created the folder.
    return m_dir ? m_dir->path() + QStringLiteral("/cups.sock") : QString();
}

// Starts the program with the system environment plus CUPS_SERVER pointing at the socket, and
// waits up to 30 s. It succeeds only on a normal exit with code 0. The merged output goes to
// `output` either way; on failure, m_error gets the command line followed by that output.
bool TCupsServer::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    const QByteArray text = process.readAll();
    if (output)
        *output = text;
    if (!ok)
        m_error = program + u' ' + arguments.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(text);
    return ok;
}

bool TCupsServer::addQueue(const QString &name)
{
    return run(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file:///dev/null")});
}

bool TCupsServer::rejectJobs(const QString &name)
{
    return run(QStringLiteral("cupsreject"), {name});
}

bool TCupsServer::removeQueue(const QString &name)
{
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// lpstat -W all -o prints one line per job, pending or completed, so the newline count is the job
// count (three jobs give three lines, so 3); -1 when lpstat fails.
int TCupsServer::jobCount(const QString &name)
{
    QByteArray output;
    if (!run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), name},
             &output))
        return -1;
    return int(output.count('\n'));
}

// Gets the queue's job ids through cupsGetJobs2, for all jobs of any user, and sorts them in
// ascending order. For each id it sends a Get-Job-Attributes request naming the printer URI, the
// job id and the current user.
QList<QMap<QByteArray, QByteArray>> TCupsServer::jobAttributes(const QString &name)
{
    QList<QMap<QByteArray, QByteArray>> result;
    cups_job_t *jobs = nullptr;
    const QByteArray queue = name.toLocal8Bit();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << jobs[i].id;
    // The ids are copied out first, because the job array is freed here.
    cupsFreeJobs(count, jobs);
    std::sort(ids.begin(), ids.end());
    const QByteArray uri = "ipp://localhost/printers/" + queue;
    for (const int id : ids) {
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        QMap<QByteArray, QByteArray> attributes;
        // Keeps only named attributes of the job group. Each value is rendered by
        // ippAttributeString into a 1024-byte buffer, so longer values are cut short.
        for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a))
                continue;
            char text[1024];
            ippAttributeString(a, text, sizeof text);
            attributes.insert(ippGetName(a), text);
        }
        ippDelete(response);
        result << attributes;
    }
    return result;
}

} // namespace tw::test
