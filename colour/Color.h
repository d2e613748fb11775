#pragma once

#include <cstdint>

// A screen colour as the whole program stores it: 0x00BBGGRR (red in the low byte).
// A negative value names an entry of the desktop's table of interface colours
// (0x80000000 | index); TColorManager::TColortoRGB resolves it. Never mix this with
// QRgb (0xAARRGGBB): fromQRgb and toQRgb below are the only conversions between them.
class TColor
{
public:
    constexpr TColor() noexcept = default;
    constexpr explicit TColor(std::int32_t value) noexcept
        : m_value(value)
    {
    }

    // Channels 0..255 each; the caller has clamped them.
    static constexpr TColor fromRgb(int r, int g, int b) noexcept
    {
        return TColor(static_cast<std::int32_t>((static_cast<std::uint32_t>(r) & 0xFFu)
                                                | ((static_cast<std::uint32_t>(g) & 0xFFu) << 8)
                                                | ((static_cast<std::uint32_t>(b) & 0xFFu) << 16)));
    }

    // QRgb is a plain unsigned int (0xAARRGGBB); its alpha is dropped.
    static constexpr TColor fromQRgb(unsigned int rgb) noexcept
    {
        return fromRgb(static_cast<int>((rgb >> 16) & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                       static_cast<int>(rgb & 0xFFu));
    }

    // An opaque QRgb of the three channel bytes. A system colour has no channels of its
    // own: resolve it with TColorManager::TColortoRGB first.
    constexpr unsigned int toQRgb() const noexcept
    {
        return 0xFF000000u | (static_cast<unsigned int>(red()) << 16)
            | (static_cast<unsigned int>(green()) << 8) | static_cast<unsigned int>(blue());
    }

    constexpr std::int32_t value() const noexcept { return m_value; }
    constexpr int red() const noexcept { return static_cast<int>(bits() & 0xFFu); }
    constexpr int green() const noexcept { return static_cast<int>((bits() >> 8) & 0xFFu); }
    constexpr int blue() const noexcept { return static_cast<int>((bits() >> 16) & 0xFFu); }

    constexpr bool isSystemColor() const noexcept { return m_value < 0; }
    // The index into the desktop's colour table (0x8000000F -> 15, the button face).
    constexpr int systemColorIndex() const noexcept { return static_cast<int>(bits() & 0x00FFFFFFu); }
    static constexpr TColor systemColor(int index) noexcept
    {
        return TColor(static_cast<std::int32_t>(0x80000000u | (static_cast<std::uint32_t>(index) & 0x00FFFFFFu)));
    }

    friend constexpr bool operator==(TColor, TColor) noexcept = default;

private:
    constexpr std::uint32_t bits() const noexcept { return static_cast<std::uint32_t>(m_value); }

    std::int32_t m_value = 0;
};

// "No colour": an area or channel that carries none.
inline constexpr TColor clNone{0x1FFFFFFF};
