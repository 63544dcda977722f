// Tests of automation points: their length and classification, their faces with and without an
// edit session, the value and curve-end commands through the history, and both stored forms.
#include "automation/mparamevent.h"

#include "automation/tests/testautomation.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "engine/iprojectedit.h"
#include "engine/mcontext.h"
#include "engine/pprojectedit.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vorn {
namespace {

using test::addLane;
using test::Points;
using test::pointsOf;

// The upcast goes through CmObject, so contexts, edit sessions, lanes and the project root all
// reach FUnknown along the same base path. No reference is added: the caller's own pointer has to
// outlive the use.
FUnknown* unknownOf(CmObject* object) { return object; }

TEST(MParamEvent, APointReachesToTheNextPointAndTheLastOneToTheLargestFloat)
{
    IPtr<MListNode> list = IPtr<MListNode>::adopt(new MAutoListNode);
    // Two points share the start 1.0, and the list is expected to keep both. Each length is the
    // distance to the next start: 1.0 - 1.0 = 0 for the first, 2.5 - 1.0 = 1.5 for the second. The
    // list takes over the reference that new creates.
    for (double start : {1.0, 1.0, 2.5})
        list->addEvent(new MParamEvent(start, 0.5f, false));
    EXPECT_EQ(list->eventAt(0)->getLength(), 0.0);
    EXPECT_EQ(list->eventAt(1)->getLength(), 1.5);
    EXPECT_EQ(list->eventAt(2)->getLength(), 3.4028234663852886e38);
    // The length comes from the neighbouring points, so setting one must leave the answer as it
    // was.
    list->eventAt(2)->setLength(4.0);
    EXPECT_EQ(list->eventAt(2)->getLength(), 3.4028234663852886e38);
}

TEST(MParamEvent, ANewPointIsAFixedLengthPointEventOfTheAutomationKind)
{
    IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent);
    EXPECT_EQ(point->getStart(), 0.0);
    EXPECT_EQ(point->getValue(), 0.0f);
    EXPECT_FALSE(point->isCurveEnd());
    // The whole word is compared, so one more or one fewer default flag fails here. Together the
    // three bits are 0x2180.
    EXPECT_EQ(point->getFlags(), uint32_t(0x80 | 0x100 | 0x2000));
    EXPECT_TRUE(point->isPointEvent());
    for (const char* kind : {"automation", "Automation", "AUTOMATION"})
        EXPECT_TRUE(point->isKind(kind)) << kind;
    EXPECT_FALSE(point->isKind("track"));
    // A value no 32-bit position can show (a damaged file, a component's setValue) is held at the
    // ends of the range, and one that is no number shows at 0.
    const std::pair<float, int32_t> verticals[] = {{0.5f, 500},
                                                   {0.9999f, 999},
                                                   {0.0f, 0},
                                                   {1.0f, 1000},
                                                   {-0.5f, -500},
                                                   {3e6f, INT32_MAX},
                                                   {-1e30f, INT32_MIN},
                                                   {std::numeric_limits<float>::infinity(), INT32_MAX},
                                                   {std::numeric_limits<float>::quiet_NaN(), 0}};
    // The vertical position is the value times 1000 with the fraction cut off: 0.9999 gives 999.9
    // and so 999, not 1000. 3e6 would give 3e9, beyond the 2147483647 an int32_t can hold, so the
    // upper end of the range is expected instead.
    for (const auto& [value, vertical] : verticals) {
        point->setValueDirect(value);
        EXPECT_EQ(point->getProjectObject()->getVertical(), vertical) << value;
    }
    IPtr<MParamEvent> end = IPtr<MParamEvent>::adopt(new MParamEvent(2.0, 0.25f, true));
    IPtr<MParamEvent> copy = IPtr<MParamEvent>::adopt(static_cast<MParamEvent*>(end->clone()));
    EXPECT_TRUE(copy->isCurveEnd());
    EXPECT_EQ(copy->getStart(), 2.0);
    EXPECT_EQ(copy->getValue(), 0.25f);
    // The clone has the same start, value and curve-end flag and still does not count as equal,
    // while the point equals itself. Code that looks for a point by isEqual therefore will not
    // find it through a copy.
    EXPECT_FALSE(copy->isEqual(end.get()));
    EXPECT_TRUE(end->isEqual(end.get()));
}

