#pragma once

#include "Exception.h"

namespace tw {

// How a failed call reaches a client: each kind is one D-Bus error name.
enum class TServerErrorKind { Failed, Exception, InvalidArgs, AccessDenied, NotSupported };

class EServerError : public Exception
{
public:
    EServerError(TServerErrorKind kind, QString message)
        : Exception(std::move(message))
        , m_kind(kind)
    {
    }
    TServerErrorKind kind() const noexcept { return m_kind; }

private:
    TServerErrorKind m_kind;
};

} // namespace tw
