#pragma once

namespace tw::test {

// SQLite's default file layer with reads or writes that fail on demand: while an object
// lives it is the default for every connection opened in the process (the server's
// own included), and a failing read answers SQLITE_IOERR_READ ("disk I/O error") as
// a bad sector would, a failing write SQLITE_FULL as a full disk. Memory-mapped reads
// are refused, so every page goes through the read that fails. One object at a time.
class TFaultyVfs
{
public:
    enum class Fault { None, Reads, Writes };

    TFaultyVfs();
    ~TFaultyVfs();
    TFaultyVfs(const TFaultyVfs &) = delete;
    TFaultyVfs &operator=(const TFaultyVfs &) = delete;

    void setFault(Fault fault);
};

} // namespace tw::test
