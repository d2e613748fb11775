#pragma once

#include "TempHomeTest.h"

#include <QString>

#include <functional>
#include <memory>

class TfrmImage;

// A main window over the program's globals (brand, options without the start-up
// dialogs), in a home of its own; the globals are freed after each test.
class MainWindowFixture : public tw::test::TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window, bound to a calibration library that is not there.
    TfrmImage &makeMainWindow();

    std::unique_ptr<TfrmImage> window;
};

// The message of the project exception `f` raises, or "<no exception>".
QString exceptionText(const std::function<void()> &f);
