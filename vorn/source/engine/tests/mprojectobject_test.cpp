// Tests of the outside face of events: the interface query, attribute keys and values, getters
// in a context, setters applied directly or as commands of an edit, selection, parent, copy
// and state.
#include "engine/mprojectobject.h"

#include "base/updatehandler.h"
#include "engine/icolorprovider.h"
#include "engine/iprojectiterator.h"
#include "collect/fattributes.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meditcontext.h"
#include "engine/mroot.h"
#include "engine/pprojectedit.h"
#include "engine/mpartevent.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"
#include "graphed/gactionprocessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <string>

namespace vorn {
namespace {

using test::SmallProject;

// The upcast goes through CmObject, so an object handed in here and the same object asked for
// again later give one FUnknown address. The pointer comparisons in the attribute test rely on
// that.
FUnknown* unknownOf(CmObject* object) { return object; }

// An interface that is no program object.
class ForeignObject : public FUnknown
{
public:
    tresult queryInterface(const uint8_t*, void**) override { return kNoInterface; }
    // The count only records what others hold. Releasing deletes nothing, because the object lives
    // on the stack of the test that makes it.
    uint32_t addRef() override { return ++count; }
    uint32_t release() override { return --count; }
    // Starts at 1 for the test's own hold, so a stored attribute shows up as 2 and its removal
    // brings the count back to 1.
    uint32_t count = 1;
};

// A leaf that outside components may not change.
class VetoingLeaf : public test::LeafEvent
{
public:
    using LeafEvent::LeafEvent;
    // With this answer the setters called through the face return 1 and leave the leaf as it was,
    // even when they are called without an edit.
    bool vetoesExternalEdit() const override { return true; }
};

// A leaf at 1 s lasting 1 s with an offset of 0.5 s on the project's one track, an edit context
// of the track and an edit that collects commands.
struct ProjectObjectTest : ::testing::Test
{
    // The leaf goes into the track before the root is set. A test that adds an event later and
    // needs its root sets it by hand on that event. The leaf pointer is kept raw beside the
    // project, so it is good only as long as the track node holds the leaf.
    ProjectObjectTest()
    {
        leaf = test::makeLeaf(1.0, 1.0);
        leaf->setOffset(0.5);
        project.trackNode()->addEvent(leaf);
        project.root->setRoot(project.root.get());
        context = IPtr<MEditContext>::adopt(project.root->createEditContext(project.track));
        edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    }
    // The face is fetched anew on each call and not released here, so the tests treat it as part
    // of the leaf and not as an object of their own.
    IProjectObject2* face() { return leaf->getProjectObject(); }
    GActionProcessor* history() { return project.root->getActionProcessor(); }

