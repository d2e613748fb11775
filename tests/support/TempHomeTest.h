#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tw::test {

// A fixture whose every test runs with its own empty HOME and XDG folders.
class TempHomeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's own temporary folder (beside the XDG folders).
    QString tempPath(const QString &name = QString()) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace tw::test
