/*
 * Checks the calibration library wrapper against stub libraries whose exports count their calls. A
 * complete stub gets each of its three exports called. A missing library turns every call into a
 * no-op that returns false or zero. A stub without the load export still opens the wizard.
 * RestoreRampIfApplied restores only after this wrapper applied a ramp, either by loading a stored
 * one or by showing the wizard. The test keeps its own handle on each stub, so the counters
 * persist while wrappers are created and destroyed.
 */
#include "CalibratorDLLWrapper.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The stub's own counters, reached through a handle of the test's own that keeps
// the library loaded while wrappers come and go.
struct Stub
{
    // RTLD_NOW resolves everything at once. Resetting the counters and setting the stored value to
    // 1 gives each test the same starting state, whatever earlier tests did through the same
    // loaded copy.
    explicit Stub(const char *path)
        : handle(dlopen(path, RTLD_NOW))
    {
        EXPECT_NE(handle, nullptr) << dlerror();
        counts = reinterpret_cast<int *(*)()>(dlsym(handle, "stub_counts"))();
        setStored = reinterpret_cast<void (*)(int)>(dlsym(handle, "stub_set_stored"));
        counts[0] = counts[1] = counts[2] = 0;
        setStored(1);
    }
    // Drops only the test's own reference to the library.
    ~Stub() { dlclose(handle); }
    void *handle;
    int *counts = nullptr;
    void (*setStored)(int) = nullptr;
};

TEST(CalibratorDLLWrapper, CallsEveryExportOfACompleteLibrary)
{
    Stub stub(TW_CALIBRATION_STUB);
    TCalibratorDLLWrapper wrapper(QString::fromLocal8Bit(TW_CALIBRATION_STUB));
    ASSERT_TRUE(wrapper.isLoaded());
    // The stub's stored value, 1, is what LoadLastKnownRamp reports.
    EXPECT_EQ(wrapper.LoadLastKnownRamp(), 1);
    wrapper.RestoreRamp();
    EXPECT_TRUE(wrapper.ShowCalibratorModal());
    EXPECT_EQ(stub.counts[0], 1);
    EXPECT_EQ(stub.counts[1], 1);
    EXPECT_EQ(stub.counts[2], 1);
}

TEST(CalibratorDLLWrapper, MissingLibraryDoesNothing)
{
    TCalibratorDLLWrapper wrapper(QStringLiteral("/nonexistent/liblumetra.so"));
    EXPECT_FALSE(wrapper.isLoaded());
    EXPECT_FALSE(wrapper.ShowCalibratorModal());
    EXPECT_EQ(wrapper.LoadLastKnownRamp(), 0);
    wrapper.RestoreRamp();
    wrapper.RestoreRampIfApplied();
    EXPECT_FALSE(wrapper.hasAppliedRamp());
}

TEST(CalibratorDLLWrapper, LibraryWithoutLoadStillOpensTheWizard)
{
    Stub stub(TW_CALIBRATION_STUB_NOLOAD);
    TCalibratorDLLWrapper wrapper(QString::fromLocal8Bit(TW_CALIBRATION_STUB_NOLOAD));
    // Without the load export, loading reports 0 but the wizard is still reachable.
    EXPECT_EQ(wrapper.LoadLastKnownRamp(), 0);
    EXPECT_TRUE(wrapper.ShowCalibratorModal());
    // The first counter counts openings of the wizard.
    EXPECT_EQ(stub.counts[0], 1);
}

// The stub outlives all three scopes, so counts[1], the number of restores, accumulates: 0 after
// the first scope, 1 after the second, 2 after the third.
TEST(CalibratorDLLWrapper, ExitRestoresOnlyARampThisProcessApplied)
{
    Stub stub(TW_CALIBRATION_STUB);
    {
        stub.setStored(0);
        TCalibratorDLLWrapper wrapper(QString::fromLocal8Bit(TW_CALIBRATION_STUB));
        EXPECT_EQ(wrapper.LoadLastKnownRamp(), 0); // nothing stored: the display keeps its ramp
        wrapper.RestoreRampIfApplied();
        EXPECT_EQ(stub.counts[1], 0);
    }
    {
        stub.setStored(1);
        TCalibratorDLLWrapper wrapper(QString::fromLocal8Bit(TW_CALIBRATION_STUB));
        EXPECT_EQ(wrapper.LoadLastKnownRamp(), 1);
        wrapper.RestoreRampIfApplied();
        EXPECT_EQ(stub.counts[1], 1);
    }
    {
        stub.setStored(0);
        TCalibratorDLLWrapper wrapper(QString::fromLocal8Bit(TW_CALIBRATION_STUB));
        // Showing the wizard counts as applying a ramp even when nothing is stored.
        EXPECT_TRUE(wrapper.ShowCalibratorModal());
        wrapper.RestoreRampIfApplied();
        EXPECT_EQ(stub.counts[1], 2);
    }
}

TEST(CalibratorDLLWrapper, DefaultPathIsTheProgramsLibraryFolder)
{
    // Only the file name at the end of the default path is checked, not the folder before it.
    EXPECT_TRUE(TCalibratorDLLWrapper::DefaultLibraryPath().endsWith(QStringLiteral("/liblumetra.so")));
}

} // namespace
