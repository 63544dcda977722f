// Tests of the multiple-document frame on a private X server: the document windows are
// subwindows of the client inside the frame window, and maximising, tiling and the frame's
// caption reach the server.
#include "gui/shell/msmdiclient.h"

#include "gui/app/tests/installedxserver.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/os/tests/xclientresources.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/udocwindow.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <map>
#include <memory>
#include <string>

namespace vorn {
namespace {

// Runs the frame against a private Xvfb server and checks what the server itself holds. The
// fixture builds the application and frame on the installed server, and its helpers ask for a
// window's parent, its geometry and the frame's name over the server object's connection. Each
// helper first synchronises the application's display, because requests still queued there would
// not show in the answer. The last test opens and closes windows repeatedly and compares the
// server's resource counts.
class TitledApplication : public UApplication
{
public:
    TitledApplication() : UApplication(0) {}
    void getFullTitle(String& out) const override { out.assign16(u"Vorn Test"); }
};

class MdiFrameOnX11 : public ::testing::Test
{
protected:
    // Skipping or failing here still runs TearDown, which then finds an empty window list and null
    // pointers.
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        // The screen of 1024 by 768 leaves room for the whole frame of 900 by 700.
        ASSERT_TRUE(x11_.install("1024x768x24"));
        MsEventHandler::instance().setCommandLine("\"vorn\"");
        application_ = new TitledApplication();
        controller_ = application_->getOwnController();
        frame_ = MsEventHandler::instance().getFrameWindow();
        ASSERT_NE(frame_, nullptr);
        // Made while the application was being built, the frame takes its full title when shown.
        String title;
        application_->getFullTitle(title);
        frame_->setTitle(title);
        frame_->setSizeState(UWindow::kRestored);
        frame_->setFrame(URect(0, 0, 900, 700), true);
        frame_->open();
        client_ = MsEventHandler::instance().getMdiClient();
        ASSERT_NE(client_, nullptr);
    }
    // The X server is a member and is destroyed only after this, so windows and application are
    // released while their display still exists.
    void TearDown() override
    {
        for (UWindow* window : windows_)
            window->release();
        if (controller_)
            controller_->setApplicationActive(true);
        controller_ = nullptr;
        if (application_)
            application_->release();
    }

