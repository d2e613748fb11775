#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// Salted one-way password hashes (yescrypt through libxcrypt). The database keeps
// only these; a password never leaves the server or reaches the disk in the clear.
class TPasswordHash
{
public:
    // The longest password the hash takes, in bytes of UTF-8.
    static constexpr qsizetype maxBytes = 511;
    // Refuses (EServerError InvalidArgs) a password longer than maxBytes or holding a
    // null character; a longer one is refused before it is converted.
    static void check(const QString &password);
    // Throws EServerError when the system cannot produce a salt or hash.
    static QByteArray make(const QString &password);
    // False for a wrong password and for a stored value that is not a valid hash.
    static bool verify(const QString &password, const QByteArray &stored);
};

} // namespace tw
