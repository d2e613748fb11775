#include "DocumentError.h"
#include "DocumentFixture.h"
#include "Exception.h"
#include "JpegCodec.h"
#include "StopScope.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

using namespace tw::document;

TEST(JpegCodec, ThumbnailsDecodeAtTheSmallestScaleStillCoveringTheBox)
{
    const QByteArray jpeg = tw::test::fixtureJpeg(400, 320);
    struct Row { QSize atLeast; QSize decoded; };
    const Row rows[] = {
        {QSize(50, 40), QSize(50, 40)},    // 1/8
        {QSize(51, 40), QSize(100, 80)},   // 2/8
        {QSize(101, 77), QSize(150, 120)}, // 3/8
        {QSize(399, 1), QSize(400, 320)},  // only the full size covers it
        {QSize(800, 640), QSize(400, 320)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(decodeJpegScaled(jpeg, row.atLeast, kDefaultPixelLimit).size(), row.decoded)
            << row.atLeast.width() << "x" << row.atLeast.height();
}

TEST(JpegCodec, EncodesAndDecodesRGB32CloseToTheSource)
{
    const QImage source = tw::test::gradientPicture(64, 48);
    const QImage decoded = decodeJpeg(encodeJpeg(source, 100), kDefaultPixelLimit);
    ASSERT_EQ(decoded.format(), QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), source.size());
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = source.pixel(x, y), b = decoded.pixel(x, y);
            EXPECT_EQ(qAlpha(b), 255);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 4); // YCbCr rounding at quality 100
}

TEST(JpegCodec, RefusesWhatIsNotAJpegOrTooLarge)
{
    EXPECT_THROW(readJpegInfo(QByteArray(), kDefaultPixelLimit), EQORImageError);
    EXPECT_THROW(readJpegInfo("GIF89a......", kDefaultPixelLimit), EQORImageError);
    const QByteArray jpeg = tw::test::fixtureJpeg(400, 320);
    EXPECT_EQ(readJpegInfo(jpeg, 400 * 320).width, 400);
    EXPECT_THROW(decodeJpegScaled(jpeg, QSize(8, 8), 400 * 320 - 1), EQORImageError);
}

namespace {

// Four 8 x 8 patches of ink side by side, whole blocks so that quality 100 keeps them
// flat: none, cyan, magenta and yellow (red), half black, cyan with half black.
struct InkPatch
{
    std::array<int, 4> cmyk;
    QRgb rgb;
};
const InkPatch kPatches[] = {
    {{0, 0, 0, 0}, qRgb(255, 255, 255)},
    {{255, 0, 0, 0}, qRgb(0, 255, 255)},
    {{0, 255, 255, 0}, qRgb(255, 0, 0)},
    {{0, 0, 0, 128}, qRgb(127, 127, 127)},
    {{128, 0, 0, 128}, qRgb(64, 127, 127)},
};
constexpr int kPatchCount = int(std::size(kPatches));

QByteArray inkSamples(bool inverted)
{
    QByteArray samples;
    for (int y = 0; y < 8; ++y)
        for (const InkPatch &patch : kPatches)
            for (int x = 0; x < 8; ++x)
                for (int v : patch.cmyk)
                    samples.append(char(inverted ? 255 - v : v));
    return samples;
}

int worstDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The refusal's message, marked when it is the too-large kind.
std::string messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EPictureTooLargeError &e) {
        return "too large: " + e.message().toStdString();
    } catch (const EQORImageError &e) {
        return e.message().toStdString();
    }
    return "<no exception>";
}

} // namespace

TEST(JpegCodec, CmykPicturesDecodeAsInkOnWhite)
{
    struct Row
    {
        const char *what;
        tw::test::LibjpegKind kind;
        bool progressive;
    };
    const Row rows[] = {
        {"CMYK without Adobe marker", tw::test::LibjpegKind::Cmyk, false},
        {"Adobe CMYK, inverted", tw::test::LibjpegKind::CmykAdobe, false},
        {"Adobe YCCK, inverted", tw::test::LibjpegKind::YcckAdobe, false},
        {"Adobe YCCK, inverted, progressive", tw::test::LibjpegKind::YcckAdobe, true},
    };
    for (const Row &row : rows) {
        const bool inverted = row.kind != tw::test::LibjpegKind::Cmyk;
        const QByteArray jpeg =
            tw::test::libjpegEncode(inkSamples(inverted), 8 * kPatchCount, 8, row.kind, row.progressive);
        const QImage full = decodeJpeg(jpeg, kDefaultPixelLimit);
        ASSERT_EQ(full.format(), QImage::Format_RGB32) << row.what;
        ASSERT_EQ(full.size(), QSize(8 * kPatchCount, 8)) << row.what;
        // The thumbnail path decodes at 1/8: one pixel per patch.
        const QImage eighth = decodeJpegScaled(jpeg, QSize(kPatchCount, 1), kDefaultPixelLimit);
        ASSERT_EQ(eighth.size(), QSize(kPatchCount, 1)) << row.what;
        // Decoding what was checked before takes the same inks from the check.
        const TJpegInfo checked = readJpegInfo(jpeg, kDefaultPixelLimit);
        EXPECT_TRUE(checked.cmyk) << row.what;
        EXPECT_EQ(checked.invertedCmyk, inverted) << row.what;
        EXPECT_EQ(decodeJpeg(jpeg, checked), full) << row.what;
        EXPECT_EQ(decodeJpegScaled(jpeg, QSize(kPatchCount, 1), checked), eighth) << row.what;
        for (int i = 0; i < kPatchCount; ++i) {
            const QRgb want = kPatches[i].rgb;
            EXPECT_LE(worstDifference(full.pixel(8 * i + 4, 4), want), 2) << row.what << ", patch " << i;
            EXPECT_EQ(qAlpha(full.pixel(8 * i + 4, 4)), 255) << row.what;
            EXPECT_LE(worstDifference(eighth.pixel(i, 0), want), 2) << row.what << ", 1/8, patch " << i;
        }
    }
}

