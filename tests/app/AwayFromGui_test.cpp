#include "AwayFromGui.h"

#include "Exception.h"
#include "StopScope.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Work that runs until its scope asks it to stop, or for 30 seconds at most.
int runUntilStopped()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        tw::throwIfStopRequested();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

TEST(AwayFromGui, WorkOutsideTheEndRunsToItsEnd)
{
    int asked = 0;
    EXPECT_EQ(runAwayFromGui([&] {
                  for (int i = 0; i < 20; ++i)
                      asked += tw::stopRequested() ? 100 : 1;
                  return 7;
              }),
              7);
    EXPECT_EQ(asked, 20);
}

// Told to end (the main window closed), the program does not wait for work away from
// the GUI thread to run to its end: it is asked to stop and throws EAbort. In a child
// process: the end of the event loops is for good.
TEST(AwayFromGuiDeathTest, WorkIsStoppedOnceTheApplicationIsToldToEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
            try {
                runAwayFromGui(runUntilStopped);
            } catch (const EAbort &) {
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
