#pragma once

#include "GammaRamp.h"

#include <gtest/gtest.h>

#include <TempHomeTest.h>

#include <QString>

#include <memory>

class TDisplayGamma;
class TMemoryDisplayGamma;

// Each test gets its own settings file below its temporary home.
class CalibrationStoreTest : public tw::test::TempHomeTest
{
protected:
    QString settingsFile() const;
};

// Each test puts ramps on a display kept in memory that starts with sampleRamp();
// the display in use before is put back afterwards.
class MemoryDisplayTest : public ::testing::Test
{
protected:
    MemoryDisplayTest();
    ~MemoryDisplayTest() override;
    void SetUp() override;
    void TearDown() override;

    TMemoryDisplayGamma *m_display = nullptr;
    std::unique_ptr<TDisplayGamma> m_previous;
};

// A valid ramp that differs from the linear one in every channel.
TGammaRamp sampleRamp();