    SmallProject project;
    test::LeafEvent* leaf = nullptr;
    IPtr<MEditContext> context;
    IPtr<PProjectEdit> edit;
};

TEST_F(ProjectObjectTest, BothInterfacesAnswerTheFaceWhichCountsWithTheEvent)
{
    IPtr<IProjectObject> first = queryInterface<IProjectObject>(unknownOf(leaf));
    IPtr<IProjectObject2> second = queryInterface<IProjectObject2>(unknownOf(leaf));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Both queries have to end at one object: the second interface, cast to the first, must give
    // the very address that the first query gave.
    EXPECT_EQ(static_cast<IProjectObject*>(second.get()), first.get());
    // addRef answers the new count, so this value already includes one extra reference. After the
    // face alone is referenced, the same call on the leaf must answer one more, which shows that
    // the face keeps no count of its own.
    const uint32_t before = leaf->addRef();
    leaf->release();
    second->addRef();
    EXPECT_EQ(leaf->addRef(), before + 1);
    leaf->release();
    second->release();
    IPtr<IProjectObject> back = queryInterface<IProjectObject>(static_cast<FUnknown*>(second.get()));
    EXPECT_EQ(back.get(), first.get());
    EXPECT_TRUE(project.track->getProjectObject()->isKind("TRACK"));
    EXPECT_FALSE(face()->isKind("track"));
}

TEST_F(ProjectObjectTest, OutsideKeysNeverMeetTheProgramsOwnIds)
{
    // The outside id of this four-character key is the program's id plus a fixed distance. The
    // same text used by a component and by the program therefore names two separate attributes.
    EXPECT_EQ(MProjectObject::attributeIdOf("Ctrl"), eventAttributeId("Ctrl") + 0x5A5A5A5Au);
    // This short key is folded character by character, four times the sum so far plus 5000 plus
    // the character: 'a' gives 5097, and with 'b' it is 5097 * 4 + 5098 = 25486.
    EXPECT_EQ(MProjectObject::attributeIdOf("ab"), uint32_t((5000 + 97) * 4 + 5000 + 98));
    // Characters count as signed bytes.
    EXPECT_EQ(MProjectObject::attributeIdOf("\xE9x"), uint32_t((5000 - 23) * 4 + 5000 + 120));
    leaf->setIntAttribute(MEvent::kIdController, 1);
    // The answer is a result code and not a truth value: 1 means that the attribute is absent,
    // kResultOk that it is there. The attribute set inside the program is not seen from outside.
    EXPECT_EQ(face()->hasAttribute("Ctrl"), 1);
    FVariant value;
    value.setInt(7);
    EXPECT_EQ(face()->setAttribute("Ctrl", value, true), kResultOk);
    EXPECT_EQ(face()->hasAttribute("Ctrl"), kResultOk);
    int64_t internal = 0;
    EXPECT_TRUE(leaf->getIntAttribute(MEvent::kIdController, internal));
    // The program's own value is still 1 although 7 was stored under the same text from outside.
    EXPECT_EQ(internal, 1);
}

TEST_F(ProjectObjectTest, AttributesKeepTheirTypeAndOnlyKeptOnesReachACopy)
{
    // The test keeps its own reference, so the address compared by the "objc" case stays valid
    // through both rounds.
    IPtr<test::LeafEvent> object = IPtr<test::LeafEvent>::adopt(test::makeLeaf(9.0));
    ForeignObject foreign;
    // Each case pairs a way to fill a variant with a check of the same type, so a value that came
    // back converted to another type would fail.
    struct Case
    {
        const char* key;
        std::function<void(FVariant&)> fill;
        std::function<bool(const FVariant&)> check;
    };
    const Case cases[] = {
        {"Int1", [](FVariant& v) { v.setInt(-42); }, [](const FVariant& v) { return v.getInt() == -42; }},
        {"gain", [](FVariant& v) { v.setFloat(0.25); }, [](const FVariant& v) { return v.getFloat() == 0.25; }},
        {"text", [](FVariant& v) { v.setString8("hello"); },
         [](const FVariant& v) { return v.getString8() && std::string(v.getString8()) == "hello"; }},
        {"wide", [](FVariant& v) { v.setString16(u"wide"); },
         [](const FVariant& v) { return v.getString16() && std::u16string(v.getString16()) == u"wide"; }},
        {"objc", [&](FVariant& v) { v.setObject(unknownOf(object.get())); },
         [&](const FVariant& v) { return v.getObject() == unknownOf(object.get()); }},
        {"frgn", [&](FVariant& v) { v.setObject(&foreign); },
         [&](const FVariant& v) { return v.getObject() == &foreign; }},
    };
    // The order matters: the second round stores the same keys again, now as passing ones. A copy
    // must then lack them, so storing a value has to replace the earlier keep setting along with
    // the value.
    for (bool keep : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (keep ? " kept" : " passing"));
            FVariant in;
            c.fill(in);
            ASSERT_EQ(face()->setAttribute(c.key, in, keep), kResultOk);
            FVariant out;
            ASSERT_EQ(face()->getAttribute(c.key, out), kResultOk);
            EXPECT_TRUE(c.check(out));
            // The copy comes with a reference that belongs to the caller, hence the release at the
            // end of the round. Without it the copies would live on with the objects their
            // attributes hold, and the count checked below could be off.
            IProjectObject* copied = face()->copy(MEvent::kCopyDeep);
            ASSERT_TRUE(copied);
            EXPECT_EQ(copied->hasAttribute(c.key), keep ? kResultOk : 1);
            copied->release();
        }
    }
    // One reference is the test's and one belongs to the attribute still stored under "frgn".
    // Whatever the first round, the variants and the copies held has been given back by now.
    EXPECT_EQ(foreign.count, 2u);
    // A variant that was never filled has no type to store, so it gets a result of its own instead
    // of being taken as a removal.
    FVariant empty;
    EXPECT_EQ(face()->setAttribute("none", empty, true), kEditNotImplemented);
    EXPECT_EQ(face()->removeAttribute("frgn", nullptr), kResultOk);
    EXPECT_EQ(foreign.count, 1u);
    // Removing a key that is no longer there is answered with 1, the same code that reading or
    // asking for an absent key gives.
    EXPECT_EQ(face()->removeAttribute("frgn", nullptr), 1);
    FVariant missing;
    EXPECT_EQ(face()->getAttribute("frgn", missing), 1);
}

