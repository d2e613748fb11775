#include "PreparedArea.h"

#include "AreaRows.h"
#include "Exception.h"
#include "LargeBuffer.h"
#include "OwnCopy.h"
#include "ParallelBands.h"

#include <QImage>

#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// Rows per band: enough work per band to be worth a thread.
constexpr int kGrain = 32;

void requireRgb32(const QImage &image, const char *role)
{
    if (image.format() != QImage::Format_RGB32)
        throw Exception(QStringLiteral("The %1 picture is not a 32-bit RGB picture.").arg(QLatin1String(role)));
}

inline int luminanceOf(QRgb p) noexcept
{
    return colorizeLuminance(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}

} // namespace

TPreparedArea::TPreparedArea(const QRegion &region, const QImage &original)
    : m_region(region)
    , m_pictureKey(original.cacheKey())
    , m_pictureSize(original.size())
{
    requireRgb32(original, "original");
    const TAreaRows masks(region, original.width(), original.height());
    m_colorizer.Region = region;
    const QRect box = masks.box();
    if (box.isEmpty()) {
        m_colorizer.analyzeHistogram({});
        return;
    }

    // Band by band: the runs of each row, the luminance of each pixel they hold and the
    // histogram of the area's own pixels (the analysis). The bands are kept as they
    // are: the recolour works band by band too.
    const int rows = box.height();
    const int boxTop = box.top();
    std::array<std::int64_t, 256> histogram{};
    std::mutex joinMutex;
    // Bands of kGrain rows, their pixels counted first: the luminance of them all goes
    // into one block of memory (huge pages where the kernel grants them), written
    // once, instead of a fresh block per band faulted in page by page.
    const int bandCount = (rows + kGrain - 1) / kGrain;
    std::vector<std::size_t> start(std::size_t(bandCount) + 1, 0);
    tw::forEachBand(0, bandCount, 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b) {
            std::size_t pixels = 0;
            for (int r = b * kGrain, end = std::min(rows, r + kGrain); r < end; ++r)
                masks.forEachPiece(boxTop + r, [&](int left, int right, std::uint8_t, std::uint8_t) { pixels += std::size_t(right - left); });
            start[std::size_t(b) + 1] = pixels;
        }
    });
    std::partial_sum(start.begin(), start.end(), start.begin());
    m_luminance.reset(static_cast<std::uint8_t *>(tw::allocateLarge(start.back())));
    m_luminanceBytes = start.back();
    const auto buildBand = [&](int b) {
        const int first = b * kGrain, last = std::min(rows, first + kGrain);
        if (start[std::size_t(b) + 1] == start[std::size_t(b)])
            return;
        TBand band;
        band.top = boxTop + first;
        band.luminance = start[std::size_t(b)];
        band.rowEnd.reserve(std::size_t(last - first));
        // The counts of the band's pixels; a band holds far fewer than 2^32.
        std::array<std::array<std::uint32_t, 256>, 4> spread{};
        std::uint8_t *lum = m_luminance.get() + band.luminance;
        for (int r = first; r < last; ++r) {
            const int y = boxTop + r;
            const auto *const src = reinterpret_cast<const QRgb *>(original.constScanLine(y)) + box.left();
            const std::size_t rowStart = band.runs.size();
            masks.forEachPiece(y, [&](int left, int right, std::uint8_t weight, std::uint8_t inside) {
                const int n = right - left;
                // The luminance first, in a loop the compiler can vectorise; then the
                // counts of the area's own pixels, spread over four tables so that
                // equal neighbours do not wait for each other's increment.
                for (int i = 0; i < n; ++i)
                    lum[i] = std::uint8_t(luminanceOf(src[left + i]));
                if (inside) {
                    int i = 0;
                    for (; i + 4 <= n; i += 4) {
                        ++spread[0][lum[i]];
                        ++spread[1][lum[i + 1]];
                        ++spread[2][lum[i + 2]];
                        ++spread[3][lum[i + 3]];
                    }
                    for (; i < n; ++i)
                        ++spread[0][lum[i]];
                }
                // Pieces of one weight in a row make one run, as long as its length holds.
                constexpr int kLongest = std::numeric_limits<std::uint16_t>::max();
                for (int x = box.left() + left, to = box.left() + right; x < to;) {
                    if (band.runs.size() > rowStart) {
                        TRun &run = band.runs.back();
                        if (run.weight == weight && run.x + run.length == x && run.length < kLongest) {
                            const int take = std::min(to - x, kLongest - int(run.length));
                            run.length = std::uint16_t(run.length + take);
                            x += take;
                            continue;
                        }
                    }
                    const int take = std::min(to - x, kLongest);
                    band.runs.push_back({x, std::uint16_t(take), weight});
                    x += take;
                }
                lum += n;
            });
            band.rowEnd.push_back(band.runs.size());
        }
        const std::lock_guard lock(joinMutex);
        for (const auto &table : spread)
            for (std::size_t i = 0; i < 256; ++i)
                histogram[i] += table[i];
        m_bands.push_back(std::move(band));
    };
    tw::forEachBand(0, bandCount, 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b)
            buildBand(b);
    });
    m_colorizer.analyzeHistogram(histogram);

    std::sort(m_bands.begin(), m_bands.end(), [](const TBand &a, const TBand &b) { return a.top < b.top; });
    for (const TBand &band : m_bands) {
        std::size_t begin = 0;
        for (std::size_t k = 0; k < band.rowEnd.size(); ++k) {
            if (band.rowEnd[k] > begin) {
                const TRun &last = band.runs[band.rowEnd[k] - 1];
                m_bounds |= QRect(QPoint(band.runs[begin].x, band.top + int(k)), QPoint(last.x + last.length - 1, band.top + int(k)));
            }
            begin = band.rowEnd[k];
        }
    }
}

