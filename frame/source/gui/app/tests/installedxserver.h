// A test helper: a private X server installed as the display, with the test's event loop; the
// previous display and loop come back when it goes.
#pragma once

#include "gui/app/ueventloop.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/x11backend.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {

class InstalledXServer
{
public:
    InstalledXServer() = default;
    ~InstalledXServer()
    {
        if (installed_) {
            UEventLoop::install(std::move(previousLoop_));
            OsDisplay::install(std::move(previousDisplay_));
        }
    }
    InstalledXServer(const InstalledXServer&) = delete;
    InstalledXServer& operator=(const InstalledXServer&) = delete;

    // Starts the server with one screen of the size and installs a display on it and the loop;
    // true once both are installed. Call it through ASSERT_TRUE: it records why it failed.
    bool install(const char* screen, std::unique_ptr<UEventLoop> loop = std::make_unique<UEventLoop>())
    {
        if (!server_.start(screen))
            return false;
        std::unique_ptr<X11Display> display = X11Display::open(server_.name().c_str());
        if (!display) {
            ADD_FAILURE() << "no display on the X server";
            return false;
        }
        display_ = display.get();
        previousDisplay_ = OsDisplay::install(std::move(display));
        previousLoop_ = UEventLoop::install(std::move(loop));
        installed_ = true;
        return true;
    }

    PrivateXServer& server() { return server_; }
    X11Display& display() { return *display_; }

private:
    PrivateXServer server_;
    X11Display* display_ = nullptr;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    bool installed_ = false;
};

} // namespace vorn
