// Tests of the edit controller with its window and views: resizing reaches the editor, the
// window's stored layout keeps the units' states, the layout of the editor's own outermost view,
// the editor's defaults section, the undo history it offers to its window, and the cursor of
// the viewer under the mouse.
#include "graphed/geditor.h"

#include "collect/fattributes.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/view/ubaseview.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using desktoptest::DesktopTest;

// Records the sizes it is told of.
class SizedEditor : public GEditController
{
public:
    // The base class is not called; the two lists grow together, one entry for each call, so their
    // length also counts the calls.
    void windowSized(const URect& oldSize, const URect& newBounds) override
    {
        oldSizes.push_back(oldSize);
        bounds.push_back(newBounds);
    }
    std::vector<URect> oldSizes;
    std::vector<URect> bounds;
};

// An editor whose defaults section has a name of its own.
class NamedEditor : public GEditController
{
public:
    // Name and index together pick the section; the value 3 differs from the index 0 that is used
    // for a unit's class name.
    bool getDefaultsName(String& name, int32_t& index) const override
    {
        name = String("NamedEditorDefaults");
        index = 3;
        return true;
    }
};

// A unit that keeps a zoom value in its state.
class ZoomUnit : public GEditUnitController
{
public:
    // Both directions use the key "Zoom", so a value stored by one unit can be read by another of
    // the same class.
    bool store(FAttributes& attributes) const override { return attributes.setInt("Zoom", zoom); }
    bool restore(const FAttributes& attributes) override { return attributes.getInt32("Zoom", zoom); }
    int32_t zoom = 1;
};

class EditorWindowTest : public DesktopTest
{
};

TEST_F(EditorWindowTest, ResizingTheWindowTellsTheEditorTheOldSizeAndTheNewBounds)
{
    IPtr<SizedEditor> editor = IPtr<SizedEditor>::adopt(new SizedEditor);
    IPtr<UWindow> window(new UWindow(URect(100, 100, 400, 300), UWindow::kResizable, ConstString("editor")));
    window->setController(editor->asController());
    ASSERT_TRUE(window->open());
    window->setSize(UPoint(350, 260));
    // The window spans 100 to 400 and 100 to 300, hence an old size of 300 by 200, given with its
    // origin at zero. Comparing the whole vector also shows that opening the window reported no
    // size.
    EXPECT_EQ(editor->oldSizes, std::vector<URect>{URect(0, 0, 300, 200)});
    EXPECT_EQ(editor->bounds, std::vector<URect>{URect(0, 0, 350, 260)});
    // The message carries no sizes. The editor still answers 1, but windowSized must not be
    // called, so the count stays at 1.
    FMessage incomplete("MsgWindowSized");
    EXPECT_EQ(editor->notify(&incomplete), 1);
    EXPECT_EQ(editor->oldSizes.size(), 1u);
    window->cancel();
}

TEST_F(EditorWindowTest, TheWindowsStoredStateKeepsTheUnitsStates)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new ZoomUnit;
    // The value 7 differs from the default of 1, so finding it in the second unit proves that it
    // came through the stored attributes.
    unit->zoom = 7;
    editor->addUnit(unit);
    IPtr<UWindow> window(new UWindow(URect(0, 0, 200, 100), UWindow::kResizable, ConstString("editor")));
    window->setController(editor->asController());
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(window->store(*stored));
    // The window puts its controller's state in a list of its own under "Controller", with one
    // entry for the one editor.
    EXPECT_EQ(stored->getListCount("Controller"), 1);

    IPtr<GEditController> other = IPtr<GEditController>::adopt(new GEditController);
    auto* fresh = new ZoomUnit;
    other->addUnit(fresh);
    IPtr<UWindow> otherWindow(new UWindow(URect(0, 0, 200, 100), UWindow::kResizable, ConstString("editor")));
    otherWindow->setController(other->asController());
    // The second window has an editor and a unit of its own; the stored attributes are all that
    // the two sides share.
    ASSERT_TRUE(otherWindow->restore(*stored));
    EXPECT_EQ(fresh->zoom, 7);
    window->cancel();
    otherWindow->cancel();
}