    UDocWindow* openDocument(const char* title, const URect& rect)
    {
        auto* window = new UDocWindow(rect, UWindow::kResizable | UWindow::kMaximizable, ConstString(title));
        // Balanced by the release in TearDown, so the window outlives its closing.
        window->addRef();
        windows_.push_back(window);
        EXPECT_TRUE(window->open());
        window->getNativeWindow()->setClientRect(Rect(rect));
        return window;
    }
    // The X parent of a window, as the server has it.
    Window parentOf(uintptr_t window)
    {
        // Waits until the server has carried out the application's requests; without it the query
        // could see the tree from before a window was made.
        XSync(x11_.display().display(), False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A zero result means the query failed; the 0 returned then is no window's id, so the
        // comparison in the test fails.
        if (!XQueryTree(x11_.server().connection(), Window(window), &root, &parent, &children, &count))
            return 0;
        // Xlib allocates the list of children and gives null when there are none; only the parent
        // is wanted, so the list is freed at once.
        if (children)
            XFree(children);
        return parent;
    }
    // The position and size of a window in its parent, as the server has it.
    Rect geometryOf(UWindow* window)
    {
        XSync(x11_.display().display(), False);
        Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        // The server gives the position relative to the parent, plus a size. The size is turned
        // into edges: 10, 20 with 300 by 200 becomes 10, 20, 310, 220.
        XGetGeometry(x11_.server().connection(), Window(window->getNativeHandle()), &root, &x, &y, &width, &height, &border, &depth);
        return Rect(x, y, x + int32_t(width), y + int32_t(height));
    }
    std::string frameName()
    {
        XSync(x11_.display().display(), False);
        XTextProperty property{};
        std::string name;
        // Xlib allocates the value, which is copied by its length and then freed. A frame without
        // a name gives an empty string.
        if (XGetWMName(x11_.server().connection(), Window(frame_->getNativeHandle()), &property) && property.value) {
            name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
        return name;
    }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    TitledApplication* application_ = nullptr;
    UController* controller_ = nullptr; // the application's
    UWindow* frame_ = nullptr;
    MsMdiClient* client_ = nullptr;
    std::vector<UWindow*> windows_;
};

TEST_F(MdiFrameOnX11, DocumentWindowsAreSubwindowsOfTheClientInsideTheFrame)
{
    UDocWindow* first = openDocument("First", URect(10, 20, 310, 220));
    UDocWindow* second = openDocument("Second", URect(300, 40, 600, 240));
    // Together with the two checks below this follows the whole chain on the server, from document
    // window to client to frame.
    EXPECT_EQ(parentOf(first->getNativeHandle()), Window(client_->getNativeHandle()));
    EXPECT_EQ(parentOf(second->getNativeHandle()), Window(client_->getNativeHandle()));
    EXPECT_EQ(parentOf(client_->getNativeHandle()), Window(frame_->getNativeHandle()));
    EXPECT_EQ(geometryOf(first), Rect(10, 20, 310, 220));
    EXPECT_EQ(client_->getActiveChild(), second);
}

TEST_F(MdiFrameOnX11, MaximisingAndTilingReachTheServerAndTheCaptionNamesTheMaximisedWindow)
{
    UDocWindow* first = openDocument("First", URect(10, 20, 310, 220));
    UDocWindow* second = openDocument("Second", URect(300, 40, 600, 240));
    second->setSizeState(UWindow::kMaximized);
    const Rect area = client_->getArea();
    EXPECT_EQ(geometryOf(second), area);
    EXPECT_EQ(frameName(), "Vorn Test - [Second]");

    // Tiling starts with the second window maximised, so it has to be restored first; the caption
    // loses its bracketed part as a result.
    client_->tile(MsMdiClient::Tiling::sideBySide);
    EXPECT_EQ(frameName(), "Vorn Test");
    // The second window was opened last and is in front, so it gets the left column.
    EXPECT_EQ(geometryOf(second), Rect(0, 0, area.getWidth() / 2, area.getHeight()));
    EXPECT_EQ(geometryOf(first), Rect(area.getWidth() / 2, 0, area.getWidth(), area.getHeight()));
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

TEST_F(MdiFrameOnX11, OpeningAndClosingDocumentWindowsLeavesTheServerHoldingNoMore)
{
    Display* probe = x11_.server().connection();
    if (!XClientResources::isAvailable(probe))
        GTEST_SKIP() << "the X server has no X-Resource extension";
    // One full life of a document window, including both changes of state, so that whatever these
    // create on the server has to be freed again.
    auto round = [&] {
        // Made without the extra reference that openDocument() takes, so the release at the end of
        // the round gives up the only one held here.
        auto* window = new UDocWindow(URect(10, 20, 310, 220), UWindow::kResizable | UWindow::kMaximizable,
                                      ConstString("Song"));
        ASSERT_TRUE(window->open());
        window->setSizeState(UWindow::kMaximized);
        x11_.display().processEvents(0);
        window->setSizeState(UWindow::kRestored);
        x11_.display().processEvents(0);
        window->close();
        window->release();
        x11_.display().processEvents(0);
        // Makes the server finish the round's requests, so that windows already destroyed are not
        // counted.
        XSync(x11_.display().display(), False);
    };
    // The first round comes before the first count, so that what is created once and then kept
    // does not look like growth.
    round();
    const std::map<std::string, long> once = XClientResources::count(probe);
    // Twenty more rounds make a small loss plain: one resource left behind each time would raise
    // its count by 20.
    for (int i = 0; i < 20; ++i)
        round();
    const std::map<std::string, long> after = XClientResources::count(probe);
    EXPECT_EQ(after, once) << "after one round: " << XClientResources::describe(once)
                           << "\nafter 21: " << XClientResources::describe(after);
}

} // namespace
} // namespace vorn
