#pragma once

#include "SerialLine.h"

#include <memory>
#include <string>

namespace vnx {

class Clock;

// A serial device (or a pseudo-terminal standing in for one) through termios.
class TermiosLine final : public SerialLine
{
public:
    // Opens `path` exclusively and sets 9600 8N1, raw, no flow control.
    // Null when the device does not exist, is taken, or is not a terminal.
    static std::unique_ptr<TermiosLine> open(const std::string &path, Clock &clock);
    ~TermiosLine() override;

    bool setModemLines(bool dtr, bool rts) override;
    bool write(const uint8_t *data, size_t size, int64_t deadlineUs) override;
    long readSome(uint8_t *data, size_t size, int64_t deadlineUs) override;
    void flushInput() override;
    bool abortOutput() override;

private:
    TermiosLine(int fd, Clock &clock);
    bool hungUp() const;

    int m_fd;
    Clock &m_clock;
};

} // namespace vnx
