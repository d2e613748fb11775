#pragma once

// The edge rules that soften an area's outline, shared by the whole-mask builder
// (BuildAreaMask) and the row-by-row one (TAreaRows). Coordinates are a box's own:
// (0, 0) is its top-left pixel, w x h its size.

#include <array>
#include <cstdint>

namespace tw::edge {

// A ramp softens a one-pixel step of the edge along a row (H) or a column (V) through
// an outside corner pixel P. The outside run goes `out` (+1/-1) from P along the line
// while the pixel is outside and its neighbour `outAcross` lines over is inside; the
// inside run goes the other way while the pixel is inside and its neighbour
// `inAcross` lines over is outside.
struct Ramp
{
    bool horizontal;
    int out;
    int outAcross;
    int inAcross;
};

constexpr Ramp H1{true, +1, +1, -1}, H2{true, -1, +1, -1}, H3{true, +1, -1, +1}, H4{true, -1, -1, +1};
constexpr Ramp V1{false, -1, -1, +1}, V2{false, -1, +1, -1}, V3{false, +1, -1, +1}, V4{false, +1, +1, -1};

// What a 3 x 3 neighbourhood asks for, by its bits (bit k = Nk, N4 the pixel itself,
// numbered left to right, top to bottom).
struct Action
{
    enum Kind : std::uint8_t { None, Diagonal, Corner } kind = None;
    std::uint8_t rampCount = 0;
    std::array<Ramp, 2> ramps{};
};

constexpr std::uint8_t kDiagonalAlpha = 191; // trunc(255 x 0.75)
constexpr std::uint8_t kLoneCornerAlpha = 63;

// `pattern` is nine characters '0', '1' or '-' (not tested).
constexpr bool matches(unsigned code, const char *pattern)
{
    for (int k = 0; k < 9; ++k) {
        const bool bit = (code >> k) & 1u;
        if ((pattern[k] == '1' && !bit) || (pattern[k] == '0' && bit))
            return false;
    }
    return true;
}

constexpr std::array<Action, 512> makeActions()
{
    struct Corner
    {
        const char *pattern;
        int firstBit;
        Ramp first;
        int secondBit;
        Ramp second;
    };
    constexpr Corner corners[] = {
        {"-0010011-", 0, V1, 8, H1},
        {"00-001-11", 2, V2, 6, H2},
        {"11-100-00", 2, H3, 6, V3},
        {"-1100100-", 0, H4, 8, V4},
    };
    constexpr const char *diagonals[] = {"100110111", "111011001", "111110100", "001011111"};

    std::array<Action, 512> actions{};
    for (unsigned code = 0; code < 512; ++code) {
        Action a;
        for (const Corner &c : corners) {
            if (a.kind != Action::None || !matches(code, c.pattern))
                continue;
            a.kind = Action::Corner;
            if ((code >> c.firstBit) & 1u)
                a.ramps[a.rampCount++] = c.first;
            if ((code >> c.secondBit) & 1u)
                a.ramps[a.rampCount++] = c.second;
        }
        for (const char *d : diagonals) {
            if (a.kind == Action::None && matches(code, d))
                a.kind = Action::Diagonal;
        }
        actions[code] = a;
    }
    return actions;
}

inline const std::array<Action, 512> kActions = makeActions();

// The neighbourhood of (x, y) as kActions indexes it; `in(x, y)` is 1 inside, 0 outside.
template <typename In>
unsigned neighbourhood(const In &in, int x, int y)
{
    unsigned code = 0;
    int k = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            code |= unsigned(in(x + dx, y + dy)) << k++;
    return code;
}

// The weights the rule of neighbourhood `code` at (x, y) gives, in the order they are
// written: `write(x, y, weight, ramp)` with `ramp` the index of the ramp writing it
// (0 for a single pixel). Where one event writes a pixel twice, the later write holds.
template <typename In, typename Write>
void applyRule(unsigned code, int x, int y, int w, int h, const In &in, const Write &write)
{
    const Action &a = kActions[code];
    if (a.kind == Action::None)
        return;
    if (a.kind == Action::Diagonal) {
        write(x, y, kDiagonalAlpha, 0);
        return;
    }
    if (a.rampCount == 0) {
        write(x, y, kLoneCornerAlpha, 0);
        return;
    }
    for (int k = 0; k < a.rampCount; ++k) {
        const Ramp &r = a.ramps[std::size_t(k)];
        // The inside byte at `along` on line `line` of the ramp's direction.
        const auto lineIn = [&](int along, int line) { return r.horizontal ? in(along, line) : in(line, along); };
        const int p = r.horizontal ? x : y;    // P along the line
        const int line = r.horizontal ? y : x; // the line itself
        const int limit = r.horizontal ? w : h;

        int o = 1;
        for (int t = p + r.out; t >= 0 && t < limit; t += r.out, ++o) {
            if (lineIn(t, line) != 0 || lineIn(t, line + r.outAcross) == 0)
                break;
        }
        int i = 0;
        for (int t = p - r.out; t >= 0 && t < limit; t -= r.out, ++i) {
            if (lineIn(t, line) == 0 || lineIn(t, line + r.inAcross) != 0)
                break;
        }
        const int inCovered = (i + 1) / 2;
        const int outCovered = (o + 1) / 2;
        const int length = inCovered + outCovered;
        // The covered stretch runs from inCovered pixels on the inside of P to
        // outCovered - 1 pixels on its outside.
        const int lowest = r.out > 0 ? p - inCovered : p - (outCovered - 1);
        // The inside lies toward lower coordinates when the outside run goes up: then
        // the weight falls along the line, else it rises. trunc(255 x j / (L + 2)) and
        // trunc(255 x (1 - j / (L + 2))) in exact integers.
        const bool falling = r.out > 0;
        const int denominator = length + 2;
        for (int j = 1; j <= length; ++j) {
            const int along = lowest + j - 1;
            const int numerator = falling ? denominator - j : j;
            const auto weight = std::uint8_t(255 * numerator / denominator);
            if (r.horizontal)
                write(along, line, weight, k);
            else
                write(line, along, weight, k);
        }
    }
}

} // namespace tw::edge
