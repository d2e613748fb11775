#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A colorimeter as seen from its wire: request frames in, reply frames out,
// 128 bytes of memory, a display in front of its sensor. Built from the command
// and memory tables of the device, independent of the driver's code.
namespace sim {

enum class Kind { Chroma, GammaProbe, WRLum };
enum class Link { Serial, Usb };

enum class Fault {
    NoReply,        // the request is swallowed
    ShortReply,     // a complete frame whose payload stops before the value
    Truncated,      // the length byte announces more than follows
    OverlongLength, // a length byte beyond what a reply may hold, payload after it
    OverlongStall,  // a length byte of 200 and nothing after it
    EmptyReply,     // a length of 0, no payload
    NegativeLength, // USB: a length byte of 0xFE (-2 as a signed byte), payload bytes after it
    IgnoreWrite,    // a memory write is acknowledged but not stored
};

using Image = std::array<uint8_t, 128>;

struct Device
{
    Kind kind = Kind::Chroma;
    std::string version;
    Image eeprom{};
    bool memoryWritable = true;
    // Seconds per period-count unit and per integration count of this device.
    double tick = 0.25e-6;
    double integrationUnit = 0;
};

// Memory images.
struct ChromaImage
{
    uint32_t serial = 123456;
    std::array<float, 9> matrix = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f,
                                   0.0722f, 0.0193f, 0.1192f, 0.9505f};
    uint16_t clock = 250;       // ns
    uint16_t divisor = 40000;
    std::array<uint16_t, 3> reference = {2, 3, 4};
    uint32_t calibrationTime = 1100000000;
    bool factoryCopy = false;
    uint16_t layout = 7;
    std::optional<float> tick;  // bytes 94-97, blank when absent
    uint8_t pod = 0;
};
Image makeImage(const ChromaImage &fields);

Device model199();                           // "1.00.05A", type 2
Device model300();                           // "3.00", type 3
Device model410(Link link = Link::Serial);   // "4.10" (serial) / "4.10" (USB), type 4
Device wrLum(Link link = Link::Serial);      // a model 420 with pod 'W', type 7
Device gammaProbe(bool withMemory, Link link = Link::Serial); // "1.50": pod 'P' and writable memory, or neither

void putBe32(uint8_t *b, uint32_t v);
void putBe16(uint8_t *b, uint16_t v);
void putBeFloat(uint8_t *b, float v);
uint32_t be32(const uint8_t *b);
float beFloat(const uint8_t *b);

class DeviceSimulator
{
public:
    struct Reply
    {
        std::vector<uint8_t> bytes;
        double processingSeconds = 0; // time the device needs before it answers
    };

    DeviceSimulator(Device device, Link link);

    // Serial: bytes as they come off the wire; the replies of every request
    // frame they complete.
    std::vector<Reply> receive(const uint8_t *data, size_t size);
    // USB: one device-control exchange; nothing when the device does not answer.
    // `processingSeconds`, when given, receives the time the device needs before it answers.
    std::optional<std::array<uint8_t, 8>> control(const uint8_t in[8], double *processingSeconds = nullptr);

    // The display in front of the sensor and its refresh rate (0: no signal).
    void setDisplay(double X, double Y, double Z);
    void setRefreshHz(double hz);
    // Counts of commands 1-3 fixed, whatever is displayed.
    void setRawCounts(std::optional<std::array<uint32_t, 3>> counts);
    // The sensor answers the same whatever is displayed (all measured points equal).
    void setSingular(bool singular);
    // After `skip` requests with this code (-1: any) pass, the next `times` meet
    // the fault.
    void injectFault(Fault fault, int code = -1, int times = 1, int skip = 0);

    Image eeprom() const;
    void setEeprom(const Image &image);
    uint32_t integrationCount() const;
    void setIntegrationCount(uint32_t count);
    // Request frames received, in order.
    std::vector<std::vector<uint8_t>> requests() const;
    void clearRequests();
    // Memory writes received (command 7).
    int writeCount() const;

private:
    std::optional<Reply> answer(const std::vector<uint8_t> &frame);
    std::vector<uint8_t> payload(const std::vector<uint8_t> &frame, double *seconds);
    std::optional<Fault> takeFault(int code);
    std::array<double, 3> sensorValues() const;
    uint32_t channelCount(int channel) const;
    uint32_t periodCount(int channel, int periods) const;
    uint32_t refreshCount() const;

    mutable std::mutex m_mutex;
    Device m_device;
    Link m_link;
    // The sensor's true response: the memory matrix the device left the factory with.
    std::array<double, 9> m_sensor{};
    std::array<double, 3> m_reference{};
    std::array<double, 3> m_display = {0, 0, 0};
    double m_refreshHz = 60;
    std::optional<std::array<uint32_t, 3>> m_rawCounts;
    bool m_singular = false;
    uint32_t m_integrationCount = 4000000; // 1 s at 250 ns
    std::vector<uint8_t> m_partial;
    std::vector<std::vector<uint8_t>> m_requests;
    int m_writes = 0;
    struct PendingFault
    {
        Fault fault;
        int code;
        int times;
        int skip;
    };
    std::deque<PendingFault> m_faults;
};

} // namespace sim
