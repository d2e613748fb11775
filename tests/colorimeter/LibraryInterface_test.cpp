// libvnxcal.so as a program uses it: loaded with dlopen, devices named by settings.
#include "DeviceSimulator.h"
#include "SimulatorHosts.h"

#include "VnxCal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <dlfcn.h>

using sim::Link;

namespace {

// Every symbol the shared library must define in its dynamic table; the export test compares for
// equality, so adding or dropping an export means editing this set.
const std::set<std::string> ExportedNames = {
    "vnxOpenCalibrator", "vnxOpenSerialChroma", "vnxOpenUSBChroma", "vnxOpenUSBAdapter",
    "vnxOpenUSBCalibrator", "vnxOpenSerialWRLum", "vnxOpenUSBWRLum", "vnxOpenSerialGamma",
    "vnxOpenUSBGamma", "vnxOpenDevice", "vnxCloseCalibrator", "vnxCloseSerialChroma", "vnxCloseGamma",
    "vnxMeasureYxy", "vnxAutoMeasureYxy", "vnxDarkMeasureYxy", "vnxMeasureLuminance", "vnxMeasureRawData",
    "vnxMeasureRawDataScaled", "vnxMeasureMonitorFrequency", "vnxMeasMonFreqAndSetIntTime",
    "vnxSetIntegrationTime", "vnxGetIntegrationTime", "vnxSetNumPeriodsToMeasure",
    "vnxGetNumPeriodsToMeasure", "vnxGetRGBvaluesFromYxy", "vnxStoreUserCalibration",
    "vnxSelectCalibration", "vnxReturnActiveCalibration", "vnxRestoreFactoryCalibration",
    "vnxGetToolkitRev", "vnxGetCalibratorSerialNumber", "vnxGetCalibrationDate", "vnxGetCalibratorType",
    "ChromaOpen", "ChromaOpenDevice", "ChromaOpenUSBCalibrator", "ChromaOpenUSBAdapter",
    "ChromaInitialize", "ChromaClose", "GammaClose", "ChromaGetVersionString", "ChromaMeasureRedChannel",
    "ChromaMeasureGreenChannel", "ChromaMeasureBlueChannel", "ChromaMeasureRGBScaled",
    "ChromaMeasureRGBbyPeriodScaled", "ChromaMeasureXYZ", "ChromaMeasureXYZbyPeriod",
    "ChromaSetIntegrationTime", "ChromaGetIntegrationTime", "ChromaMeasurePeriod",
    "ChromaMeasurePeriodHighRes", "ChromaMeasurePeriod25uSecRes", "ChromaReadEEPROMByte",
    "ChromaWriteEEPROMByte", "ChromaMeasureRedPeriod", "ChromaMeasureGreenPeriod",
    "ChromaMeasureBluePeriod", "ChromaMeasureRGBPeriod", "ChromaSetTimeOut",
    "ChromaSetMeasurementTimeOut", "ChromaDetermineCalibratorType", "ChromaDetermineEquivalentRGBValues",
    "ChromaSendGetData", "ChromaReturnCalHeader", "ChromaReturnEEPROMStructure", "ChromaGetPodID",
    "ChromaSetPodID", "ChromaInitCalData_2", "ChromaCopyCalData_1_To_2", "ChromaStoreCalData_1_ToEEPROM",
    "ChromaRestoreCalData_2_To_1", "ChromaResetCalData_2", "ChromaReadEEPROMStruct",
    "ChromaReadEntireEEPROM", "ChromaWriteEntireEEPROM", "ChromaParseEEPROMStruct", "GammaOpenSerial",
    "GammaOpenUSB", "GammaOpenDevice", "GammaInitialize", "GammaDetermineCalibratorType",
    "VNParseChromaEEPROM", "VNConvertToWord", "VNConvertToLong", "VNConvertToFloat",
};

// Returns all a shell command writes to standard output. A failed popen gives an empty string and
// the exit status is ignored, so a missing tool shows up as an unmet expectation in the caller.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Splits text at newlines into a set, dropping empty lines and duplicates and keeping a last line
// without a newline: "a\nb\n\na" gives {a, b}.
std::set<std::string> lines(const std::string &text)
{
    std::set<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // When no newline follows, npos as the length takes the rest of the text.
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            out.insert(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// The library, loaded afresh for each test so that its state starts as at load.
class Library
{
public:
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here; on failure the
    // test records a non-fatal error and the handle stays null.
    Library()
    {
        m_handle = dlopen(VNXCAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            ADD_FAILURE() << dlerror();
    }
    ~Library()
    {
        if (m_handle)
            dlclose(m_handle);
    }

    // Casts the symbol to the function type the caller names, which is not checked and must match
    // the export. A missing library or symbol records a failure and returns null, so each test
    // checks HasFailure before calling anything.
    template <typename F>
    F *fn(const char *name)
    {
        void *p = m_handle ? dlsym(m_handle, name) : nullptr;
        if (!p)
            ADD_FAILURE() << "missing " << name;
        return reinterpret_cast<F *>(p);
    }

private:
    void *m_handle = nullptr;
};

class ColorimeterLibraryTest : public ::testing::Test
{
protected:
    // Both device settings are cleared before and after each test, so a test that sets neither
    // reaches no device.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        unsetenv("VNXCAL_USB_SOCKET");
        unsetenv("VNXCAL_COM1");
    }
    void TearDown() override
    {
        unsetenv("VNXCAL_USB_SOCKET");
        unsetenv("VNXCAL_COM1");
    }

    // Serves `device` on a socket in the test's temporary directory and points VNXCAL_USB_SOCKET
    // at it for the library's USB opens. The returned host must outlive every exchange made
    // through it.
    std::unique_ptr<sim::SocketHost> usbDevice(sim::DeviceSimulator &device)
    {
        const std::string path = m_dir.filePath("vnxcal0").toStdString();
        auto host = std::make_unique<sim::SocketHost>(device, path);
        setenv("VNXCAL_USB_SOCKET", path.c_str(), 1);
        return host;
    }

    QTemporaryDir m_dir;
    // Receives the version string that the open functions write.
    char version[16] = {};
};

TEST_F(ColorimeterLibraryTest, exportsExactlyThePlainNames)
{
    const std::string lib = VNXCAL_LIBRARY;
    // The third column of nm's dynamic, defined-only listing is the symbol name.
    const std::set<std::string> defined = lines(run("nm -D --defined-only " + lib + " | awk '{print $3}'"));
    EXPECT_EQ(defined, ExportedNames);
    const std::string needed = run("objdump -p " + lib + " | grep NEEDED");
    // The library must not depend on any Qt library, yet must link libusb-1.0.
    EXPECT_EQ(needed.find("Qt"), std::string::npos) << needed;
    EXPECT_NE(needed.find("libusb-1.0"), std::string::npos) << needed;
}

TEST_F(ColorimeterLibraryTest, openAndCloseRulesOverUsb)
{
    Library lib;
    auto close = lib.fn<int()>("vnxCloseCalibrator");
    auto openChroma = lib.fn<int(char *, int)>("vnxOpenUSBChroma");
    auto openWRLum = lib.fn<int(char *, int)>("vnxOpenUSBWRLum");
    auto type = lib.fn<int()>("vnxGetCalibratorType");
    auto active = lib.fn<int(int *)>("vnxReturnActiveCalibration");
    auto measure = lib.fn<int(short, ChromaYxyResult *)>("vnxMeasureYxy");
    auto closeGamma = lib.fn<int()>("vnxCloseGamma");
    auto closeChroma = lib.fn<int()>("vnxCloseSerialChroma");
    if (::testing::Test::HasFailure())
        return;

    // Before any open, close and measure report not-open, while the active-calibration query still
    // returns 0 and sets its flag to 0.
    EXPECT_EQ(close(), VNX_ERR_NOT_OPEN);
    int flag = 7;
    EXPECT_EQ(active(&flag), 0);
    EXPECT_EQ(flag, 0);
    ChromaYxyResult r{};
    EXPECT_EQ(measure(0, &r), VNX_ERR_NOT_OPEN);

    {
        // The WRLum simulator and its host live only in this block, so the chroma device below is
        // served on a fresh socket.
        sim::DeviceSimulator lum(sim::wrLum(Link::Usb), Link::Usb);
        auto host = usbDevice(lum);
        // A failed open for the wrong family leaves nothing open: the type reads 0 and close
        // reports not-open.
        EXPECT_EQ(openChroma(version, 0), VNX_ERR_WRONG_DEVICE);
        EXPECT_EQ(type(), 0);
        EXPECT_EQ(close(), VNX_ERR_NOT_OPEN);
        ASSERT_EQ(openWRLum(version, 0), 0);
        EXPECT_EQ(type(), VNX_TYPE_WRLUM);
        EXPECT_EQ(measure(0, &r), VNX_ERR_NOT_FOR_TYPE);
        // Each family has its own close: the serial-chroma close refuses while a WRLum is open,
        // and the generic close then closes it.
        EXPECT_EQ(closeChroma(), VNX_ERR_NOT_OPEN);
        EXPECT_EQ(close(), 0);
    }
    sim::DeviceSimulator chroma(sim::model410(Link::Usb), Link::Usb);
    auto host = usbDevice(chroma);
    chroma.setDisplay(40, 42, 45);
    ASSERT_EQ(openChroma(version, 0), 0);
    EXPECT_STREQ(version, "4.10");
    // A second open is refused while a device is open.
    EXPECT_EQ(openChroma(version, 0), VNX_ERR_ALREADY_OPEN);
    ASSERT_EQ(measure(0, &r), 0);
    EXPECT_NEAR(r.Y, 42, 0.05);
    // The gamma close refuses a chroma device; closing chroma then leaves nothing for the generic
    // close.
    EXPECT_EQ(closeGamma(), VNX_ERR_NOT_OPEN);
    EXPECT_EQ(closeChroma(), 0);
    EXPECT_EQ(close(), VNX_ERR_NOT_OPEN);
}

TEST_F(ColorimeterLibraryTest, informationFunctions)
{
    Library lib;
    auto rev = lib.fn<int(char *)>("vnxGetToolkitRev");
    auto date = lib.fn<int(char *)>("vnxGetCalibrationDate");
    auto serial = lib.fn<int()>("vnxGetCalibratorSerialNumber");
    auto openDevice = lib.fn<int(int, int, int, int *, char *, char *)>("vnxOpenDevice");
    auto close = lib.fn<int()>("vnxCloseCalibrator");
    if (::testing::Test::HasFailure())
        return;
    char text[80];
    ASSERT_EQ(rev(text), 0);
    // The toolkit revision needs no open device, unlike the calibration date.
    EXPECT_STREQ(text, "Vantor Imaging Chroma/Gamma Win32 Serial/USB DLL Ver. 5.4");
    EXPECT_EQ(date(text), VNX_ERR_NOT_OPEN);

    sim::Device d = sim::model300();
    // Memory bytes 50 to 53 set to all ones; the date check below shows the library reads this as
    // a blank calibration time.
    sim::putBe32(&d.eeprom[50], 0xFFFFFFFFu);
    sim::DeviceSimulator device(d, Link::Usb);
    auto host = usbDevice(device);
    int type = 0;
    // The message starts non-empty, so the empty string checked later shows that the open wrote
    // it.
    char message[16] = "x";
    // An open with first argument 5 fails with a transport error; the same call with 1 then
    // succeeds against the socket simulator.
    EXPECT_EQ(openDevice(5, 0, 0, &type, message, version), VNX_ERR_TRANSPORT);
    ASSERT_EQ(openDevice(1, 0, 0, &type, message, version), 0);
    EXPECT_EQ(type, VNX_TYPE_CHROMA_200);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(serial(), 123456);
    // A blank calibration time reads as none.
    std::fill(std::begin(text), std::end(text), 'x');
    ASSERT_EQ(date(text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(openDevice(1, 0, 0, &type, message, version), VNX_ERR_ALREADY_OPEN);
    EXPECT_EQ(close(), 0);
}

TEST_F(ColorimeterLibraryTest, usbWithoutASimulatorSaysTheDeviceIsUnknown)
{
    Library lib;
    auto openChroma = lib.fn<int(char *, int)>("vnxOpenUSBChroma");
    auto type = lib.fn<int()>("vnxGetCalibratorType");
    if (::testing::Test::HasFailure())
        return;
    ::testing::internal::CaptureStderr();
    // No socket setting is present, so the USB open must fail and explain on standard error.
    EXPECT_EQ(openChroma(version, 0), VNX_ERR_TRANSPORT);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // A machine whose USB stack does not start gets that said instead.
    const bool noStack = said.rfind("libvnxcal: libusb could not be started: ", 0) == 0;
    if (!noStack) {
        EXPECT_EQ(said, "libvnxcal: the USB vendor and product identifiers of the colorimeter are not "
                        "known, so no USB device can be opened (set VNXCAL_USB_SOCKET to reach a "
                        "simulator instead)\n");
    }
    // The failed open leaves no device type behind.
    EXPECT_EQ(type(), 0);
}

TEST_F(ColorimeterLibraryTest, serialDeviceNamedBySettingOnAPseudoTerminal)
{
    Library lib;
    auto open = lib.fn<int(int, char *, int)>("vnxOpenSerialChroma");
    auto measure = lib.fn<int(short, ChromaYxyResult *)>("vnxMeasureYxy");
    auto close = lib.fn<int()>("vnxCloseSerialChroma");
    if (::testing::Test::HasFailure())
        return;
    sim::DeviceSimulator device(sim::model410(), Link::Serial);
    // Serves the simulator on a pseudo-terminal; VNXCAL_COM1 names its path so that port 1 opens
    // it.
    sim::PtyHost host(device, false);
    setenv("VNXCAL_COM1", host.path().c_str(), 1);
    device.setDisplay(40, 42, 45);
    // The real wake-up takes 1.5 s; the device answers it within that time.
    host.sendWakeByteAfter(0.7);
    ASSERT_EQ(open(1, version, 0), 0);
    ChromaYxyResult r{};
    ASSERT_EQ(measure(0, &r), 0);
    EXPECT_NEAR(r.Y, 42, 0.05);
    EXPECT_EQ(close(), 0);
}

} // namespace
