#pragma once

#include "Exception.h"

// A value that cannot be turned into the wanted kind (an item assigned from another class).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
