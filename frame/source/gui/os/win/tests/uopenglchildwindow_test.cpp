// Tests of OpenGL contexts and OpenGL child windows: colours cleared and read back off screen,
// in a headless window and (where an X server with GLX runs) in a real window, list sharing,
// the renderer's life with the window and the class records. They skip where the machine
// offers no OpenGL.
#include "gui/os/win/uopenglchildwindow.h"

#include "base/classfactory.h"
#include "gui/app/udesktop.h"
#include "gui/os/osglcontext.h"
#include "gui/os/win/msopenglcontext.h"
#include "gui/os/x11backend.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Last: the X headers define names such as None and Bool.
#include <GL/gl.h>
#include <GL/glx.h>

#include "gui/os/tests/xclientresources.h"
#include "gui/os/x11window.h"

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// The pixel at (0, 0) of the current context's drawable, as RGBA bytes.
std::array<uint8_t, 4> readCorner()
{
    std::array<uint8_t, 4> rgba = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void clearTo(float red, float green, float blue)
{
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // glFinish returns only after the clear has been carried out, not merely queued.
    glFinish();
}

IPtr<IOpenGLContext> makeStandalone()
{
    // The cast is unchecked and relies on the class id naming a class whose instance is handed out
    // through this interface. A null stays null, so callers test the result; adopt takes over the
    // reference that came with the instance.
    FUnknown* made = ClassFactory::instance()->createInstance(MsOpenGLContext::standaloneClassId().data());
    return IPtr<IOpenGLContext>::adopt(static_cast<IOpenGLContext*>(made));
}

// Keeps a log of the calls a window makes on its renderer, and on draw runs one whole frame: make
// current, clear, read back, swap, release. The tests compare the log with the order they expect
// and use corner and swapped as proof that the frame got through.
class RecordingRenderer : public CmObject, public IOpenGLRenderer
{
public:
    // Both bases declare these three methods. Sending them to CmObject gives the object one
    // reference count, whichever face it is held by.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return CmObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void attached(IOpenGLContext* context) override { calls.push_back({'a', context}); }
    void removed(IOpenGLContext* context) override { calls.push_back({'r', context}); }
    void draw(IOpenGLContext* context) override
    {
        // Logged before the context is tried, so a draw that can't make it current still shows up
        // in the calls.
        calls.push_back({'d', context});
        if (context->makeCurrent() != kResultOk)
            return;
        clearTo(red, green, blue);
        // Read before the swap, because OpenGL leaves the back buffer's content undefined after
        // one.
        corner = readCorner();
        swapped = context->swapBuffers() == kResultOk;
        context->releaseCurrent();
    }

    struct Call
    {
        char kind;
        // A plain pointer without a reference: fit for comparing, not for calling once the context
        // may be gone.
        IOpenGLContext* context;
    };
    std::vector<Call> calls;
    float red = 1.0f;
    float green = 0.0f;
    float blue = 0.0f;
    std::array<uint8_t, 4> corner = {};
    bool swapped = false;
};

class OpenGLTest : public HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // A skip in SetUp keeps the test body from running, so the tests below can take an
        // off-screen context for granted.
        if (!OsGLContext::isOffscreenAvailable())
            GTEST_SKIP() << "no off-screen OpenGL on this machine";
    }
};

} // namespace

TEST_F(OpenGLTest, AStandaloneContextClearsToAColourThatReadsBack)
{
    IPtr<IOpenGLContext> context = makeStandalone();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getPixelFormatKind(), 14);
    IPtr<IPlatformOpenGLContext> platform = queryInterface<IPlatformOpenGLContext>(context.get());
    ASSERT_NE(platform, nullptr);
    // Set before the first makeCurrent, as OpenGL takes a context's initial viewport from its
    // drawable at that moment; the width of 16 is checked through the viewport below.
    platform->setSize(Point(16, 8));
    EXPECT_EQ(*context->getSize(), Point(16, 8));
    ASSERT_EQ(context->makeCurrent(), kResultOk);
    struct Case
    {
        float red, green, blue;
        std::array<uint8_t, 4> expected;
    };
    // The parts are chosen to land on whole bytes, 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 =
    // 153, so the comparison needs no tolerance.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, {255, 0, 0, 255}},
        {0.2f, 0.4f, 0.6f, {51, 102, 153, 255}},
        {0.0f, 0.0f, 0.0f, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        clearTo(c.red, c.green, c.blue);
        EXPECT_EQ(readCorner(), c.expected);
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(context->swapBuffers(), kResultOk);
    EXPECT_EQ(context->releaseCurrent(), kResultOk);
}