TEST_F(ProjectObjectTest, PositionsAreAbsoluteInTheContextAndMinusOneWithoutOne)
{
    FUnknown* ctx = unknownOf(context.get());
    EXPECT_DOUBLE_EQ(face()->getStart(ctx), 1.0);
    EXPECT_DOUBLE_EQ(face()->getLength(ctx), 1.0);
    EXPECT_DOUBLE_EQ(face()->getEnd(ctx), 2.0);
    // The offset is a distance within the content, so it comes back as 0.5 and is not moved by the
    // leaf's start at 1 s.
    EXPECT_DOUBLE_EQ(face()->getOffset(ctx), 0.5);
    // Two ways of having no context are tried: a null pointer, and an object that is valid but is
    // no context. Both must give the marker -1, so callers cannot take a negative result for a
    // position.
    for (FUnknown* none : {static_cast<FUnknown*>(nullptr), unknownOf(leaf)}) {
        EXPECT_EQ(face()->getStart(none), -1.0);
        EXPECT_EQ(face()->getLength(none), -1.0);
        EXPECT_EQ(face()->getEnd(none), -1.0);
        EXPECT_EQ(face()->getOffset(none), -1.0);
    }
}

// Each setter: directly without an edit, as one undo step through a collecting edit, refused
// for a command without edit context.
TEST_F(ProjectObjectTest, SettersApplyDirectlyOrBecomeCommandsOfTheEdit)
{
    // The set function gets the face, the context and the edit in that order. The changed function
    // reads the leaf itself, so it tells what was really applied and not what the setter reported.
    struct Case
    {
        const char* what;
        std::function<tresult(IProjectObject2*, FUnknown*, FUnknown*)> set;
        std::function<bool(test::LeafEvent*)> changed;
    };
    // The values differ from those of a fresh leaf with start 1, length 1 and offset 0.5,
    // otherwise the checks after an undo would prove nothing. The end case is read from the
    // length: the start stays at 1, so an end at 4 gives a length of 3.
    const Case cases[] = {
        {"mute", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setMuted(c, true, e); },
         [](test::LeafEvent* l) { return l->isMuted(); }},
        {"priority", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setPriority(c, 4, e); },
         [](test::LeafEvent* l) { return l->getPriority() == 4; }},
        {"vertical", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setVertical(c, 3, e); },
         [](test::LeafEvent* l) { return l->getVertical() == 3; }},
        {"start", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setStart(c, 3.0, e); },
         [](test::LeafEvent* l) { return l->getStart() == 3.0; }},
        {"length", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setLength(c, 2.5, e); },
         [](test::LeafEvent* l) { return l->getLength() == 2.5; }},
        {"end", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setEnd(c, 4.0, e); },
         [](test::LeafEvent* l) { return l->getLength() == 3.0; }},
        {"offset", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setOffset(c, 0.75, e); },
         [](test::LeafEvent* l) { return l->getOffset() == 0.75; }},
        {"colour", [](IProjectObject2* f, FUnknown* c, FUnknown* e) { return f->setColor(c, 0x123456, e); },
         [](test::LeafEvent* l) {
             // The result code is checked along with the value, because a leaf without a colour
             // answers 1 and leaves the variable alone.
             int32_t colour = 0;
             return l->getProjectObject()->getColor(nullptr, colour) == kResultOk && colour == 0x123456;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FUnknown* ctx = unknownOf(context.get());
        // Through the edit: nothing changes until it is committed, then one undo step.
        test::LeafEvent* made = test::makeLeaf(1.0, 1.0);
        made->setOffset(0.5);
        project.trackNode()->addEvent(made);
        // This event came into the track after the fixture had set the root, so it is given the
        // root here, before a command is made for it.
        made->setRoot(project.root.get());
        IPtr<PProjectEdit> collecting = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        ASSERT_EQ(c.set(made->getProjectObject(), ctx, unknownOf(collecting.get())), kResultOk);
        EXPECT_FALSE(c.changed(made));
        // The edit does not know the project by itself; the root passed here is the one whose
        // history takes the step that is undone below.
        ASSERT_EQ(collecting->commit(unknownOf(project.root.get()), u"Outside"), kResultOk);
        EXPECT_TRUE(c.changed(made));
        ASSERT_TRUE(history()->undo());
        EXPECT_FALSE(c.changed(made));
        // A command needs an edit context; a plain context only maps positions.
        MContext rootContext(project.root.get());
        MContext plain(rootContext, project.track);
        // The same collecting edit is used as before, so the refusal can only come from the kind
        // of context.
        EXPECT_EQ(c.set(made->getProjectObject(), unknownOf(&plain), unknownOf(collecting.get())),
                  kEditInvalidArgument);
        // Without an edit, and with an edit that applies directly, the event changes at once.
        IPtr<PProjectEdit> direct = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        // The mode alone decides here between collecting and applying: the call is the same as the
        // first one, but the event has changed when it returns and no commit follows.
        direct->setMode(PProjectEdit::kPerformWithoutUndo);
        ASSERT_EQ(c.set(made->getProjectObject(), ctx, unknownOf(direct.get())), kResultOk);
        EXPECT_TRUE(c.changed(made));
        // The first event now carries the changed value, so the call without an edit needs a fresh
        // one to show a change.
        test::LeafEvent* other = test::makeLeaf(1.0, 1.0);
        other->setOffset(0.5);
        project.trackNode()->addEvent(other);
        ASSERT_EQ(c.set(other->getProjectObject(), ctx, nullptr), kResultOk);
        EXPECT_TRUE(c.changed(other));
        // An event that vetoes outside edits stays as it is.
        auto* vetoing = new VetoingLeaf(1.0, 1.0);
        vetoing->setOffset(0.5);
        project.trackNode()->addEvent(vetoing);
        // The refusal is a plain 1 and not an error such as kEditInvalidArgument. No edit is
        // passed, so the veto has to hold on the direct path as well.
        EXPECT_EQ(c.set(vetoing->getProjectObject(), ctx, nullptr), 1);
        EXPECT_FALSE(c.changed(vetoing));
    }
}

