#pragma once

#include "RemoteLevelChain.h"

// The harmony download: categories, their company links, companies, the chosen
// harmonies and their colours.
class TdmSrcHarmoniesUpdate : public TRemoteLevelChain
{
public:
    TdmSrcHarmoniesUpdate();
};
