#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The display's gamma ramp in the display driver's layout: red words 0-255, then green,
// then blue. Words are scaled 0..65025 (255 x 255), not 0..65535: the linear ramp has
// word i = i x 255 in each channel. Stored ramps use this scale, so it never changes.
struct TGammaRamp
{
    static constexpr int ChannelSize = 256;
    static constexpr int WordCount = 3 * ChannelSize;
    enum Channel { Red = 0, Green = 1, Blue = 2 };

    std::array<std::uint16_t, WordCount> words{};

    std::uint16_t &at(int channel, int index) { return words[channel * ChannelSize + index]; }
    std::uint16_t at(int channel, int index) const { return words[channel * ChannelSize + index]; }

    friend bool operator==(const TGammaRamp &, const TGammaRamp &) = default;
};

// The plausibility check every ramp passes before it reaches the display: each word may lie
// up to about half the range above or below its linear position.
bool IsRampValid(const TGammaRamp &ramp);

// Checks the ramp and puts it on the display; true only when both succeeded.
bool ApplyRamp(const TGammaRamp &ramp);

// Puts back a ramp read from the display earlier, without the check: it was the
// display's own (a night-light tool's ramp fails the check), so restoring it is safe.
bool RestoreDeviceRamp(const TGammaRamp &ramp);

// Puts the linear ramp on the display.
bool RestoreLinearRamp();

// Puts the linear ramp on the display like RestoreLinearRamp, and remembers the ramp it
// replaced: a wizard opened next takes that one as the ramp it found, so that Quit gives
// the user's ramp back rather than the linear one made just before it opened.
bool RestoreLinearRampRemembering();

// The ramp RestoreLinearRampRemembering replaced, while the display still holds the
// linear ramp it put there; forgotten once asked for, and when another ramp is applied.
std::optional<TGammaRamp> TakeRampBeforeLinear();

// Reads the ramp now on the display.
bool ReadDeviceRamp(TGammaRamp &ramp);

// Whether this display lets the library read and set a gamma ramp at all.
bool IsCalibrationOSSupported();

const TGammaRamp &LinearRamp();
