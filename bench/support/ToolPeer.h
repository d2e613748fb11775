#pragma once

#include <benchmark/benchmark.h>

#include "Sqlite3Tool.h"

#include <chrono>

// Timing a subject against the sqlite3 tool in the same run.
namespace tw::bench {

// Each iteration runs the subject and then the tool once. Counters: server_ms and
// tool_ms per call, their ratio and difference.
template <class Server, class Tool>
void timeAgainstTool(benchmark::State &state, Server &&server, Tool &&tool)
{
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    double serverMs = 0, toolMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(server());
        serverMs += msSince(t0);
        t0 = Clock::now();
        benchmark::DoNotOptimize(tool());
        toolMs += msSince(t0);
    }
    const double n = double(state.iterations());
    state.counters["server_ms"] = serverMs / n;
    state.counters["tool_ms"] = toolMs / n;
    state.counters["ratio"] = serverMs / toolMs;
    state.counters["diff_ms"] = (serverMs - toolMs) / n;
}

} // namespace tw::bench
