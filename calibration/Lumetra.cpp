// The library's whole outside interface: four plain C functions looked up by name.
// Everything else is hidden (visibility and the version script lumetra.map).
//
// The display they act on follows LUMETRA_DISPLAY_GAMMA (see DisplayGamma.cpp): "memory"
// keeps the ramp inside the process, otherwise the X11 display in DISPLAY is used.
// No exception crosses this boundary: a failure is a 0 result.

#include "CalibratorController.h"
#include "GammaRamp.h"
#include "RegistryManager.h"

#include "CalibrationMessages.h"
#include "UnreadFiles.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

#define LUMETRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library tells of a store it could not read on standard error and, called on the
// thread of a widget application, in a box of its own (the program's notices do not
// reach into the library).
[[maybe_unused]] const bool noticesInstalled = [] {
    tw::setNoticeHandler([](const QString &text) {
        std::fprintf(stderr, "lumetra: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (app && QThread::currentThread() == app->thread())
            ShowCalibrationMessage(text, QMessageBox::Warning);
    });
    return true;
}();

} // namespace

// Runs the wizard modally, without an owner. A process without a widget application
// has nothing to show it in.
LUMETRA_EXPORT void _ShowCalibratorModal()
{
    try {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        TCalibratorController wizard;
        wizard.exec();
    } catch (...) {
    }
}

// Remembers the ramp it replaces for a wizard opened next (see RestoreLinearRampRemembering).
LUMETRA_EXPORT int _RestoreRamp()
{
    try {
        return RestoreLinearRampRemembering() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// 1 when a stored ramp was read, also when the ramp check or the display refused it.
LUMETRA_EXPORT int _LoadLastKnownRamp()
{
    try {
        TGammaRamp ramp;
        if (!TRegistryManager().ReadRampCurve(ramp))
            return 0;
        ApplyRamp(ramp);
        return 1;
    } catch (...) {
        return 0;
    }
}

LUMETRA_EXPORT double _GetLastCalibratedDateTime()
{
    try {
        return TRegistryManager().ReadCalibrationDate();
    } catch (...) {
        return 0;
    }
}
