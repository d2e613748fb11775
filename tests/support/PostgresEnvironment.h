#pragma once

#include "PostgresCluster.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tw::test {

// One throw-away cluster per test process (a GoogleTest global environment):
// started before the first test, loaded with the given SQL files into `database`,
// stopped and removed after the last. The files create a login role `readerRole`
// (without a password); the environment gives it a fresh random password.
// Tests that need the cluster start with TW_REQUIRE_POSTGRES(): when it could not
// start, under CI (CI=true) they fail with the reason, elsewhere they are skipped.
class PostgresEnvironment : public ::testing::Environment
{
public:
    struct Options
    {
        QString database;
        QStringList sqlFiles;
        QString readerRole;
    };

    explicit PostgresEnvironment(Options options);
    ~PostgresEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    // The registered environment, or nullptr before registration.
    static PostgresEnvironment *instance();

    const PostgresCluster &cluster() const { return m_cluster; }
    const QString &database() const { return m_options.database; }
    const QString &readerRole() const { return m_options.readerRole; }
    const QString &readerPassword() const { return m_readerPassword; }
    bool available() const { return m_cluster.isRunning(); }
    const QString &failureReason() const { return m_failure; }

    static bool underCi();

private:
    bool prepare(QString *error);

    Options m_options;
    PostgresCluster m_cluster;
    QString m_readerPassword;
    QString m_failure;
};

} // namespace tw::test

// Fails (under CI) or skips the current test when the cluster is not running.
#define TW_REQUIRE_POSTGRES()                                                                  \
    do {                                                                                       \
        const ::tw::test::PostgresEnvironment *twEnv_ = ::tw::test::PostgresEnvironment::instance(); \
        if (!twEnv_ || !twEnv_->available()) {                                                 \
            const std::string twWhy_ = "PostgreSQL test cluster unavailable: "                 \
                + (twEnv_ ? twEnv_->failureReason().toStdString() : std::string("not registered")); \
            if (::tw::test::PostgresEnvironment::underCi())                                    \
                GTEST_FAIL() << twWhy_;                                                        \
            GTEST_SKIP() << twWhy_;                                                            \
        }                                                                                      \
    } while (false)
