// Opening and initialising a colorimeter over a serial line that runs at 9600 baud:
// a pseudo-terminal with the simulated device at its far end, pacing every byte to
// the line rate (10 bits per byte, about 1.04 ms).
//
// Floor: the line-rate bound, the bytes of every exchange at 10/9600 s each plus
// the 1.5 s of waits of the wake-up. Peer: the same request frames replayed the
// simplest way on the same terminal (blocking write, blocking read, no time-outs),
// after the same 1.5 s; it shows what the terminal and the scheduler add without
// any driver. Counters: seconds measured, of the bound and of the peer, the
// overhead over the bound and over the peer in percent. A second pair reads the
// device memory alone, without the wake-up.
#include "DeviceSimulator.h"
#include "SimulatorHosts.h"

#include "VnxCal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Frames = std::vector<std::vector<uint8_t>>;
using Clock = std::chrono::steady_clock;

// Bytes of the exchanges, from the command tables: a request and a reply each.
constexpr long VersionBytes = 2 + (1 + 1 + 4); // "4.10"
constexpr long MemoryReadBytes = 3 + (1 + 3);
constexpr long MemoryReads = 110;              // the fields of the device memory
constexpr long IntegrationBytes = 2 + (1 + 5);
constexpr long OpenBytes = VersionBytes + MemoryReads * MemoryReadBytes + IntegrationBytes;
constexpr long MemoryBytes = MemoryReads * MemoryReadBytes;
constexpr double WakeUpSeconds = 1.5;

struct Rig
{
    sim::DeviceSimulator device{sim::model410(), sim::Link::Serial};
    sim::PtyHost host{device, true};

    Rig() { setenv("VNXCAL_COM1", host.path().c_str(), 1); }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long wireBytes(const Frames &frames, long replyBytes)
{
    long bytes = replyBytes;
    for (const auto &frame : frames)
        bytes += long(frame.size());
    return bytes;
}

// The peer: replays `frames` on the terminal; the bytes exchanged, or -1.
long replay(const std::string &path, const Frames &frames, double sleepFirst, double *seconds)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
    tcflush(fd, TCIOFLUSH);
    const auto start = Clock::now();
    const timespec wait{time_t(sleepFirst), long((sleepFirst - time_t(sleepFirst)) * 1e9)};
    nanosleep(&wait, nullptr);
    long bytes = 0;
    for (const auto &frame : frames) {
        if (write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
            break;
        uint8_t length = 0;
        if (read(fd, &length, 1) != 1)
            break;
        uint8_t payload[16];
        long got = 0;
        while (got < length) {
            const ssize_t n = read(fd, payload + got, size_t(length - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes += long(frame.size()) + 1 + got;
    }
    *seconds = since(start);
    close(fd);
    return bytes;
}

void report(benchmark::State &state, long bytes, double bound, double measured, double peer, long n)
{
    state.counters["bytes"] = double(bytes);
    state.counters["bound_s"] = bound;
    state.counters["measured_s"] = measured / double(n);
    state.counters["peer_s"] = peer / double(n);
    state.counters["over_bound_pct"] = (measured / double(n) / bound - 1) * 100;
    state.counters["over_peer_pct"] = (measured / peer - 1) * 100;
}

void BM_OpenInitialise(benchmark::State &state)
{
    Rig rig;
    double measured = 0, peer = 0;
    long n = 0;
    for (auto _ : state) {
        rig.device.clearRequests();
        const long sentBefore = rig.host.bytesSent();
        char version[16];
        // The device answers the raised lines while the driver still waits.
        rig.host.sendWakeByteAfter(0.7);
        const auto start = Clock::now();
        const int r = vnxOpenCalibrator(1, version, 0);
        const double seconds = since(start);
        const Frames frames = rig.device.requests();
        const long wakeByte = 1;
        const long bytes = wireBytes(frames, rig.host.bytesSent() - sentBefore - wakeByte);
        vnxCloseCalibrator();
        double peerSeconds = 0;
        const long peerBytes = replay(rig.host.path(), frames, WakeUpSeconds, &peerSeconds);
        if (r != 0 || bytes != OpenBytes || peerBytes != OpenBytes) {
            state.SkipWithError("driver and replay did not exchange the bytes of the command tables");
            return;
        }
        state.SetIterationTime(seconds);
        measured += seconds;
        peer += peerSeconds;
        ++n;
    }
    report(state, OpenBytes, WakeUpSeconds + OpenBytes * sim::ByteSeconds, measured, peer, n);
}

void BM_ReadDeviceMemory(benchmark::State &state)
{
    Rig rig;
    double measured = 0, peer = 0;
    long n = 0;
    for (auto _ : state) {
        char version[16];
        rig.host.sendWakeByteAfter(0.7);
        if (vnxOpenCalibrator(1, version, 0) != 0) {
            state.SkipWithError("no device");
            return;
        }
        rig.device.clearRequests();
        const long sentBefore = rig.host.bytesSent();
        const auto start = Clock::now();
        const int r = VNParseChromaEEPROM();
        const double seconds = since(start);
        const Frames frames = rig.device.requests();
        const long bytes = wireBytes(frames, rig.host.bytesSent() - sentBefore);
        vnxCloseCalibrator();
        double peerSeconds = 0;
        const long peerBytes = replay(rig.host.path(), frames, 0, &peerSeconds);
        if (r != 0 || bytes != MemoryBytes || peerBytes != MemoryBytes) {
            state.SkipWithError("driver and replay did not exchange the bytes of the command tables");
            return;
        }
        state.SetIterationTime(seconds);
        measured += seconds;
        peer += peerSeconds;
        ++n;
    }
    report(state, MemoryBytes, MemoryBytes * sim::ByteSeconds, measured, peer, n);
}

} // namespace

BENCHMARK(BM_OpenInitialise)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeviceMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
