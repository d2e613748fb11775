/*
 * Checks the X11 gamma backend against its own Xvfb server, in three layers: TX11DisplayGamma
 * writing and reading a CRTC ramp, a raw RandR request refused by the server and caught by
 * TX11ErrorTrap, and the library's exported _RestoreRamp and _LoadLastKnownRamp run as loaded
 * programs would run them. The fixtures stack on each other: CalibrationStoreTest gives each test
 * its own store, X11DisplayGamma adds the server and requires it to be running, and LumetraOnX11
 * points DISPLAY at that server, loads the library, resolves both entry points and puts
 * sampleRamp() on the CRTC.
 */
#include "X11DisplayGamma.h"

#include "CalibrationTestSupport.h"
#include "CrtcGamma.h"
#include "RegistryManager.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <QLibrary>

#include <cstdlib>
#include <optional>

// Xlib's macros (Bool, Status, None) break Qt's headers: it comes last.
#include "X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

class X11DisplayGamma : public CalibrationStoreTest
{
protected:
    void SetUp() override
    {
        CalibrationStoreTest::SetUp();
        // Every test here needs the server, so a server that is not running stops the test at this
        // point and reports the server's own error text.
        ASSERT_TRUE(m_xvfb.isRunning()) << m_xvfb.error().toStdString();
    }

    XvfbServer m_xvfb;
};

TEST_F(X11DisplayGamma, WritesAndReadsTheCrtcRamp)
{
    TX11DisplayGamma display(m_xvfb.displayName());
    EXPECT_TRUE(display.isSupported());
    ASSERT_TRUE(display.writeRamp(sampleRamp()));
    // readCrtcGamma asks the server directly, so the write is checked on the server's side and not
    // only through the object that made it.
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), sampleRamp());
    TGammaRamp read;
    ASSERT_TRUE(display.readRamp(read));
    EXPECT_EQ(read, sampleRamp());
}

TEST_F(X11DisplayGamma, ARefusedRequestIsAFailedCallNotTheEnd)
{
    Display *display = XOpenDisplay(m_xvfb.displayName().constData());
    ASSERT_NE(display, nullptr);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_TRUE(resources && resources->ncrtc > 0);
    {
        // Each trap gets a block of its own, so its failed() state covers only the request made
        // inside that block.
        TX11ErrorTrap trap(display);
        // The CRTC has 256 entries; the server refuses any other count.
        XRRCrtcGamma *gamma = XRRAllocGamma(17);
        XRRSetCrtcGamma(display, resources->crtcs[0], gamma);
        XRRFreeGamma(gamma);
        EXPECT_TRUE(trap.failed());
    }
    {
        TX11ErrorTrap trap(display);
        // A second trap on the same connection shows that a request made after the refused one
        // still gets a real answer, so the earlier error did not end the connection.
        EXPECT_EQ(XRRGetCrtcGammaSize(display, resources->crtcs[0]), 256);
        EXPECT_FALSE(trap.failed());
    }
    XRRFreeScreenResources(resources);
    XCloseDisplay(display);
}

// Through the library as the programs load it, on the display named by DISPLAY.
class LumetraOnX11 : public X11DisplayGamma
{
protected:
    void SetUp() override
    {
        X11DisplayGamma::SetUp();
        ::unsetenv("LUMETRA_DISPLAY_GAMMA");
        ::setenv("DISPLAY", m_xvfb.displayName().constData(), 1);
        // The two environment changes just above are made before the load, because the library is
        // to use the display named by DISPLAY.
        m_library.setFileName(QStringLiteral(LUMETRA_PATH));
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        // Symbols are looked up by their exported names. A symbol that is not found resolves to
        // null, and the assert after these two lines catches that.
        m_restoreRamp = reinterpret_cast<int (*)()>(m_library.resolve("_RestoreRamp"));
        m_loadLastKnownRamp = reinterpret_cast<int (*)()>(m_library.resolve("_LoadLastKnownRamp"));
        ASSERT_TRUE(m_restoreRamp && m_loadLastKnownRamp);
        // The CRTC starts on sampleRamp() and not on the linear ramp, so each test can tell a ramp
        // that changed from one that did not.
        ASSERT_TRUE(TX11DisplayGamma(m_xvfb.displayName()).writeRamp(sampleRamp()));
    }
    void TearDown() override
    {
        m_library.unload();
        ::unsetenv("DISPLAY");
        X11DisplayGamma::TearDown();
    }

    QLibrary m_library;
    int (*m_restoreRamp)() = nullptr;
    int (*m_loadLastKnownRamp)() = nullptr;
};

TEST_F(LumetraOnX11, RestoreRampPutsTheLinearRampOnTheCrtc)
{
    // A nonzero result counts as success.
    EXPECT_NE(m_restoreRamp(), 0);
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), LinearRamp());
}

TEST_F(LumetraOnX11, LoadLastKnownRampWithoutAStoreChangesNothing)
{
    // When no ramp is stored the call returns 0 and leaves the seeded sampleRamp() on the CRTC.
    EXPECT_EQ(m_loadLastKnownRamp(), 0);
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), sampleRamp());
}

TEST_F(LumetraOnX11, LoadLastKnownRampAppliesTheStoredRamp)
{
    TGammaRamp stored = LinearRamp();
    // Only blue differs from linear, as i * 200. At i = 255 that is 51000, which still fits in 16
    // bits.
    for (int i = 0; i < 256; ++i)
        stored.at(TGammaRamp::Blue, i) = static_cast<std::uint16_t>(i * 200);
    // The ramp is stored through TRegistryManager, where _LoadLastKnownRamp reads it back. A
    // result of 1 means the stored ramp was applied.
    ASSERT_TRUE(TRegistryManager().WriteRampCurve(stored));
    EXPECT_EQ(m_loadLastKnownRamp(), 1);
    EXPECT_EQ(readCrtcGamma(m_xvfb.displayName()), stored);
}

} // namespace
