/*
 * Creates each model lazily on first request and keeps it in the one process-wide factory, so
 * every caller gets the same two instances.
 */
#include "CalibratorModelFactory.h"

#include "QORCalibratorModel.h"
#include "VnxProbeModel.h"

TCalibratorModelFactory::TCalibratorModelFactory() = default;
TCalibratorModelFactory::~TCalibratorModelFactory() = default;

TQORCalibratorModel &TCalibratorModelFactory::GetVisualModel()
{
    if (!FVisualModel)
        FVisualModel = std::make_unique<TQORCalibratorModel>();
    return *FVisualModel;
}

TVnxProbeModel &TCalibratorModelFactory::GetProbeModel()
{
    if (!FProbeModel)
        FProbeModel = std::make_unique<TVnxProbeModel>();
    return *FProbeModel;
}

TCalibratorModelFactory &CalibratorModelFactory()
{
    // Built on first call as a function-local static.
    static TCalibratorModelFactory factory;
    return factory;
}
