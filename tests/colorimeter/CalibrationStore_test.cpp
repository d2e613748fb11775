/*
 * Tests the colorimeter library's user-calibration store against a simulated device whose EEPROM
 * image the tests read byte by byte. Each test builds a device from sim::model410 with a chosen
 * layout and an optional factory copy, opens it, then calls the store, select and restore
 * functions and compares the image before and after. By these checks, nine big-endian floats from
 * byte 4 hold the active matrix with its time at byte 50, a copy of both sits at bytes 54 and 90,
 * and bytes 126–127 hold the layout. Refused input must cause no writes, which clearRequests and
 * writeCount let the tests count.
 */
#include "DriverFixture.h"

#include "CalibrationStore.h"

#include <cmath>
#include <ctime>

using sim::Fault;
using sim::Link;

namespace {

// Fills Y and then the ratios X/s, Y/s and Z/s, where s is the sum; the white (95, 100, 108.9)
// sums to 303.9 and gives x ≈ 0.3126, y ≈ 0.3291.
ChromaYxyResult yxyOf(double X, double Y, double Z)
{
    const double s = X + Y + Z;
    return {Y, X / s, Y / s, Z / s};
}

// Four colours that span XYZ: white, red, green and blue of a display.
const std::array<std::array<double, 3>, 4> Colours = {{
    {95.0, 100.0, 108.9},
    {41.2, 21.3, 1.9},
    {35.8, 71.5, 11.9},
    {18.0, 7.2, 95.0},
}};

class ColorimeterCalibrationStoreTest : public DriverTest
{
protected:
    // Builds a simulated device whose EEPROM image has the given layout number and, when
    // factoryCopy is set, a factory copy; only layouts of 8 and above get a tick value.
    sim::Device device410(uint16_t layout, bool factoryCopy)
    {
        sim::ChromaImage fields;
        fields.layout = layout;
        fields.factoryCopy = factoryCopy;
        if (layout >= 8)
            fields.tick = 2.5e-7f;
        sim::Device d = sim::model410();
        d.eeprom = sim::makeImage(fields);
        return d;
    }

    // Measures the four colours on the simulated display.
    std::array<ChromaYxyResult, 4> measureColours()
    {
        std::array<ChromaYxyResult, 4> measured{};
        for (size_t i = 0; i < 4; ++i) {
            // Each colour is shown in turn and measured with the library's active matrix.
            device().setDisplay(Colours[i][0], Colours[i][1], Colours[i][2]);
            EXPECT_EQ(vnxMeasureYxy(0, &measured[i]), 0);
        }
        return measured;
    }

    // Exact Yxy targets of the four colours, each XYZ multiplied by scale first; a scale of 1.05
    // asks the fit for readings 5% brighter.
    static std::array<ChromaYxyResult, 4> targets(double scale = 1.0)
    {
        std::array<ChromaYxyResult, 4> t{};
        for (size_t i = 0; i < 4; ++i)
            t[i] = yxyOf(Colours[i][0] * scale, Colours[i][1] * scale, Colours[i][2] * scale);
        return t;
    }

    // Reads nine big-endian floats 4 bytes apart; from address 4 that covers bytes 4 to 39.
    static std::vector<float> floatsAt(const sim::Image &e, int address)
    {
        std::vector<float> v;
        for (int i = 0; i < 9; ++i)
            v.push_back(sim::beFloat(&e[size_t(address + 4 * i)]));
        return v;
    }
};

TEST_F(ColorimeterCalibrationStoreTest, identicalPointsLeaveTheMatrixAndSaveTheFactoryCopyFirst)
{
    ASSERT_EQ(openSerial(device410(5, false)), 0);
    const sim::Image before = device().eeprom();
    const auto points = targets();
    // The stored time must fall between the clock readings taken before and after the call.
    const uint32_t t0 = uint32_t(std::time(nullptr));
    ASSERT_EQ(vnxStoreUserCalibration(points.data(), points.data()), 0);
    const uint32_t t1 = uint32_t(std::time(nullptr));
    const sim::Image after = device().eeprom();

    // Targets equal to the readings leave the matrix as it was, within 1e-6.
    const auto oldMatrix = floatsAt(before, 4);
    const auto newMatrix = floatsAt(after, 4);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(newMatrix[size_t(i)], oldMatrix[size_t(i)], 1e-6) << i;
    // The factory area holds the old active matrix and time; the layout is now 7.
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 40, after.begin() + 54));
    EXPECT_TRUE(std::equal(before.begin() + 50, before.begin() + 54, after.begin() + 90));
    EXPECT_EQ(after[126], 0);
    EXPECT_EQ(after[127], 7);
    const uint32_t stored = sim::be32(&after[50]);
    EXPECT_GE(stored, t0);
    EXPECT_LE(stored, t1);
    int active = 0;
    // After a store the user matrix is the active one, and the header's doubles equal the stored
    // floats widened.
    ASSERT_EQ(vnxReturnActiveCalibration(&active), 0);
    EXPECT_EQ(active, 1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(header().activeMatrix[i], double(newMatrix[size_t(i)]));
}

