#include "PasswordHash.h"

#include "ServerError.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace tw {

namespace {
// crypt_data is over 32 KiB: keep it off the stack, and zeroed as libxcrypt asks.
std::unique_ptr<crypt_data> newCryptData()
{
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    return data;
}

// libxcrypt refuses a passphrase of CRYPT_MAX_PASSPHRASE_SIZE bytes or more.
static_assert(TPasswordHash::maxBytes < CRYPT_MAX_PASSPHRASE_SIZE);

[[noreturn]] void refuseTooLong()
{
    throw EServerError(TServerErrorKind::InvalidArgs,
                       QStringLiteral("The password is too long: it may take at most %1 bytes in UTF-8.")
                           .arg(TPasswordHash::maxBytes));
}

QByteArray utf8Password(const QString &password)
{
    TPasswordHash::check(password);
    QByteArray clear = password.toUtf8();
    if (clear.size() > TPasswordHash::maxBytes)
        refuseTooLong();
    return clear;
}
} // namespace

void TPasswordHash::check(const QString &password)
{
    // Every character takes at least one byte.
    if (password.size() > maxBytes)
        refuseTooLong();
    if (password.contains(QChar(0)))
        throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("A password cannot contain a null character."));
}

QByteArray TPasswordHash::make(const QString &password)
{
    const QByteArray clear = utf8Password(password);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: libxcrypt takes the salt from the system's random source.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting))
        throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot make a password salt."));
    auto data = newCryptData();
    const char *hash = crypt_r(clear.constData(), setting, data.get());
    if (!hash || hash[0] == '*')
        throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot hash the password."));
    return QByteArray(hash);
}

bool TPasswordHash::verify(const QString &password, const QByteArray &stored)
{
    if (stored.isEmpty() || stored.startsWith('*'))
        return false;
    const QByteArray clear = utf8Password(password);
    auto data = newCryptData();
    const char *hash = crypt_r(clear.constData(), stored.constData(), data.get());
    if (!hash || hash[0] == '*')
        return false;
    const size_t length = std::strlen(hash);
    if (length != size_t(stored.size()))
        return false;
    // Compare every byte so the time taken says nothing about where they differ.
    unsigned char diff = 0;
    for (size_t i = 0; i < length; ++i)
        diff |= static_cast<unsigned char>(hash[i] ^ stored[qsizetype(i)]);
    return diff == 0;
}

} // namespace tw
