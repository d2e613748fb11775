#pragma once

#include "RemoteLevelChain.h"

namespace tw {

// The colour-chart download: categories, their company links, companies, the
// chosen products and their colours.
class TdmSrcUpdate : public TRemoteLevelChain
{
public:
    TdmSrcUpdate();
};

} // namespace tw
