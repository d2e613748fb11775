/*
 * Gives each driver test a simulator wired in as the library's backend, on a fake clock that the
 * fixture owns. attach builds a DeviceSimulator and installs openers that wrap it in a serial line
 * or USB device; openSerial and openUsb attach first and then open through the library. The public
 * fields shape the next serial line, and SetUp and TearDown reset the library so each test starts
 * with nothing open.
 */
#pragma once

#include "DeviceSimulator.h"
#include "InProcessBackend.h"

#include "Library.h"
#include "VnxCal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Each test starts with the library as loaded, wired to a fresh simulator.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override { vnx::resetLibrary(); }
    // The backend is dropped as well, because its openers point into this fixture and its
    // simulator.
    void TearDown() override
    {
        vnx::resetLibrary();
        vnx::resetBackend();
    }

    sim::DeviceSimulator &attach(sim::Device device, sim::Link link)
    {
        // Replacing device_ destroys any earlier simulator; the openers read device_ only when
        // they are called, so later opens reach this one.
        device_ = std::make_unique<sim::DeviceSimulator>(std::move(device), link);
        vnx::Backend b;
        b.clock = &clock;
        b.openSerial = [this](int) -> std::unique_ptr<vnx::SerialLine> {
            // Each opening takes realTime, modemLinesFail and wakeByte as they stand at that
            // moment, so set them before opening; `line` follows the newest line.
            auto l = std::make_unique<sim::SimSerialLine>(*device_, clock, realTime, modemLines);
            l->modemLinesFail = modemLinesFail;
            l->wakeByte = wakeByte;
            line = l.get();
            return l;
        };
        b.openUsb = [this]() -> std::unique_ptr<vnx::UsbDevice> {
            return std::make_unique<sim::SimUsbDevice>(*device_, clock);
        };
        vnx::setBackend(std::move(b));
        return *device_;
    }

    // Opens over the serial line (port 1) or USB and initialises: the result of
    // vnxOpenCalibrator / vnxOpenUSBCalibrator.
    int openSerial(sim::Device device)
    {
        attach(std::move(device), sim::Link::Serial);
        return vnxOpenCalibrator(1, version, 0);
    }
    int openUsb(sim::Device device)
    {
        attach(std::move(device), sim::Link::Usb);
        return vnxOpenUSBCalibrator(version, 0);
    }

    sim::DeviceSimulator &device() { return *device_; }
    vnx::CalHeader &header() { return vnx::lib().header; }

    sim::FakeClock clock;
    sim::SimSerialLine *line = nullptr;
    std::vector<std::pair<bool, bool>> modemLines;
    bool realTime = false;
    bool modemLinesFail = false;
    bool wakeByte = true;
    char version[16] = {};

private:
    std::unique_ptr<sim::DeviceSimulator> device_;
};

using Bytes = std::vector<uint8_t>;
