#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// Salted one-way password hashes (yescrypt through libxcrypt). The database keeps
// only these; a password never leaves the server or reaches the disk in the clear.
class TPasswordHash
{
public:
    // Throws EServerError when the system cannot produce a salt or hash.
    static QByteArray make(const QString &password);
    // False for a wrong password and for a stored value that is not a valid hash.
    static bool verify(const QString &password, const QByteArray &stored);
};

} // namespace tw
