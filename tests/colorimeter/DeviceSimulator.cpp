/*
 * Simulates a colorimeter, gamma probe or luminance meter for the driver tests. Helpers pack
 * big-endian fields into a memory image, factory functions build devices per model and link, and
 * DeviceSimulator answers request frames. Bytes arrive through receive for serial, where a leading
 * length byte delimits each frame, or through control as 8-byte USB packets. Both pass whole
 * frames to answer, which logs the frame, applies any queued fault and builds the reply from
 * payload. Readings are derived from the displayed XYZ through the inverse of the memory's matrix
 * and the reference counts computed in the constructor. Public accessors, receive and control take
 * the mutex, and takeFault, payload and answer run under the lock taken by receive or control.
 */
#include "DeviceSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

// Most significant byte first, the order in which every multi-byte memory field here is written.
void putBe32(uint8_t *b, uint32_t v)
{
    b[0] = uint8_t(v >> 24);
    b[1] = uint8_t(v >> 16);
    b[2] = uint8_t(v >> 8);
    b[3] = uint8_t(v);
}

void putBe16(uint8_t *b, uint16_t v)
{
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}

// Copies the float's bit pattern rather than converting its value, so beFloat reads back exactly
// the float written.
void putBeFloat(uint8_t *b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putBe32(b, bits);
}

uint32_t be32(const uint8_t *b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

float beFloat(const uint8_t *b)
{
    const uint32_t bits = be32(b);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Image makeImage(const ChromaImage &fields)
{
    Image e;
    // Bytes not set below keep 0xFF, like erased memory: unset times read as 0xFFFFFFFF and unset
    // floats as NaN.
    e.fill(0xFF);
    putBe32(&e[0], fields.serial);
    for (int i = 0; i < 9; ++i)
        putBeFloat(&e[4 + 4 * i], fields.matrix[size_t(i)]);
    putBe16(&e[40], fields.clock);
    putBe16(&e[42], fields.divisor);
    for (int c = 0; c < 3; ++c)
        putBe16(&e[44 + 2 * c], fields.reference[size_t(c)]);
    putBe32(&e[50], fields.calibrationTime);
    // The factory copy duplicates the 36 matrix bytes at 4–39 into 54–89 and stores a factory time
    // 1000 below the calibration time.
    if (fields.factoryCopy) {
        for (int i = 0; i < 36; ++i)
            e[54 + i] = e[4 + i];
        putBe32(&e[90], fields.calibrationTime - 1000);
    }
    // Without a tick, bytes 94–97 keep the 0xFF fill, which the tests treat as blank tick bytes.
    if (fields.tick)
        putBeFloat(&e[94], *fields.tick);
    putBe32(&e[98], 1200000000);
    e[102] = 0x42;
    std::fill(e.begin() + 103, e.begin() + 121, 0);
    e[121] = fields.pod;
    e[122] = 1, e[123] = 2, e[124] = 3, e[125] = 4;
    putBe16(&e[126], fields.layout);
    return e;
}

Device model199()
{
    // model300 and model410 start from this device and change only the version text and, for 410,
    // the tick.
    Device d;
    d.version = "1.00.05A";
    d.eeprom = makeImage({});
    d.tick = 1e-6;
    d.integrationUnit = 250e-9;
    return d;
}

Device model300()
{
    Device d = model199();
    d.version = "3.00";
    return d;
}

Device model410(Link link)
{
    Device d = model199();
    d.version = "4.10";
    d.tick = link == Link::Serial ? 0.25e-6 : 3.333333e-7;
    return d;
}

Device wrLum(Link link)
{
    Device d;
    d.kind = Kind::WRLum;
    d.version = "4.20";
    ChromaImage fields;
    fields.matrix = {1.0f, 10.0f, 100.0f, 0, 0, 0, 0, 0, 0};
    fields.pod = 'W';
    d.eeprom = makeImage(fields);
    d.tick = link == Link::Serial ? 0.25e-6 : 3.333333e-7;
    d.integrationUnit = link == Link::Serial ? 3.75e-6 : 5e-6;
    return d;
}

Device gammaProbe(bool withMemory, Link link)
{
    Device d;
    d.kind = Kind::GammaProbe;
    d.version = "1.50";
    ChromaImage fields;
    fields.matrix = {2.0f, 0, 0, 0, 0, 0, 0, 0, 0};
    fields.pod = withMemory ? 'P' : 0;
    d.eeprom = makeImage(fields);
    d.memoryWritable = withMemory;
    d.tick = 1e-6;
    // Without memory the probe counts at 32 us over serial, 1 us over USB.
    d.integrationUnit = withMemory ? 250e-9 : link == Link::Serial ? 32e-6 : 1e-6;
    return d;
}

DeviceSimulator::DeviceSimulator(Device device, Link link)
    : m_device(std::move(device))
    , m_link(link)
{
    const Image &e = m_device.eeprom;
    for (int i = 0; i < 9; ++i)
        m_sensor[size_t(i)] = beFloat(&e[size_t(4 + 4 * i)]);
    // w and d are the clock and divisor words at 40 and 42; each reference count is 1e11 / (w × d)
    // × r rounded half up, or 0 when either word is zero. With w = 250, d = 40000 and r = 3 that
    // is 1e4 × 3 = 30000.
    const double w = (e[40] << 8) | e[41];
    const double d = (e[42] << 8) | e[43];
    for (int c = 0; c < 3; ++c) {
        const double r = (e[size_t(44 + 2 * c)] << 8) | e[size_t(45 + 2 * c)];
        m_reference[size_t(c)] = w * d > 0 ? std::trunc(1e11 / (w * d) * r + 0.5) : 0;
    }
}

void DeviceSimulator::setDisplay(double X, double Y, double Z)
{
    std::lock_guard lock(m_mutex);
    m_display = {X, Y, Z};
}

void DeviceSimulator::setRefreshHz(double hz)
{
    std::lock_guard lock(m_mutex);
    m_refreshHz = hz;
}

void DeviceSimulator::setRawCounts(std::optional<std::array<uint32_t, 3>> counts)
{
    std::lock_guard lock(m_mutex);
    m_rawCounts = counts;
}

void DeviceSimulator::setSingular(bool singular)
{
    std::lock_guard lock(m_mutex);
    m_singular = singular;
}

// A code of -1 matches any request; skip lets that many matching requests through before the fault
// fires, and times is how often it fires.
void DeviceSimulator::injectFault(Fault fault, int code, int times, int skip)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back({fault, code, times, skip});
}

Image DeviceSimulator::eeprom() const
{
    std::lock_guard lock(m_mutex);
    return m_device.eeprom;
}

void DeviceSimulator::setEeprom(const Image &image)
{
    std::lock_guard lock(m_mutex);
    m_device.eeprom = image;
}

uint32_t DeviceSimulator::integrationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_integrationCount;
}

