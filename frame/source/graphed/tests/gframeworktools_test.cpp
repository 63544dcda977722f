// The framework's tools driven as a user drives them, headless, on a small box editor: the select
// tool's clicks, toggles, rubber bands, double clicks and drags of the selection, the size tool's
// edges and cursors, the draw and line tools, the tools' cursors, the cross-hair that follows a
// tool that wants one and its gestures, and the named modifier sets.
#include "graphed/gtool.h"

#include "collect/fmessage.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gselectmanipulator.h"
#include "graphed/gviewer.h"
#include "graphed/tests/boxviewer.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/geditmodifiers.h"
#include "gui/menus/tests/commandlog.h"
#include "gui/ucrosshair.h"
#include "gui/os/win/oledropsource.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using boxtest::Box;

// Boxes the tools find under the mouse; the interpreted actions and the direct manipulation
// steps are kept.
class BoxViewer : public boxtest::BoxesViewer
{
public:
    // The tools' hit test: what boxAt finds here is what a click, double click or drag acts on.
    CmObject* objectAt(const UPoint& point) override { return boxAt(point); }
    bool getSelectionRect(GSelection* selection, URect& rect) override
    {
        // The first rectangle replaces what the caller passed in, so old contents of rect cannot
        // leak into the union. With a and b selected the result grows from (10,10,40,30) to
        // (10,10,90,30). An empty selection leaves rect untouched and answers false.
        for (int32_t i = 0; i < selection->count(); ++i) {
            URect one;
            getObjectRect(selection->at(i), one);
            if (i == 0)
                rect = one;
            else
                rect.join(one);
        }
        return selection->count() > 0;
    }
    // Null is stored like a box, which lets a test see that a click on empty space cleared the
    // current object.
    bool setCurrentObject(CmObject* object, int32_t) override
    {
        current = object;
        return true;
    }
    // The parameter current hides the member of the same name: the point goes into drawn, and the
    // member set by setCurrentObject stays as it was.
    bool onDirectManipulation(GManipulator* m, const UPoint& current, const UPoint& previous) override
    {
        drawn.push_back(current);
        return true;
    }
    int64_t notify(FMessage* message) override
    {
        // An entry is the action's name followed by the argument names that are set, in the fixed
        // order Object, ClickedObject. An action "Open" that carries just a clicked object is kept
        // as "Open ClickedObject". The action is recorded but not carried out, so the boxes stay
        // where SetUp put them.
        if (message->isId("Interpret"))
            if (auto* action = static_cast<GAction*>(message->getObject("Action"))) {
                std::string entry = String(action->getName()).text8();
                for (const char* name : {"Object", "ClickedObject"})
                    if (action->getObject(name))
                        entry += std::string(" ") + name;
                actions.push_back(entry);
                return interprets;
            }
        return 1;
    }

    std::vector<std::string> actions;
    std::vector<UPoint> drawn;
    CmObject* current = nullptr;
    // The answer to an interpreted action. A test sets it to 0 to play a window in which nobody
    // handles the request.
    int64_t interprets = 1;
};

class FrameworkToolsTest : public controltest::ControlTest
{
protected:
    // The fixture takes a reference of its own, given back in TearDown, so the raw viewer pointer
    // stays valid for the whole test whatever the window does with its view. The three boxes leave
    // gaps that the tests use as empty space, for example around (150,20) and (100,40).
    void SetUp() override
    {
        ControlTest::SetUp();
        viewer = new BoxViewer;
        viewer->addRef();
        a = viewer->addBox(URect(10, 10, 40, 30));
        b = viewer->addBox(URect(60, 10, 90, 30));
        c = viewer->addBox(URect(110, 50, 140, 70));
        // The temporary pointer drops its reference at the end of the statement, so from here on
        // the tool lives through the viewer. Tests that need the tool afterwards keep a pointer of
        // their own.
        use(IPtr<GTool>::adopt(new GSelectTool).get());
        show(viewer);
    }
    void TearDown() override
    {
        // The idle handler and the held modifiers outlive the viewer, so they are reset here even
        // when a failed ASSERT left the test early. Otherwise the next test would start with a key
        // held or with a handler that points to a fixture already gone.
        setDragLoopIdleHandler(nullptr);
        holdModifiers(0);
        viewer->release();
        ControlTest::TearDown();
    }
    void use(GTool* tool) { viewer->setTool(tool); }
    // Replaces the selection. The order of the objects matters, because selected() reports them by
    // index and the tests compare whole vectors.
    void select(std::vector<CmObject*> objects)
    {
        GSelection* selection = viewer->getSelection();
        selection->removeAll();
        for (CmObject* object : objects)
            selection->add(object);
    }
    std::vector<CmObject*> selected()
    {
        std::vector<CmObject*> out;
        GSelection* selection = viewer->getSelection();
        for (int32_t i = 0; i < selection->count(); ++i)
            out.push_back(selection->at(i));
        return out;
    }
    // A second press at the point before the double-click time runs out.
    void doubleClick(const UPoint& point)
    {
        // The polled mouse position is set to the same place as the press. The two steps then let
        // the button go and press it again while the first press is still being handled.
        loop().mouse = toScreen(viewer, point);
        press(viewer, point, {button(false), button(true)});
    }
    // Presses on the point, moves past the drag threshold and drops at the other point in the
    // platform's drag loop.
    void dragTo(const UPoint& from, const UPoint& to)
    {
        // The handler has to be in place before pressAndDrag, since the drag loop runs inside that
        // call and would otherwise wait for input that nobody sends. It moves to the target first
        // and then releases, so the drop happens at the target.
        setDragLoopIdleHandler([this, to] {
            const Point at = toScreen(viewer, to);
            display().injectMouseMove(at);
            display().injectMouseButton(at, OsButton::kLeft, false);
        });
        pressAndDrag(viewer, from);
        // The handler captures this and a fixed target, so it is taken out before a later drag
        // could run it.
        setDragLoopIdleHandler(nullptr);
    }

