#include "FrameRows.h"

#include <array>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The pixels of the set bits of `b`, one by one.
inline void setBits(QRgb *line, const QRgb *pattern, std::uint64_t b)
{
    while (b != 0) {
        const int k = __builtin_ctzll(b);
        line[k] = pattern[k];
        b &= b - 1;
    }
}

void writeRows(const TFrameRows &w)
{
    for (const TFrameRow &row : std::span(w.rows, w.rowCount))
        for (std::size_t i = 0; i < row.count && row.index[i] <= w.lastWord; ++i) {
            const TFrameRows::TWord word = w.word(row, i);
            setBits(word.line, word.pattern, word.bits);
        }
}

#if defined(__x86_64__) || defined(__i386__)
// A speckled area has words with dozens of edge pixels: those go eight or sixteen at a
// time through stores that leave the pixels of clear bits alone; a word of a few pixels
// (the frame of a plain shape) is cheaper pixel by pixel.
__attribute__((target("avx2,popcnt,bmi"))) void writeRowsAvx2(const TFrameRows &w)
{
    static const auto masks = [] {
        std::array<std::array<std::int32_t, 8>, 256> m{};
        for (int byte = 0; byte < 256; ++byte)
            for (int k = 0; k < 8; ++k)
                m[std::size_t(byte)][std::size_t(k)] = (byte >> k) & 1 ? -1 : 0;
        return m;
    }();
    for (const TFrameRow &row : std::span(w.rows, w.rowCount))
        for (std::size_t i = 0; i < row.count && row.index[i] <= w.lastWord; ++i) {
            auto [line, pattern, b] = w.word(row, i);
            if (__builtin_popcountll(b) <= 6) {
                setBits(line, pattern, b);
                continue;
            }
            for (int k = 0; k < 64; k += 8, b >>= 8)
                _mm256_maskstore_epi32(reinterpret_cast<int *>(line + k),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i *>(masks[b & 0xFF].data())),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern + k)));
        }
}

__attribute__((target("avx512f,popcnt,bmi"))) void writeRowsAvx512(const TFrameRows &w)
{
    for (const TFrameRow &row : std::span(w.rows, w.rowCount))
        for (std::size_t i = 0; i < row.count && row.index[i] <= w.lastWord; ++i) {
            auto [line, pattern, b] = w.word(row, i);
            if (__builtin_popcountll(b) <= 3) {
                setBits(line, pattern, b);
                continue;
            }
            for (int k = 0; k < 64; k += 16)
                if (const auto m = __mmask16((b >> k) & 0xFFFF))
                    _mm512_mask_storeu_epi32(line + k, m, _mm512_loadu_si512(pattern + k));
        }
}
#endif

// Plain first, fastest last.
std::vector<TFrameRowsWriter> availableWriters()
{
    std::vector<TFrameRowsWriter> writers{&writeRows};
#if defined(__x86_64__) || defined(__i386__)
    const bool bits = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    if (bits && __builtin_cpu_supports("avx2"))
        writers.push_back(&writeRowsAvx2);
    if (bits && __builtin_cpu_supports("avx512f"))
        writers.push_back(&writeRowsAvx512);
#endif
    return writers;
}

} // namespace

std::span<const TFrameRowsWriter> FrameRowsWriters()
{
    static const std::vector<TFrameRowsWriter> writers = availableWriters();
    return writers;
}

const TFrameRowsWriter WriteFrameRows = FrameRowsWriters().back();
