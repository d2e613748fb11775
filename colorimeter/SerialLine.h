#pragma once

#include <cstddef>
#include <cstdint>

namespace vnx {

// An open serial line in raw 9600 8N1: bytes out, bytes in by deadline, the two
// modem control lines. Closing happens in the destructor.
class SerialLine
{
public:
    virtual ~SerialLine() = default;

    // False when the lines could not be set (a pseudo-terminal has none).
    virtual bool setModemLines(bool dtr, bool rts) = 0;
    // False when not every byte went out before the deadline.
    virtual bool write(const uint8_t *data, size_t size, int64_t deadlineUs) = 0;
    // Waits until some bytes arrive or the deadline passes: the count read
    // (at most `size`), 0 at the deadline, -1 on a read error or once the line
    // has hung up.
    virtual long readSome(uint8_t *data, size_t size, int64_t deadlineUs) = 0;
    virtual void flushInput() = 0;
    // Drops output not yet sent; false when that failed.
    virtual bool abortOutput() = 0;
};

} // namespace vnx