    BoxViewer* viewer = nullptr;
    Box* a = nullptr;
    Box* b = nullptr;
    Box* c = nullptr;
};

TEST_F(FrameworkToolsTest, AClickSelectsTheBoxAloneAndAClickOnASelectedOneReducesTheSelectionToIt)
{
    press(viewer, UPoint(20, 20));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a}));
    EXPECT_EQ(viewer->current, a);
    // A press on a selected box may also begin a drag of the whole selection, so the reduction to
    // b shows up once the press has ended without movement.
    select({a, b, c});
    press(viewer, UPoint(70, 20));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b}));
    // The point lies right of b, which ends at 90, and above c, which starts at 50.
    press(viewer, UPoint(150, 20));
    EXPECT_TRUE(selected().empty()) << "a click on empty space empties the selection";
    EXPECT_EQ(viewer->current, nullptr);
}

TEST_F(FrameworkToolsTest, ModifiedClicksToggleOrAddTheBox)
{
    struct Case
    {
        const char* name;
        uint32_t modifiers;
        std::vector<CmObject*> afterA;
        std::vector<CmObject*> afterB;
    };
    // The rows start from {a, b} and click a, then b. Toggling takes out one box after the other:
    // {b}, then nothing. A combination of two modifiers counts as a plain click, so a is left
    // alone and then b.
    const Case cases[] = {
        {"Shift toggles", UModifier::kShift, {b}, {}},
        {"Control toggles", UModifier::kCtrl, {b}, {}},
        {"Control and Alt select alone", UModifier::kCtrl | UModifier::kAlt, {a}, {b}},
        {"Shift and Control select alone", UModifier::kShift | UModifier::kCtrl, {a}, {b}},
    };
    // Inside the loop c is the case and hides the fixture's box of that name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select({a, b});
        holdModifiers(c.modifiers);
        press(viewer, UPoint(20, 20));
        EXPECT_EQ(selected(), c.afterA);
        press(viewer, UPoint(70, 20));
        EXPECT_EQ(selected(), c.afterB);
        holdModifiers(0);
    }
}

TEST_F(FrameworkToolsTest, EmptySpaceWithShiftOrControlKeepsTheSelectionAndStartsARubberBand)
{
    select({a});
    holdModifiers(UModifier::kCtrl);
    // The press starts between b and c. The band from (100,40) to (150,80) encloses c, whose
    // corners are (110,50) and (140,70), and leaves a outside. Since a is kept and c is toggled
    // on, the result is {a, c}.
    press(viewer, UPoint(100, 40), {moveTo(viewer, UPoint(150, 80))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, c})) << "Control toggles what the band holds";
    press(viewer, UPoint(150, 90));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, c})) << "a press without a band keeps it";
    holdModifiers(0);
    // Without a modifier the band replaces the selection: it reaches from (5,5) to (95,40) and
    // takes in a and b, while c, whose top is at 50, drops out.
    press(viewer, UPoint(5, 5), {moveTo(viewer, UPoint(95, 40))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b}));
}

