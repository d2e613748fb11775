/*
 * Fits a correction ramp from eleven-level probe measurements. ProbeFit normalises each series,
 * takes per-channel gammas from the half level, reshapes the grey curve, solves the measured
 * RGB-to-XYZ matrix for the white balance, and spreads the eleven grey levels over 256 entries per
 * channel. Every intermediate is left in a public member; results pass through CheckFinite and
 * explicit zero checks.
 */
#include "ICMManager.h"

#include "CalibrationError.h"
#include "CheckedNumeric.h"

#include <cmath>

namespace {

struct Extremes
{
    double max;
    double min;
};

Extremes extremes(const TProbeSeries &series)
{
    Extremes e{0.0, 1000.0};
    for (const TYxyRecord &r : series) {
        e.max = std::max(e.max, r.Y);
        e.min = std::min(e.min, r.Y);
    }
    return e;
}

// Divides every level by the series' brightest Y, so the brightest becomes 1.
TProbeCurve normalised(const TProbeSeries &series, const char *name)
{
    const double max = extremes(series).max;
    if (max == 0)
        throw ECalibrationError(QStringLiteral("Cannot fit the probe measurements: the %1 series has no light.")
                                    .arg(QLatin1String(name)));
    TProbeCurve n{};
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] = CheckFinite(series[i].Y / max, "the probe fit");
    return n;
}

// Maps the darkest Y to 0 and the brightest to 1, e.g. Y of 2, 40, 80 become 0, 0.487, 1.
TProbeCurve range(const TProbeSeries &series, const char *name)
{
    const Extremes e = extremes(series);
    if (e.max == e.min)
        throw ECalibrationError(QStringLiteral("Cannot fit the probe measurements: the %1 series does not change.")
                                    .arg(QLatin1String(name)));
    TProbeCurve d{};
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = CheckFinite((series[i].Y - e.min) / (e.max - e.min), "the probe fit");
    return d;
}

// ln(argument) / ln(0.5): the gamma that maps level one half to `argument`.
double halfLevelGamma(double argument, const char *name)
{
    if (!(argument > 0))
        throw ECalibrationError(
            QStringLiteral("Cannot fit the probe measurements: the %1 series gives no gamma.").arg(QLatin1String(name)));
    return CheckFinite(std::log(argument) / std::log(0.5), "the probe fit");
}

} // namespace

TGammaRamp TICMManager::ProbeFit(const TProbeSeries &grey, const TProbeSeries &red, const TProbeSeries &green,
                                 const TProbeSeries &blue, const TXYZ &targetWhite)
{
    // The top level of each series is kept as that primary's reading.
    FullRed = red[10];
    FullGreen = green[10];
    FullBlue = blue[10];

    NGrey = normalised(grey, "grey");
    NRed = normalised(red, "red");
    NGreen = normalised(green, "green");
    NBlue = normalised(blue, "blue");
    DRed = range(red, "red");
    DGreen = range(green, "green");
    DBlue = range(blue, "blue");

    // The gamma comes from level 5 above level 0: e.g. 0.25 - 0.03 = 0.22 gives ln 0.22 / ln 0.5 ≈
    // 2.18.
    GammaGrey = float(halfLevelGamma(NGrey[5] - NGrey[0], "grey"));
    GammaRed = float(halfLevelGamma(NRed[5] - NRed[0], "red"));
    GammaGreen = float(halfLevelGamma(NGreen[5] - NGreen[0], "green"));
    GammaBlue = float(halfLevelGamma(NBlue[5] - NBlue[0], "blue"));

    for (double &n : NGrey)
        n = CheckFinite(EncodeCurve(n, GammaGrey), "the probe fit");

    // Uses the mean mid-level of the three colour ranges; an h of 0 would make the exponent below
    // infinite.
    const double h = halfLevelGamma((DRed[5] + DGreen[5] + DBlue[5]) / 3, "colour");
    if (h == 0)
        throw ECalibrationError(QStringLiteral("Cannot fit the probe measurements: the colour series give a gamma of 0."));
    for (double &n : NGrey)
        n = CheckFinite(std::pow(n, 2.2 / h), "the probe fit");

    // The display's own matrix, measured: no nudging of equal primaries here.
    MatrixData.BuildRGBToXYZ(WhiteXYZ(grey[10].x, grey[10].y), red[10].x, red[10].y, green[10].x, green[10].y,
                             blue[10].x, blue[10].y, false);
    const math::matrix<double> K = !MatrixData.RGBToXYZ();
    // s holds the amounts of the measured primaries that reproduce the target white.
    const math::matrix<double> s = K * math::matrix<double>(3, 1, {targetWhite[0], targetWhite[1], targetWhite[2]});
    const double sv[3] = {s(0, 0), s(1, 0), s(2, 0)};

    Balance = {1.0, 1.0, 1.0};
    // All three amounts must be non-negative; otherwise the balance stays 1, 1, 1 and the amounts
    // are only checked for being finite.
    if (sv[0] >= 0 && sv[1] >= 0 && sv[2] >= 0) {
        // The largest amount keeps a balance of 1; ties go to red, then green.
        int d = 2;
        if (sv[0] >= sv[1] && sv[0] >= sv[2])
            d = 0;
        else if (sv[1] >= sv[0] && sv[1] >= sv[2])
            d = 1;
        const float gammas[3] = {GammaRed, GammaGreen, GammaBlue};
        if (sv[d] == 0 || gammas[d] == 0)
            throw ECalibrationError(QStringLiteral("Cannot fit the probe measurements: the white balance divides by zero."));
        for (int c = 0; c < 3; ++c)
            if (c != d)
                Balance[std::size_t(c)] = CheckFinite(
                    1.055 * std::pow(sv[c] / sv[d], 1.0 / double(gammas[d])) - 0.055, "the white balance");
    } else {
        for (double v : sv)
            CheckFinite(v, "the white balance");
    }

    TGammaRamp ramp;
    for (int c = 0; c < 3; ++c) {
        std::array<double, TGammaRamp::ChannelSize> entry{};
        for (int i = 0; i <= 10; ++i)
            entry[std::size_t(25.5 * i)] = NGrey[std::size_t(i)] * Balance[std::size_t(c)];
        // Straight lines between the eleven levels, with the slope taken over 25.5 entries
        // although a segment spans 25 or 26.
        for (int i = 0; i < 10; ++i) {
            const int a = int(25.5 * i);
            const int b = int(25.5 * (i + 1));
            // For segment 1 this fills entries 26 to 50 between entries 25 and 51.
            for (int j = int(25.5 * i + 1); j <= 25.5 * (i + 1) - 1; ++j)
                entry[std::size_t(j)] = entry[std::size_t(a)] + (j - a) * (entry[std::size_t(b)] - entry[std::size_t(a)]) / 25.5;
        }
        for (int j = 0; j < TGammaRamp::ChannelSize; ++j) {
            // Scales to the ramp's 255 x 255 word scale; an empty result means the value has no
            // 16-bit word, and the fit stops.
            const auto word = tw::checkedTrunc<std::uint16_t>(CheckFinite(entry[std::size_t(j)] * 65025, "the probe fit"));
            if (!word)
                throw ECalibrationError(QStringLiteral("Cannot fit the probe measurements: a ramp value falls outside 0..65535."));
            ramp.at(c, j) = *word;
        }
    }
    return ramp;
}
