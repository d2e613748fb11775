#include "PostgresEnvironment.h"

#include <QRandomGenerator>

namespace tw::test {

namespace {
PostgresEnvironment *g_instance = nullptr;

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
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
    const QString ci = qEnvironmentVariable("CI").toLower();
    return !ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0");
}

bool PostgresEnvironment::prepare(QString *error)
{
    if (!m_cluster.start(error))
        return false;
    // Identifiers of our own making: plain letters, digits and underscores.
    if (!m_cluster.runSql(QStringLiteral("postgres"),
                          QStringLiteral("CREATE DATABASE %1;").arg(m_options.database).toUtf8(),
                          error))
        return false;
    for (const QString &file : m_options.sqlFiles) {
        if (!m_cluster.runSqlFile(m_options.database, file, error))
            return false;
    }
    if (!m_options.readerRole.isEmpty()) {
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

void PostgresEnvironment::SetUp()
{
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