TEST_F(ColorimeterCalibrationStoreTest, aUserCalibrationCorrectsAMiscalibratedDevice)
{
    // The sensor answers with the factory matrix; the memory claims another one.
    attach(device410(7, true), Link::Serial);
    sim::Image e = device().eeprom();
    // Each stored float becomes value × skew + 0.001, so the matrix in memory no longer matches
    // the sensor.
    const float skew[9] = {1.08f, 0.02f, 0, -0.03f, 0.95f, 0.01f, 0, 0.04f, 1.1f};
    for (int i = 0; i < 9; ++i)
        sim::putBeFloat(&e[size_t(4 + 4 * i)], sim::beFloat(&e[size_t(4 + 4 * i)]) * skew[i] + 0.001f);
    device().setEeprom(e);
    // Opening after setEeprom makes the library load the skewed matrix.
    ASSERT_EQ(vnxOpenCalibrator(1, version, 0), 0);

    const auto measured = measureColours();
    const auto target = targets();
    // The fit maps the four skewed readings onto the true targets.
    ASSERT_EQ(vnxStoreUserCalibration(target.data(), measured.data()), 0);
    // Only the active area and its time changed; the factory copy stayed.
    const sim::Image after = device().eeprom();
    EXPECT_TRUE(std::equal(e.begin() + 54, e.end(), after.begin() + 54));

    // A fifth colour outside the fitted four checks the correction: (60, 50, 20) sums to 130, so x
    // ≈ 0.4615 and y ≈ 0.3846 are expected within 5e-4.
    device().setDisplay(60, 50, 20);
    ChromaYxyResult r{};
    ASSERT_EQ(vnxMeasureYxy(0, &r), 0);
    const ChromaYxyResult want = yxyOf(60, 50, 20);
    EXPECT_NEAR(r.Y, want.Y, 0.05);
    EXPECT_NEAR(r.x, want.x, 5e-4);
    EXPECT_NEAR(r.y, want.y, 5e-4);
}