// The markers of a checked stream are not walked again: the bytes decoded must be
// those checked, and a frame of another size or colour space is refused.
TEST(JpegCodec, DecodingACheckedStreamGivesWhatTheWholeDecodingGives)
{
    const QByteArray jpeg = tw::test::fixtureJpeg(120, 80, true);
    const TJpegInfo checked = readJpegInfo(jpeg, kDefaultPixelLimit);
    EXPECT_EQ(decodeJpeg(jpeg, checked), decodeJpeg(jpeg, kDefaultPixelLimit));
    EXPECT_EQ(decodeJpegScaled(jpeg, QSize(30, 20), checked), decodeJpegScaled(jpeg, QSize(30, 20), kDefaultPixelLimit));

    const QString invalid = QString::fromLatin1(kInvalidQORFormat);
    TJpegInfo wider = checked;
    ++wider.width;
    TJpegInfo inks = checked;
    inks.cmyk = true;
    for (const TJpegInfo &wrong : {wider, inks}) {
        EXPECT_EQ(messageOf([&] { decodeJpeg(jpeg, wrong); }), invalid.toStdString());
        EXPECT_EQ(messageOf([&] { decodeJpegScaled(jpeg, QSize(8, 8), wrong); }), invalid.toStdString());
    }
    EXPECT_THROW(decodeJpeg(QByteArrayView(), checked), EQORImageError);
}

TEST(JpegCodec, ProgressionsThatEncodersWriteStillDecode)
{
    // libjpeg's scripts: colour 10 scans, grey 6, CMYK 18 (six for each component).
    const QByteArray colour = tw::test::fixtureJpeg(64, 48, true);
    EXPECT_EQ(decodeJpeg(colour, kDefaultPixelLimit).size(), QSize(64, 48));
    const QByteArray grey = tw::test::libjpegEncode(QByteArray(64 * 48, '\x40'), 64, 48, tw::test::LibjpegKind::Grey,
                                                    true);
    EXPECT_EQ(decodeJpeg(grey, kDefaultPixelLimit).size(), QSize(64, 48));
    const QByteArray cmyk = tw::test::libjpegEncode(inkSamples(true), 8 * kPatchCount, 8,
                                                    tw::test::LibjpegKind::CmykAdobe, true);
    EXPECT_EQ(decodeJpeg(cmyk, kDefaultPixelLimit).size(), QSize(8 * kPatchCount, 8));
    // A sequential file: one scan for each component.
    EXPECT_EQ(readJpegInfo(tw::test::markerJpeg({64, 64, 3, false, 1}), kDefaultPixelLimit).width, 64);
}

TEST(JpegCodec, MoreScansOfAComponentThanAnyEncoderWritesAreRefused)
{
    const std::string invalid = kInvalidQORFormat;
    EXPECT_EQ(readJpegInfo(tw::test::markerJpeg({64, 64, 1, true, kMaxScansPerComponent}), kDefaultPixelLimit).width,
              64);
    EXPECT_EQ(decodeJpeg(tw::test::markerJpeg({64, 64, 3, true, kMaxScansPerComponent}), kDefaultPixelLimit).size(),
              QSize(64, 64));
    for (const int scans : {kMaxScansPerComponent + 1, 500}) {
        const QByteArray jpeg = tw::test::markerJpeg({64, 64, 1, true, scans});
        EXPECT_EQ(messageOf([&] { readJpegInfo(jpeg, kDefaultPixelLimit); }), invalid) << scans;
        EXPECT_EQ(messageOf([&] { decodeJpeg(jpeg, kDefaultPixelLimit); }), invalid) << scans;
        EXPECT_EQ(messageOf([&] { decodeJpegScaled(jpeg, QSize(8, 8), kDefaultPixelLimit); }), invalid) << scans;
    }
}

