#include "CalibratorModelFactory.h"

#include "QORCalibratorModel.h"

TCalibratorModelFactory::TCalibratorModelFactory() = default;
TCalibratorModelFactory::~TCalibratorModelFactory() = default;

TQORCalibratorModel &TCalibratorModelFactory::GetVisualModel()
{
    if (!FVisualModel)
        FVisualModel = std::make_unique<TQORCalibratorModel>();
    return *FVisualModel;
}

TCalibratorModelFactory &CalibratorModelFactory()
{
    static TCalibratorModelFactory factory;
    return factory;
}
