#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

// A program's per-iteration times by benchmark name, so that a subject timed after its
// peer in the same run reports the ratio between the two as "vs_peer".
namespace tw::bench {

// Seconds from `from` to now.
inline double secondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The machine's load average over the last minute (0 where it cannot be read): timings
// on a shared machine mean little without it.
inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

inline std::map<std::string, double> &secondsByName()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

inline void record(benchmark::State &state, const std::string &name, std::chrono::steady_clock::time_point start,
                   const char *peer = nullptr)
{
    auto &seconds = secondsByName();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(state.iterations());
    seconds[name] = s;
    if (peer && seconds.count(peer))
        state.counters["vs_peer"] = s / seconds[peer];
}

} // namespace tw::bench