TEST_F(ColorimeterCalibrationStoreTest, pointsThatDoNotSpanXyzAreRefusedBeforeAnyWrite)
{
    ASSERT_EQ(openSerial(device410(5, false)), 0);
    const auto target = targets();

    // The sensor answers the same for every colour: four equal points.
    device().setSingular(true);
    const auto same = measureColours();
    device().setSingular(false);
    // Clearing the request log makes writeCount count only what the refused stores send.
    device().clearRequests();
    EXPECT_EQ(vnxStoreUserCalibration(target.data(), same.data()), VNX_ERR_BAD_CAL_POINT);
    EXPECT_EQ(device().writeCount(), 0);

    // a, b, a + b and 2a + b all lie in the plane of red and green, so the four points span only
    // two dimensions of XYZ.
    const auto a = Colours[1], b = Colours[2];
    const std::array<ChromaYxyResult, 4> planar = {
        yxyOf(a[0], a[1], a[2]), yxyOf(b[0], b[1], b[2]), yxyOf(a[0] + b[0], a[1] + b[1], a[2] + b[2]),
        yxyOf(2 * a[0] + b[0], 2 * a[1] + b[1], 2 * a[2] + b[2])};
    std::array<ChromaYxyResult, 4> withNan = target;
    withNan[2].x = std::nan("");
    std::array<ChromaYxyResult, 4> withInfinity = target;
    withInfinity[0].Y = INFINITY;
    std::array<ChromaYxyResult, 4> withZero = target;
    withZero[3].y = 0;
    using Points = std::array<ChromaYxyResult, 4>;
    EXPECT_EQ(vnxStoreUserCalibration(target.data(), planar.data()), VNX_ERR_BAD_CAL_POINT);
    // Each spoiled set is tried both as targets and as readings, so both arguments are checked.
    for (const Points *bad : std::array<const Points *, 3>{&withNan, &withInfinity, &withZero}) {
        EXPECT_EQ(vnxStoreUserCalibration(target.data(), bad->data()), VNX_ERR_BAD_CAL_POINT);
        EXPECT_EQ(vnxStoreUserCalibration(bad->data(), target.data()), VNX_ERR_BAD_CAL_POINT);
    }
    EXPECT_EQ(device().writeCount(), 0);
    // A fit whose values overflow single precision is refused too.
    std::array<ChromaYxyResult, 4> huge = targets(1e37);
    EXPECT_EQ(vnxStoreUserCalibration(huge.data(), target.data()), VNX_ERR_BAD_CAL_POINT);
    EXPECT_EQ(device().writeCount(), 0);
    int active = 0;
    // The refused stores left the active selection at 0.
    vnxReturnActiveCalibration(&active);
    EXPECT_EQ(active, 0);
}

TEST_F(ColorimeterCalibrationStoreTest, nonFiniteRecordsNeverReachTheDevice)
{
    ASSERT_EQ(openSerial(device410(7, true)), 0);
    ChromaCalRecord record{};
    for (double &v : record.matrix)
        v = 1.0;
    record.matrix[5] = std::nan("");
    device().clearRequests();
    // The record is checked before writing: a NaN, and 1e300, which is beyond single-precision
    // range, each return VNX_ERR_BAD_CAL_POINT with no write.
    EXPECT_EQ(ChromaStoreCalData_1_ToEEPROM(&record), VNX_ERR_BAD_CAL_POINT);
    record.matrix[5] = 1e300;
    EXPECT_EQ(ChromaStoreCalData_1_ToEEPROM(&record), VNX_ERR_BAD_CAL_POINT);
    EXPECT_EQ(device().writeCount(), 0);
}

TEST_F(ColorimeterCalibrationStoreTest, layoutEightKeepsItsLayoutAndTick)
{
    ASSERT_EQ(openSerial(device410(8, false)), 0);
    const sim::Image before = device().eeprom();
    const auto points = targets();
    const auto brighter = targets(1.05);
    // Targets 5% brighter than the readings scale every matrix entry by 1.05.
    ASSERT_EQ(vnxStoreUserCalibration(brighter.data(), points.data()), 0);
    const sim::Image after = device().eeprom();
    // Unlike layout 5, layout 8 stays 8 after a store, and bytes 94–97, checked here as the tick,
    // are untouched.
    EXPECT_EQ(after[126], before[126]);
    EXPECT_EQ(after[127], 8);
    EXPECT_TRUE(std::equal(before.begin() + 94, before.begin() + 98, after.begin() + 94));
    // The factory copy was made all the same, since none existed.
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 40, after.begin() + 54));
    const auto oldMatrix = floatsAt(before, 4);
    const auto newMatrix = floatsAt(after, 4);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(newMatrix[size_t(i)], oldMatrix[size_t(i)] * 1.05, 1e-6) << i;
}

TEST_F(ColorimeterCalibrationStoreTest, layoutsWithoutAUserAreaAreRefused)
{
    // Layouts 3 and 6 have no user area; each run resets the library first so the second open
    // starts fresh.
    for (const uint16_t layout : {3, 6}) {
        vnx::resetLibrary();
        ASSERT_EQ(openSerial(device410(layout, false)), 0);
        const auto points = targets();
        EXPECT_EQ(vnxStoreUserCalibration(points.data(), points.data()), VNX_ERR_NO_USER_AREA);
        EXPECT_EQ(vnxSelectCalibration(1), VNX_ERR_NO_USER_AREA);
        EXPECT_EQ(vnxRestoreFactoryCalibration(), VNX_ERR_NO_USER_AREA);
        EXPECT_EQ(device().writeCount(), 0);
    }
}

