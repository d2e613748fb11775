#pragma once

// The working colour settings every conversion reads. They are constant for the life
// of the process, so any thread may convert. (The names drop the leading underscore of
// their original spelling, which C++ reserves.)

// Reference white (Y = 1): D65 under the 10-degree observer, not the sRGB 2-degree
// white. Every QOR Code depends on exactly these two numbers.
inline constexpr double DEFAULT_LIGHT_X = 0.948153581382067;
inline constexpr double DEFAULT_LIGHT_Z = 1.07300828576719;
inline constexpr double DEFAULT_GAMMA = 2.2;

// sRGB (D65) matrices at six decimals, row-major: XYZ (0..1) <-> linear RGB (0..1).
inline constexpr double XYZtoL_RGBMatrix_sRGB[9] = {
    3.240479, -1.53715, -0.498535,
    -0.969256, 1.875992, 0.041556,
    0.055648, -0.204043, 1.057311};
inline constexpr double L_RGBtoXYZMatrix_sRGB[9] = {
    0.412453, 0.35758, 0.180423,
    0.212671, 0.71516, 0.072169,
    0.019334, 0.119193, 0.950227};

// The settings in use: the defaults above.
inline constexpr double LIGHT_X = DEFAULT_LIGHT_X;
inline constexpr double LIGHT_Z = DEFAULT_LIGHT_Z;
// Gamma exponent of R, G and B.
inline constexpr double GAMMA[3] = {DEFAULT_GAMMA, DEFAULT_GAMMA, DEFAULT_GAMMA};
inline constexpr const double (&XYZtoRGBMatrix)[9] = XYZtoL_RGBMatrix_sRGB;
inline constexpr const double (&RGBtoXYZMatrix)[9] = L_RGBtoXYZMatrix_sRGB;
