// Codes to screen colours and screen colours to codes, 100,000 each, against a floor of
// the same loops doing only the L*u*v* / XYZ / RGB arithmetic. Counters: subject and
// floor nanoseconds per colour and their ratio (the cost of the code layer plus one).
#include "PeerTiming.h"
#include "ColorManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Number of colours in the fixture; every timed pass walks all of them, and report divides its
// totals by iterations times this count.
constexpr int Count = 100000;

// Holds decoded coordinates so the floor loop in CodesToScreenColours starts from the numbers a
// code stands for and skips the parsing.
struct Luv
{
    double L, u, v;
};

struct Fixture
{
    std::vector<TColor> colours;
    std::vector<QString> codes;
    // Index i in colours, codes and luv describes the same colour.
    std::vector<Luv> luv; // decoded from the codes

    Fixture()
    {
        // The fixed seed makes the fixture identical on every run, so timings from separate runs
        // compare.
        std::mt19937 random(1101);
        std::uniform_int_distribution<int> channel(0, 255);
        for (int i = 0; i < Count; ++i) {
            const TColor c = TColor::fromRgb(channel(random), channel(random), channel(random));
            QString code;
            TColorManager::TColortoQOR(c, code, true);
            Luv l{};
            // The triple is read back from the code, not taken from the arithmetic directly, and
            // ScreenColoursToCodes checks its own arithmetic against it within 0.0005.
            TColorManager::QORtoLuv(code, l.L, l.u, l.v);
            colours.push_back(c);
            codes.push_back(code);
            luv.push_back(l);
        }
    }
};

const Fixture &fixture()
{
    // Built once, on the first call, and shared by both benchmarks; each calls this before its
    // timed loop, so building is never timed.
    static const Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;

// Totals over all iterations of one run.
void report(benchmark::State &state, double subject, double floor)
{
    // For example, 10 iterations cover 1,000,000 colours, and a subject total of 0.05 s gives 50
    // ns per colour.
    const double colours = static_cast<double>(state.iterations()) * Count;
    state.counters["subject_ns"] = subject * 1e9 / colours;
    state.counters["floor_ns"] = floor * 1e9 / colours;
    // For example, 60 ns against 40 ns gives 1.5: the code layer adds half again to the bare
    // arithmetic.
    state.counters["ratio"] = subject / floor;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "subject and floor disagree: %s\n", what);
        // Aborting stops the whole binary before any timing is reported for a subject that
        // computes something other than its floor.
        std::abort();
    }
}

void CodesToScreenColours(benchmark::State &state)
{
    const Fixture &f = fixture();
    // Untimed guard: every code must decode to the same screen colour as its L*u*v* triple, or the
    // two loops would not be doing the same work.
    for (int i = 0; i < Count; ++i)
        check(TColorManager::QORtoTColor(f.codes[i], true)
                  == TColorManager::LuvtoTColor(f.luv[i].L, f.luv[i].u, f.luv[i].v, true),
              "code to colour");
    double subjectTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const QString &code : f.codes)
            benchmark::DoNotOptimize(TColorManager::QORtoTColor(code, true));
        const double subject = tw::bench::secondsSince(start);
        start = Clock::now();
        for (const Luv &l : f.luv)
            benchmark::DoNotOptimize(TColorManager::LuvtoTColor(l.L, l.u, l.v, true));
        const double floor = tw::bench::secondsSince(start);
        // Only the subject's time becomes the iteration time; the floor reaches the output only
        // through the counters.
        state.SetIterationTime(subject);
        subjectTotal += subject;
        floorTotal += floor;
    }
    report(state, subjectTotal, floorTotal);
}

void ScreenColoursToCodes(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (int i = 0; i < Count; ++i) {
        QString code;
        TColorManager::TColortoQOR(f.colours[i], code, true);
        int R, G, B;
        TColorManager::TColortoRGB(f.colours[i], R, G, B);
        double X, Y, Z, L, u, v;
        TColorManager::RGBtoXYZ(R, G, B, X, Y, Z, true);
        TColorManager::XYZtoLuv(X, Y, Z, L, u, v);
        // Codes must match exactly; each L*u*v* coordinate may differ by at most 0.0005.
        check(code == f.codes[i] && std::fabs(L - f.luv[i].L) <= 0.0005 && std::fabs(u - f.luv[i].u) <= 0.0005
                  && std::fabs(v - f.luv[i].v) <= 0.0005,
              "colour to code");
    }
    double subjectTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        // Declared outside the timed loop, so each TColortoQOR call reuses this string and its
        // construction is not timed.
        QString code;
        auto start = Clock::now();
        for (const TColor c : f.colours) {
            TColorManager::TColortoQOR(c, code, true);
            benchmark::DoNotOptimize(code);
        }
        const double subject = tw::bench::secondsSince(start);
        start = Clock::now();
        for (const TColor c : f.colours) {
            int R, G, B;
            TColorManager::TColortoRGB(c, R, G, B);
            double X, Y, Z, L, u, v;
            TColorManager::RGBtoXYZ(R, G, B, X, Y, Z, true);
            TColorManager::XYZtoLuv(X, Y, Z, L, u, v);
            // Each coordinate is passed separately so the compiler cannot drop any part of the
            // arithmetic.
            benchmark::DoNotOptimize(L);
            benchmark::DoNotOptimize(u);
            benchmark::DoNotOptimize(v);
        }
        const double floor = tw::bench::secondsSince(start);
        state.SetIterationTime(subject);
        subjectTotal += subject;
        floorTotal += floor;
    }
    report(state, subjectTotal, floorTotal);
}

} // namespace

// Manual time makes the reported time the subject's alone, not the wall time that also includes
// the floor loop.
BENCHMARK(CodesToScreenColours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScreenColoursToCodes)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