TEST_F(ColorimeterCalibrationStoreTest, aWriteTheDeviceDropsEndsTheStoreBeforeTheTime)
{
    ASSERT_EQ(openSerial(device410(7, true)), 0);
    const sim::Image before = device().eeprom();
    const auto points = targets();
    const auto brighter = targets(1.05);
    device().injectFault(Fault::IgnoreWrite, 7, 1, 10);
    // The store reports the dropped write as VNX_ERR_NO_REPLY instead of going on.
    EXPECT_EQ(vnxStoreUserCalibration(brighter.data(), points.data()), VNX_ERR_NO_REPLY);
    const sim::Image after = device().eeprom();
    // The time still names the old calibration, and the flag did not move.
    EXPECT_TRUE(std::equal(before.begin() + 50, before.begin() + 54, after.begin() + 50));
    int active = 0;
    vnxReturnActiveCalibration(&active);
    EXPECT_EQ(active, 0);
}

TEST_F(ColorimeterCalibrationStoreTest, aFailedFactoryCopyLeavesTheActiveMatrixAlone)
{
    ASSERT_EQ(openSerial(device410(5, false)), 0);
    const sim::Image before = device().eeprom();
    const auto points = targets();
    const auto brighter = targets(1.05);
    device().injectFault(Fault::NoReply, 7, 1, 3);
    EXPECT_EQ(vnxStoreUserCalibration(brighter.data(), points.data()), VNX_ERR_NO_REPLY);
    const sim::Image after = device().eeprom();
    // The copy into the factory area fails first: bytes 0 to 53 are unchanged and the factory time
    // still reads all 0xFF.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 54, after.begin()));
    EXPECT_EQ(sim::be32(&after[90]), 0xFFFFFFFFu);
}

TEST_F(ColorimeterCalibrationStoreTest, selectSwitchesMatricesWithoutWritingAndRestoreCopiesBack)
{
    attach(device410(7, true), Link::Serial);
    sim::Image e = device().eeprom();
    // The active matrix is set apart from the factory one, with first entry 0.5 and its own time,
    // so each select shows which matrix is in use.
    sim::putBeFloat(&e[4], 0.5f);
    sim::putBe32(&e[50], 1300000000);
    device().setEeprom(e);
    ASSERT_EQ(vnxOpenCalibrator(1, version, 0), 0);
    device().clearRequests();

    // Selecting 0 loads the factory matrix into the header and 1 the active one; neither writes to
    // the device.
    ASSERT_EQ(vnxSelectCalibration(0), 0);
    EXPECT_EQ(header().activeMatrix[0], double(0.4124f));
    int active = 1;
    vnxReturnActiveCalibration(&active);
    EXPECT_EQ(active, 0);
    ASSERT_EQ(vnxSelectCalibration(1), 0);
    EXPECT_EQ(header().activeMatrix[0], 0.5);
    vnxReturnActiveCalibration(&active);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(device().writeCount(), 0);

    // Restore copies the factory matrix and time over the active ones, so the date reported
    // afterwards comes from the restored time and is compared as ctime_r text.
    ASSERT_EQ(vnxRestoreFactoryCalibration(), 0);
    const sim::Image after = device().eeprom();
    EXPECT_TRUE(std::equal(after.begin() + 54, after.begin() + 90, after.begin() + 4));
    EXPECT_TRUE(std::equal(after.begin() + 90, after.begin() + 94, after.begin() + 50));
    EXPECT_EQ(header().activeMatrix[0], double(0.4124f));
    char date[32];
    ASSERT_EQ(vnxGetCalibrationDate(date), 0);
    char expected[64];
    const time_t t = 1100000000 - 1000;
    ctime_r(&t, expected);
    EXPECT_STREQ(date, expected);
}

