/*
 * Gives each test a fresh temporary folder under the process root, with HOME, the XDG folders and
 * a work folder in it.
 */
#include "TempHomeTest.h"

#include "TestEnvironment.h"

#include <QDir>

namespace tw::test {

void TempHomeTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>(processTempRoot() + QStringLiteral("/case-XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    pointXdgAt(m_dir->path());
    QDir(m_dir->path()).mkpath(QStringLiteral("work"));
}

void TempHomeTest::TearDown()
{
    // The process-wide folders are restored before this test's folder is removed.
    setUpProcessEnvironment();
    m_dir.reset();
}

QString TempHomeTest::tempPath(const QString &name) const
{
    const QString work = m_dir->filePath(QStringLiteral("work"));
    return name.isEmpty() ? work : work + QLatin1Char('/') + name;
}

} // namespace tw::test
