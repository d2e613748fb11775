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
// Progressive: libjpeg's standard script of 10 scans.
QByteArray fixtureJpeg(int width, int height, bool progressive = false);
QImage gradientPicture(int width, int height);

// A JPEG written marker by marker, its frame claiming any size: `components`
// components at 1 x 1 sampling, one-symbol Huffman tables and `scans` scans of one
// data byte each. Progressive: the DC scan of every component, then AC scans of the
// first. Sequential: one scan of every component, or with more scans one component
// per scan in turn.
struct MarkerJpeg
{
    int width = 64;
    int height = 64;
    int components = 1;
    bool progressive = true;
    int scans = 10;
};
QByteArray markerJpeg(const MarkerJpeg &spec);

// libjpeg's own encoder at quality 100 without subsampling, for colour spaces the
// other writers do not make. `samples` holds the components of each pixel in turn,
// as they are stored (so already inverted for the Adobe kinds).
enum class LibjpegKind {
    Grey,      // 1 component
    Cmyk,      // 4 components, no Adobe marker
    CmykAdobe, // 4 components, Adobe marker, no transform
    YcckAdobe, // 4 components, Adobe marker, stored as YCCK
};
QByteArray libjpegEncode(const QByteArray &samples, int width, int height, LibjpegKind kind, bool progressive,
                         bool optimizeCoding = false);

// A flat mid-grey picture as libjpeg writes it with its defaults at `quality`: colour
// (YCbCr, 4:2:0) or grey, with standard or optimised Huffman tables. The smallest file
// per block that its Huffman coder makes.
QByteArray libjpegFlat(int width, int height, bool grey, int quality, bool optimizeCoding);

} // namespace tw::test
