#pragma once

#include "RemoteLevelChain.h"

namespace tw {

// The harmony download: categories, their company links, companies, the chosen
// harmonies and their colours.
class TdmSrcHarmoniesUpdate : public TRemoteLevelChain
{
public:
    TdmSrcHarmoniesUpdate();
};

} // namespace tw