TEST_F(OpenGLTest, AContextNeverMadeAnswersFailureAndGoesQuietly)
{
    // Constructing the object makes no render context; that is the work of create. Until then the
    // calls answer failure, null or zero.
    IPtr<MsOpenGLContext> context = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    EXPECT_EQ(context->makeCurrent(), kResultFalse);
    EXPECT_EQ(context->swapBuffers(), kResultFalse);
    EXPECT_EQ(context->getPixelFormatKind(), 0);
    EXPECT_EQ(*context->getSize(), Point(0, 0));
    EXPECT_EQ(context->createSharedContext(), nullptr);
    EXPECT_TRUE(context->isTypeOf("MsOpenGLContext", false));
    EXPECT_TRUE(context->isTypeOf("FObject", true));
}

TEST_F(OpenGLTest, ContextsMadeOnceShareTheirListsAndOnlyWithAMadeContext)
{
    IPtr<MsOpenGLContext> unmade = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    IPtr<MsOpenGLContext> sharing = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    // Sharing with a context that was never made fails the whole creation; it does not fall back
    // to a context that shares nothing.
    EXPECT_FALSE(sharing->create(nullptr, 14, unmade));
    EXPECT_FALSE(sharing->hasRenderContext());

    IPtr<MsOpenGLContext> first = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    first->setSize(Point(4, 4));
    ASSERT_TRUE(first->create(nullptr, 14, nullptr));
    // A context is made once. The refused second call leaves the first one usable, as the
    // makeCurrent after it shows.
    EXPECT_FALSE(first->create(nullptr, 14, nullptr));
    ASSERT_EQ(first->makeCurrent(), kResultOk);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; glIsTexture answers true once the name has been bound.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Finishes the texture's creation in this context before another one is asked about it.
    glFinish();
    ASSERT_TRUE(glIsTexture(texture));

    IPtr<IOpenGLContext> second = IPtr<IOpenGLContext>::adopt(first->createSharedContext());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->getSize(), Point(4, 4));
    EXPECT_EQ(second->getPixelFormatKind(), 14);
    ASSERT_EQ(second->makeCurrent(), kResultOk);
    // Nothing was generated in the second context, so knowing the name proves that the two share
    // their objects.
    EXPECT_TRUE(glIsTexture(texture));

    IPtr<MsOpenGLContext> apart = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    ASSERT_TRUE(apart->create(nullptr, 14, nullptr));
    ASSERT_EQ(apart->makeCurrent(), kResultOk);
    // This context was made with no partner, so the same number means nothing in it.
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(apart->releaseCurrent(), kResultOk);
}

