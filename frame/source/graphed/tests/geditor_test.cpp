// Tests of the edit controller and its units: the active unit, message routing to units and
// viewers, actions performed once through the editor's undo history, tools handed to viewers.
#include "graphed/geditor.h"

#include "collect/fmessage.h"
#include "graphed/gactionprocessor.h"
#include "graphed/geditunitcontroller.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"
#include "gui/menus/gaction.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A unit that records its activations and answers messages as the test says.
class Unit : public GEditUnitController
{
public:
    // Without a log the unit records nothing; the name is the prefix that tells units sharing one
    // log apart.
    explicit Unit(std::vector<std::string>* log = nullptr, const char* name = "") : log_(log), name_(name) {}

    // Doesn't call the base class, so the log is all that comes of it; isActive still answers
    // correctly in the frame test, and so doesn't depend on this call reaching the base.
    void setActive(bool active) override
    {
        if (log_)
            log_->push_back(name_ + (active ? " on" : " off"));
    }
    // The order matters: the message is logged first, then the other unit is removed while the
    // editor is still going round its units, and only then is the answer given. A test can so read
    // from the log who was told after the removal.
    int64_t notify(FMessage* message) override
    {
        if (log_)
            log_->push_back(name_ + " " + message->getId().text8());
        // The field is cleared before the removal, so a second message, even one sent during the
        // removal, doesn't remove the same unit twice.
        if (GEditUnitController* gone = std::exchange(removes, nullptr))
            getEditController()->removeUnit(gone);
        // 0 and above and -1 are given back as they are; -2 falls through to the base class, which
        // routes the message on to the unit's viewers.
        return answer >= 0 || answer == -1 ? answer : GEditUnitController::notify(message);
    }
    bool canClose() override { return closable; }