TEST_F(FrameworkToolsTest, AShiftDragFromABoxIsARubberBandAndAShiftClickTogglesIt)
{
    holdModifiers(UModifier::kShift);
    // The point lies inside c, so the drag starts on a box. The band back to (55,5) encloses b,
    // misses a, which ends at 40, and covers just a corner of c, which is not picked.
    const UPoint from(112, 52);
    const Point far = toScreen(viewer, UPoint(55, 5));
    // Button and mouse position are set in the loop's polled state as well as sent as events, so
    // code that asks for them sees the button down until the second step clears it.
    loop().buttons = OsButton::kLeft;
    loop().mouse = toScreen(viewer, from);
    press(viewer, from, {[this, far] {
              loop().mouse = far;
              display().injectMouseMove(far);
          },
                         [this] { loop().buttons = 0; }});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b})) << "the band holds b alone";
    // The same point without movement is a click on c: the first one adds c to {b}, the second one
    // takes it out again.
    press(viewer, from);
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b, c}));
    press(viewer, from);
    EXPECT_EQ(selected(), (std::vector<CmObject*>{b}));
}

// The window's controller: it hands the actions to interpret to the viewer.
class WindowInterpreter : public CmObject
{
public:
    // Keeps a plain pointer without a reference, so the viewer must outlive the interpreter. The
    // fixture's own reference sees to that.
    explicit WindowInterpreter(BoxViewer* viewer) : viewer_(viewer) {}
    // Anything but an action to interpret is answered with 0, that is, as not handled.
    int64_t notify(FMessage* message) override { return message->isId("Interpret") ? viewer_->notify(message) : 0; }

private:
    BoxViewer* viewer_;
};

TEST_F(FrameworkToolsTest, ADoubleClickAsksTheWindowToOpenTheBoxAndCountsOnlyWhenSomebodyOpensIt)
{
    IPtr<WindowInterpreter> interpreter = IPtr<WindowInterpreter>::adopt(new WindowInterpreter(viewer));
    window_->setController(interpreter.get());
    // Nothing is selected beforehand. The double click selects a, and the request to open names it
    // as Object.
    doubleClick(UPoint(20, 20));
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"Open Object"}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a}));

    select({a, b});
    viewer->actions.clear();
    // With 0 as the answer the request counts as refused. The single entry expected below shows
    // that b is asked for once, as ClickedObject, and that the refusal does not bring a second
    // request.
    viewer->interprets = 0;
    doubleClick(UPoint(70, 20));
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"Open ClickedObject"}));
    // The controller is taken off before the local pointer lets go of it, so the window is not
    // left with one that points to this test's viewer.
    window_->setController(nullptr);
}

TEST_F(FrameworkToolsTest, AShiftDoubleClickSelectsTheBoxAloneAndSelectsItsEquals)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_TRUE(manager);
    IPtr<commandtest::CommandLog> log = IPtr<commandtest::CommandLog>::adopt(new commandtest::CommandLog);
    manager->addCommandHandler(log.get());
    select({a, b});
    holdModifiers(UModifier::kShift);
    // The point (115,55) lies in c. Two Shift presses taken as toggles would leave {a, b} as it
    // was; the expected {c} shows that the double click overrides them and selects the box alone.
    doubleClick(UPoint(110 + 5, 55));
    holdModifiers(0);
    // The manager is shared by the whole process, so the log is removed before its pointer goes
    // out of scope, and before the checks.
    manager->removeCommandHandler(log.get());
    EXPECT_EQ(selected(), (std::vector<CmObject*>{c}));
    EXPECT_EQ(log->performed, (std::vector<std::string>{"Edit/Select Equal Vertical"}));
}

TEST_F(FrameworkToolsTest, DraggingASelectedBoxDragsTheWholeSelection)
{
    select({a, b});
    // One entry without an object name is expected: the two boxes move in a single action rather
    // than one for each box.
    dragTo(UPoint(20, 20), UPoint(60, 60));
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"Move"}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a, b}));
    // From a box not selected the drag carries that box alone.
    viewer->actions.clear();
    dragTo(UPoint(120, 60), UPoint(150, 90));
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"Move"}));
    EXPECT_EQ(selected(), (std::vector<CmObject*>{c}));
}

TEST_F(FrameworkToolsTest, TheSizeToolSizesTheBoxUnderTheMouseWhichBecomesTheSelection)
{
    use(IPtr<GTool>::adopt(new GSizeTool(GSizeManipulator::kRightEdge)).get());
    select({b});
    // The press is in a, 5 before its right edge at 40, although b is the selected box. Two moves
    // still give one entry, so the action is requested once for the gesture and not for each move.
    press(viewer, UPoint(35, 20), {moveTo(viewer, UPoint(50, 21)), moveTo(viewer, UPoint(56, 22))});
    EXPECT_EQ(selected(), (std::vector<CmObject*>{a}));
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"Size Object"}));
    viewer->actions.clear();
    press(viewer, UPoint(150, 20), {moveTo(viewer, UPoint(170, 20))});
    EXPECT_TRUE(viewer->actions.empty()) << "nothing to size on empty space";
}