// Positions that are no number are refused before anything changes, directly and through an
// edit, so the event keeps its place in its list.
TEST_F(ProjectObjectTest, PositionsThatAreNoNumberAreRefused)
{
    using Setter = tresult (IProjectObject2::*)(FUnknown*, double, FUnknown*);
    // The four setters share one signature, so member pointers let them all run through the same
    // loop.
    const std::pair<const char*, Setter> setters[] = {{"start", &IProjectObject2::setStart},
                                                      {"length", &IProjectObject2::setLength},
                                                      {"end", &IProjectObject2::setEnd},
                                                      {"offset", &IProjectObject2::setOffset}};
    // A comparison with a NaN is false whichever way it is written, so a test for being too small
    // or too large lets it pass; it has to be caught as a case of its own.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    FUnknown* ctx = unknownOf(context.get());
    for (const auto& [what, set] : setters) {
        for (double value : values) {
            SCOPED_TRACE(std::string(what) + " " + std::to_string(value));
            IPtr<PProjectEdit> collecting = IPtr<PProjectEdit>::adopt(new PProjectEdit);
            // This name hides the edit of the fixture on purpose of the loop: a null edit tries
            // the direct path, the other one the path through commands.
            for (FUnknown* edit : {static_cast<FUnknown*>(nullptr), unknownOf(collecting.get())})
                EXPECT_EQ((face()->*set)(ctx, value, edit), kEditInvalidArgument);
            // Committing is done even though the setters refused, because a command collected by
            // mistake would only change the leaf, or appear in the history, at this point.
            collecting->commit(unknownOf(project.root.get()), u"Outside");
            EXPECT_EQ(leaf->getStart(), 1.0);
            EXPECT_EQ(leaf->getLength(), 1.0);
            EXPECT_EQ(leaf->getOffset(), 0.5);
            // The fixture itself puts nothing into the history, so a successful undo would mean
            // that a refused call had left a step behind.
            EXPECT_FALSE(history()->undo());
        }
    }
}