TEST_F(EditorWindowTest, TheViewLayoutIsThatOfTheEditorsOutermostView)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new GEditUnitController;
    editor->addUnit(unit);
    IPtr<FAttributes> layout = IPtr<FAttributes>::adopt(new FAttributes);
    // The layout is looked up starting from a viewer of the units, so without a viewer there is
    // nothing to store and the call fails.
    EXPECT_FALSE(editor->storeViewLayout(*layout)) << "no viewer";

    IPtr<UBaseView> outer = IPtr<UBaseView>::adopt(new UBaseView(URect(5, 5, 305, 205), 0, ConstString("outer")));
    auto* inner = new UBaseView(URect(0, 0, 200, 150), 0, ConstString("inner"));
    // This view gets no controller at any time. It stands between the viewer and the editor's
    // views to show that the search upwards does not stop at a view that is not the editor's.
    auto* stranger = new UBaseView(URect(0, 0, 100, 100), 0, ConstString("stranger"));
    auto* viewer = new GViewer(URect(0, 0, 50, 50), ConstString("viewer"));
    outer->addView(inner);
    inner->addView(stranger);
    stranger->addView(viewer);
    // Being in the view tree is not enough: the viewer also has to be registered with the unit
    // before the editor can start from it.
    unit->addViewer(viewer);
    EXPECT_FALSE(editor->storeViewLayout(*layout)) << "no view of the editor around the viewer";

    outer->setController(editor->asController());
    // Now two views around the viewer belong to the editor. The stored frame is compared with that
    // of the outer one, so stopping at the first match, the inner view, would fail.
    inner->setController(editor->asController());
    ASSERT_TRUE(editor->storeViewLayout(*layout));
    CmObject* frame = layout->getObject("FrameRect", "URect");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(*static_cast<URect*>(frame), outer->getFrameRect());
    // The attributes hand the object out with a reference, which is given back here once the
    // rectangle has been compared.
    frame->release();
    EXPECT_TRUE(editor->restoreViewLayout(*layout));
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes);
    // Without a stored "FrameRect" there is nothing to restore, and the failure is reported to the
    // caller.
    EXPECT_FALSE(editor->restoreViewLayout(*empty));
    // The viewer stands in the tree of outer, which is destroyed before the editor because it was
    // declared later. The unit therefore forgets the viewer while both still exist.
    unit->removeViewer(viewer);
}

// A unit with a title of its own: "Key Editor" unless given another.
class TitledUnit : public ZoomUnit
{
public:
    // The pointer is kept and the text is not copied, so the string must outlive the unit; the
    // tests pass literals.
    explicit TitledUnit(const char* title = "Key Editor") : title_(title) {}
    bool getTitle(String& title) const override
    {
        title = String(title_);
        return true;
    }

private:
    const char* title_;
};

TEST_F(EditorWindowTest, AViewMadeAWindowTakesTheEditorsTitleAndDefaultsName)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    editor->addUnit(new TitledUnit);
    // The window takes over the view.
    auto* view = new UBaseView(URect(0, 0, 200, 100), 0, ConstString());
    view->setController(editor->asController());
    // The view has no name, so the title can only come from the editor, which takes it from its
    // active unit.
    UWindow* window = view->setWindowType(UBaseView::kPanel, false, false, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(String(window->getTitle()).text8(), "Key Editor");
    const std::string name = String(window->getWindowName()).text8();
    const std::string unitName = editor->getActiveUnit()->className();
    // This check also guards the next line: with a shorter name the unsigned subtraction would
    // wrap round and substr would throw.
    ASSERT_GT(name.size(), unitName.size());
    // Only the end of the window's name is compared; what stands before the class name of the unit
    // is left open.
    EXPECT_EQ(name.substr(name.size() - unitName.size()), unitName);
    EXPECT_EQ(window->getDefaultsIndex(), 0);
    window->cancel();
}

// A unit with a toolbar, a frame and a minimum size of its own.
class FramedUnit : public TitledUnit
{
public:
    UView* createFrame(const URect& rect) override { return new GEditFrame(rect, this); }
    // The bar is made 50 wide and without height, so the size found later must have been given by
    // the editor.
    UView* createToolbar() override { return new UView(URect(0, 0, 50, 0), ConstString("bar")); }
    // The height comes before the width in the argument list. When the answer is false, both
    // arguments are left as they were.
    bool getMinimumSize(int32_t& height, int32_t& width) const override
    {
        if (!minimum)
            return false;
        height = 120;
        width = 240;
        return true;
    }
    bool minimum = false;
};

