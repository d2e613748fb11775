#pragma once

#include <functional>

namespace tw {

// Runs `work(first, last)` over [begin, end) cut into consecutive bands of at least
// `grain` rows, on the calling thread and on whatever threads of Qt's global pool are
// free at the moment; returns when every band is done. Bands never overlap, so work
// that writes only its own rows needs no locking. The first exception a band throws
// is rethrown here after all bands have finished.
void forEachBand(int begin, int end, int grain, const std::function<void(int first, int last)> &work);

} // namespace tw
