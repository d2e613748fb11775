/*
 * Hands out locks on one mutex. forDownload blocks until it owns the mutex, while tryEnter only
 * tries it. forSession turns a failed try into an EServerError.
 */
#include "LocalWriteGate.h"

#include "ServerError.h"

namespace tw {

std::unique_lock<std::mutex> TLocalWriteGate::forDownload()
{
    return std::unique_lock<std::mutex>(m_mutex);
}

std::unique_lock<std::mutex> TLocalWriteGate::forSession()
{
    // A lock that does not own the mutex means a download holds it.
    std::unique_lock<std::mutex> lock = tryEnter();
    if (!lock)
        throw EServerError(TServerErrorKind::Failed,
                           QStringLiteral("The colour database is busy writing a download; try again when the download "
                                          "is done."));
    return lock;
}

std::unique_lock<std::mutex> TLocalWriteGate::tryEnter()
{
    return std::unique_lock<std::mutex>(m_mutex, std::try_to_lock);
}

} // namespace tw
