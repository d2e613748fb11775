#pragma once

#include <mutex>

namespace tw {

// The local database is written by the sessions on the bus thread and by downloads on
// threads of their own. A download holds the gate for its whole write, which may take
// many seconds: a session's write takes the gate without waiting and is refused while a
// download holds it, instead of holding every client on the bus thread until the
// download ends. A download waits for a session's write, a short one, to end.
class TLocalWriteGate
{
public:
    std::unique_lock<std::mutex> forDownload();
    // Throws EServerError (Failed) while a download writes.
    std::unique_lock<std::mutex> forSession();
    // Not owning the lock when it is held.
    std::unique_lock<std::mutex> tryEnter();

private:
    std::mutex m_mutex;
};

} // namespace tw
