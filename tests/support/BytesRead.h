#pragma once

#include <QtGlobal>

namespace tw::test {

// Bytes this process has read from files so far (the kernel's count of its reads);
// -1 when the system does not say.
qint64 bytesReadSoFar();

} // namespace tw::test
