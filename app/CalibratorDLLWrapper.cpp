/*
 * Loads the calibration library at run time and calls its exports through function pointers,
 * looked up by name on each call. If the library fails to load, FLibrary stays empty and every
 * lookup returns null. m_appliedRamp records whether this process put a ramp on the display,
 * through the wizard or a stored ramp, and RestoreRampIfApplied checks it.
 */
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

// Only a library that loaded is kept, so isLoaded and resolve can test FLibrary alone.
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

// The date is read before and after the modal call. If either read fails, the ramp is counted as
// applied, so RestoreRampIfApplied will restore it later.
bool TCalibratorDLLWrapper::ShowCalibratorModal()
{
    auto *show = reinterpret_cast<void (*)()>(resolve("_ShowCalibratorModal"));
    if (!show)
        return false;
    // A new date means OK stored the wizard's ramp, which it leaves on the display.
    const std::optional<double> before = LastCalibratedDateTime();
    show();
    const std::optional<double> after = LastCalibratedDateTime();
    if (!before || !after || *before != *after)
        m_appliedRamp = true;
    return true;
}

std::optional<double> TCalibratorDLLWrapper::LastCalibratedDateTime() const
{
    auto *date = reinterpret_cast<double (*)()>(resolve("_GetLastCalibratedDateTime"));
    if (!date)
        return std::nullopt;
    return date();
}

void TCalibratorDLLWrapper::RestoreRamp()
{
    if (auto *restore = reinterpret_cast<int (*)()>(resolve("_RestoreRamp")))
        restore();
}

// Only a result of 1 marks the ramp as applied; any other value is returned unchanged.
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
