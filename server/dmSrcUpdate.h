#pragma once

#include "RemoteLevelChain.h"

// The colour-chart download: categories, their company links, companies, the
// chosen products and their colours.
class TdmSrcUpdate : public TRemoteLevelChain
{
public:
    TdmSrcUpdate();
};