TEST_F(FrameworkToolsTest, TheSizeToolsCursorShowsTheOneEdgeThePointPicks)
{
    struct Case
    {
        int32_t edges;
        UPoint point;
        const char* cursor;
    };
    // Box a spans 10 to 40 across. At x = 15 the left edge is 5 away and the right one 25; at x =
    // 35 it is the other way round, so one of the two permitted edges is the nearer. The last row
    // points at empty space, where there is no edge to pick.
    const Case cases[] = {
        {GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge, UPoint(15, 20), "size-vertical"},
        {GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge, UPoint(35, 20), "size-vertical"},
        {GSizeManipulator::kTopEdge, UPoint(20, 20), "size-vertical"},
        {GSizeTool::kAllEdges, UPoint(15, 12), "arrow"},
        {GSizeManipulator::kRightEdge, UPoint(150, 20), "arrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        IPtr<GSizeTool> tool = IPtr<GSizeTool>::adopt(new GSizeTool(c.edges));
        use(tool.get());
        // Cursors are compared by address, which works because getNamed gives the same object for
        // the same name.
        EXPECT_EQ(tool->getCursor(c.point), UCursor::getNamed(c.cursor));
    }
}

TEST_F(FrameworkToolsTest, TheSizeToolPicksTheEdgeOfABoxAtTheEndsOfTheCoordinateRange)
{
    // Edges this close to the limits make plain int32 sums overflow. In the first row left + right
    // is 2147483547 + 2147483646 = 4294967193, about twice the largest value, so choosing the
    // nearer edge through a midpoint or a widened rectangle needs a wider type.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        URect rect;
        UPoint point;
        int32_t edges;
    };
    // The first point is 10 from the left edge and 89 from the right one; the third is 90 from the
    // left and 10 from the right. The boxes stay in the viewer from row to row but lie far apart,
    // so a point hits just its own box.
    const Case cases[] = {
        {URect(kMax - 100, 0, kMax - 1, 10), UPoint(kMax - 90, 5), GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge},
        {URect(0, kMax - 100, 10, kMax - 1), UPoint(5, kMax - 90), GSizeManipulator::kTopEdge | GSizeManipulator::kBottomEdge},
        {URect(kMin, 0, kMin + 100, 10), UPoint(kMin + 90, 5), GSizeManipulator::kLeftEdge | GSizeManipulator::kRightEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        viewer->addBox(c.rect);
        IPtr<GSizeTool> tool = IPtr<GSizeTool>::adopt(new GSizeTool(c.edges));
        use(tool.get());
        EXPECT_EQ(tool->getCursor(c.point), UCursor::getNamed("size-vertical"));
    }
}

TEST_F(FrameworkToolsTest, TheDrawToolDrawsDirectlyAndTheLineToolAsksForALine)
{
    IPtr<GDrawTool> draw = IPtr<GDrawTool>::adopt(new GDrawTool);
    EXPECT_TRUE(draw->wantsCrossHair());
    EXPECT_EQ(draw->getSelectionMask(), GSelection::kObjects);
    use(draw.get());
    press(viewer, UPoint(150, 20), {moveTo(viewer, UPoint(160, 30)), moveTo(viewer, UPoint(170, 40))});
    // The press and the two moves give at least three steps. More are allowed, which is why the
    // next check looks at the last point alone.
    ASSERT_GE(viewer->drawn.size(), 3u);
    EXPECT_EQ(viewer->drawn.back(), UPoint(170, 40));

    use(IPtr<GTool>::adopt(new GLineTool).get());
    press(viewer, UPoint(150, 20), {moveTo(viewer, UPoint(180, 60))});
    // The list was not cleared after the draw gesture, so a single entry also shows that drawing
    // requested no action.
    EXPECT_EQ(viewer->actions, (std::vector<std::string>{"LineManipulation"}));
}

TEST_F(FrameworkToolsTest, ToolsAnswerTheirNamesCursorsAndCopies)
{
    // A null cursor in a row means that the tool has none of its own to show.
    struct Case
    {
        IPtr<GTool> tool;
        const char* name;
        const char* title;
        const char* cursor;
    };
    const Case cases[] = {
        {IPtr<GTool>::adopt(new GSelectTool), "Select Tool", "Object Selection", nullptr},
        {IPtr<GTool>::adopt(new GDrawTool), "Draw Tool", "Draw", "pencil"},
        {IPtr<GTool>::adopt(new GLineTool), "Curve Tool", "Line", "cross"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.tool->getName().text8()), c.name);
        EXPECT_EQ(std::string(String(c.tool->getTitle()).text8()), c.title);
        EXPECT_EQ(c.tool->getCursor(UPoint(0, 0)), c.cursor ? UCursor::getNamed(c.cursor) : nullptr);
        // clone answers a CmObject that the caller owns, hence the cast and adopt. Comparing class
        // names catches a tool class that inherits clone and would produce a copy of its base.
        IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(c.tool->clone()));
        EXPECT_STREQ(copy->className(), c.tool->className());
        EXPECT_EQ(copy->wantsCrossHair(), c.tool->wantsCrossHair());
    }
    IPtr<GSelectTool> palette = IPtr<GSelectTool>::adopt(new GSelectTool(true));
    EXPECT_TRUE(palette->getFlags() & GTool::kOffersPalette);
}

