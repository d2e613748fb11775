/*
 * Runs a throw-away PostgreSQL server for tests. start() runs initdb into a fresh folder under
 * /tmp; startFromTemplate() instead copies a data folder built once per user and key. Both then
 * call configure() to write authentication and settings, and launch() to start pg_ctl and a
 * detached shell watchdog. Server programs run as the postgres account when the process is root.
 * SQL goes through psql as the superuser over the Unix socket. stop(), also called from the
 * destructor, stops the server at once, ends the watchdog and removes the folder.
 */
#include "PostgresCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace tw::test {

namespace {

// Bound for each start and finish wait on a child process.
constexpr int kCommandTimeoutMs = 120'000;

bool isRoot()
{
    return ::geteuid() == 0;
}

// LC_ALL=C gives the server tools one locale, whatever the caller's is.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A developer's own libpq settings must not redirect the harness.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("PG")))
            env.remove(key);
    }
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

// Returns the last 2000 bytes of the log, or an empty string if it cannot be read.
QString tail(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000));
}

} // namespace

PostgresCluster::PostgresCluster() = default;

PostgresCluster::~PostgresCluster()
{
    stop();
}

// TW_PG_BINDIR wins when it is set and not empty; otherwise the fixed path is used.
QString PostgresCluster::binDir()
{
    const QString fromEnv = qEnvironmentVariable("TW_PG_BINDIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStringLiteral("/usr/lib/postgresql/15/bin");
}

QString PostgresCluster::host() const
{
    return m_socketDir;
}

// The socket file name libpq looks for; for example, a port of 5432 gives <folder>/.s.PGSQL.5432.
QString PostgresCluster::socketPath() const
{
    return QStringLiteral("%1/.s.PGSQL.%2").arg(m_socketDir).arg(m_port);
}

// Needs m_dir, which gives the working folder, and a non-null `error`. Under root the program runs
// through runuser as postgres; otherwise it runs directly. Any failure to start, to finish within
// 120 s, or to exit normally with code 0 fills `error` with the program, errorString and merged
// output.
bool PostgresCluster::runAsServerUser(const QString &program, const QStringList &args,
                                      QString *error) const
{
    QProcess p;
    p.setProcessEnvironment(cleanEnvironment());
    p.setWorkingDirectory(m_dir->path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = binDir() + QLatin1Char('/') + program;
    if (isRoot()) {
        QStringList all{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe};
        all += args;
        p.start(QStringLiteral("runuser"), all);
    } else {
        p.start(exe, args);
    }
    if (!p.waitForStarted(kCommandTimeoutMs) || !p.waitForFinished(kCommandTimeoutMs)
        || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed (%2): %3")
                     .arg(program, p.errorString(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// Under root only the top folder is handed to postgres, so that initdb or cp, running as that
// account, can create data inside it. The folder is deleted when m_dir is reset.
bool PostgresCluster::makeFolder(QString *error)
{
    // Directly under the system temporary folder: the server account must be able to
    // reach it, and a socket path must stay short.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tw-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        *error = QStringLiteral("cannot create the cluster folder: %1").arg(m_dir->errorString());
        return false;
    }
    if (isRoot()) {
        const passwd *pw = ::getpwnam("postgres");
        if (!pw) {
            *error = QStringLiteral("running as root but there is no \"postgres\" account");
            return false;
        }
        if (::chown(QFile::encodeName(m_dir->path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            *error = QStringLiteral("cannot hand the cluster folder to \"postgres\"");
            return false;
        }
    }
    m_socketDir = m_dir->path();
    m_dataDir = m_dir->filePath(QStringLiteral("data"));
    return true;
}

// Must run after the data folder exists, from initdb or a copy. pg_hba.conf is replaced outright,
// while postgresql.conf is appended to.
bool PostgresCluster::configure(QString *error)
{
    // Only the superuser is trusted (the harness's own psql); every other role must
    // give its password, so the code under test really sends one.
    {
        QFile hba(m_dataDir + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write pg_hba.conf");
            return false;
        }
        hba.write("local all postgres trust\n"
                  "local all all scram-sha-256\n");
    }
    QFile conf(m_dataDir + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot write postgresql.conf");
        return false;
    }
    // A throw-away cluster: no TCP, no durability. A copied cluster's later lines
    // override those of the cluster it was copied from.
    conf.write(QStringLiteral("\nlisten_addresses = ''\n"
                              "unix_socket_directories = '%1'\n"
                              "port = %2\n"
                              "fsync = off\n"
                              "synchronous_commit = off\n"
                              "full_page_writes = off\n"
                              "max_connections = 30\n"
                              "shared_buffers = 32MB\n"
                              // Containers often give /dev/shm only 64 MB.
                              "max_parallel_workers_per_gather = 0\n")
                   .arg(m_socketDir)
                   .arg(m_port)
                   .toUtf8());
    return true;
}

// pg_ctl -w waits up to 60 s for the server to start; on failure, `error` ends with the tail of
// the server log. m_running is set only on success.
bool PostgresCluster::launch(QString *error)
{
    const QString log = m_dir->filePath(QStringLiteral("server.log"));
    if (!runAsServerUser(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), m_dataDir, QStringLiteral("-l"), log,
                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                          QStringLiteral("start")},
                         error)) {
        *error += QStringLiteral("\nserver log:\n") + tail(log);
        return false;
    }
    m_running = true;
    startWatchdog();
    return true;
}

// Does nothing when the cluster already runs. The initdb check comes first, so a missing
// installation gives its own message. initdb sets trust authentication, which configure() then
// replaces.
bool PostgresCluster::start(QString *error)
{
    if (m_running)
        return true;
    if (!QFileInfo(binDir() + QStringLiteral("/initdb")).isExecutable()) {
        *error = QStringLiteral("PostgreSQL server programs not found in %1").arg(binDir());
        return false;
    }
    if (!makeFolder(error))
        return false;
    if (!runAsServerUser(QStringLiteral("initdb"),
                         {QStringLiteral("-D"), m_dataDir, QStringLiteral("-U"), superuser(),
                          QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                          QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                          QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                         error))
        return false;
    return configure(error) && launch(error);
}

bool PostgresCluster::startFromTemplate(const QByteArray &key, const std::function<bool(PostgresCluster &, QString *)> &fill,
                                        QString *error)
{
    if (m_running)
        return true;
    // One template per effective user id and key.
    const QString made = QStringLiteral("/tmp/tw-pg-template-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(key));
    if (!QFileInfo::exists(made + QStringLiteral("/data/PG_VERSION"))) {
        // Made whole beside its place and moved there in one step: a process that
        // finds it finds it complete. Two processes may both make it; one keeps its own.
        PostgresCluster maker;
        // The maker is a full cluster in its own folder, and fill loads it. If either step fails,
        // the maker's destructor stops it and removes its folder.
        if (!maker.start(error) || !fill(maker, error))
            return false;
        // Stopped whole: a copy starts without recovering anything.
        maker.halt(QStringLiteral("fast"));
        // The staging name ends in this process's id, so two processes making the same template at
        // once use different folders.
        const QString staging = QStringLiteral("%1.%2").arg(made).arg(QCoreApplication::applicationPid());
        if (!QDir().mkpath(staging)
            || ::rename(QFile::encodeName(maker.m_dataDir).constData(),
                        QFile::encodeName(staging + QStringLiteral("/data")).constData())
                != 0) {
            *error = QStringLiteral("cannot keep the cluster made as %1").arg(staging);
            return false;
        }
        // The data has moved to staging, so dropping the maker's folder leaves it intact. halt()
        // already cleared m_running and ended the watchdog, so the destructor stops nothing.
        maker.m_dir.reset();
        // Renaming a folder onto an existing non-empty one fails. So when another process put its
        // template in place first, this one's copy is removed and the other's is used.
        if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(made).constData()) != 0)
            QDir(staging).removeRecursively();
    }
    if (!makeFolder(error))
        return false;
    // Under root, cp runs as postgres, so the copied files belong to the server account; -a keeps
    // their modes.
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args{QStringLiteral("-a"), made + QStringLiteral("/data"), m_dataDir};
    if (isRoot())
        copy.start(QStringLiteral("runuser"),
                   QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), QStringLiteral("cp")}
                       + args);
    else
        copy.start(QStringLiteral("cp"), args);
    if (!copy.waitForFinished(kCommandTimeoutMs) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        *error = QStringLiteral("cannot copy the cluster %1: %2").arg(made, QString::fromLocal8Bit(copy.readAll()));
        return false;
    }
    // configure() appends this cluster's socket folder and port after the template's lines, so
    // they take precedence.
    return configure(error) && launch(error);
}

// $0 is the name "tw-pg-watchdog", $1 this process id, $2 the bin folder, $3 the data folder and
// $4 the cluster folder. The script checks with kill -0 once a second whether this process is
// still alive.
void PostgresCluster::startWatchdog()
{
    // Stops the server and removes its folder once this process is gone, so that a
    // test killed by a timeout leaves no server behind.
    const QString script = QStringLiteral(
        "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; "
        "if [ \"$(id -u)\" = 0 ]; then runuser -u postgres -- \"$2/pg_ctl\" -D \"$3\" -m immediate stop; "
        "else \"$2/pg_ctl\" -D \"$3\" -m immediate stop; fi; rm -rf \"$4\"");
    QProcess watchdog;
    watchdog.setProgram(QStringLiteral("/bin/sh"));
    watchdog.setArguments({QStringLiteral("-c"), script, QStringLiteral("tw-pg-watchdog"),
                           QString::number(QCoreApplication::applicationPid()), binDir(),
                           m_dataDir, m_dir->path()});
    watchdog.setStandardInputFile(QProcess::nullDevice());
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    watchdog.setProcessEnvironment(cleanEnvironment());
    // The pid is kept so that halt() can end the watchdog.
    watchdog.startDetached(&m_watchdogPid);
}

// Immediate mode stops the server without a clean shutdown; resetting m_dir then deletes the whole
// folder.
void PostgresCluster::stop()
{
    halt(QStringLiteral("immediate"));
    m_dir.reset();
}

// `mode` is passed to pg_ctl -m, and any stop error is ignored. Ending the watchdog keeps it from
// later stopping the server or deleting a folder that is still in use.
void PostgresCluster::halt(const QString &mode)
{
    if (m_running) {
        QString ignored;
        runAsServerUser(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), m_dataDir, QStringLiteral("-m"), mode, QStringLiteral("-w"),
                         QStringLiteral("stop")},
                        &ignored);
        m_running = false;
    }
    if (m_watchdogPid > 0) {
        ::kill(static_cast<pid_t>(m_watchdogPid), SIGTERM);
        m_watchdogPid = 0;
    }
}

// -X skips psqlrc, -A and -t give unaligned rows only, and ON_ERROR_STOP makes the first failing
// statement end psql with a non-zero exit. -f - reads the SQL from standard input. `output` gets
// standard output only, and `error` gets standard error.
bool PostgresCluster::querySql(const QString &database, const QByteArray &sql,
                               QByteArray *output, QString *error) const
{
    if (!m_running) {
        *error = QStringLiteral("the cluster is not running");
        return false;
    }
    QProcess p;
    p.setProcessEnvironment(cleanEnvironment());
    p.start(binDir() + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(),
             QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), superuser(),
             QStringLiteral("-d"), database, QStringLiteral("-f"), QStringLiteral("-")});
    if (!p.waitForStarted(kCommandTimeoutMs)) {
        *error = QStringLiteral("psql did not start: %1").arg(p.errorString());
        return false;
    }
    // Closing standard input gives psql the end of its script, so it can finish.
    p.write(sql);
    p.closeWriteChannel();
    if (!p.waitForFinished(kCommandTimeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        *error = QStringLiteral("psql failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

bool PostgresCluster::runSql(const QString &database, const QByteArray &sql, QString *error) const
{
    return querySql(database, sql, nullptr, error);
}

bool PostgresCluster::runSqlFile(const QString &database, const QString &path, QString *error) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    // A failure message is prefixed with the file's path.
    if (!runSql(database, f.readAll(), error)) {
        *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

} // namespace tw::test
