#pragma once

#include <QString>

#include <memory>
#include <optional>

class QLibrary;

// Run-time binding to the calibration library, so that the program runs without
// it. Every call looks its export up by name again; a missing library or export
// makes the call do nothing (ShowCalibratorModal answers false).
class TCalibratorDLLWrapper
{
public:
    // The calibration library in the program's library folder.
    static QString DefaultLibraryPath();

    TCalibratorDLLWrapper();
    explicit TCalibratorDLLWrapper(const QString &libraryPath);
    virtual ~TCalibratorDLLWrapper();
    TCalibratorDLLWrapper(const TCalibratorDLLWrapper &) = delete;
    TCalibratorDLLWrapper &operator=(const TCalibratorDLLWrapper &) = delete;

    bool isLoaded() const noexcept;

    // Runs the wizard. It leaves a ramp of its own on the display only when it stored
    // one; quitting puts back the ramp it found, which stays the user's.
    bool ShowCalibratorModal();
    void RestoreRamp();
    // 1 when a stored ramp was read (whether or not the display took it); 0 when
    // there is none or the library or export is missing.
    int LoadLastKnownRamp();

    // Puts the linear ramp back only when this process put a ramp on the display
    // (a stored ramp or the wizard's), so that another tool's ramp survives us.
    void RestoreRampIfApplied();
    bool hasAppliedRamp() const noexcept { return m_appliedRamp; }

private:
    void *resolve(const char *name) const;
    // The stored calibration's date; none when the library cannot say.
    std::optional<double> LastCalibratedDateTime() const;

    std::unique_ptr<QLibrary> FLibrary;
    bool m_appliedRamp = false;
};
