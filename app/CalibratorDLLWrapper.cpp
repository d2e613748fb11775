#include "CalibratorDLLWrapper.h"

#include "AppFolders.h"

#include <QLibrary>

QString TCalibratorDLLWrapper::DefaultLibraryPath()
{
    return GetLibraryFolder() + QStringLiteral("liblumetra.so");
}

TCalibratorDLLWrapper::TCalibratorDLLWrapper()
    : TCalibratorDLLWrapper(DefaultLibraryPath())
{
}

TCalibratorDLLWrapper::TCalibratorDLLWrapper(const QString &libraryPath)
{
    // An absolute path: the library is never searched for along the loader's paths.
    auto library = std::make_unique<QLibrary>(libraryPath);
    if (library->load())
        FLibrary = std::move(library);
}

TCalibratorDLLWrapper::~TCalibratorDLLWrapper()
{
    if (FLibrary)
        FLibrary->unload();
}

bool TCalibratorDLLWrapper::isLoaded() const noexcept
{
    return FLibrary != nullptr;
}

void *TCalibratorDLLWrapper::resolve(const char *name) const
{
    return FLibrary ? reinterpret_cast<void *>(FLibrary->resolve(name)) : nullptr;
}

bool TCalibratorDLLWrapper::ShowCalibratorModal()
{
    auto *show = reinterpret_cast<void (*)()>(resolve("_ShowCalibratorModal"));
    if (!show)
        return false;
    // The wizard may put a ramp on the display.
    m_appliedRamp = true;
    show();
    return true;
}

void TCalibratorDLLWrapper::RestoreRamp()
{
    if (auto *restore = reinterpret_cast<int (*)()>(resolve("_RestoreRamp")))
        restore();
}

int TCalibratorDLLWrapper::LoadLastKnownRamp()
{
    auto *load = reinterpret_cast<int (*)()>(resolve("_LoadLastKnownRamp"));
    if (!load)
        return 0;
    const int result = load();
    if (result == 1)
        m_appliedRamp = true;
    return result;
}

void TCalibratorDLLWrapper::RestoreRampIfApplied()
{
    if (m_appliedRamp)
        RestoreRamp();
}
