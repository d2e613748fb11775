#pragma once

#include "PimDoubles.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"

#include <QStringList>

#include <memory>

// The photo-matching flow against scripted libraries and driver, in a home of its own;
// message boxes go to a recorder.
class PimFixture : public tw::test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Fresh scripted libraries and driver, the recorder emptied.
    void installDoubles();
    // The texts of the message boxes shown so far.
    QStringList messages() const;

    std::unique_ptr<tw::test::ScopedUserInterfaceRecorder> ui;
    tw::test::TScriptedPimLibrary *library = nullptr;
    tw::test::TScriptedPictureReader *reader = nullptr;
    std::shared_ptr<tw::test::TScriptedDriver> driver;
    QString photo;
};
