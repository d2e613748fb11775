#include "DocumentError.h"
#include "DocumentFixture.h"
#include "JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
