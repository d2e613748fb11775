#pragma once

#include "ColorLibConnection.h"
#include "PrivateBus.h"
#include "TempHomeTest.h"

#include <memory>

namespace tw::test {

// The real colour-library service on a private bus and the program's connection to it
// (not yet connected), for tests that link the client data library. A derived
// fixture's SetUp returns when this one failed (HasFatalFailure), and its TearDown lets
// go of what uses the connection first.
class ServiceConnectionTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        bus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        connection = std::make_unique<TColorLibConnection>(bus->client(QStringLiteral("program")));
    }
    void TearDown() override
    {
        connection.reset();
        bus.reset();
        TempHomeTest::TearDown();
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<TColorLibConnection> connection;
};

} // namespace tw::test
