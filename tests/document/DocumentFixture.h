#pragma once

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A writer of document bytes of the tests' own, laid out field by field from the file
// format, to build good and hostile files and to check what the document writes.
namespace tw::test {

struct FixtureChannel
{
    QByteArray name;
    QByteArray comments;
    std::int32_t sphereID = -1;
    std::uint32_t color = 0x1FFFFFFF;
    std::vector<std::array<std::int32_t, 4>> rects;
    std::optional<std::int32_t> rectCount; // written instead of rects.size()
};

struct Fixture
{
    QByteArray magic = QByteArray("QOR Systems Image", 18); // with its NUL
    QByteArray version = "2.0";
    QByteArray date = "14122026";
    QByteArray author;
    QByteArray comments;
    QByteArray jpeg;
    std::optional<std::int32_t> jpegLength;   // written instead of jpeg.size()
    int recordVersion = 2;                    // 1: 287-byte records, else 296
    std::vector<FixtureChannel> channels;
    std::optional<std::int32_t> channelCount; // written instead of channels.size()
};

QByteArray buildDocument(const Fixture &fixture);

// A small JPEG made by Qt's own writer (not the document's encoder): a gradient.
QByteArray fixtureJpeg(int width, int height);
QImage gradientPicture(int width, int height);

} // namespace tw::test