TEST(JpegCodec, CoefficientsOutOfAllProportionToTheFileAreTooLarge)
{
    // 11585 x 11585 is just under the pixel limit: a grey picture needs 268 MB of
    // coefficients, a colour one three times that.
    struct Row
    {
        const char *what;
        tw::test::MarkerJpeg spec;
    };
    const Row rows[] = {
        {"grey, 10 scans", {11585, 11585, 1, true, 10}},
        {"grey, 500 scans", {11585, 11585, 1, true, 500}},
        {"colour, 10 scans", {8000, 8000, 3, true, 10}},
        // Sequential, but its first scan leaves components for later ones.
        {"colour, component by component", {8000, 8000, 3, false, 3}},
    };
    for (const Row &row : rows) {
        const QByteArray jpeg = tw::test::markerJpeg(row.spec);
        EXPECT_LT(jpeg.size(), 6000) << row.what;
        const std::string message = QStringLiteral("too large: The picture is too large to open: %1 x %2 pixels.")
                                        .arg(row.spec.width)
                                        .arg(row.spec.height)
                                        .toStdString();
        EXPECT_EQ(messageOf([&] { readJpegInfo(jpeg, kDefaultPixelLimit); }), message) << row.what;
        EXPECT_EQ(messageOf([&] { decodeJpegScaled(jpeg, QSize(64, 64), kDefaultPixelLimit); }), message)
            << row.what;
    }
    // Up to 64 MiB of coefficients, whatever the file's size.
    EXPECT_EQ(readJpegInfo(tw::test::markerJpeg({4096, 4096, 1, true, 10}), kDefaultPixelLimit).width, 4096);
}

TEST(JpegCodec, ABaselineFrameWhoseScanIsTooShortForItIsTooLarge)
{
    // Frames whose one scan holds a byte; the last row, a real file cut short.
    const QByteArray flat = tw::test::libjpegFlat(6000, 4000, true, 1, true);
    struct Row
    {
        const char *what;
        QByteArray jpeg;
        int width;
        int height;
    };
    const Row rows[] = {
        {"colour, 92 megapixels", tw::test::markerJpeg({1690, 54275, 3, false, 1}), 1690, 54275},
        {"colour, just under the pixel limit", tw::test::markerJpeg({11585, 11585, 3, false, 1}), 11585, 11585},
        {"grey, just over the floor", tw::test::markerJpeg({2048, 2049, 1, false, 1}), 2048, 2049},
        {"flat grey cut to a tenth", flat.left(flat.size() / 10), 6000, 4000},
    };
    for (const Row &row : rows) {
        const std::string message = QStringLiteral("too large: The picture is too large to open: %1 x %2 pixels.")
                                        .arg(row.width)
                                        .arg(row.height)
                                        .toStdString();
        EXPECT_EQ(messageOf([&] { readJpegInfo(row.jpeg, kDefaultPixelLimit); }), message) << row.what;
        EXPECT_EQ(messageOf([&] { decodeJpeg(row.jpeg, kDefaultPixelLimit); }), message) << row.what;
        EXPECT_EQ(messageOf([&] { decodeJpegScaled(row.jpeg, QSize(64, 64), kDefaultPixelLimit); }), message)
            << row.what;
    }
    // Up to the floor, whatever the file's size; a file cut at three quarters of its
    // scan still has more than a bit a block, and decodes as far as it goes.
    EXPECT_EQ(readJpegInfo(tw::test::markerJpeg({2048, 2048, 3, false, 1}), kDefaultPixelLimit).width, 2048);
    EXPECT_EQ(decodeJpegScaled(flat.left(flat.size() * 3 / 4), QSize(64, 64), kDefaultPixelLimit).size(),
              QSize(750, 500));
}

TEST(JpegCodec, FlatPicturesThatLibjpegWritesAtQualityOneOpen)
{
    // The fewest bits an encoder spends on a block: a flat picture at the lowest
    // quality, grey with optimised tables is two bits a block.
    struct Row
    {
        int width;
        int height;
        bool grey;
        bool optimized;
    };
    const Row rows[] = {
        {8, 8, true, true},          {640, 480, false, false},   {2048, 2048, true, true},
        {4000, 3000, false, false},  {4000, 3000, false, true},  {4000, 3000, true, true},
        {6001, 4003, true, true},    {11000, 11000, true, true}, {11000, 11000, false, true},
    };
    for (const Row &row : rows) {
        const QByteArray jpeg = tw::test::libjpegFlat(row.width, row.height, row.grey, 1, row.optimized);
        const std::string what = QStringLiteral("%1 x %2, %3, %4 tables, %5 bytes")
                                     .arg(row.width)
                                     .arg(row.height)
                                     .arg(row.grey ? QStringLiteral("grey") : QStringLiteral("colour"))
                                     .arg(row.optimized ? QStringLiteral("optimised") : QStringLiteral("standard"))
                                     .arg(jpeg.size())
                                     .toStdString();
        EXPECT_EQ(readJpegInfo(jpeg, kDefaultPixelLimit).width, row.width) << what;
        if (qint64(row.width) * row.height > 16'000'000)
            continue; // the decoder is not what is under test: spare the memory
        const QImage thumbnail = decodeJpegScaled(jpeg, QSize(64, 64), kDefaultPixelLimit);
        ASSERT_FALSE(thumbnail.isNull()) << what;
        EXPECT_LE(worstDifference(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2), qRgb(128, 128, 128)),
                  2)
            << what;
    }
}