void DeviceSimulator::setIntegrationCount(uint32_t count)
{
    std::lock_guard lock(m_mutex);
    m_integrationCount = count;
}

std::vector<std::vector<uint8_t>> DeviceSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void DeviceSimulator::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_writes = 0;
}

int DeviceSimulator::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

// Only the first fault whose code matches is consulted: while it is still skipping, later faults
// are not tried. It is removed after firing times times, and a times of 0 or less still fires
// once.
std::optional<Fault> DeviceSimulator::takeFault(int code)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->code != -1 && it->code != code)
            continue;
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        const Fault f = it->fault;
        if (--it->times <= 0)
            m_faults.erase(it);
        return f;
    }
    return std::nullopt;
}

std::array<double, 3> DeviceSimulator::sensorValues() const
{
    // The sensor sees what the true matrix maps onto the displayed XYZ.
    const std::array<double, 3> xyz = m_singular ? std::array<double, 3>{10, 10, 10} : m_display;
    const auto &a = m_sensor;
    // Inverts the matrix by cofactors over the determinant; a zero determinant yields infinite or
    // NaN values, which clampCount turns into the maximum or 0.
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6])
                     + a[2] * (a[3] * a[7] - a[4] * a[6]);
    const double inv[9] = {
        (a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
        (a[5] * a[6] - a[3] * a[8]) / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
        (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det,
    };
    std::array<double, 3> v{};
    for (int i = 0; i < 3; ++i)
        v[size_t(i)] = inv[i * 3] * xyz[0] + inv[i * 3 + 1] * xyz[1] + inv[i * 3 + 2] * xyz[2];
    return v;
}

// Rounds to the nearest count and saturates: NaN and non-positive values give 0, values at or
// above 4294967295 give 0xFFFFFFFF, and 2.5 gives 3.
static uint32_t clampCount(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(v + 0.5);
}

uint32_t DeviceSimulator::channelCount(int channel) const
{
    // Raw counts, when set, replace every computed reading.
    if (m_rawCounts)
        return (*m_rawCounts)[size_t(channel)];
    const double count = m_integrationCount;
    switch (m_device.kind) {
    case Kind::Chroma: {
        const double ref = m_reference[size_t(channel)];
        // A Chroma count is the sensor value times the integration count divided by the channel's
        // reference count; a channel with no reference reports 0.
        return ref > 0 ? clampCount(sensorValues()[size_t(channel)] * count / ref) : 0;
    }
    case Kind::GammaProbe: {
        // Display Y is divided by the gamma float at address 4 only when memory is writable, else
        // by 1. With Y = 100, gamma 2, count 4000000 and unit 250 ns: 50 × 4e6 × 2.5e-7 = 50
        // counts.
        const double gamma = m_device.memoryWritable ? beFloat(&m_device.eeprom[4]) : 1.0;
        return clampCount(m_display[1] / gamma * count * m_device.integrationUnit);
    }
    case Kind::WRLum: {
        // The channel selects one of the first three matrix floats as the divisor, 1, 10 or 100
        // for wrLum.
        const double f = beFloat(&m_device.eeprom[size_t(4 + 4 * channel)]);
        return clampCount(m_display[1] / f * count * m_device.integrationUnit);
    }
    }
    return 0;
}

uint32_t DeviceSimulator::periodCount(int channel, int periods) const
{
    // The device times N refresh periods' worth of light: brighter is shorter.
    const double w = (m_device.eeprom[40] << 8) | m_device.eeprom[41];
    // scale is the reference count times the clock period, and the result is periods × scale / (v
    // × tick); a dark or negative channel returns the maximum count.
    const double scale = m_reference[size_t(channel)] * w * 1e-9;
    const double v = sensorValues()[size_t(channel)];
    if (!(v > 0))
        return 0xFFFFFFFFu;
    return clampCount(periods * scale / (v * m_device.tick));
}

uint32_t DeviceSimulator::refreshCount() const
{
    if (m_refreshHz <= 0)
        return 0;
    // At 60 Hz with a 0.25 µs tick this is 1 / 1.5e-5 ≈ 66667 ticks.
    return clampCount(1.0 / (m_refreshHz * m_device.tick));
}

// Builds the reply payload, which starts with the request code, and reports through seconds how
// long the device takes to answer; unknown codes give an empty payload.
std::vector<uint8_t> DeviceSimulator::payload(const std::vector<uint8_t> &frame, double *seconds)
{
    const int code = frame[1];
    const auto arg = [&](size_t i) { return i < frame.size() ? frame[i] : uint8_t(0); };
    std::vector<uint8_t> p{uint8_t(code)};
    const auto value = [&](uint32_t v) {
        p.resize(5);
        putBe32(&p[1], v);
    };
    const double w = (m_device.eeprom[40] << 8) | m_device.eeprom[41];
    // Chroma integration counts in clock-word nanoseconds; the other kinds use their
    // integrationUnit.
    const double unit = m_device.kind == Kind::Chroma ? w * 1e-9 : m_device.integrationUnit;
    // Without a refresh rate, one period is taken as 0.05 s.
    const double period = m_refreshHz > 0 ? 1.0 / m_refreshHz : 0.05;
    *seconds = 0;
    switch (code) {
    case 0: {
        // The version text is cut to 8 characters over serial and 5 over USB, so "1.00.05A"
        // reaches a USB host as "1.00.".
        const size_t max = m_link == Link::Serial ? 8 : 5;
        const std::string v = m_device.version.substr(0, max);
        p.insert(p.end(), v.begin(), v.end());
        break;
    }
    case 1:
    case 2:
    case 3:
        *seconds = m_integrationCount * unit;
        value(channelCount(code - 1));
        break;
    case 4:
    case 9:
        *seconds = period;
        value(refreshCount());
        break;
    case 5:
        // The four bytes after the code set the integration count, and the reply is the code
        // alone.
        m_integrationCount = be32(&frame[2]);
        break;
    case 6:
        value(m_integrationCount);
        break;
    case 7:
        ++m_writes;
        // Every write is counted, but memory changes only on a device with writable memory; the
        // address is masked to 0–127.
        if (m_device.memoryWritable)
            m_device.eeprom[arg(2) & 127] = arg(3);
        break;
    case 8:
        p.push_back(arg(2));
        p.push_back(m_device.eeprom[arg(2) & 127]);
        break;
    case 10:
    case 11:
    case 12:
        *seconds = arg(2) * period;
        value(periodCount(code - 10, arg(2)));
        break;
    case 13:
        *seconds = arg(2) * period;
        value(periodCount(0, arg(2)) / 2);
        break;
    default:
        p.clear();
        break;
    }
    return p;
}

std::optional<DeviceSimulator::Reply> DeviceSimulator::answer(const std::vector<uint8_t> &frame)
{
    // Every frame is logged, including ones too short to carry a code and ones a fault leaves
    // unanswered.
    m_requests.push_back(frame);
    if (frame.size() < 2)
        return std::nullopt;
    const int code = frame[1];
    const std::optional<Fault> fault = takeFault(code);
    if (fault == Fault::NoReply)
        return std::nullopt;
    // The snapshot lets IgnoreWrite undo a write after payload has already counted it.
    Image before = m_device.eeprom;
    Reply reply;
    std::vector<uint8_t> p = payload(frame, &reply.processingSeconds);
    if (fault == Fault::IgnoreWrite)
        m_device.eeprom = before;
    if (fault == Fault::ShortReply)
        p.resize(p.size() > 2 ? p.size() - 2 : 0);
    if (fault == Fault::EmptyReply)
        p.clear();
    if (m_link == Link::Serial) {
        // A serial reply is a length byte and the payload. Truncated drops the last byte so fewer
        // bytes follow than announced, OverlongLength pads the payload to 12 bytes of 0x55, and
        // OverlongStall sends only a length of 200.
        reply.bytes.push_back(uint8_t(p.size()));
        reply.bytes.insert(reply.bytes.end(), p.begin(), p.end());
        if (fault == Fault::Truncated)
            reply.bytes.pop_back();
        if (fault == Fault::OverlongLength) {
            p.resize(12, 0x55);
            reply.bytes = {uint8_t(p.size())};
            reply.bytes.insert(reply.bytes.end(), p.begin(), p.end());
        }
        if (fault == Fault::OverlongStall)
            reply.bytes = {200};
    } else {
        // A USB reply is 8 bytes: 0, the payload length, up to six payload bytes and 0xFF fill.
        // Its faults only alter the length byte: 7 or 0xFE exceed the six bytes of room, and
        // Truncated claims two bytes more than the payload.
        reply.bytes.assign(8, 0xFF);
        reply.bytes[0] = 0;
        reply.bytes[1] = uint8_t(p.size());
        std::copy_n(p.begin(), std::min<size_t>(p.size(), 6), reply.bytes.begin() + 2);
        if (fault == Fault::OverlongLength || fault == Fault::OverlongStall)
            reply.bytes[1] = 7;
        if (fault == Fault::NegativeLength)
            reply.bytes[1] = 0xFE;
        if (fault == Fault::Truncated)
            reply.bytes[1] = uint8_t(p.size() + 2);
    }
    return reply;
}

std::vector<DeviceSimulator::Reply> DeviceSimulator::receive(const uint8_t *data, size_t size)
{
    std::lock_guard lock(m_mutex);
    std::vector<Reply> replies;
    for (size_t i = 0; i < size; ++i) {
        m_partial.push_back(data[i]);
        // A frame is complete once it holds its first byte plus that many more bytes, so frames
        // may arrive split or several per call; frames a fault leaves unanswered add no reply.
        if (m_partial.size() == size_t(m_partial[0]) + 1) {
            if (auto r = answer(m_partial))
                replies.push_back(std::move(*r));
            m_partial.clear();
        }
    }
    return replies;
}

std::optional<std::array<uint8_t, 8>> DeviceSimulator::control(const uint8_t in[8], double *processingSeconds)
{
    std::lock_guard lock(m_mutex);
    // The frame length is the first byte plus one, capped at the 8-byte packet.
    const size_t length = std::min<size_t>(size_t(in[0]) + 1, 8);
    auto r = answer(std::vector<uint8_t>(in, in + length));
    if (!r)
        return std::nullopt;
    std::array<uint8_t, 8> out;
    std::copy_n(r->bytes.begin(), 8, out.begin());
    if (processingSeconds)
        *processingSeconds = r->processingSeconds;
    return out;
}

} // namespace sim