TEST_F(FrameworkToolsTest, TheCursorIsTheKindsNamedOneElseTheCurrentOptionsAndTheViewerShowsIt)
{
    // These two are constructed from the pointer and not adopted: the named cursors are shared, so
    // a reference is added rather than taken over.
    IPtr<UCursor> pencil(UCursor::getNamed("pencil"));
    IPtr<UCursor> beam(UCursor::getNamed("beam"));
    IPtr<GTool> tool = IPtr<GTool>::adopt(new GSelectTool);
    tool->addOption(ConstString("Plain"), 7, nullptr, beam.get());
    tool->addOption(ConstString("Other"), 8);
    // The option added first is the current one without a call to setOption, so its beam cursor is
    // the answer.
    EXPECT_EQ(tool->getCursor(UPoint(0, 0)), beam.get());
    tool->setOption(8);
    EXPECT_EQ(tool->getCursor(UPoint(0, 0)), nullptr) << "the current option has no cursor";
    tool->setOption(GTool::kNoOption);
    EXPECT_EQ(tool->getCursor(UPoint(0, 0)), nullptr);
    EXPECT_TRUE(tool->setCursorKind(GTool::kPencilCursor));
    // The second call changes nothing and says so with false.
    EXPECT_FALSE(tool->setCursorKind(GTool::kPencilCursor));
    EXPECT_EQ(tool->getCursor(UPoint(0, 0)), pencil.get());
    IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(tool->clone()));
    EXPECT_EQ(copy->getCursorKind(), GTool::kPencilCursor);

    // Entering the viewer shows the tool's cursor and hands the tool the modifiers held.
    use(tool.get());
    holdModifiers(UModifier::kAlt);
    EXPECT_TRUE(viewer->mouseEntered(UPoint(20, 20)));
    EXPECT_EQ(viewer->getTool()->getModifiers(), UModifier::kAlt);
    UDesktop* desktop = UDesktop::instance();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->getCurrentCursor(), pencil.get());
    EXPECT_TRUE(viewer->mouseExited(UPoint(20, 20)));
    // Alt is still held at this point. The tool's modifiers go back to 0 because the mouse left
    // the viewer, not because the key was released.
    EXPECT_EQ(viewer->getTool()->getModifiers(), 0u);
    EXPECT_NE(desktop->getCurrentCursor(), pencil.get());
}

TEST_F(FrameworkToolsTest, ACrossHairFollowsTheMouseAndTheGesturesOfAToolThatWantsOne)
{
    viewer->mouseMoved(UPoint(20, 20));
    EXPECT_FALSE(viewer->isCrossHairShown()) << "the select tool wants none";
    use(IPtr<GTool>::adopt(new GDrawTool).get());
    viewer->mouseMoved(UPoint(150, 20));
    ASSERT_TRUE(viewer->isCrossHairShown());

    // Shown before the gesture: moved by it and left shown.
    std::vector<int32_t> followed;
    auto seen = [this, &followed] { followed.push_back(viewer->getCrossHair()->getPosition().x); };
    // The steps alternate: a move, then a reading of the cross-hair, so followed holds the
    // position after each move and not just the final one.
    press(viewer, UPoint(150, 20), {moveTo(viewer, UPoint(160, 30)), seen, moveTo(viewer, UPoint(170, 40)), seen});
    EXPECT_EQ(followed, (std::vector<int32_t>{160, 170}));
    EXPECT_TRUE(viewer->isCrossHairShown());

    // With the preference off nothing shows.
    CrossHairSettings::global().enabled = false;
    viewer->mouseMoved(UPoint(150, 20));
    press(viewer, UPoint(150, 20), {moveTo(viewer, UPoint(180, 50))});
    EXPECT_FALSE(viewer->isCrossHairShown());
    CrossHairSettings::global().enabled = true;
}