    int64_t answer = -2; // -2: the unit's own routing
    bool closable = true;
    // Taken out of the editor when this unit hears its next message.
    GEditUnitController* removes = nullptr;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Counts what reaches it and gives a fixed answer. Neither override calls the base class, so a
// message has no effect beyond the count.
class Viewer : public GViewer
{
public:
    explicit Viewer(uint32_t options = kTakesUnitTool, int64_t answer = 0)
        : GViewer(URect(0, 0, 100, 100), ConstString("v"), options), answer_(answer)
    {
        setWantsFocus(true);
    }
    int64_t notify(FMessage* message) override
    {
        ++messages;
        return answer_;
    }
    void onChanged(CmObject*, int32_t) override { ++changes; }
    int32_t messages = 0;
    int32_t changes = 0;

private:
    int64_t answer_;
};

// A step that counts how often it was done.
class CountingStep : public GActionTarget
{
public:
    // Counts and succeeds in one expression, since the raised count is above 0. Undo and redo
    // leave the count alone, so done tells how often the action was performed for the first time.
    bool doAction() override { return ++done > 0; }
    bool undoAction() override { return true; }
    bool redoAction() override { return true; }
    int32_t done = 0;
};

// adopt takes over the reference that new created. In a call such as
// notify(message("Paste").get()) the temporary lives until the whole expression ends, so the
// message outlasts its routing; a message that is sent again has to be kept in a variable.
IPtr<FMessage> message(const char* id)
{
    return IPtr<FMessage>::adopt(new FMessage(id));
}

// Adding a unit twice and activating the unit that is already active both answer false and log
// nothing. Removing the active unit hands its place to the next one, which is told so. After a
// removal the raw pointer is only compared, never followed, as the unit may be gone.
TEST(GEditController, TheFirstUnitBecomesActiveAndRemovalPassesItOn)
{
    std::vector<std::string> log;
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    Unit* a = new Unit(&log, "a");
    Unit* b = new Unit(&log, "b");
    ASSERT_TRUE(editor->addUnit(a));
    ASSERT_TRUE(editor->addUnit(b));
    EXPECT_FALSE(editor->addUnit(a));
    EXPECT_EQ(editor->getActiveUnit(), a);
    EXPECT_EQ(a->getEditController(), editor.get());
    EXPECT_FALSE(editor->setActiveUnit(a));
    EXPECT_EQ(log, (std::vector<std::string>{"a on"}));
    ASSERT_TRUE(editor->removeUnit(a));
    EXPECT_EQ(editor->getActiveUnit(), b);
    // The removed unit is no longer told anything.
    EXPECT_EQ(log, (std::vector<std::string>{"a on", "b on"}));
    ASSERT_TRUE(editor->removeUnit(b));
    EXPECT_EQ(editor->getActiveUnit(), nullptr);
    EXPECT_FALSE(editor->removeUnit(nullptr));
}

TEST(GEditController, FramesAndToolbarsOnlyForASingleUnit)
{
    class FramedUnit : public GEditUnitController
    {
    public:
        // The frame enters itself in the unit when it is constructed, which is why getFrame
        // answers it below without any further call.
        UView* createFrame(const URect& rect) override { return new GEditFrame(rect, this); }
        UView* createToolbar() override { return new UView(URect(0, 0, 50, 0), ConstString("bar")); }
    };
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* unit = new FramedUnit;
    editor->addUnit(unit);
    IPtr<UView> frame = IPtr<UView>::adopt(editor->createUnitFrame(URect(0, 0, 200, 100)));
    ASSERT_TRUE(frame);
    EXPECT_EQ(unit->getFrame(), frame.get());
    IPtr<UView> container = IPtr<UView>::adopt(new UView(URect(0, 0, 400, 300), ConstString("base")));
    IPtr<UView> bar = IPtr<UView>::adopt(editor->createToolbar());
    bar->addRef(); // the container takes over this reference
    ASSERT_TRUE(editor->addToolbar(bar.get(), container.get()));
    EXPECT_EQ(container->getFirstSubView(), bar.get());
    // The bar was made 50 wide and 0 high: adding it stretches it to the container's 400 and gives
    // it a height of 30.
    EXPECT_EQ(bar->getFrameRect().getHeight(), 30);
    EXPECT_EQ(bar->getFrameRect().getWidth(), 400);
    // Read while the container still holds the bar. The test's own reference keeps the bar alive
    // after it is taken out, so the count can be compared then.
    const int32_t heldByContainer = bar->getRefCount();
    ASSERT_TRUE(editor->addToolbar(nullptr, container.get()));
    EXPECT_EQ(container->countSubViews(), 0);
    EXPECT_EQ(bar->getRefCount(), heldByContainer - 1) << "the removed toolbar is released";

    // From the second unit on the editor can't tell whose frame or toolbar is meant, and answers
    // null to both.
    editor->addUnit(new FramedUnit);
    EXPECT_EQ(editor->createUnitFrame(URect(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(editor->createToolbar(), nullptr);
}

// The editor answers 1 when every unit can close and -1 once one refuses. The units route messages
// normally here, so the refusal comes from canClose and not from a fixed answer.
TEST(GEditController, CloseRequestStopsAtTheFirstRefusal)
{
    std::vector<std::string> log;
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* a = new Unit(&log, "a");
    auto* b = new Unit(&log, "b");
    editor->addUnit(a);
    editor->addUnit(b);
    EXPECT_EQ(editor->notify(message("MsgCloseRequest").get()), 1);
    a->closable = false;
    EXPECT_EQ(editor->notify(message("MsgCloseRequest").get()), -1);
}

// A unit that answers 2 has taken part but lets the others go on. When the round ends that way and
// the action is still new, the editor performs it through its history and answers 1 instead of 2.
// Performing it inside each unit would run the step twice here; done must be 1.
TEST(GEditController, AnActionEveryUnitAddsToIsPerformedOnce)
{
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* a = new Unit;
    auto* b = new Unit;
    a->answer = 2;
    b->answer = 2;
    editor->addUnit(a);
    editor->addUnit(b);
    auto* history = new GActionProcessor;
    editor->setActionProcessor(history);

    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Edit", "Move"));
    IPtr<CountingStep> step = IPtr<CountingStep>::adopt(new CountingStep);
    action->addTarget(step.get(), true);
    IPtr<FMessage> interpret = message("Interpret");
    interpret->setObject("Action", action.get(), false);
    EXPECT_EQ(editor->notify(interpret.get()), 1);
    EXPECT_NE(action->getState(), kActionNew);
    EXPECT_EQ(history->getUndoAction(), action.get());
    // Performed already: not again.
    EXPECT_EQ(editor->notify(interpret.get()), 2);
    EXPECT_EQ(step->done, 1);

    IPtr<GAction> second = IPtr<GAction>::adopt(new GAction("Edit", "Size"));
    IPtr<CountingStep> secondStep = IPtr<CountingStep>::adopt(new CountingStep);
    second->addTarget(secondStep.get(), true);
    interpret->setObject("Action", second.get(), false);
    // With this option the editor leaves performing to someone else: the answer stays 2, the
    // action stays new and its step isn't run.
    editor->setOptions(GEditController::kNoActionProcessor);
    EXPECT_EQ(editor->notify(interpret.get()), 2);
    EXPECT_EQ(second->getState(), kActionNew);
    EXPECT_EQ(secondStep->done, 0);
}

// An answer of 1 ends the round, so a never hears the first message. With 0 from both the round
// goes on to the end, still starting at the active b although a was added first.
TEST(GEditController, TheActiveUnitHearsMessagesFirst)
{
    std::vector<std::string> log;
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* a = new Unit(&log, "a");
    auto* b = new Unit(&log, "b");
    editor->addUnit(a);
    editor->addUnit(b);
    editor->setActiveUnit(b);
    // Activating b wrote to the log as well; it is emptied so that the lists below hold messages
    // only.
    log.clear();
    b->answer = 1;
    EXPECT_EQ(editor->notify(message("Paste").get()), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b Paste"}));
    b->answer = 0;
    a->answer = 0;
    log.clear();
    EXPECT_EQ(editor->notify(message("Paste").get()), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b Paste", "a Paste"}));
}

// Runs the same removal with three messages, so that each way the editor passes them on has to
// survive a change of its list. Expected are a and then c: b must not be told after it has left,
// and c must not be skipped because the list became shorter.
TEST(GEditController, AUnitRemovedWhileTheUnitsHearAMessageIsNotToldButTheRestAre)
{
    for (const char* id : {"Begin Manipulation", "Before Open", "Paste"}) {
        std::vector<std::string> log;
        IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
        std::vector<Unit*> units;
        for (const char* name : {"a", "b", "c"}) {
            units.push_back(new Unit(&log, name));
            editor->addUnit(units.back());
        }
        // The first, the active unit, takes the second out.
        units[0]->answer = 2;
        units[0]->removes = units[1];
        log.clear();
        editor->notify(message(id).get());
        EXPECT_EQ(editor->countUnits(), 2) << id;
        EXPECT_EQ(log, (std::vector<std::string>{std::string("a ") + id, std::string("c ") + id})) << id;
    }
}

// A unit that answers the skin builder's questions for the names it knows.
class SkinUnit : public GEditUnitController
{
public:
    SkinUnit(const char* name, UView* replacement) : name_(name), replacement_(replacement) {}
    // Compares a std::string with the text, so equal names match even at different addresses.
    bool testCondition(const char* name) override { return name_ == name; }
    IController* getSubController(const char* name) override { return name_ == name ? asController() : nullptr; }
    // Handing back the view it was given means no objection; the editor then goes on to ask the
    // next unit.
    UView* verifyView(UView* view, FTagNode*) override { return replacement_ ? replacement_ : view; }
    void viewCreated(UView* view, FTagNode*) override { created.push_back(view); }
    std::vector<UView*> created;

private:
    std::string name_;
    UView* replacement_;
};

TEST(GEditController, TheSkinBuildersQuestionsReachTheUnits)
{
    IPtr<UView> built = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("built")));
    // SkinUnit keeps only a plain pointer to this view. Declared before the editor, it is
    // destroyed after the editor and its units.
    IPtr<UView> replacement = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("other")));
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* keys = new SkinUnit("keys", nullptr);
    auto* drums = new SkinUnit("drums", replacement.get());
    ASSERT_TRUE(editor->addUnit(keys));
    ASSERT_TRUE(editor->addUnit(drums));
    IController* controller = editor->asController();

    EXPECT_TRUE(controller->testCondition("drums")) << "any unit that answers true";
    EXPECT_FALSE(controller->testCondition("strings"));
    EXPECT_EQ(controller->getSubController("drums"), drums->asController());
    EXPECT_EQ(controller->getSubController("keys"), keys->asController());
    EXPECT_EQ(controller->getSubController("strings"), nullptr);
    // keys is asked first but returns the view unchanged, so the answer comes from drums.
    EXPECT_EQ(controller->verifyView(built.get(), nullptr), replacement.get()) << "the first answer that differs";
    // Unlike the questions, this goes to both units, whatever the first one does with it. The
    // lists are read before drums is removed, since it may be gone afterwards.
    controller->viewCreated(built.get(), nullptr);
    EXPECT_EQ(keys->created, std::vector<UView*>{built.get()});
    EXPECT_EQ(drums->created, std::vector<UView*>{built.get()});

    ASSERT_TRUE(editor->removeUnit(drums));
    EXPECT_EQ(controller->verifyView(built.get(), nullptr), built.get()) << "the view itself when none differs";
}

// The "Add " prefix doesn't change how the code is found; it only sets the flag.
TEST(GEditController, NavigationKeys)
{
    struct { const char* command; int32_t code; bool add; } cases[] = {
        {"Left", 11, false}, {"Add Right", 13, true}, {"Up", 12, false}, {"Add Down", 14, true}, {"Top", 10, false},
        {"Bottom", 9, false},
    };
    for (auto c : cases) {
        int32_t code = 0;
        // Starts as the opposite of the expected value, so the check fails if the call leaves the
        // flag unwritten.
        bool add = !c.add;
        ASSERT_TRUE(GEditController::getNavigationKey(c.command, code, add)) << c.command;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(add, c.add);
    }
    int32_t code = 0;
    bool add = false;
    EXPECT_FALSE(GEditController::getNavigationKey("Sideways", code, add));
}

// The unit answers Idle itself with 1. Delete goes to the first viewer, whose 2 lets it go on to
// the other one, and the 2 isn't overwritten by that viewer's 0.
TEST(GEditUnitController, IdleNeverReachesTheViewersAndTwoReachesAll)
{
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    IPtr<Viewer> focus = IPtr<Viewer>::adopt(new Viewer(GViewer::kTakesUnitTool, 2));
    IPtr<Viewer> other = IPtr<Viewer>::adopt(new Viewer(GViewer::kTakesUnitTool, 0));
    unit->addViewer(focus.get());
    unit->addViewer(other.get());
    EXPECT_EQ(unit->notify(message("Idle").get()), 1);
    EXPECT_EQ(focus->messages + other->messages, 0);
    EXPECT_EQ(unit->notify(message("Delete").get()), 2);
    EXPECT_EQ(focus->messages, 1);
    EXPECT_EQ(other->messages, 1);
    // The first viewer would have answered 2, so the 0 isn't its answer.
    EXPECT_EQ(unit->notify(message("ContextMenu").get()), 0);
}

// The unit keeps its focus viewer at index 0: making b the focus viewer puts it before a. A viewer
// of no unit is refused without disturbing the order, and adding a again doesn't list it twice.
TEST(GEditUnitController, FocusViewerMovesToTheFront)
{
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    IPtr<Viewer> a = IPtr<Viewer>::adopt(new Viewer);
    IPtr<Viewer> b = IPtr<Viewer>::adopt(new Viewer);
    IPtr<Viewer> stranger = IPtr<Viewer>::adopt(new Viewer);
    unit->addViewer(a.get());
    unit->addViewer(b.get());
    unit->addViewer(a.get());
    EXPECT_EQ(unit->countViewers(), 2);
    EXPECT_TRUE(unit->setFocusViewer(a.get()));
    EXPECT_EQ(unit->getViewer(0), a.get());
    EXPECT_TRUE(unit->setFocusViewer(b.get()));
    EXPECT_EQ(unit->getViewer(0), b.get());
    EXPECT_FALSE(unit->setFocusViewer(stranger.get()));
    EXPECT_EQ(unit->getFocusViewer(), b.get());
    // A disabled viewer is passed over when the focus viewer is looked up, so a answers although b
    // was chosen last.
    b->setEnabled(false);
    EXPECT_EQ(unit->getFocusViewer(), a.get());
    unit->removeViewer(b.get());
    EXPECT_EQ(b->getContext(), nullptr);
    EXPECT_EQ(a->getContext(), unit.get());
}

// A viewer made with kTakesUnitTool receives a tool of the same name but at another address, so
// two viewers never share one tool's state. One made without the option keeps its own tool, both
// when the unit gets a tool and when the unit's tool is taken away.
TEST(GEditUnitController, ViewersThatTakeTheUnitToolGetACopy)
{
    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    IPtr<Viewer> taking = IPtr<Viewer>::adopt(new Viewer(GViewer::kTakesUnitTool));
    IPtr<Viewer> own = IPtr<Viewer>::adopt(new Viewer(0));
    IPtr<GTool> ownTool = IPtr<GTool>::adopt(new GTool(ConstString("own")));
    own->setTool(ownTool.get());
    unit->addViewer(taking.get());
    unit->addViewer(own.get());
    IPtr<GTool> arrow = IPtr<GTool>::adopt(new GTool(ConstString("Arrow")));
    unit->setTool(arrow.get());
    ASSERT_TRUE(taking->getTool());
    EXPECT_NE(taking->getTool(), arrow.get());
    EXPECT_EQ(taking->getTool()->getName().compare(ConstString("Arrow")), 0);
    EXPECT_EQ(own->getTool(), ownTool.get());
    unit->setTool(nullptr);
    EXPECT_EQ(taking->getTool(), nullptr);
    EXPECT_EQ(own->getTool(), ownTool.get());
}

// A viewer that, when it is told, takes another viewer out of its unit.
class RemovingViewer : public Viewer
{
public:
    // Answers 2 so that the round goes on past it after the removal.
    RemovingViewer() : Viewer(GViewer::kTakesUnitTool, 2) {}
    int64_t notify(FMessage* message) override
    {
        // Removes before it counts, so the unit's list changes while the unit is still waiting for
        // this viewer's answer.
        removeOther();
        return Viewer::notify(message);
    }
    void onChanged(CmObject* changed, int32_t message) override
    {
        removeOther();
        Viewer::onChanged(changed, message);
    }
    Viewer* other = nullptr;

private:
    void removeOther()
    {
        // Clearing other first makes the removal happen once and leaves no pointer to a viewer
        // that may be destroyed by it. The cast needs this viewer to be in a unit, since that is
        // what its context then is.
        if (Viewer* gone = std::exchange(other, nullptr))
            static_cast<GEditUnitController*>(getContext())->removeViewer(gone);
    }
};

// The unit holds the only reference to its second viewer, which the first one removes.
struct RemovedViewerTest : ::testing::Test
{
    // The order is remover, removed, last, so that the viewer to go stands right after the one
    // that removes it and another follows. Unlike the references kept by the fixture, the one to
    // the removed viewer is released here; taking it out then destroys it in the middle of the
    // round, and a unit that still used its pointer would read freed memory.
    void SetUp() override
    {
        unit->addViewer(remover.get());
        Viewer* removed = new Viewer(GViewer::kTakesUnitTool, 0);
        unit->addViewer(removed);
        removed->release();
        remover->other = removed;
        unit->addViewer(last.get());
    }

    IPtr<GEditUnitController> unit = IPtr<GEditUnitController>::adopt(new GEditUnitController);
    IPtr<RemovingViewer> remover = IPtr<RemovingViewer>::adopt(new RemovingViewer);
    IPtr<Viewer> last = IPtr<Viewer>::adopt(new Viewer(GViewer::kTakesUnitTool, 0));
};

TEST_F(RemovedViewerTest, AViewerRemovedWhileAMessageIsRoutedIsNotAskedButTheRestAre)
{
    // As the focus viewer, last is asked first; its 0 lets the message go on to the remover. Its
    // count of 1 shows that it isn't asked a second time.
    unit->setFocusViewer(last.get());
    EXPECT_EQ(unit->notify(message("Delete").get()), 2);
    EXPECT_EQ(unit->countViewers(), 2);
    EXPECT_EQ(remover->messages, 1);
    EXPECT_EQ(last->messages, 1);
}

// Here the order of SetUp stands, so last comes after the gap and would be missed if the unit went
// by an index that the removal shifted. The step merely serves as some object that changed.
TEST_F(RemovedViewerTest, AViewerRemovedWhileAChangeIsPassedOnIsNotToldButTheRestAre)
{
    IPtr<CountingStep> changed = IPtr<CountingStep>::adopt(new CountingStep);
    unit->onChanged(changed.get(), kMsgChanged);
    EXPECT_EQ(unit->countViewers(), 2);
    EXPECT_EQ(remover->changes, 1);
    EXPECT_EQ(last->changes, 1);
}

// The first unit added is the active one, so the click has something to change. The frame belongs
// to b alone and reaches the editor through it.
TEST(GEditFrame, AClickActivatesItsUnitFirst)
{
    std::vector<std::string> log;
    IPtr<GEditController> editor = IPtr<GEditController>::adopt(new GEditController);
    auto* a = new Unit(&log, "a");
    auto* b = new Unit(&log, "b");
    editor->addUnit(a);
    editor->addUnit(b);
    IPtr<GEditFrame> frame = IPtr<GEditFrame>::adopt(new GEditFrame(URect(0, 0, 50, 50), b));
    EXPECT_EQ(b->getFrame(), frame.get());
    EXPECT_EQ(frame->getEditController(), editor.get());
    frame->mouseDown(UPoint(5, 5));
    EXPECT_EQ(editor->getActiveUnit(), b);
    EXPECT_TRUE(b->isActive());
    EXPECT_FALSE(a->isActive());
}

} // namespace
} // namespace vorn