TEST_F(OpenGLTest, AKindOtherThan14IsMadeAndKept)
{
    IPtr<MsOpenGLContext> context = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    ASSERT_TRUE(context->create(nullptr, 3, nullptr));
    EXPECT_EQ(context->getPixelFormatKind(), 3);
    ASSERT_EQ(context->makeCurrent(), kResultOk);
    clearTo(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(readCorner()[1], 255);
    context->releaseCurrent();
}

TEST_F(OpenGLTest, TheWindowsRendererDrawsIntoTheWindowAndIsDroppedWhenItLeaves)
{
    UWindow* parent = makeWindow(200, 150);
    ASSERT_TRUE(parent->open());
    FUnknown* made = ClassFactory::instance()->createInstance(IOpenGLWindow::iid().data());
    ASSERT_NE(made, nullptr);
    IPtr<IOpenGLWindow> face = IPtr<IOpenGLWindow>::adopt(static_cast<IOpenGLWindow*>(made));
    CmObject* object = toCmObject(face.get());
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("UOpenGLChildWindow", false));
    EXPECT_TRUE(object->isTypeOf("UChildWindow", true));
    auto* window = static_cast<UOpenGLChildWindow*>(object);
    EXPECT_EQ(window->getFrameRect(), URect(0, 0, 640, 480));
    EXPECT_EQ(window->getWindowKind(), 7);
    // Masked, because the window may carry other flags as well; what counts is that all the bits
    // of kStyle are set.
    EXPECT_EQ(window->getStyleFlags() & UOpenGLChildWindow::kStyle, UOpenGLChildWindow::kStyle);

    IPtr<RecordingRenderer> renderer = IPtr<RecordingRenderer>::adopt(new RecordingRenderer());
    // Red keeps its default of 1.0, so the frame is orange: 0.5 * 255 = 127.5, which reads back as
    // 128, or 0x80.
    renderer->green = 0.5f;
    face->setRenderer(renderer);
    window->setFrame(URect(10, 10, 110, 60), false);
    // The parent takes over one reference with a view it is given, while face keeps its own. After
    // removeView that reference is the test's again, and the release near the end gives it up.
    window->addRef();
    parent->addView(window);
    IPtr<IOpenGLContext> context = queryInterface<IOpenGLContext>(face.get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(*context->getSize(), Point(100, 50));
    // The parent is already open, so adding the view attaches the renderer at once, before any
    // event is processed.
    ASSERT_FALSE(renderer->calls.empty());
    EXPECT_EQ(renderer->calls[0].kind, 'a');
    EXPECT_EQ(renderer->calls[0].context, context.get());

    OsWindow* native = window->getNativeWindow();
    ASSERT_NE(native, nullptr);
    // Drawing comes with the events: the window is marked as stale and the paint is then delivered
    // by processEvents. The last call is examined, since more than one draw may have arrived.
    native->invalidateAll();
    OsDisplay::instance().processEvents(0);
    ASSERT_GE(renderer->calls.size(), 2u);
    EXPECT_EQ(renderer->calls.back().kind, 'd');
    EXPECT_EQ(renderer->corner, (std::array<uint8_t, 4>{255, 128, 0, 255}));
    EXPECT_TRUE(renderer->swapped);
    // The middle of the 100 by 50 window, as alpha, red, green, blue. It shows that the swapped
    // frame reached the window's own surface and not only the GL buffer.
    EXPECT_EQ(native->surface().pixelAt(50, 25), 0xFFFF8000u);

    window->setFrame(URect(10, 10, 70, 40), true);
    EXPECT_EQ(*context->getSize(), Point(60, 30));

    ASSERT_TRUE(parent->removeView(window));
    EXPECT_EQ(renderer->calls.back().kind, 'r');
    EXPECT_EQ(window->getRenderer(), nullptr);
    // The test's reference keeps the context object alive after the view has left, but there is
    // nothing behind it to make current.
    EXPECT_EQ(context->makeCurrent(), kResultFalse);
    const size_t calls = renderer->calls.size();
    // Without a renderer a direct draw answers false, and the unchanged number of calls shows that
    // the old renderer is not reached.
    EXPECT_FALSE(window->draw(URect(0, 0, 10, 10)));
    EXPECT_EQ(renderer->calls.size(), calls);
    window->release();
    parent->release();
}

TEST_F(OpenGLTest, AContextWhoseWindowWentNoLongerShowsItsPicture)
{
    UWindow* parent = makeWindow(60, 40);
    ASSERT_TRUE(parent->open());
    IPtr<MsOpenGLContext> context = IPtr<MsOpenGLContext>::adopt(new MsOpenGLContext());
    // No view looks after this context, so the test gives it the window's size itself.
    context->setSize(Point(60, 40));
    ASSERT_TRUE(context->create(parent->getPlatformWindow(), 14, nullptr));
    ASSERT_EQ(context->makeCurrent(), kResultOk);
    clearTo(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(context->swapBuffers(), kResultOk);
    EXPECT_EQ(parent->getNativeWindow()->surface().pixelAt(5, 5), 0xFF0000FFu);
    // The window goes while the context is still current and held. The swap afterwards has to
    // notice that its target is gone and answer failure.
    parent->close();
    parent->release();
    EXPECT_EQ(context->swapBuffers(), kResultFalse);
    context->releaseCurrent();
}

TEST_F(OpenGLTest, ACloneHasItsOwnContextAndTheSameSharedContext)
{
    IPtr<IOpenGLContext> shared = makeStandalone();
    ASSERT_NE(shared, nullptr);
    IPtr<UOpenGLChildWindow> window = IPtr<UOpenGLChildWindow>::adopt(new UOpenGLChildWindow(URect(0, 0, 30, 20)));
    window->setSharedContext(shared);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(window->clone());
    ASSERT_TRUE(copy->isTypeOf("UOpenGLChildWindow", false));
    auto* other = static_cast<UOpenGLChildWindow*>(copy.get());
    EXPECT_NE(other->getContext(), window->getContext());
    EXPECT_EQ(other->getFrameRect(), URect(0, 0, 30, 20));
    EXPECT_EQ(other->getPixelFormatKind(), 14);
}

// Tests on the X server the environment names, with GLX, its display installed for the test:
// skipped without either.
class OpenGLOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = std::getenv("DISPLAY");
        // An unset and an empty variable both count as no display. The name is kept in the fixture
        // because one test opens a second connection with it.
        std::unique_ptr<X11Display> x11 = name && *name ? X11Display::open(name) : nullptr;
        if (!x11)
            GTEST_SKIP() << "no X display";
        int errorBase = 0;
        int eventBase = 0;
        if (!glXQueryExtension(x11->display(), &errorBase, &eventBase))
            GTEST_SKIP() << "the X server has no GLX";
        // Taken before the move below, which leaves x11 empty. It also tells TearDown that a
        // display was installed; googletest calls TearDown after a skipped SetUp too.
        connection = x11->display();
        previous_ = OsDisplay::install(std::move(x11));
    }

    // Mesa's GLX driver leaks a block when the connection that loaded it closes and the driver is
    // unloaded; the connection stays open, and the block reachable, until the process ends.
    void TearDown() override
    {
        if (!connection)
            return;
        static std::vector<OsDisplay*> keptOpen;
        // Putting the previous display back returns the X display, whose ownership then passes to
        // the static list for the rest of the process.
        keptOpen.push_back(OsDisplay::install(std::move(previous_)).release());
        EXPECT_NE(keptOpen.back(), nullptr);
    }

    const char* name = nullptr;
    Display* connection = nullptr;

private:
    std::unique_ptr<OsDisplay> previous_;
};