// A finite position that a part counting ticks maps beyond the range is refused too.
TEST(ProjectObjectMapping, APositionTheContextMapsBeyondTheRangeIsRefused)
{
    test::TempoProject project;
    MPartEvent* part = project.addPart(0.0, 1920.0, project.musical());
    test::LeafEvent* leaf = test::makeLeaf(480.0, 480.0);
    part->getListNode()->addEvent(leaf);
    MContext root(project.root.get());
    MContext track(root, project.track);
    // The contexts are nested from the root through the track to the part. The last one turns
    // seconds into the ticks in which the part's children are counted.
    MContext inPart(track, part);
    IProjectObject2* face = leaf->getProjectObject();
    // The value is finite in seconds, but at 960 ticks a second it would become 9.6e308, beyond
    // the largest double of about 1.8e308. The check therefore has to look at the mapped position
    // and not just at the argument.
    EXPECT_EQ(face->setStart(unknownOf(&inPart), 1e306, nullptr), kEditInvalidArgument);
    EXPECT_EQ(face->setLength(unknownOf(&inPart), 1e306, nullptr), kEditInvalidArgument);
    EXPECT_EQ(leaf->getStart(), 480.0);
    EXPECT_EQ(leaf->getLength(), 480.0);
    // An ordinary position goes through the same context, which shows that the refusals above came
    // from the values: 1 s becomes tick 960. No edit context is needed here because no command is
    // made.
    ASSERT_EQ(face->setStart(unknownOf(&inPart), 1.0, nullptr), kResultOk);
    EXPECT_DOUBLE_EQ(leaf->getStart(), 960.0);
}

TEST_F(ProjectObjectTest, RenamingGoesThroughTheEdit)
{
    FUnknown* ctx = unknownOf(context.get());
    IProjectObject2* track = project.track->getProjectObject();
    ASSERT_EQ(track->setName(ctx, u"Bass", unknownOf(edit.get())), kResultOk);
    // Comparing gives 0 for equal names, so the old name is still in place until the commit.
    EXPECT_EQ(track->getName().compare(ConstString("Piano")), 0);
    ASSERT_EQ(edit->commit(unknownOf(project.root.get()), u"Rename"), kResultOk);
    EXPECT_EQ(track->getName().compare(ConstString("Bass")), 0);
    ASSERT_TRUE(history()->undo());
    EXPECT_EQ(track->getName().compare(ConstString("Piano")), 0);
}

TEST_F(ProjectObjectTest, SelectingNeverMakesACommandAndTellsTheHoldingNode)
{
    // With an updater the node's change waits for the root's delivery.
    UpdateHandler::instance(true);
    project.root->setUpdater(true);
    // Marks what the fixture left pending as done, so that the change found after the selection
    // can only come from the selection.
    project.trackNode()->updateDone(kMsgChanged);
    // The missing context does no harm, since selecting maps no position. The edit is passed only
    // to show below that it stays without a command.
    EXPECT_EQ(face()->setSelected(nullptr, true, unknownOf(edit.get())), kResultOk);
    EXPECT_TRUE(face()->isSelected());
    EXPECT_NE(project.trackNode()->getPending() & MDataNode::kChanged, 0u);
    project.root->deliverChanges();
    EXPECT_EQ(edit->getMacroCommand(false), nullptr);
    // This leaf is in no list, so there is no node to tell; selecting must work all the same.
    IPtr<test::LeafEvent> loose = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    EXPECT_EQ(loose->getProjectObject()->setSelected(nullptr, true, nullptr), kResultOk);
    EXPECT_TRUE(loose->isSelected());
}

TEST_F(ProjectObjectTest, ParentCopyChangeFlagsAndStates)
{
    IProjectObject* parent = face()->getParent();
    ASSERT_EQ(parent, static_cast<IProjectObject*>(project.track->getProjectObject()));
    // The parent is handed out with a reference for the caller, unlike the face, which is used
    // here without a release. The parent of an event is the track that holds it and not the list
    // node between them.
    parent->release();
    IPtr<test::LeafEvent> loose = IPtr<test::LeafEvent>::adopt(test::makeLeaf(0.0));
    EXPECT_EQ(loose->getProjectObject()->getParent(), nullptr);
    EXPECT_EQ(face()->getChangeFlags(), 0);
    IProjectObject2* track = project.track->getProjectObject();
    project.trackNode()->updateDone(kMsgChanged);
    // The pending changes are cleared just before, so the two flags that the track answers come
    // from this one call.
    project.trackNode()->childChanged(leaf, true);
    EXPECT_EQ(track->getChangeFlags(), 0x8 | 0x10);

    leaf->setFlags(MEvent::kPositionLocked | MEvent::kRecording);
    EXPECT_TRUE(face()->getState(0));
    EXPECT_TRUE(face()->getState(1));
    EXPECT_FALSE(face()->getState(2));
    EXPECT_TRUE(face()->getState(8));
    EXPECT_FALSE(face()->getState(5));
    // A number that the face does not know is answered with false and is no error.
    EXPECT_FALSE(face()->getState(99));
    EXPECT_FALSE(face()->getState(3));
    project.root->setDragUnderWay(true);
    EXPECT_TRUE(face()->getState(3));
    // This state is read from the root and not from the event, so a leaf without a root answers
    // false even during a drag.
    EXPECT_FALSE(loose->getProjectObject()->getState(3));
    project.root->setDragUnderWay(false);
    EXPECT_FALSE(face()->getState(3));
    // Setting the flags replaces them all, so the lock and the recording flag from above are gone.
    // State 5, false before, is now true.
    leaf->setFlags(MEvent::kNotMutable);
    EXPECT_FALSE(face()->getState(6));
    EXPECT_TRUE(face()->getState(5));
    int32_t colour = 0;
    EXPECT_EQ(face()->getColor(nullptr, colour), 1);
}


