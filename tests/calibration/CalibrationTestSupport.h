#pragma once

#include "GammaRamp.h"

#include <TempHomeTest.h>

#include <QString>

// Each test gets its own settings file below its temporary home.
class CalibrationStoreTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override;
    QString settingsFile() const;
};

// A valid ramp that differs from the linear one in every channel.
TGammaRamp sampleRamp();