void TPreparedArea::TFreeLarge::operator()(std::uint8_t *memory) const noexcept
{
    tw::freeLarge(memory);
}

bool TPreparedArea::isFor(const QRegion &region, const QImage &original) const
{
    return original.cacheKey() == m_pictureKey && original.size() == m_pictureSize && region == m_region;
}

void TPreparedArea::Recolor(const QImage &original, QImage &target, TColor color) const
{
    requireRgb32(original, "original");
    requireRgb32(target, "target");
    if (original.size() != m_pictureSize || target.size() != m_pictureSize)
        throw Exception(QStringLiteral("The picture is not the one the area was prepared on."));
    if (m_bands.empty())
        return;

    // A target sharing its pixels (with the photograph, just after opening it) gets
    // its own copy first: the one made ahead when the picture was opened, or one made
    // now in bands (fresh memory costs a page fault per page, and the threads take
    // those in parallel).
    if (!target.isDetached()) {
        if (std::optional<QImage> own = tw::document::takeOwnCopy(target))
            target = std::move(*own);
    }
    if (!target.isDetached()) {
        QImage own = tw::document::newOwnPicture(target.width(), target.height());
        // Row pointers from here: scanLine() counts detaches and is not for threads.
        uchar *const to = own.bits();
        const uchar *const from = target.constBits();
        const qsizetype toStride = own.bytesPerLine(), fromStride = target.bytesPerLine();
        const std::size_t bytes = std::size_t(std::min(toStride, fromStride));
        tw::forEachBand(0, target.height(), kGrain, [&](int first, int last) {
            for (int y = first; y < last; ++y)
                std::memcpy(to + qsizetype(y) * toStride, from + qsizetype(y) * fromStride, bytes);
        });
        target = std::move(own);
    }
    uchar *const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const std::array<QRgb, 256> recoloured = color == clNone ? std::array<QRgb, 256>{} : m_colorizer.RecolorTable(color);
    tw::forEachBand(0, int(m_bands.size()), 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b) {
            const TBand &band = m_bands[std::size_t(b)];
            const std::uint8_t *lum = m_luminance.get() + band.luminance;
            std::size_t k = 0;
            for (std::size_t r = 0; r < band.rowEnd.size(); ++r) {
                const int y = band.top + int(r);
                const auto *src = reinterpret_cast<const QRgb *>(original.constScanLine(y));
                auto *dst = reinterpret_cast<QRgb *>(bits + qsizetype(y) * stride);
                for (; k < band.rowEnd[r]; ++k) {
                    const TRun run = band.runs[k];
                    const QRgb *s = src + run.x;
                    QRgb *d = dst + run.x;
                    if (color == clNone) {
                        std::memcpy(d, s, std::size_t(run.length) * sizeof(QRgb));
                    } else if (run.weight == 255) {
                        for (int i = 0; i < run.length; ++i)
                            d[i] = recoloured[lum[i]];
                    } else if (run.weight != 0) {
                        for (int i = 0; i < run.length; ++i)
                            d[i] = colorizeBlend(s[i], recoloured[lum[i]], run.weight);
                    }
                    lum += run.length;
                }
            }
        }
    });
}

std::size_t TPreparedArea::memoryBytes() const noexcept
{
    std::size_t bytes = sizeof(*this) + m_luminanceBytes + m_bands.capacity() * sizeof(TBand);
    for (const TBand &band : m_bands)
        bytes += band.runs.capacity() * sizeof(TRun) + band.rowEnd.capacity() * sizeof(std::size_t);
    return bytes;
}