TEST(MParamEvent, BothInterfaceIdentifiersAnswerOneFaceAndMakeADefaultPoint)
{
    IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent(1.0, 0.75f, false));
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(point->queryInterface(IParameterObject::iid().data(), &first), kResultOk);
    ASSERT_EQ(point->queryInterface(IParameterObject2::iid().data(), &second), kResultOk);
    // Both identifiers must give the very same pointer. The cast of first to IParameterObject2
    // further down depends on it, because first was asked for under the other identifier.
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<IParameterObject2*>(second)->getValue(), 0.75f);
    // Each successful queryInterface handed out a reference of its own, so two releases are due
    // although both pointers are the same.
    static_cast<IParameterObject2*>(first)->release();
    static_cast<IParameterObject2*>(second)->release();
    // The factory makes a point from either interface identifier. Its face must show the defaults,
    // value 0 and no curve end, and the raw pointer it returns is released by hand at the end of
    // each round.
    for (const FUID* id : {&IParameterObject::iid(), &IParameterObject2::iid()}) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        auto* face = static_cast<IParameterObject2*>(made);
        EXPECT_EQ(face->getValue(), 0.0f);
        EXPECT_FALSE(face->isCurveEnd());
        face->release();
    }
    IPtr<FUnknown> byName = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("MParamEvent"));
    ASSERT_TRUE(byName);
    EXPECT_TRUE(toCmObject(byName.get())->isTypeOf("MParamEvent"));
}

// A project whose track has one automation track with points at 1 and 2 s.
struct PointEditTest : ::testing::Test
{
    GActionProcessor* history() const { return project.root->getActionProcessor(); }
    // The index has to name an existing point, and the unchecked cast relies on the lane's list
    // holding nothing but MParamEvent objects.
    MParamEvent* point(int32_t index) const { return static_cast<MParamEvent*>(lane->getListNode()->eventAt(index)); }

    test::SmallProject project;
    // Members are initialised in the order they are declared, so project has to stand above the
    // lane that is added to its track. The pairs are start and value. The tests compare the values
    // with ==, which works because 0.25 and 0.5 are exact as floats.
    MAutomationTrackEvent* lane = addLane(project.track, 7, {{1.0, 0.25f}, {2.0, 0.5f}});
    // The three contexts form a chain from project to track to lane, each built from the one
    // before. Reordering these members would build a context from a pointer that is not yet set.
    IPtr<MContext> rootContext = IPtr<MContext>::adopt(new MContext(project.root.get()));
    IPtr<MContext> trackContext = IPtr<MContext>::adopt(new MContext(*rootContext, project.track));
    IPtr<MContext> laneContext = IPtr<MContext>::adopt(new MContext(*trackContext, lane));
};

// The value and the curve-end flag, changed through the point's face.
struct FaceChange
{
    const char* name;
    // The arguments are the point, the context and the edit session, in that order. The lambdas in
    // the table capture nothing, which is what lets them convert to plain function pointers.
    tresult (*change)(MParamEvent*, FUnknown*, FUnknown*);
    bool (*changed)(MParamEvent*);
};

// The new value 0.875 differs from the 0.25 and 0.5 of the fixture's points, and those points
// start without a curve end. So changed() is false until the change has really been made,
// whichever point a test picks.
const FaceChange kFaceChanges[] = {
    {"value", [](MParamEvent* p, FUnknown* c, FUnknown* e) { return p->setValue(c, 0.875f, e); },
     [](MParamEvent* p) { return p->getValue() == 0.875f; }},
    {"curve end", [](MParamEvent* p, FUnknown* c, FUnknown* e) { return p->setCurveEnd(c, true, e); },
     [](MParamEvent* p) { return p->isCurveEnd(); }},
};

TEST_F(PointEditTest, WithoutASessionTheFaceChangesAtOnceAndLeavesNoUndo)
{
    for (const FaceChange& c : kFaceChanges) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(point(0), nullptr, nullptr), kEditOk);
        EXPECT_TRUE(c.changed(point(0)));
        // The change was applied directly, without a command, so the history must still have
        // nothing to undo.
        EXPECT_EQ(history()->getUndoAction(), nullptr);
    }
}