TEST_F(EditorWindowTest, TheBaseViewHoldsTheToolbarAboveTheUnitsFrame)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new FramedUnit;
    editor->addUnit(unit);
    IPtr<UView> view = IPtr<UView>::adopt(editor->createView(URect(0, 0, 400, 300)));
    ASSERT_TRUE(view->isTypeOf("UBaseView", true));
    auto* base = static_cast<UBaseView*>(view.get());
    EXPECT_EQ(base->getWindowStyle(), 0x31FDu);
    EXPECT_STREQ(String(base->getName()).text8(), "Key Editor");
    UView* bar = base->getFirstSubView();
    ASSERT_NE(bar, nullptr);
    // The unit named its toolbar "bar"; the editor renames it, so it can be found under one name
    // whichever unit made it.
    EXPECT_STREQ(String(bar->getName()).text8(), "__Toolbar__");
    // The bar is stretched from 50 to the full width of 400, and having no height of its own it
    // gets 30.
    EXPECT_EQ(bar->getFrameRect(), URect(0, 0, 400, 30));
    ASSERT_NE(unit->getFrame(), nullptr);
    EXPECT_EQ(unit->getFrame()->getParent(), view.get());
    // The frame takes what is left below the toolbar: from 30 down to 300, thus 270 high.
    EXPECT_EQ(unit->getFrame()->getFrameRect(), URect(0, 30, 400, 300)) << "the frame below the toolbar";
    EXPECT_EQ(unit->getFrame()->getAttachment(), UView::kAttachAll);
}

TEST_F(EditorWindowTest, TheWindowTakesTheViewTheTitleAndTheSizeLimits)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new FramedUnit;
    editor->addUnit(unit);
    const URect& screen = UDesktop::instance()->getMainScreenRect();
    IPtr<UWindow> window = IPtr<UWindow>::adopt(editor->createWindow(URect(30, 40, 430, 340), 0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getFrameRect().left, 30);
    EXPECT_EQ(window->getFrameRect().top, 40);
    EXPECT_STREQ(String(window->getTitle()).text8(), "Key Editor");
    // The cast turns the editor's controller into the type that the window returns, so that the
    // two pointers can be compared.
    EXPECT_EQ(window->getController(), static_cast<FUnknown*>(editor->asController()));
    UView* base = window->getFirstSubView();
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isTypeOf("UBaseView", true));
    EXPECT_EQ(base->getAttachment(), UView::kAttachAll);
    // The limits are packed into a rectangle: left and top hold the smallest width and height,
    // right and bottom the largest.
    const URect limits = window->getSizeLimits();
    EXPECT_EQ(limits.left, 300) << "without a unit's minimum: 300 wide";
    // The product is cut to a whole number, as the editor's own result must be: a screen 1001 wide
    // would give 1501 and not 1501.5.
    EXPECT_EQ(limits.right, int32_t(screen.getWidth() * 1.5));
    EXPECT_EQ(limits.bottom, int32_t(screen.getHeight() * 1.5));

    unit->minimum = true;
    // The rectangle is input as well as output; its bottom edge of 500 is used only when the unit
    // names no minimum.
    URect own(0, 0, 10, 500);
    ASSERT_TRUE(editor->getSizeLimits(own));
    // The unit gives a height of 120 and a width of 240, which end up as top and left.
    EXPECT_EQ(own, URect(240, 120, int32_t(screen.getWidth() * 1.5), int32_t(screen.getHeight() * 1.5)));
    unit->minimum = false;
    // The call before has overwritten the rectangle, so it is set anew; the assignment yields the
    // variable itself, which the call then changes.
    ASSERT_TRUE(editor->getSizeLimits(own = URect(0, 0, 10, 500)));
    // The smallest height follows from the bottom edge passed in: 500 - 150 = 350.
    EXPECT_EQ(own.top, 350) << "the bottom edge less 150";
}

TEST_F(EditorWindowTest, TheWindowTakesTheTitleOfTheUnitThatBecomesActive)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* keys = new FramedUnit;
    editor->addUnit(keys);
    IPtr<UWindow> window = IPtr<UWindow>::adopt(editor->createWindow(URect(30, 40, 430, 340), 0));
    ASSERT_NE(window, nullptr);
    auto* drums = new TitledUnit("Drum Editor");
    // The first unit added is the active one and stays so; adding another leaves the title alone.
    ASSERT_TRUE(editor->addUnit(drums));
    EXPECT_STREQ(String(window->getTitle()).text8(), "Key Editor") << "a unit added later is not active";

    ASSERT_TRUE(editor->setActiveUnit(drums));
    EXPECT_STREQ(String(window->getTitle()).text8(), "Drum Editor");
    // This is the other way to switch: the unit activates itself, and the title has to follow just
    // as it does after a call to the editor.
    ASSERT_TRUE(keys->activate());
    EXPECT_STREQ(String(window->getTitle()).text8(), "Key Editor");
}

