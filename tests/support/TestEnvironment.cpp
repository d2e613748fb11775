#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace tw::test {

namespace {
std::unique_ptr<QTemporaryDir> &processDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setEnv(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

void pointXdgAt(const QString &root)
{
    QDir base(root);
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        base.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(base.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", base.filePath(QStringLiteral("home")));
    setEnv("XDG_CONFIG_HOME", base.filePath(QStringLiteral("config")));
    setEnv("XDG_DATA_HOME", base.filePath(QStringLiteral("data")));
    setEnv("XDG_CACHE_HOME", base.filePath(QStringLiteral("cache")));
    setEnv("XDG_RUNTIME_DIR", base.filePath(QStringLiteral("runtime")));
    // QSettings reads XDG_CONFIG_HOME once per process; point it at the new folder too.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, base.filePath(QStringLiteral("config")));
}

void setUpProcessEnvironment()
{
    auto &dir = processDir();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tw-test-XXXXXX"));
        if (!dir->isValid())
            std::abort();
    }
    pointXdgAt(dir->filePath(QStringLiteral("process")));
    // No test may reach the user's session bus: its colour-library service would
    // touch the real database. Tests that need a bus start a private one.
    setEnv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + dir->filePath(QStringLiteral("no-session-bus")));
}

QString processTempRoot()
{
    return processDir() ? processDir()->path() : QString();
}

} // namespace tw::test