// Gives every event it is asked for a colour of its own, or none; notes the context it got.
class TestColorProvider : public IColorProvider
{
public:
    bool getColor(int32_t& color, MEvent* event, MEditContext* context) override
    {
        asked = event;
        contextSeen = context;
        // Answering false leaves the caller's colour as it was; the test sees that as a value
        // still at 0.
        if (!gives)
            return false;
        color = 0x102030;
        return true;
    }
    bool gives = true;
    MEvent* asked = nullptr;
    MEditContext* contextSeen = nullptr;
};

TEST_F(ProjectObjectTest, AnInstalledColorProviderAnswersForTheEventUntilItIsRemoved)
{
    // The leaf gets a colour of its own, different from the provider's, so the result tells which
    // of the two answered.
    leaf->setColorValue(0xABCDEF);
    // The provider is global to the program. The former one is kept and put back at the end, and
    // the local provider must be taken out before it goes out of scope. The checks in between are
    // ones that do not leave the test early.
    IColorProvider* installed = getColorProvider();
    TestColorProvider provider;
    setColorProvider(&provider);
    int32_t colour = 0;
    EXPECT_EQ(face()->getColor(unknownOf(context.get()), colour), kResultOk);
    EXPECT_EQ(colour, 0x102030);
    EXPECT_EQ(provider.asked, leaf);
    EXPECT_EQ(provider.contextSeen, context.get());
    provider.gives = false;
    colour = 0;
    // While a provider is installed, its refusal is final: the leaf's own colour is not used
    // instead. A null context is still passed on to the provider.
    EXPECT_EQ(face()->getColor(nullptr, colour), 1);
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(provider.contextSeen, nullptr);
    setColorProvider(nullptr);
    EXPECT_EQ(face()->getColor(nullptr, colour), kResultOk);
    EXPECT_EQ(colour, 0xABCDEF);
    setColorProvider(installed);
}

TEST_F(ProjectObjectTest, TheIteratorWalksTheContentNodeAndWithoutOneThereIsNone)
{
    auto* second = test::makeLeaf(3.0, 1.0);
    project.trackNode()->addEvent(second);
    // A leaf has no content node to walk, so the answer is null and not an empty iterator.
    EXPECT_EQ(face()->newIterator(), nullptr);
    IProjectIterator* iterator = project.track->getProjectObject()->newIterator();
    ASSERT_NE(iterator, nullptr);
    EXPECT_EQ(iterator->count(), 2);
    EXPECT_EQ(iterator->at(1), static_cast<IProjectObject*>(second->getProjectObject()));
    EXPECT_EQ(iterator->at(2), nullptr);
    iterator->first();
    // next answers the current object and then moves on. After two calls the iterator is done, and
    // a further call gives null and not the last object again.
    EXPECT_EQ(iterator->next(), static_cast<IProjectObject*>(face()));
    EXPECT_EQ(iterator->next(), static_cast<IProjectObject*>(second->getProjectObject()));
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(iterator->next(), nullptr);
    // last stands on the final object and not behind it, so one more next still answers that
    // object.
    iterator->last();
    EXPECT_FALSE(iterator->isDone());
    EXPECT_EQ(iterator->next(), static_cast<IProjectObject*>(second->getProjectObject()));
    IPtr<IProjectIterator> asked = queryInterface<IProjectIterator>(iterator);
    EXPECT_EQ(asked.get(), iterator);
    // The query added a reference, which is dropped before the test gives back the one that came
    // with newIterator. The objects answered by at and next are not released here.
    asked.reset();
    iterator->release();
}

} // namespace
} // namespace vorn