TEST_F(FrameworkToolsTest, SizingAnObjectLetsTheCrossHairFollowTheEdge)
{
    use(IPtr<GTool>::adopt(new GSizeTool(GSizeManipulator::kRightEdge)).get());
    int32_t followed = -1;
    press(viewer, UPoint(35, 20),
          {moveTo(viewer, UPoint(52, 21)), [this, &followed] {
               // The fallback of -1 avoids asking for a position when no cross-hair is there. The
               // expected 52 is the mouse's x; the distance of 5 between the press at 35 and the
               // edge at 40 is not added.
               followed = viewer->isCrossHairShown() ? viewer->getCrossHair()->getPosition().x : -1;
           }});
    EXPECT_EQ(followed, 52);
    // The select and size phases showed none before the press, so the one started by the gesture
    // goes away with it.
    EXPECT_FALSE(viewer->isCrossHairShown());
}

TEST_F(FrameworkToolsTest, TheGestureEndsOnlyACrossHairItStarted)
{
    // The hook is driven by hand through the manipulator's states, without a mouse: starting,
    // tracking, then ended.
    IPtr<GDirectManipulator> manipulator =
        IPtr<GDirectManipulator>::adopt(new GDirectManipulator(viewer, UPoint(10, 10), 0));
    for (bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore);
        if (shownBefore)
            viewer->startCrossHair(UPoint(5, 5), 0);
        // A new hook for each pass, because whether it started the cross-hair itself decides what
        // it does at the end.
        IPtr<GCrossHairCursorManipHook> hook = IPtr<GCrossHairCursorManipHook>::adopt(new GCrossHairCursorManipHook(true, true));
        const std::pair<int32_t, UPoint> steps[] = {{GManipulator::kStarting, UPoint(10, 10)},
                                                    {GManipulator::kTracking, UPoint(30, 12)}};
        for (const auto& [state, point] : steps) {
            manipulator->setState(state);
            hook->onManipulationStep(manipulator.get(), point);
            ASSERT_TRUE(viewer->isCrossHairShown());
            EXPECT_EQ(viewer->getCrossHair()->getPosition(), point);
        }
        manipulator->setState(GManipulator::kEnded);
        hook->onManipulationStep(manipulator.get(), UPoint(30, 12));
        EXPECT_EQ(viewer->isCrossHairShown(), shownBefore);
        // In the second pass the cross-hair is still shown here and has to be ended by the test.
        viewer->endCrossHair();
    }
}

TEST_F(FrameworkToolsTest, ANestedViewersGestureMovesItsParentsCrossHair)
{
    auto* nested = new BoxViewer;
    // The nested viewer's origin in its parent is (100,40), so its point (10,10) becomes (110,50)
    // in the parent's coordinates. The cross-hair belongs to the outer viewer, and the nested one
    // gets none.
    nested->setFrame(URect(100, 40, 200, 100), false);
    viewer->addView(nested);
    IPtr<GDirectManipulator> manipulator =
        IPtr<GDirectManipulator>::adopt(new GDirectManipulator(nested, UPoint(10, 10), 0));
    IPtr<GCrossHairCursorManipHook> hook = IPtr<GCrossHairCursorManipHook>::adopt(new GCrossHairCursorManipHook(false, true));
    manipulator->setState(GManipulator::kStarting);
    hook->onManipulationStep(manipulator.get(), UPoint(10, 10));
    EXPECT_EQ(nested->getCrossHair(), nullptr);
    ASSERT_TRUE(viewer->isCrossHairShown());
    EXPECT_EQ(viewer->getCrossHair()->getPosition(), UPoint(110, 50));
    URect horizontal;
    URect vertical;
    viewer->getCrossHair()->getBands(horizontal, vertical);
    EXPECT_TRUE(vertical.isEmpty()) << "no vertical line asked for";
    manipulator->setState(GManipulator::kEnded);
    hook->onManipulationStep(manipulator.get(), UPoint(20, 10));
    EXPECT_FALSE(viewer->isCrossHairShown());
}

// A tool that notes what the viewer tells it of the pointer.
class HoverTool : public GSelectTool
{
public:
    // Without this override a copy would be a plain select tool and note nothing.
    CmObject* clone() const override { return new HoverTool(*this); }
    // Keeps x and the inside flag, enough to tell the test's pointer positions apart.
    void hover(const UPoint& point, bool inside) override { heard.push_back({point.x, inside}); }
    std::vector<std::pair<int32_t, bool>> heard;
};

