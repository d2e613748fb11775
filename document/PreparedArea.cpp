#include "PreparedArea.h"

#include "AreaRows.h"
#include "Exception.h"
#include "LargeBuffer.h"
#include "ParallelBands.h"

#include <QImage>

#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace {

// Rows per band: enough work per band to be worth a thread.
constexpr int kGrain = 32;

void requireRgb32(const QImage &image, const char *role)
{
    if (image.format() != QImage::Format_RGB32)
        throw Exception(QStringLiteral("The %1 picture is not a 32-bit RGB picture.").arg(QLatin1String(role)));
}

inline std::uint64_t word(const std::uint8_t *p) noexcept
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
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
    const int rows = box.height(), bw = box.width();
    const int boxTop = box.top();
    std::array<std::int64_t, 256> histogram{};
    std::mutex joinMutex;
    tw::forEachBand(0, rows, kGrain, [&](int first, int last) {
        TBand band;
        band.top = boxTop + first;
        band.rowEnd.reserve(std::size_t(last - first));
        std::array<std::int64_t, 256> counts{};
        // Full-weight pixels of the band; a band holds far fewer than 2^32.
        std::array<std::array<std::uint32_t, 256>, 4> spread{};
        // One row of the masks at a time, where it stays in the cache.
        std::vector<std::uint8_t> alphaRow(static_cast<std::size_t>(bw)), insideRow(static_cast<std::size_t>(bw));
        const std::uint8_t *const a = alphaRow.data(), *const in = insideRow.data();
        for (int r = first; r < last; ++r) {
            masks.row(boxTop + r, alphaRow.data(), insideRow.data());
            const auto *src = reinterpret_cast<const QRgb *>(original.constScanLine(boxTop + r)) + box.left();
            int x = 0;
            while (x < bw) {
                // Untouched stretches eight pixels at a time.
                while (x + 8 <= bw && (word(a + x) | word(in + x)) == 0)
                    x += 8;
                if (x >= bw)
                    break;
                if ((a[x] | in[x]) == 0) {
                    ++x;
                    continue;
                }
                const std::uint8_t weight = a[x];
                const int limit = std::min(bw, x + int(std::numeric_limits<std::uint16_t>::max()));
                int end = x + 1;
                if (weight == 255) {
                    while (end + 8 <= limit && word(a + end) == ~std::uint64_t(0))
                        end += 8;
                }
                while (end < limit && a[end] == weight && (weight != 0 || in[end] != 0))
                    ++end;
                band.runs.push_back({box.left() + x, std::uint16_t(end - x), weight});
                const std::size_t at = band.luminance.size();
                band.luminance.resize(at + std::size_t(end - x));
                std::uint8_t *lum = band.luminance.data() + at;
                // Only a pixel of the area itself counts in the analysis; full weight
                // means inside.
                if (weight == 255) {
                    // The luminance first, in a loop the compiler can vectorise; then
                    // the counts, spread over four tables so that equal neighbours do
                    // not wait for each other's increment.
                    const int n = end - x;
                    for (int i = 0; i < n; ++i)
                        lum[i] = std::uint8_t(luminanceOf(src[x + i]));
                    int i = 0;
                    for (; i + 4 <= n; i += 4) {
                        ++spread[0][lum[i]];
                        ++spread[1][lum[i + 1]];
                        ++spread[2][lum[i + 2]];
                        ++spread[3][lum[i + 3]];
                    }
                    for (; i < n; ++i)
                        ++spread[0][lum[i]];
                } else {
                    for (int i = x; i < end; ++i) {
                        *lum = std::uint8_t(luminanceOf(src[i]));
                        counts[*lum++] += in[i];
                    }
                }
                x = end;
            }
            band.rowEnd.push_back(band.runs.size());
        }
        if (band.runs.empty())
            return;
        for (const auto &table : spread)
            for (std::size_t i = 0; i < 256; ++i)
                counts[i] += table[i];
        const std::lock_guard lock(joinMutex);
        for (std::size_t i = 0; i < 256; ++i)
            histogram[i] += counts[i];
        m_bands.push_back(std::move(band));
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
    // its own copy first, made in bands: fresh memory costs a page fault per page, and
    // the threads take those in parallel.
    if (!target.isDetached()) {
        const qsizetype ownStride = qsizetype(target.width()) * 4;
        void *const memory = tw::allocateLarge(std::size_t(ownStride) * std::size_t(target.height()));
        QImage own(static_cast<uchar *>(memory), target.width(), target.height(), ownStride, target.format(),
                   [](void *m) { tw::freeLarge(m); }, memory);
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
            const std::uint8_t *lum = band.luminance.data();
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