TEST_F(ColorimeterCalibrationStoreTest, withoutAFactoryCopyThereIsNothingToSelect)
{
    ASSERT_EQ(openSerial(device410(7, false)), 0);
    // With no factory copy, selecting it, restoring it and ChromaInitCalData_2 are all refused.
    EXPECT_EQ(vnxSelectCalibration(0), VNX_ERR_NO_FACTORY_COPY);
    EXPECT_EQ(vnxRestoreFactoryCalibration(), VNX_ERR_NO_FACTORY_COPY);
    EXPECT_EQ(ChromaInitCalData_2(), VNX_ERR_NO_FACTORY_COPY);
    // Copying area 1 into area 2 creates the copy, after which init and select work;
    // ChromaResetCalData_2 then fills bytes 54–93 with 0xFF, and an all-0xFF area counts as no
    // copy again.
    ASSERT_EQ(ChromaCopyCalData_1_To_2(), 0);
    EXPECT_EQ(ChromaInitCalData_2(), 0);
    EXPECT_EQ(vnxSelectCalibration(0), 0);
    ASSERT_EQ(ChromaResetCalData_2(), 0);
    const sim::Image after = device().eeprom();
    EXPECT_TRUE(std::all_of(after.begin() + 54, after.begin() + 94, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(ChromaInitCalData_2(), VNX_ERR_NO_FACTORY_COPY);
}

TEST_F(ColorimeterCalibrationStoreTest, aFactoryCopyWithNonFiniteValuesIsMissingAndNeverRestored)
{
    // A dated copy whose matrix cannot be measured with: left all 0xFF by a write
    // that stopped between the matrix and its time, or holding one bad value.
    struct Case
    {
        const char *name;
        int index;      // the value spoiled, -1 for all nine bytes 0xFF
        // The big-endian bits written at offset 54 + 4 × index; unused when index is -1.
        uint32_t bits;
    };
    // Each case keeps the time at byte 90 set, so only the matrix makes the copy unusable.
    const Case cases[] = {
        {"all 0xFF", -1, 0xFFFFFFFFu},
        {"one NaN", 4, 0x7FC00000u},
        {"one infinity", 8, 0xFF800000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset library and a fresh device, so state from the previous
        // case cannot carry over.
        vnx::resetLibrary();
        sim::Device d = device410(7, true);
        if (c.index < 0)
            std::fill(d.eeprom.begin() + 54, d.eeprom.begin() + 90, uint8_t(0xFF));
        else
            sim::putBe32(&d.eeprom[size_t(54 + 4 * c.index)], c.bits);
        ASSERT_NE(sim::be32(&d.eeprom[90]), 0xFFFFFFFFu);
        ASSERT_EQ(openSerial(d), 0);
        const sim::Image before = device().eeprom();
        double matrix[9];
        std::copy(header().activeMatrix, header().activeMatrix + 9, matrix);
        device().clearRequests();

        // Every call that would use the copy refuses with VNX_ERR_NO_FACTORY_COPY, select 1
        // included, and neither the image nor the header matrix changes.
        EXPECT_EQ(ChromaInitCalData_2(), VNX_ERR_NO_FACTORY_COPY);
        EXPECT_EQ(vnxSelectCalibration(0), VNX_ERR_NO_FACTORY_COPY);
        EXPECT_EQ(vnxSelectCalibration(1), VNX_ERR_NO_FACTORY_COPY);
        EXPECT_EQ(vnxRestoreFactoryCalibration(), VNX_ERR_NO_FACTORY_COPY);
        EXPECT_EQ(ChromaRestoreCalData_2_To_1(), VNX_ERR_NO_FACTORY_COPY);
        EXPECT_EQ(device().writeCount(), 0);
        EXPECT_TRUE(device().eeprom() == before);
        EXPECT_TRUE(std::equal(matrix, matrix + 9, header().activeMatrix));

        // The device still measures with the matrix it has.
        device().setDisplay(60, 50, 20);
        ChromaYxyResult r{};
        ASSERT_EQ(vnxMeasureYxy(0, &r), 0);
        EXPECT_NEAR(r.Y, 50, 0.05);
    }
}

} // namespace
