#include "DocumentError.h"
#include "DocumentFixture.h"
#include "QORImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include <random>

// Random corruptions of a valid document: each must load or be refused with a
// message; nothing may crash, hang or allocate without bound (the sanitizer build
// runs this too).
TEST(DocumentMutation, TenThousandCorruptionsLoadOrAreRefused)
{
    tw::test::Fixture f;
    f.author = "Ann";
    f.jpeg = tw::test::fixtureJpeg(24, 16);
    f.channels = {{"Wall", "c", 3, 0x00102030, {{0, 0, 24, 8}, {4, 8, 20, 16}}, {}},
                  {"Door", "", -1, 0x1FFFFFFF, {{1, 1, 2, 2}}, {}}};
    const QByteArray valid = tw::test::buildDocument(f);
    const qsizetype jpegAt = 332;
    const qsizetype countsAt[] = {328, jpegAt + f.jpeg.size(), jpegAt + f.jpeg.size() + 4 + 296,
                                  jpegAt + f.jpeg.size() + 4 + 296 + 4 + 32 + 296};
    const std::int32_t hostile[] = {-1, INT32_MIN, INT32_MAX, 0x10000000, 0, 1, 65535, 0x7FFF0000};

    std::mt19937 gen(20261214);
    auto pick = [&](qsizetype n) { return std::uniform_int_distribution<qsizetype>(0, n - 1)(gen); };
    int loaded = 0, refused = 0;
    for (int round = 0; round < 10000; ++round) {
        QByteArray bytes = valid;
        switch (pick(5)) {
        case 0: // flip a few bytes anywhere
            for (qsizetype k = 0, n = 1 + pick(4); k < n; ++k)
                bytes[pick(bytes.size())] = char(pick(256));
            break;
        case 1: // inside the JPEG stream, where its own lengths and dimensions are
            for (qsizetype k = 0, n = 1 + pick(3); k < n; ++k)
                bytes[jpegAt + pick(f.jpeg.size())] = char(pick(256));
            break;
        case 2: // a count or length of the file set to a hostile value
            qToLittleEndian(hostile[pick(std::size(hostile))], bytes.data() + countsAt[pick(std::size(countsAt))]);
            break;
        case 3: // cut short
            bytes.truncate(pick(bytes.size()));
            break;
        default: // a run of random bytes inserted
            bytes.insert(pick(bytes.size()), QByteArray(1 + pick(64), char(pick(256))));
            break;
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TQORImage image;
        image.SetPixelLimit(1 << 20);
        try {
            image.LoadFromStream(buffer);
            if (!image.GetEmpty()) {
                const QImage picture = image.data().GetImage().bitmap();
                ASSERT_EQ(picture.size(), QSize(image.GetWidth(), image.GetHeight()));
                (void)image.data().GetImage().thumbnail(QSize(8, 8));
            }
            ++loaded;
        } catch (const EQORImageError &e) {
            ASSERT_FALSE(e.message().isEmpty());
            ++refused;
        }
    }
    RecordProperty("loaded", loaded);
    RecordProperty("refused", refused);
    EXPECT_EQ(loaded + refused, 10000);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