TEST_F(FrameworkToolsTest, TheToolHearsThePointerAndItsTemporaryCrossHairEndsWhenTheMouseLeaves)
{
    IPtr<HoverTool> tool = IPtr<HoverTool>::adopt(new HoverTool);
    use(tool.get());
    tool->setTemporaryCrossHair(true);
    tool->setVerticalLine(false);
    viewer->mouseMoved(UPoint(30, 40));
    ASSERT_TRUE(viewer->isCrossHairShown());
    URect horizontal;
    URect vertical;
    viewer->getCrossHair()->getBands(horizontal, vertical);
    EXPECT_TRUE(vertical.isEmpty()) << "the tool's lines";
    EXPECT_FALSE(horizontal.isEmpty());
    // Leaving does two things: the tool hears the point with inside false, and its temporary wish
    // is cleared, so the move to x = 50 below shows no cross-hair.
    viewer->mouseExited(UPoint(35, 40));
    EXPECT_FALSE(tool->getTemporaryCrossHair());
    viewer->mouseMoved(UPoint(50, 40));
    EXPECT_FALSE(viewer->isCrossHairShown());
    EXPECT_EQ(tool->heard, (std::vector<std::pair<int32_t, bool>>{{30, true}, {35, false}, {50, true}}));

    // Another tool gets a cross-hair with its own lines.
    IPtr<GDrawTool> draw = IPtr<GDrawTool>::adopt(new GDrawTool);
    draw->setHorizontalLine(false);
    // This wish is not the temporary one. It brings up a cross-hair without the vertical line, so
    // after the change of tool the reversed bands can come just from the draw tool's own settings.
    tool->setCrossHair(true);
    viewer->mouseMoved(UPoint(50, 40));
    use(draw.get());
    viewer->mouseMoved(UPoint(60, 40));
    viewer->getCrossHair()->getBands(horizontal, vertical);
    EXPECT_TRUE(horizontal.isEmpty());
    EXPECT_FALSE(vertical.isEmpty());
    IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(draw->clone()));
    EXPECT_FALSE(copy->getHorizontalLine());
    EXPECT_TRUE(copy->getVerticalLine());
}

TEST_F(FrameworkToolsTest, TheUnitMirrorsTheCrossHairIntoItsOtherViewersWithoutTheHorizontalLine)
{
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    auto* below = new BoxViewer;
    below->setFrame(URect(0, 100, 200, 200), false);
    show(below);
    unit->addViewer(viewer);
    unit->addViewer(below);
    use(IPtr<GTool>::adopt(new GDrawTool).get());

    viewer->mouseMoved(UPoint(30, 40));
    ASSERT_TRUE(below->isCrossHairShown());
    // The lower viewer starts at y = 100, so the same place is 40 - 100 = -60 there. It lies above
    // the lower viewer's area; x is shared, and the vertical line is what carries over.
    EXPECT_EQ(below->getCrossHair()->getPosition(), UPoint(30, -60));
    URect horizontal;
    URect vertical;
    below->getCrossHair()->getBands(horizontal, vertical);
    EXPECT_TRUE(horizontal.isEmpty());
    EXPECT_FALSE(vertical.isEmpty());

    // A gesture moves the mirrored cross-hair too.
    int32_t mirrored = -1;
    press(viewer, UPoint(30, 40),
          {moveTo(viewer, UPoint(70, 45)), [below, &mirrored] { mirrored = below->getCrossHair()->getPosition().x; }});
    EXPECT_EQ(mirrored, 70);

    viewer->mouseExited(UPoint(70, 45));
    EXPECT_FALSE(viewer->isCrossHairShown());
    EXPECT_FALSE(below->isCrossHairShown());
    // Both viewers are taken out while the unit and the viewers still exist, since the unit goes
    // at the end of the test and the fixture's viewer later, in TearDown.
    unit->removeViewer(viewer);
    unit->removeViewer(below);
}