TEST_F(EditorWindowTest, AnEditorWithoutFramesFindsTheWindowItControls)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    editor->addUnit(new TitledUnit);
    auto* drums = new TitledUnit("Drum Editor");
    editor->addUnit(drums);
    // An open window keeps itself until it is cancelled.
    UWindow* window = editor->createWindow(URect(0, 0, 300, 200), 0);
    ASSERT_TRUE(window->open());
    // Neither unit makes a frame, so the window cannot be found from a unit's frame; the editor
    // has to find it by being its controller.
    EXPECT_EQ(editor->getWindow(), window);
    ASSERT_TRUE(editor->setActiveUnit(drums));
    EXPECT_STREQ(String(window->getTitle()).text8(), "Drum Editor");
    window->cancel();
}

TEST_F(EditorWindowTest, TheRightClickToolboxIsAPreferenceUnderEditingTools)
{
    ASSERT_TRUE(GEditController::popsUpToolboxOnRightClick()) << "on at start";
    // Registering has to wait until a preference manager exists; before that it only reports
    // failure.
    EXPECT_FALSE(GEditController::registerPreferences()) << "no preference manager";
    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
    // The switch is turned off before registering, so that the 0 read below shows its present
    // state and not the value it had at start.
    GEditController::setPopupToolboxOnRightClick(false);
    ASSERT_TRUE(GEditController::registerPreferences());
    // The path ends with a null pointer, which marks its length for the call.
    const char16_t* const path[] = {u"Editing", u"Tools", nullptr};
    std::vector<GPreference*> found;
    ASSERT_TRUE(manager->collectObjects(path, found));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0]->isTypeOf("GPreferenceValue", true));
    auto* preference = static_cast<GPreferenceValue*>(found[0]);
    EXPECT_STREQ(String(preference->getTitle()).text8(), "Popup Toolbox on right Click");
    EXPECT_EQ(preference->getValue()->getInt(), 0) << "it shows the switch";
    // Writing to the preference changes the static switch. It also puts the switch back to on, as
    // this test found it.
    preference->getValue()->setInt(1, true);
    EXPECT_TRUE(GEditController::popsUpToolboxOnRightClick()) << "and sets it";
}

TEST_F(EditorWindowTest, TheWindowsOwnValuesComeFromTheEmbeddedWindowControllerBeforeTheUnits)
{
    class ValueUnit : public GEditUnitController
    {
    public:
        // The name is ignored, so whatever request reaches the units gets this one value. A
        // different pointer therefore proves that the editor answered before asking them.
        UValue* getValue(const char* name) override { return value.get(); }
        IPtr<UValue> value = IPtr<UValue>::adopt(new UValue);
    };
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new ValueUnit;
    editor->addUnit(unit);
    for (const char* name : {"window.minimize", "window.maximize", "window.close", "window.title", "window.opacity"}) {
        UValue* value = editor->getValue(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_NE(value, unit->value.get()) << name << " is the window's own";
    }
    // Two calls must give the same object, so a control that holds on to the value stays connected
    // to it.
    EXPECT_EQ(editor->getValue("window.title"), editor->getValue("window.title"));
    EXPECT_EQ(editor->getValue("zoom"), unit->value.get()) << "other names go to the units";

    // An open window keeps itself until it is cancelled.
    UWindow* window = editor->createWindow(URect(0, 0, 300, 200), 0);
    ASSERT_TRUE(window->open());
    window->setTitle(ConstString("Drum Editor"));
    // The message is built by hand and carries the window but no title text.
    FMessage titled("MsgWindowTitle");
    titled.setObject("Window", window, false);
    EXPECT_EQ(editor->notify(&titled), 1);
    String title;
    editor->getValue("window.title")->toString(title);
    EXPECT_STREQ(title.text8(), "Drum Editor") << "the title value follows the window";
    window->cancel();
}

TEST_F(EditorWindowTest, TheDefaultsSectionFollowsTheDefaultsName)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    // Without a unit there is no name to make a section from, so the result is null.
    EXPECT_EQ(editor->getDefaults(), nullptr);
    editor->addUnit(new ZoomUnit);
    FDefaults* section = editor->getDefaults();
    ASSERT_NE(section, nullptr);
    // With no name of its own the editor uses the class name of its active unit and index 0, which
    // must lead to the same section object in the pool.
    EXPECT_EQ(section, FDefaultPool::instance().getSection(editor->getActiveUnit()->className(), 0, false));

    IPtr<NamedEditor> named = IPtr<NamedEditor>::adopt(new NamedEditor);
    // The unit is of the same class as before, so only the overridden name can lead to a different
    // section.
    named->addUnit(new ZoomUnit);
    FDefaults* own = named->getDefaults();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, FDefaultPool::instance().getSection("NamedEditorDefaults", 3, false));
    EXPECT_NE(own, section);
}