TEST_F(PointEditTest, ACollectingSessionChangesNothingUntilItCommitsOneUndoableStep)
{
    for (const FaceChange& c : kFaceChanges) {
        SCOPED_TRACE(c.name);
        // The project is stored afresh in each round. The first round ends with its change redone,
        // so the second compares with a project that already holds the new value.
        const std::string before = test::storedProject(project.root.get());
        // No mode is set: a new session collects its changes, and they reach the points at commit.
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        ASSERT_EQ(c.change(point(1), unknownOf(laneContext.get()), unknownOf(edit.get())), kEditOk);
        EXPECT_FALSE(c.changed(point(1)));
        ASSERT_EQ(edit->commit(unknownOf(project.root.get()), u"Edit"), kEditOk);
        EXPECT_TRUE(c.changed(point(1)));
        const std::string after = test::storedProject(project.root.get());
        ASSERT_TRUE(history()->undo());
        EXPECT_FALSE(c.changed(point(1)));
        // Comparing the whole stored project, not just the point, also catches side effects that
        // an undo would leave behind elsewhere.
        EXPECT_EQ(test::storedProject(project.root.get()), before);
        ASSERT_TRUE(history()->redo());
        EXPECT_TRUE(c.changed(point(1)));
        EXPECT_EQ(test::storedProject(project.root.get()), after);
    }
}

TEST_F(PointEditTest, ASessionThatWantsCommandsRefusesAContextThatIsNone)
{
    for (const FaceChange& c : kFaceChanges) {
        SCOPED_TRACE(c.name);
        IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
        ASSERT_EQ(edit->setMode(PProjectEdit::kPerformAndRecord), kEditOk);
        // The lane is a valid object but not a context, and the next line passes no context at
        // all. Both must be refused with the point untouched, since recording a command depends on
        // the context.
        EXPECT_EQ(c.change(point(0), unknownOf(lane), unknownOf(edit.get())), kEditInvalidArgument);
        EXPECT_EQ(c.change(point(0), nullptr, unknownOf(edit.get())), kEditInvalidArgument);
        EXPECT_FALSE(c.changed(point(0)));
        // The same session is switched to a mode that records no undo. A null context is then
        // accepted and the change is made at once.
        ASSERT_EQ(edit->setMode(PProjectEdit::kPerformWithoutUndo), kEditOk);
        EXPECT_EQ(c.change(point(0), nullptr, unknownOf(edit.get())), kEditOk);
        EXPECT_TRUE(c.changed(point(0)));
    }
}

TEST_F(PointEditTest, TheCommandsExchangeTheirValueWithThePointsSoUndoAndRedoToggle)
{
    auto* value = new MParamValueCommand(point(0), lane->getListNode(), 0.125f);
    // The action is performed immediately and entered in the project's history. The test then
    // releases its own reference, and the undo and redo below still work on the command, so the
    // history holds one too.
    ASSERT_TRUE(value->executeAsAction(u"Set Automation Value", project.root.get()));
    value->release();
    EXPECT_EQ(point(0)->getValue(), 0.125f);
    auto* end = new MParamEndPointCommand(point(1), lane->getListNode(), 1);
    ASSERT_TRUE(end->executeAsAction(u"Set Automation Terminator State", project.root.get()));
    end->release();
    EXPECT_TRUE(point(1)->isCurveEnd());
    // The command and the point swap values at every run. After the first run the point has 0.125
    // and the command keeps 0.25; undo swaps them back, and redo swaps again. The second round
    // shows that nothing is lost in the exchange. The curve end was set last, so it is undone
    // first and redone last.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_TRUE(history()->undo());
        EXPECT_FALSE(point(1)->isCurveEnd());
        ASSERT_TRUE(history()->undo());
        EXPECT_EQ(point(0)->getValue(), 0.25f);
        ASSERT_TRUE(history()->redo());
        EXPECT_EQ(point(0)->getValue(), 0.125f);
        ASSERT_TRUE(history()->redo());
        EXPECT_TRUE(point(1)->isCurveEnd());
    }
    // A command built without arguments has no point to work on, so doAction must report failure.
    IPtr<MParamValueCommand> empty = IPtr<MParamValueCommand>::adopt(new MParamValueCommand);
    EXPECT_FALSE(empty->doAction());
    IPtr<MParamEndPointCommand> emptyEnd = IPtr<MParamEndPointCommand>::adopt(new MParamEndPointCommand);
    EXPECT_FALSE(emptyEnd->doAction());
}

