// Tests of the window interface: the query answers it, its operations reach the window, and
// "windowType" names the window kinds.
#include "gui/app/iwindow.h"

#include "gui/app/tests/desktoptesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;

// A controller that lends one value under the name "level".
class LevelController : public FController
{
public:
    UValue* getValue(const char* name) override { return std::string(name) == "level" ? level.get() : nullptr; }
    IPtr<UIntValue> level = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
};

// Tells how often the window it listens to closed.
class CloseCounter : public ICloseWindowNotification
{
public:
    void windowClosing(IWindow*) override { ++closed; }
    int32_t closed = 0;
};

class WindowInterfaceTest : public DesktopTest
{
protected:
    // The query takes a reference of its own and the IPtr gives it back, so a face used in a
    // single expression leaves the window's count as it was.
    static IPtr<IWindow> faceOf(UWindow* window) { return queryInterface<IWindow>(window->asWindowInterface()); }
};

TEST_F(WindowInterfaceTest, TheQueryAnswersTheInterfaceWithAReferenceAndItLeadsBackToTheWindow)
{
    TestWindow* window = openWindow(0, 0);
    // The count is read before the first query, so the checks below measure only what the queries
    // add, whatever else holds the window.
    const int32_t count = window->getRefCount();
    void* obj = nullptr;
    ASSERT_EQ(window->queryInterface(IWindow::iid().data(), &obj), kResultOk);
    auto* face = static_cast<IWindow*>(obj);
    EXPECT_EQ(face, window->asWindowInterface());
    EXPECT_EQ(window->getRefCount(), count + 1);
    EXPECT_EQ(toCmObject(face), window);
    void* again = nullptr;
    ASSERT_EQ(face->queryInterface(IWindow::iid().data(), &again), kResultOk);
    EXPECT_EQ(again, obj);
    // Two queries took two references: one is given back here and one on the next line, which
    // brings the count back to where it started.
    static_cast<IWindow*>(again)->release();
    face->release();
    EXPECT_EQ(window->getRefCount(), count);
    closeAndRelease({window});
}

TEST_F(WindowInterfaceTest, WindowTypeNamesTheKindAndOtherNamesAskTheController)
{
    // The table runs over 0 to 8 without a gap; 5 and 8 have no name, and for them the attribute
    // has to be null and not an empty text.
    const struct
    {
        int32_t kind;
        const char* name; // null: no value
    } cases[] = {{0, "document"}, {1, "floating"}, {2, "modal"}, {3, "popup"}, {4, "full"},
                 {5, nullptr},    {6, "overlay"},  {7, "child"}, {8, nullptr}};
    for (const auto& c : cases) {
        // This window is made directly and not through openWindow(), so the test owns its first
        // reference and gives it back at the end of the pass.
        TestWindow* window = new TestWindow(URect(0, 0, 100, 80), c.kind);
        IPtr<UValue> type = IPtr<UValue>::adopt(faceOf(window)->getAttribute("windowType"));
        if (!c.name) {
            EXPECT_EQ(type.get(), nullptr) << c.kind;
        } else {
            ASSERT_NE(type.get(), nullptr) << c.kind;
            ASSERT_TRUE(type->isTypeOf("UStringValue"));
            EXPECT_STREQ(static_cast<UStringValue*>(type.get())->getString().text8(), c.name);
        }
        EXPECT_EQ(faceOf(window)->getAttribute("WindowType"), nullptr) << "the name is case-sensitive";
        window->release();
    }

    TestWindow* window = new TestWindow(URect(0, 0, 100, 80), 0);
    EXPECT_EQ(faceOf(window)->getAttribute("level"), nullptr) << "no controller";
    auto* controller = new LevelController;
    window->setController(controller->asController());
    // Read after setController(), so that the one extra reference found below can come only from
    // getAttribute().
    const int32_t count = controller->level->getRefCount();
    UValue* level = faceOf(window)->getAttribute("level");
    EXPECT_EQ(level, controller->level.get());
    EXPECT_EQ(controller->level->getRefCount(), count + 1) << "the caller gets a reference";
    level->release();
    EXPECT_EQ(faceOf(window)->getAttribute("other"), nullptr);
    EXPECT_EQ(faceOf(window)->getAttribute(nullptr), nullptr);
    // The window lets go of the controller before the test gives up its own reference to it.
    window->setController(nullptr);
    controller->release();
    window->release();
}

TEST_F(WindowInterfaceTest, OperationsReachTheWindow)
{
    TestWindow* window = openWindow(0, 1);
    TestWindow* parent = openWindow(200, 0);
    IPtr<IWindow> face = faceOf(window);

    face->setTitle(ConstString("Renamed"));
    EXPECT_STREQ(face->getTitle().text8(), "Renamed");
    EXPECT_STREQ(window->getTitle().text8(), "Renamed");

    face->setParent(parent->asWindowInterface());
    EXPECT_EQ(window->getParentWindow(), parent);
    // The parent set just before has to stay, so a null that detached the window or moved it to
    // the desktop would show here.
    face->setParent(nullptr);
    EXPECT_EQ(window->getParentWindow(), parent) << "nothing for a null parent";
    face->addToDesktop();
    EXPECT_EQ(window->getParentWindow(), desktop);

    face->setSizeState(UWindow::kMaximized);
    EXPECT_EQ(window->getSizeState(), UWindow::kMaximized);
    // The window is maximized at this point, so a 7 that was stored, or taken as a reset to
    // restored, would change the state.
    face->setSizeState(7);
    EXPECT_EQ(window->getSizeState(), UWindow::kMaximized) << "not a size state: nothing";
    face->setSizeState(UWindow::kRestored);
    EXPECT_EQ(window->getSizeState(), UWindow::kRestored);

    face->setVisible(false);
    EXPECT_FALSE(window->getNativeWindow()->isVisible());
    face->setVisible(true);
    EXPECT_TRUE(window->getNativeWindow()->isVisible());

    // This listener is added and removed before the window closes, so its count has to stay at 0
    // while the one that stays gets the call.
    CloseCounter counter;
    face->addCloseListener(&counter);
    face->removeCloseListener(&counter);
    CloseCounter kept;
    face->addCloseListener(&kept);
    EXPECT_TRUE(face->close(false));
    EXPECT_FALSE(window->isOpen());
    // The window is already closed here; close() and cancel() together may tell the kept listener
    // no more than once.
    window->cancel();
    EXPECT_EQ(counter.closed, 0);
    EXPECT_EQ(kept.closed, 1);
    // The face holds a reference to the window, so it is dropped before the parent goes. Left to
    // the end of the scope it would also outlive both listeners, which are declared after it and
    // so destroyed first.
    face.reset();
    closeAndRelease({parent});
}

} // namespace

} // namespace vorn