TEST_F(EditorWindowTest, TheEditorOffersItsUndoHistoryAndItsViewStorage)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    IPtr<IActionProcessorProvider> provider = vorn::queryInterface<IActionProcessorProvider>(editor->asController());
    ASSERT_TRUE(provider);
    EXPECT_TRUE(vorn::queryInterface<IViewStorage>(editor->asController()));
    // The query also works the other way, from the view storage back to the controller, so a
    // caller may start from either interface.
    EXPECT_TRUE(vorn::queryInterface<IController>(static_cast<IViewStorage*>(editor.get())));
    EXPECT_EQ(provider->getActionProcessor(), nullptr);
    auto* processor = new GActionProcessor;
    editor->setActionProcessor(processor);
    EXPECT_EQ(provider->getActionProcessor(), processor);
    // The option hides the undo history from those who ask through the interface, although a
    // processor has been set.
    editor->setOptions(GEditController::kNoActionProcessor);
    EXPECT_EQ(provider->getActionProcessor(), nullptr);
}

// Records where it hovers.
class HoverTool : public GTool
{
public:
    HoverTool() : GTool(ConstString("Hover")) {}
    // Calls with inside false are dropped, so the list holds only points at which the pointer was
    // over the viewer.
    void hover(const UPoint& point, bool inside) override
    {
        if (inside)
            points.push_back(point);
    }
    std::vector<UPoint> points;
};

class EditorCursorTest : public controltest::ControlTest
{
};

TEST_F(EditorCursorTest, TheViewerUnderTheMouseTakesItsToolsCursorAndHover)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new GEditUnitController;
    editor->addUnit(unit);
    auto* outside = new GViewer(URect(150, 10, 190, 50), ConstString("outside"), 0);
    auto* viewer = new GViewer(URect(10, 10, 110, 110), ConstString("viewer"), 0);
    // The viewer that is not under the mouse is registered first, so an editor that simply took
    // its first viewer would fail.
    unit->addViewer(outside);
    unit->addViewer(viewer);
    IPtr<HoverTool> tool = IPtr<HoverTool>::adopt(new HoverTool);
    viewer->setTool(tool.get());
    // The viewers are registered already, but the editor gives up without a frame.
    EXPECT_EQ(editor->updateCursor(), nullptr) << "the unit has no frame";

    auto* frame = new GEditFrame(URect(0, 0, 200, 150), unit);
    frame->addView(outside);
    frame->addView(viewer);
    show(frame);
    // The pointer moves while its events wait, as when the program is busy.
    display().postMouseMove(toScreen(viewer, UPoint(20, 30)));
    EXPECT_EQ(editor->updateCursor(), viewer);
    // The point arrives in the viewer's own coordinates: in the frame it lies at (30, 40), because
    // the viewer starts at (10, 10).
    EXPECT_EQ(tool->points, std::vector<UPoint>{UPoint(20, 30)});
    // In the frame this is (160, 140): still inside its 200 by 150, but beyond the right edge of
    // one viewer at 110 and below the other, which ends at 50.
    display().postMouseMove(toScreen(viewer, UPoint(150, 130)));
    EXPECT_EQ(editor->updateCursor(), nullptr) << "no viewer under the mouse";
    EXPECT_EQ(tool->points.size(), 1u);
    // The viewer lets go of the tool and the unit of its viewers while all of them still exist.
    viewer->setTool(nullptr);
    unit->removeViewer(outside);
    unit->removeViewer(viewer);
}

} // namespace
} // namespace vorn