TEST(MParamEventStorage, TheAttributeFormKeepsStartValueCurveEndAndAttributes)
{
    constexpr uint32_t kColour = eventAttributeId("Farb");
    for (bool curveEnd : {false, true}) {
        SCOPED_TRACE(curveEnd);
        IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent(1.25, 0.625f, curveEnd));
        // An attribute unrelated to the point's own fields is added to check that the attribute
        // list makes the trip through the stored form as well.
        point->setIntAttribute(kColour, 3);
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(point->store(*stored));
        // The curve end is written just when it is set, so a missing attribute has to be read as
        // false. Length and flags are left out altogether.
        EXPECT_EQ(stored->hasAttribute(ConstString("IsCurveEnd")), curveEnd);
        EXPECT_FALSE(stored->hasAttribute(ConstString("Length")));
        EXPECT_FALSE(stored->hasAttribute(ConstString("Flags")));
        // The receiving point starts with another start, another value and the opposite flag, so
        // that restore has to overwrite all three. With curveEnd false this matters most: the
        // attribute is missing and a flag that is already true must still be cleared.
        IPtr<MParamEvent> read = IPtr<MParamEvent>::adopt(new MParamEvent(9.0, 0.0f, !curveEnd));
        ASSERT_TRUE(read->restore(*stored));
        EXPECT_EQ(read->getStart(), 1.25);
        EXPECT_EQ(read->getValue(), 0.625f);
        EXPECT_EQ(read->isCurveEnd(), curveEnd);
        int64_t colour = 0;
        EXPECT_TRUE(read->getIntAttribute(kColour, colour));
        EXPECT_EQ(colour, 3);
    }
}

TEST(MParamEventStorage, TheBinaryFormCarriesTheCurveEndInTheAttributeListOnlyWhileWritten)
{
    IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent(3.5, 0.375f, true));
    const std::vector<uint8_t> bytes = archived(point.get());
    // The curve end travels as an entry in the attribute list. It has to be gone again after
    // writing, or the point would show an attribute nobody set; the same is checked below for the
    // point that was read.
    EXPECT_FALSE(point->hasAttribute(MParamEvent::kIdTerminator));
    IPtr<MParamEvent> read = readBack<MParamEvent, MEvent>(bytes, "MParamEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getStart(), 3.5);
    EXPECT_EQ(read->getValue(), 0.375f);
    EXPECT_TRUE(read->isCurveEnd());
    EXPECT_FALSE(read->hasAttribute(MParamEvent::kIdTerminator));
    IPtr<MParamEvent> plain = IPtr<MParamEvent>::adopt(new MParamEvent(3.5, 0.375f, false));
    IPtr<MParamEvent> readPlain = readBack<MParamEvent, MEvent>(archived(plain.get()), "MParamEvent");
    ASSERT_TRUE(readPlain);
    EXPECT_FALSE(readPlain->isCurveEnd());
    EXPECT_EQ(readPlain->countAttributes(), 0);
}

// A point at no finite number would sort before every other and end each walk of its curve there:
// its record is not written, alone or in its curve, and one a damaged file holds is refused.
TEST(MParamEventStorage, APointAtNoFiniteNumberIsNeitherWrittenNorRead)
{
    // The mark serves as a start time that can be found among the written bytes and replaced by
    // the bad number. It is exact in binary and differs from the other numbers used here.
    constexpr double kMark = 7777.125;
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent(kMark, 0.5f, false));
        // The second pair of parentheses is needed: without it the preprocessor would split the
        // macro's argument at the comma between the template arguments.
        EXPECT_FALSE((readBack<MParamEvent, MEvent>(withMarkAs(archived(point.get()), kMark, bad), "MParamEvent")));

        IPtr<MListNode> curve = IPtr<MListNode>::adopt(new MListNode());
        ASSERT_TRUE(curve->addEvent(new MParamEvent(1.0, 0.25f, false)));
        // addEvent takes over a reference, and the test goes on using the point through its own
        // pointer, so one more has to be added first.
        point->addRef();
        ASSERT_TRUE(curve->addEvent(point.get()));
        // The curve read from such a file keeps its other points.
        IPtr<MListNode> read = readBack<MListNode>(withMarkAs(archived(curve.get()), kMark, bad), "MListNode");
        ASSERT_TRUE(read);
        ASSERT_EQ(read->countEvents(), 1);
        EXPECT_EQ(read->eventAt(0)->getStart(), 1.0);
        // The curve holds this same point, so the one bad start must stop both the lone record and
        // the whole curve from being written. A finite start afterwards makes the curve writable
        // again.
        point->setStart(bad);
        EXPECT_FALSE(writesWhole(point.get()));
        EXPECT_FALSE(writesWhole(curve.get()));
        point->setStart(2.0);
        EXPECT_TRUE(writesWhole(curve.get()));
    }
}