TEST_F(OpenGLOnX11, AWindowOnARealServerDrawsThroughGlx)
{
    auto* parent = new UWindow(URect(50, 50, 250, 200), ConstString("gl"));
    ASSERT_TRUE(parent->open());
    auto* window = new UOpenGLChildWindow(URect(0, 0, 80, 60));
    IPtr<RecordingRenderer> renderer = IPtr<RecordingRenderer>::adopt(new RecordingRenderer());
    renderer->blue = 1.0f;
    // The renderer's red is 1.0 by default and has to be cleared for a pure blue.
    renderer->red = 0.0f;
    window->setRenderer(renderer);
    parent->addView(window);
    ASSERT_FALSE(renderer->calls.empty());
    ASSERT_TRUE(window->draw(URect(0, 0, 80, 60)));
    EXPECT_EQ(renderer->corner, (std::array<uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_TRUE(renderer->swapped);
    ASSERT_TRUE(parent->removeView(window));
    EXPECT_EQ(renderer->calls.back().kind, 'r');
    window->release();
    parent->close();
    parent->release();
}

// A GL view attached, drawn and removed again and again leaves the server holding no more for
// the program than after the first time: each context's window, colormap and context go with it.
TEST_F(OpenGLOnX11, GlViewsAttachedAndRemovedAgainAndAgainLeaveTheServerHoldingNoMore)
{
    // Counting goes through a connection of its own, so whatever the probe needs on the server is
    // not counted as the program's.
    Display* probe = XOpenDisplay(name);
    ASSERT_NE(probe, nullptr);
    if (!XClientResources::isAvailable(probe)) {
        XCloseDisplay(probe);
        GTEST_SKIP() << "the X server has no X-Resource extension";
    }
    {
        auto* parent = new UWindow(URect(50, 50, 250, 200), ConstString("gl"));
        ASSERT_TRUE(parent->open());
        // The X-Resource extension accepts any resource id of a client to name that client, so the
        // parent's window stands for the whole connection.
        const XID ours = XID(parent->getNativeHandle());
        auto round = [&] {
            auto* window = new UOpenGLChildWindow(URect(0, 0, 80, 60));
            IPtr<RecordingRenderer> renderer = IPtr<RecordingRenderer>::adopt(new RecordingRenderer());
            window->setRenderer(renderer);
            parent->addView(window);
            EXPECT_TRUE(window->draw(URect(0, 0, 80, 60)));
            EXPECT_TRUE(parent->removeView(window));
            window->release();
            // Requests wait in the connection's buffer, and the probe is another client. XSync
            // makes sure the server has handled the removal before anything is counted.
            XSync(connection, False);
        };
        round();
        // The base count is taken after one round and not before it, so that things set up once
        // and kept do not look like growth.
        const std::map<std::string, long> once = XClientResources::count(probe, ours);
        for (int i = 0; i < 10; ++i)
            round();
        const std::map<std::string, long> after = XClientResources::count(probe, ours);
        EXPECT_EQ(after, once) << "after one round: " << XClientResources::describe(once)
                               << "\nafter eleven: " << XClientResources::describe(after);
        parent->close();
        parent->release();
    }
    XCloseDisplay(probe);
}

// The width of the deepest window under root: the GL window inside the child window's X window.
int32_t deepestWindowWidth(Display* display, ::Window root)
{
    // Starting below level 0 lets the root itself count; -1 comes back when no window could be
    // measured.
    int32_t width = -1;
    int32_t depth = -1;
    // A lambda has no name inside its own body, so it receives itself as an argument in order to
    // recurse.
    const auto walk = [&](const auto& self, ::Window window, int32_t level) -> void {
        ::Window rootReturn = 0, parentReturn = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parentReturn, &children, &count))
            return;
        // Strictly deeper, so of several windows at the same level the first one met is kept. The
        // depth moves on only when the geometry could be read.
        if (level > depth) {
            int x = 0, y = 0;
            unsigned int w = 0, h = 0, border = 0, bits = 0;
            if (XGetGeometry(display, window, &rootReturn, &x, &y, &w, &h, &border, &bits)) {
                depth = level;
                width = int32_t(w);
            }
        }
        for (unsigned int i = 0; i < count; ++i)
            self(self, children[i], level + 1);
        // Xlib allocates the list of children and leaves it to the caller to free; it is null for
        // a window without any.
        if (children)
            XFree(children);
    };
    walk(walk, root, 0);
    return width;
}

TEST_F(OpenGLOnX11, AGlWindowWiderThanXTakesIsHeldAtTheWidestXWindow)
{
    auto* parent = new UWindow(URect(50, 50, 250, 200), ConstString("gl"));
    ASSERT_TRUE(parent->open());
    // X takes sizes in 16 bits: 70,000 would arrive as 4,464, 100,000 as 34,464.
    auto* window = new UOpenGLChildWindow(URect(0, 0, 70000, 60));
    parent->addView(window);
    const ::Window top = ::Window(parent->getNativeWindow()->nativeHandle());
    EXPECT_EQ(deepestWindowWidth(connection, top), x11::kLargestXSize);
    // The limit has to hold for a later change of size as well as for the creation above.
    window->setFrame(URect(0, 0, 100000, 60), true);
    EXPECT_EQ(deepestWindowWidth(connection, top), x11::kLargestXSize);
    ASSERT_TRUE(parent->removeView(window));
    window->release();
    parent->close();
    parent->release();
}

} // namespace vorn
