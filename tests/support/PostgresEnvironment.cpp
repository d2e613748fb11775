/*
 * Builds this process's test cluster on first demand. ensureStarted runs prepare once. prepare
 * starts the cluster from a shared template named by templateKey, or afresh, then loads the
 * database through fill and gives the reader role a new password. A failure is kept in m_failure
 * and leaves the cluster stopped.
 */
#include "PostgresEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

namespace tw::test {

namespace {
// Set by the most recently constructed environment and cleared only by that same object's
// destructor.
PostgresEnvironment *g_instance = nullptr;

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Every byte comes from the system generator, so randomHex(12) yields 24 hex characters.
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}
} // namespace

PostgresEnvironment::PostgresEnvironment(Options options)
    : m_options(std::move(options))
{
    g_instance = this;
}

PostgresEnvironment::~PostgresEnvironment()
{
    if (g_instance == this)
        g_instance = nullptr;
}

PostgresEnvironment *PostgresEnvironment::instance()
{
    return g_instance;
}

bool PostgresEnvironment::underCi()
{
    // Any value but empty, "false" or "0", in any case, counts: CI=True gives true and CI=FALSE
    // gives false.
    const QString ci = qEnvironmentVariable("CI").toLower();
    return !ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0");
}

bool PostgresEnvironment::fill(PostgresCluster &cluster, QString *error) const
{
    // Identifiers of our own making: plain letters, digits and underscores.
    if (!cluster.runSql(QStringLiteral("postgres"),
                        QStringLiteral("CREATE DATABASE %1;").arg(m_options.database).toUtf8(), error))
        return false;
    for (const QString &file : m_options.sqlFiles) {
        if (!cluster.runSqlFile(m_options.database, file, error))
            return false;
    }
    return true;
}

QByteArray PostgresEnvironment::templateKey() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Raised whenever the way a cluster is made or filled changes.
    hash.addData("1\n");
    hash.addData(PostgresCluster::binDir().toUtf8() + '\n');
    hash.addData(m_options.database.toUtf8() + '\n');
    for (const QString &name : m_options.sqlFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        hash.addData(file.readAll());
        hash.addData("\n");
    }
    // A SHA-1 digest is 40 hex characters, and the first 16 name the template. An unreadable SQL
    // file returns an empty key, so prepare builds a cluster of its own instead.
    return hash.result().toHex().left(16);
}

bool PostgresEnvironment::prepare(QString *error) const
{
    const QByteArray key = templateKey();
    const auto filled = [this](PostgresCluster &cluster, QString *why) { return fill(cluster, why); };
    // With an empty key the cluster is started and filled here directly; otherwise fill is handed
    // to startFromTemplate.
    if (key.isEmpty() ? !(m_cluster.start(error) && fill(m_cluster, error))
                      : !m_cluster.startFromTemplate(key, filled, error))
        return false;
    if (!m_options.readerRole.isEmpty()) {
        // The ALTER runs after the cluster is up, so each process sets its own password even on a
        // template copy.
        m_readerPassword = randomHex(12);
        if (!m_cluster.runSql(m_options.database,
                              QStringLiteral("ALTER ROLE %1 PASSWORD '%2';")
                                  .arg(m_options.readerRole, m_readerPassword)
                                  .toUtf8(),
                              error))
            return false;
    }
    return true;
}

void PostgresEnvironment::ensureStarted() const
{
    if (m_tried)
        return;
    // Set before prepare, so a failed start is tried only once per process.
    m_tried = true;
    if (prepare(&m_failure))
        return;
    // Each test that needs the cluster reports this itself (TW_REQUIRE_POSTGRES).
    m_cluster.stop();
}

void PostgresEnvironment::TearDown()
{
    m_cluster.stop();
}

} // namespace tw::test