TEST(MParamEventStorage, OlderBinaryFormsAreReadAndTheOldestKeepsItsTag)
{
    // Version 1: start and value, no attribute list (its count, 4 bytes, is cut).
    IPtr<MParamEvent> point = IPtr<MParamEvent>::adopt(new MParamEvent(0.5, 0.75f, false));
    IPtr<MParamEvent> read1 =
        readBack<MParamEvent, MEvent>(asOlderVersion(archived(point.get()), "MParamEvent", 1, 4), "MParamEvent");
    ASSERT_TRUE(read1);
    EXPECT_EQ(read1->getStart(), 0.5);
    EXPECT_EQ(read1->getValue(), 0.75f);
    // Version 0: an int32 tag, start and value: as many bytes as start, value and the empty
    // list's count of the current form, so the data is written over in place.
    std::vector<uint8_t> bytes = asOlderVersion(archived(point.get()), "MParamEvent", 0, 0);
    ASSERT_GE(bytes.size(), 16u);
    const int32_t tag = 42;
    const double start = 1.5;
    const float value = 0.25f;
    // The last 16 bytes hold start (8), value (4) and the count (4); the old layout fills the same
    // space with tag (4), start (8) and value (4). The size check above keeps this pointer inside
    // the buffer, and memcpy avoids a misaligned write of the double at offset 4.
    uint8_t* data = bytes.data() + bytes.size() - 16;
    std::memcpy(data, &tag, 4);
    std::memcpy(data + 4, &start, 8);
    std::memcpy(data + 12, &value, 4);
    IPtr<MParamEvent> read0 = readBack<MParamEvent, MEvent>(bytes, "MParamEvent");
    ASSERT_TRUE(read0);
    EXPECT_EQ(read0->getStart(), 1.5);
    EXPECT_EQ(read0->getValue(), 0.25f);
    int64_t kept = 0;
    ASSERT_TRUE(read0->getIntAttribute(MParamEvent::kIdTag, kept));
    EXPECT_EQ(kept, 42);
    // Writing the point again uses the current form, where the old tag has to survive as an
    // attribute. Setting kept back to 0 afterwards makes sure that the 42 of the first read cannot
    // pass for the second.
    IPtr<MParamEvent> again = readBack<MParamEvent, MEvent>(archived(read0.get()), "MParamEvent");
    ASSERT_TRUE(again);
    kept = 0;
    EXPECT_TRUE(again->getIntAttribute(MParamEvent::kIdTag, kept));
    EXPECT_EQ(kept, 42);
    // A cut record fails.
    std::vector<uint8_t> cut = archived(point.get());
    // Eight bytes less take away the value and the attribute count but leave the start, so the
    // record breaks off in the middle.
    cut.resize(cut.size() - 8);
    EXPECT_FALSE((readBack<MParamEvent, MEvent>(cut, "MParamEvent")));
}

TEST(MAutoListNode, AnAutomationTrackHasAPointListOfDistinctPositionsWithoutIndex)
{
    IPtr<MAutoListNode> list = IPtr<MAutoListNode>::adopt(new MAutoListNode);
    EXPECT_TRUE(list->isTypeOf("MListNode"));
    EXPECT_TRUE(list->getNodeFlags() & MDataNode::kDistinctPositions);
    // The mask joins two flags, so the check fails if either of them is set.
    EXPECT_FALSE(list->getNodeFlags() & (MDataNode::kKeepsContextList | MDataNode::kIndexed));
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MAutomationTrackEvent> lane = IPtr<MAutomationTrackEvent>::adopt(new MAutomationTrackEvent(track.get(), 9));
    EXPECT_EQ(lane->getParameter(), 9);
    ASSERT_NE(lane->getListNode(), nullptr);
    EXPECT_TRUE(lane->getListNode()->isTypeOf("MAutoListNode"));
    EXPECT_EQ(lane->getTrack(), track.get());
    EXPECT_EQ(pointsOf(lane.get()), Points{});
    for (const char* kind : {"automation", "Automation", "AUTOMATION", "track"})
        EXPECT_TRUE(lane->getProjectObject()->isKind(kind)) << kind;
    // A lane answers to the automation kind in any of the three spellings and to "track", but not
    // to "part".
    EXPECT_FALSE(lane->isKind("part"));
}

} // namespace
} // namespace vorn
