// Tests of the routes of X errors: a handler swapped in and put back around the first route
// leaves routing working, and ending one route of a connection keeps its newer one. They run
// only where $DISPLAY opens.
#include "base/x11connection.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace vorn {
namespace {

std::atomic<int> gTrapped{0};
int trapError(Display*, XErrorEvent*)
{
    ++gTrapped;
    return 0;
}

// Two owners' sinks, each counting its errors and keeping the code of the last one.
std::atomic<int> gFirstCount{0};
std::atomic<int> gSecondCount{0};
std::atomic<int> gLastCode{0};
void firstSink(Display*, const X11Error& error)
{
    ++gFirstCount;
    gLastCode = error.code;
}
void secondSink(Display*, const X11Error& error)
{
    ++gSecondCount;
    gLastCode = error.code;
}

class X11ErrorRoutes : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        display_ = name && *name ? XOpenDisplay(name) : nullptr;
        if (!display_)
            GTEST_SKIP() << "no X display";
        gTrapped = 0;
        gFirstCount = 0;
        gSecondCount = 0;
        gLastCode = 0;
    }
    void TearDown() override
    {
        if (display_)
            XCloseDisplay(display_);
    }

    // One request that fails with BadWindow: mapping a window that was destroyed.
    void failOneRequest()
    {
        const Window gone = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, InputOnly,
                                          CopyFromParent, 0, nullptr);
        XDestroyWindow(display_, gone);
        XMapWindow(display_, gone);
        XSync(display_, False);
    }

    Display* display_ = nullptr;
};

TEST_F(X11ErrorRoutes, AHandlerSwappedInAroundTheFirstRouteAndPutBackLeavesTheRouteWorking)
{
    // Another part of the process swaps a handler in, the connection is routed meanwhile, and
    // then the handler found is put back.
    const XErrorHandler found = XSetErrorHandler(&trapError);
    const uint64_t route = routeX11Errors(display_, &firstSink);
    XSetErrorHandler(found);
    EXPECT_NE(route, 0u);

    failOneRequest();
    EXPECT_EQ(gFirstCount.load(), 1);
    EXPECT_EQ(gLastCode.load(), BadWindow);
    EXPECT_EQ(gTrapped.load(), 0) << "the swapped-in handler was put back";
    stopRoutingX11Errors(route);
}

TEST_F(X11ErrorRoutes, EndingARouteKeepsTheNewerRouteOfTheSameConnection)
{
    // Two routes of one connection, as when a closed connection's address went to a new one
    // before its owner ended its route.
    const uint64_t older = routeX11Errors(display_, &firstSink);
    const uint64_t newer = routeX11Errors(display_, &secondSink);
    ASSERT_NE(older, newer);

    failOneRequest();
    EXPECT_EQ(gSecondCount.load(), 1) << "the newest route gets the errors";
    EXPECT_EQ(gFirstCount.load(), 0);

    stopRoutingX11Errors(older);
    stopRoutingX11Errors(0);
    failOneRequest();
    EXPECT_EQ(gSecondCount.load(), 2);
    EXPECT_EQ(gFirstCount.load(), 0);
    stopRoutingX11Errors(newer);
}

} // namespace
} // namespace vorn
