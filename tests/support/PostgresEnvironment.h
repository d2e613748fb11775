#pragma once

#include "PostgresCluster.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tw::test {

// One throw-away cluster per test process (a GoogleTest global environment):
// started when a test first asks for it, loaded with the given SQL files into
// `database`, stopped and removed after the last test. The loaded cluster is made once
// and copied by every later test process (PostgresCluster::startFromTemplate). The
// files create a login role `readerRole` (without a password); the environment gives
// it a fresh random password.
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

    void TearDown() override;

    // The registered environment, or nullptr before registration.
    static PostgresEnvironment *instance();

    // Those that need the cluster start it.
    const PostgresCluster &cluster() const
    {
        ensureStarted();
        return m_cluster;
    }
    const QString &database() const { return m_options.database; }
    const QString &readerRole() const { return m_options.readerRole; }
    const QString &readerPassword() const
    {
        ensureStarted();
        return m_readerPassword;
    }
    bool available() const
    {
        ensureStarted();
        return m_cluster.isRunning();
    }
    const QString &failureReason() const
    {
        ensureStarted();
        return m_failure;
    }

    static bool underCi();

private:
    void ensureStarted() const;
    bool prepare(QString *error) const;
    bool fill(PostgresCluster &cluster, QString *error) const;
    QByteArray templateKey() const;

    Options m_options;
    // Started on first use, from const accessors.
    mutable PostgresCluster m_cluster;
    mutable QString m_readerPassword;
    mutable QString m_failure;
    mutable bool m_tried = false;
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