TEST(JpegCodec, AFlatPictureAsSmallAsAnEncoderCanMakeItIsNotTooLarge)
{
    // 6000 x 6000 grey: 72 MB of coefficients (over the 64 MiB always accepted) in a
    // file of optimised tables that spends two bits on each block.
    constexpr int side = 6000;
    const QByteArray jpeg = tw::test::libjpegEncode(QByteArray(qsizetype(side) * side, '\x80'), side, side,
                                                    tw::test::LibjpegKind::Grey, true, true);
    EXPECT_GT((side / 8) * (side / 8) * 128LL, kCoefficientBytesFloor);
    EXPECT_EQ(readJpegInfo(jpeg, kDefaultPixelLimit).width, side) << jpeg.size() << " bytes";
}

TEST(JpegCodec, APictureOverThePixelLimitGivesItsSize)
{
    for (const int side : {11600, 40000}) {
        const QByteArray jpeg = tw::test::markerJpeg({side, side, 3, false, 1});
        const QString message = QStringLiteral("too large: The picture is too large to open: %1 x %1 pixels.");
        EXPECT_EQ(messageOf([&] { readJpegInfo(jpeg, kDefaultPixelLimit); }), message.arg(side).toStdString());
    }
}

// The decoder gives TurboJPEG's own pixels exactly: baseline and progressive files, a
// scan cut short, every DCT scale. (CMYK has its own test above.)
TEST(JpegCodec, DecodesWhatTurboJpegDecodes)
{
    const QByteArray progressive = tw::test::fixtureJpeg(301, 203, true);
    struct Row { const char *what; QByteArray jpeg; };
    const Row rows[] = {
        {"baseline", tw::test::fixtureJpeg(301, 203)},
        {"progressive", progressive},
        {"cut short", progressive.left(progressive.size() * 2 / 3)},
    };
    tjhandle handle = tjInitDecompress();
    ASSERT_NE(handle, nullptr);
    for (const Row &row : rows) {
        for (const QSize atLeast : {QSize(400, 400), QSize(100, 60), QSize(20, 8)}) {
            const QImage ours = decodeJpegScaled(row.jpeg, atLeast, kDefaultPixelLimit);
            std::vector<unsigned char> theirs(std::size_t(ours.sizeInBytes()));
            const int result = tjDecompress2(handle, reinterpret_cast<const unsigned char *>(row.jpeg.constData()),
                                             static_cast<unsigned long>(row.jpeg.size()), theirs.data(), ours.width(),
                                             int(ours.bytesPerLine()), ours.height(), TJPF_BGRA, 0);
            ASSERT_TRUE(result == 0 || tjGetErrorCode(handle) == TJERR_WARNING) << row.what;
            EXPECT_EQ(std::memcmp(ours.constBits(), theirs.data(), theirs.size()), 0)
                << row.what << " at " << ours.width() << "x" << ours.height();
        }
    }
    tjDestroy(handle);
}

// Asked to stop, the decoding ends at its next step (a row group, or a row of blocks of
// one scan) with EAbort, whole or at a reduced scale: it does not run on.
TEST(JpegCodec, DecodingStopsAtTheNextStepOnceAsked)
{
    for (const bool progressive : {false, true}) {
        const QByteArray jpeg = tw::test::fixtureJpeg(640, 480, progressive);
        for (const bool scaled : {false, true}) {
            int asked = 0;
            const tw::TStopScope scope([&] { return ++asked == 5; });
            EXPECT_THROW(scaled ? decodeJpegScaled(jpeg, QSize(160, 120), kDefaultPixelLimit)
                                : decodeJpeg(jpeg, kDefaultPixelLimit),
                         EAbort)
                << progressive << scaled;
            EXPECT_EQ(asked, 5) << progressive << scaled;
        }
        // A scope that never asks to stop changes nothing.
        const tw::TStopScope never([] { return false; });
        EXPECT_EQ(decodeJpeg(jpeg, kDefaultPixelLimit).size(), QSize(640, 480));
    }
}