TEST_F(FrameworkToolsTest, TheNamedModifierSetsGiveTheMasksTheyWereGiven)
{
    // These masks are static, so they are read first and written back at the end of this block;
    // other drag tests would otherwise run with changed keys. The three test values differ from
    // one another, so a mix-up of two would show.
    const uint32_t copy = GSelectTool::getCopyModifier();
    const uint32_t sharedCopy = GSelectTool::getSharedCopyModifier();
    const uint32_t constraint = GSelectTool::getConstraintModifier();
    GSelectTool::registerDragModifiers(4, 5, 1);
    EXPECT_EQ(GSelectTool::getCopyModifier(), 4u);
    EXPECT_EQ(GSelectTool::getSharedCopyModifier(), 5u);
    EXPECT_EQ(GSelectTool::getConstraintModifier(), 1u);
    GSelectTool::registerDragModifiers(copy, sharedCopy, constraint);

    GSelectTool::setSelectToolModifier("Split Event", UModifier::kAlt);
    UController* ui = UController::instance();
    ASSERT_TRUE(ui);
    // The controller is shared by the process, so its modifiers are saved here and restored on the
    // last line.
    const uint32_t held = ui->getModifiers();
    ui->setModifiers(UModifier::kAlt);
    EXPECT_TRUE(GSelectTool::isSelectToolModifier("Split Event"));
    EXPECT_FALSE(GSelectTool::isSelectToolModifier("Slip Event")) << "no mask";
    ui->setModifiers(UModifier::kAlt | UModifier::kShift);
    EXPECT_FALSE(GSelectTool::isSelectToolModifier("Split Event")) << "exactly the mask";
    // Setting the mask to 0 also takes the test's entry out of the static table's effect for later
    // tests.
    GSelectTool::setSelectToolModifier("Split Event", 0);
    ui->setModifiers(UModifier::kAlt);
    EXPECT_FALSE(GSelectTool::isSelectToolModifier("Split Event")) << "a mask of 0 is none";
    ui->setModifiers(held);
}

TEST_F(FrameworkToolsTest, EachOptionIsAnObjectOfItsOwnAndACopyOfTheToolHoldsClones)
{
    IPtr<GTool> tool = IPtr<GTool>::adopt(new GTool(ConstString("Pencil")));
    IPtr<UBitmap> icon = IPtr<UBitmap>::adopt(new UBitmap(Point(16, 16)));
    IPtr<UCursor> cursor = IPtr<UCursor>::adopt(new UCursor("crosshair"));
    tool->addOption(ConstString("Straight"), 7, icon.get(), cursor.get());
    tool->addOption(ConstString("Curved"), 9);
    GToolOption* first = tool->getOptionAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isTypeOf("GToolOption", true));
    EXPECT_TRUE(first->isTypeOf("CmObject", true));
    EXPECT_EQ(std::string(first->getTitle().text8()), "Straight");
    EXPECT_EQ(first->getTag(), 7);
    EXPECT_EQ(first->getIcon(), icon.get());
    EXPECT_EQ(first->getCursor(), cursor.get());
    // The count runs from 1 for the local pointer to 2 with the option, 3 with the copy's option,
    // and back to 1 when both tools are gone.
    EXPECT_EQ(icon->getRefCount(), 2) << "the option holds the icon";
    EXPECT_EQ(tool->getOptionAt(1)->getIcon(), nullptr);
    // An index past the end or below zero gives null instead of failing.
    EXPECT_EQ(tool->getOptionAt(2), nullptr);
    EXPECT_EQ(tool->getOptionAt(-1), nullptr);

    IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(tool->clone()));
    GToolOption* cloned = copy->getOptionAt(0);
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, first) << "a copy holds clones";
    EXPECT_EQ(cloned->getTag(), 7);
    EXPECT_EQ(std::string(cloned->getTitle().text8()), "Straight");
    EXPECT_EQ(cloned->getIcon(), icon.get());
    EXPECT_EQ(icon->getRefCount(), 3) << "with references of their own";
    EXPECT_EQ(copy->getCursor(UPoint()), cursor.get()) << "the current option's cursor";
    // Both tools have to go before the counts are read, as each holds options that refer to the
    // icon and the cursor.
    copy = nullptr;
    tool = nullptr;
    EXPECT_EQ(icon->getRefCount(), 1) << "options let their icon go";
    EXPECT_EQ(cursor->getRefCount(), 1);
}

TEST_F(FrameworkToolsTest, OnlyTheDrawToolIsADrawingToolAndEveryFrameworkToolAGenericOne)
{
    struct Case
    {
        IPtr<GTool> tool;
        bool drawing;
    };
    const Case cases[] = {{IPtr<GTool>::adopt(new GSelectTool), false},
                          {IPtr<GTool>::adopt(new GSizeTool), false},
                          {IPtr<GTool>::adopt(new GDrawTool), true},
                          {IPtr<GTool>::adopt(new GLineTool), false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(c.tool->isGenericTool()) << c.tool->className();
        EXPECT_EQ(c.tool->isDrawingTool(), c.drawing) << c.tool->className();
        // The copy is asked too, because it must keep the answer of the class it was made from.
        IPtr<GTool> copy = IPtr<GTool>::adopt(static_cast<GTool*>(c.tool->clone()));
        EXPECT_EQ(copy->isDrawingTool(), c.drawing) << "a copy of " << c.tool->className();
    }
}

} // namespace
} // namespace vorn
