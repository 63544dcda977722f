// Tests of the MIDI message events besides notes, chord symbols and scales: their values, both
// stored forms of the project with one event of each kind, the system-exclusive bytes with their
// damaged forms refused, and what the MIDI player sends for each.
#include "midi/mmidichannelevents.h"

#include "midi/mchordevent.h"
#include "midi/mscaleevent.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mdatanode.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/meditmethods.h"
#include "engine/pprojectedit.h"
#include "engine/tests/testcommands.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidiplayer.h"
#include "midi/mmidisysex.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <thread>

#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

template <class T>
IPtr<MMidiEvent> made(T* event)
{
    return IPtr<MMidiEvent>::adopt(event);
}

TEST(MMidiChannelEvents, EachKindAnswersItsStatusValueAndRange)
{
    const struct
    {
        IPtr<MMidiEvent> event;
        const char* name;
        int32_t status;
        int32_t value;
        int32_t max;
        bool bipolar;
        int32_t order;
    } kinds[] = {
        {made(new MMidiPolyPressure(61, 33)), "MMidiPolyPressure", 0xA0, 33, 127, false, MEvent::kOrderByVertical},
        {made(new MMidiController(7, 99)), "MMidiController", 0xB0, 99, 127, false, MEvent::kOrderByInsertion},
        {made(new MMidiController(10, 64)), "MMidiController", 0xB0, 64, 127, true, MEvent::kOrderByInsertion},
        {made(new MMidiController(11, 64)), "MMidiController", 0xB0, 64, 127, false, MEvent::kOrderByInsertion},
        {made(new MMidiProgramChange(42)), "MMidiProgramChange", 0xC0, 42, 127, false, MEvent::kOrderByInsertion},
        {made(new MMidiAfterTouch(77)), "MMidiAfterTouch", 0xD0, 77, 127, false, MEvent::kOrderByInsertion},
        {made(new MMidiPitchBend(10000)), "MMidiPitchBend", 0xE0, 10000, 16383, true, MEvent::kOrderByInsertion},
        {made(new MMidiSysex), "MMidiSysex", 0xF0, 0, 127, false, MEvent::kOrderByInsertion},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_STREQ(kind.event->className(), kind.name);
        EXPECT_TRUE(kind.event->isTypeOf("MMidiEvent", true));
        EXPECT_FALSE(kind.event->isTypeOf("MMidiNote", true));
        EXPECT_EQ(kind.event->getStatus(), kind.status);
        EXPECT_EQ(kind.event->getValue(), kind.value);
        EXPECT_EQ(kind.event->getMaxValue(), kind.max);
        EXPECT_EQ(kind.event->isBipolar(), kind.bipolar);
        EXPECT_EQ(kind.event->getOrderKind(), kind.order);
        EXPECT_TRUE(kind.event->isPointEvent());
        EXPECT_TRUE(kind.event->getFlags() & MMidiEvent::kMidiEventFlag);
        EXPECT_EQ(kind.event->getStart(), -1.0);
        IPtr<CmObject> copy = IPtr<CmObject>::adopt(kind.event->clone());
        EXPECT_STREQ(copy->className(), kind.name);
    }
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(60, 100));
    EXPECT_FALSE(note->isPointEvent());

    // Chord symbols and scales are note-like events that never sound.
    IPtr<MChordEvent> chord = IPtr<MChordEvent>::adopt(new MChordEvent);
    IPtr<MScaleEvent> scale = IPtr<MScaleEvent>::adopt(new MScaleEvent(2, 0));
    EXPECT_EQ(chord->getStatus(), 0x70);
    EXPECT_EQ(scale->getStatus(), 0x16);
    for (MMidiNote* kind : {static_cast<MMidiNote*>(chord.get()), static_cast<MMidiNote*>(scale.get())}) {
        EXPECT_TRUE(kind->isTypeOf("MMidiNote", true));
        EXPECT_FALSE(kind->isAudible());
        EXPECT_EQ(kind->getPitch(), 0);
        EXPECT_EQ(kind->getVelocity(), 0);
    }
    EXPECT_TRUE(chord->isPointEvent());
    EXPECT_FALSE(scale->isPointEvent());
    EXPECT_EQ(scale->getScaleRoot(), 2);
    EXPECT_EQ(uint32_t(scale->getScaleMask()), 0xB5AB5AB5u);
    EXPECT_EQ(uint32_t(MScaleEvent::maskOfScale(27)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(MScaleEvent::maskOfScale(28)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(MScaleEvent::maskOfScale(-1)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(MScaleEvent::maskOfScale(21)), 0xED6AD6ADu);
}

TEST(MMidiChannelEvents, AnyCopyModeGivesAPlainCopy)
{
    IPtr<MMidiController> controller = IPtr<MMidiController>::adopt(new MMidiController(7, 90));
    controller->setStart(4.0);
    controller->setChannel(6);
    for (int32_t mode : {int32_t(MEvent::kCopyDeep), int32_t(MEvent::kCopyWithoutContent), int32_t(MEvent::kCopySharingContent), 99}) {
        SCOPED_TRACE(mode);
        IPtr<MEvent> copy = IPtr<MEvent>::adopt(controller->copy(mode));
        ASSERT_TRUE(copy && copy->isA("MMidiController"));
        auto* midi = static_cast<MMidiEvent*>(copy.get());
        EXPECT_NE(midi, controller.get());
        EXPECT_EQ(midi->getStart(), 4.0);
        EXPECT_EQ(midi->getChannel(), 6);
        EXPECT_EQ(midi->getData1(), 7);
        EXPECT_EQ(midi->getData2(), 90);
    }
}

TEST(MMidiChannelEvents, ANoteMovedByRecordingKeepsWhereItWasPlayed)
{
    IPtr<MMidiNote> note = IPtr<MMidiNote>::adopt(new MMidiNote(100.0, 50.0, 60));
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(note->store(*set));
    set->setFloat("Initial Startoffset", 5.0);
    set->setFloat("Initial Lengthoffset", 2.0);
    ASSERT_TRUE(note->restore(*set));
    EXPECT_EQ(note->moveStartKeepingOffset(90.0), 15.0);
    EXPECT_EQ(note->getStart(), 90.0);
    EXPECT_EQ(note->setLengthKeepingOffset(40.0), 12.0);
    EXPECT_EQ(note->getLength(), 40.0);
    note->setStart(80.0);
    EXPECT_EQ(note->getInitialStartOffset(), 0.0);
    EXPECT_EQ(note->getInitialLengthOffset(), 12.0);
    note->setLength(30.0);
    EXPECT_EQ(note->getInitialLengthOffset(), 0.0);
}

TEST(MMidiChannelEvents, ThePitchBendSplitsItsValueAndTheSignedValueCountsFromTheCentre)
{
    IPtr<MMidiPitchBend> bend = IPtr<MMidiPitchBend>::adopt(new MMidiPitchBend);
    bend->setValue(8192);
    EXPECT_EQ(bend->getData1(), 0);
    EXPECT_EQ(bend->getData2(), 64);
    EXPECT_FLOAT_EQ(bend->getNormalizedValue(), 8192.0f / 16383.0f);
    EXPECT_EQ(bend->getCenterValue(), 8192);
    EXPECT_EQ(bend->getSignedValue(), 0);
    bend->setValue(0x3FFF);
    EXPECT_EQ(bend->getData1(), 0x7F);
    EXPECT_EQ(bend->getData2(), 0x7F);

    IPtr<MMidiController> pan = IPtr<MMidiController>::adopt(new MMidiController(10, 100));
    EXPECT_EQ(pan->getCenterValue(), 64);
    pan->setSignedValue(-64);
    EXPECT_EQ(pan->getData2(), 0);
    pan->setSignedValue(10);
    EXPECT_EQ(pan->getValue(), 74);

    IPtr<MMidiProgramChange> program = IPtr<MMidiProgramChange>::adopt(new MMidiProgramChange);
    program->setValue(5);
    EXPECT_EQ(program->getData1(), 5);
    EXPECT_EQ(program->getData2(), 0);
    program->setChannel(16);
    EXPECT_EQ(program->getChannel(), 0);
    program->setChannel(15);
    EXPECT_EQ(program->getChannel(), 15);
}

TEST(MMidiChannelEvents, AMessageLastsUntilTheNextOfItsKindAndItsLengthCannotBeSet)
{
    IPtr<MMidiPartEvent> part = IPtr<MMidiPartEvent>::adopt(new MMidiPartEvent(0.0, 4000.0));
    auto* volume = new MMidiController(7, 100);
    volume->setStart(100.0);
    ASSERT_TRUE(part->getListNode()->addEvent(volume));
    EXPECT_EQ(volume->getLength(), MMidiEvent::kLastLength);
    auto* other = new MMidiController(8, 1);
    other->setStart(200.0);
    ASSERT_TRUE(part->getListNode()->addEvent(other));
    auto* program = new MMidiProgramChange(3);
    program->setStart(300.0);
    ASSERT_TRUE(part->getListNode()->addEvent(program));
    EXPECT_EQ(volume->getLength(), MMidiEvent::kLastLength);
    auto* later = new MMidiController(7, 90);
    later->setStart(580.0);
    ASSERT_TRUE(part->getListNode()->addEvent(later));
    EXPECT_EQ(volume->getLength(), 480.0);
    EXPECT_EQ(other->getLength(), MMidiEvent::kLastLength);
    program->setLength(10.0);
    EXPECT_EQ(program->getLength(), MMidiEvent::kLastLength);
    auto* pressure = new MMidiPolyPressure(60, 10);
    pressure->setStart(0.0);
    auto* otherPitch = new MMidiPolyPressure(61, 10);
    otherPitch->setStart(50.0);
    auto* samePitch = new MMidiPolyPressure(60, 20);
    samePitch->setStart(70.0);
    for (MEvent* event : {static_cast<MEvent*>(pressure), static_cast<MEvent*>(otherPitch), static_cast<MEvent*>(samePitch)})
        ASSERT_TRUE(part->getListNode()->addEvent(event));
    EXPECT_EQ(pressure->getLength(), 70.0);
}

// The events a part of the project holds: one of each kind, each on its own channel.
struct Message
{
    const char* kind;
    double start;
    int32_t channel;
    int32_t data1;
    int32_t data2;
};
const Message kMessages[] = {
    {"MMidiPolyPressure", 0.5, 1, 60, 20},   {"MMidiController", 1.0, 2, 7, 100}, {"MMidiProgramChange", 1.5, 3, 12, 0},
    {"MMidiAfterTouch", 2.0, 4, 90, 0},      {"MMidiPitchBend", 2.5, 5, 0x11, 0x50},
};
const uint8_t kSysexBytes[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

MMidiEvent* makeMessage(const Message& message)
{
    const MetaClass* record = ClassFactory::instance()->findByName(message.kind);
    EXPECT_NE(record, nullptr) << message.kind;
    auto* event = static_cast<MMidiEvent*>(static_cast<MEvent*>(static_cast<CmObject*>(record->create())));
    event->setStart(message.start);
    event->setChannel(message.channel);
    event->setData1(message.data1);
    event->setData2(message.data2);
    return event;
}

// A project with a MIDI track whose part holds every message and a system-exclusive event.
IPtr<MRoot> projectWithMessages()
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* track = new MMidiTrackEvent(ConstString("Messages"));
    EXPECT_TRUE(root->getListNode()->addEvent(track));
    auto* part = new MMidiPartEvent(0.0, 8.0);
    EXPECT_TRUE(track->getListNode()->addEvent(part));
    for (const Message& message : kMessages)
        EXPECT_TRUE(part->getListNode()->addEvent(makeMessage(message)));
    auto* sysex = new MMidiSysex(kSysexBytes, 0, int32_t(sizeof kSysexBytes));
    sysex->setStart(3.0);
    EXPECT_TRUE(part->getListNode()->addEvent(sysex));
    auto* chord = new MChordEvent;
    chord->setStart(3.5);
    chord->setData1(62);
    chord->setData2(90);
    chord->setChordAttribute(0x2A);
    EXPECT_TRUE(part->getListNode()->addEvent(chord));
    auto* scale = new MScaleEvent(9, 25);
    scale->setStart(4.0);
    scale->setLength(2.0);
    EXPECT_TRUE(part->getListNode()->addEvent(scale));
    root->setRoot(root.get());
    return root;
}

void expectMessages(MRoot& root)
{
    MEvent* part = root.getListNode()->eventAt(0)->getListNode()->eventAt(0);
    ASSERT_TRUE(part && part->getListNode());
    MListNode* events = part->getListNode();
    ASSERT_EQ(events->countEvents(), int32_t(std::size(kMessages)) + 3);
    for (int32_t i = 0; i < int32_t(std::size(kMessages)); ++i) {
        const Message& message = kMessages[i];
        SCOPED_TRACE(message.kind);
        MEvent* event = events->eventAt(i);
        ASSERT_TRUE(event->isA(message.kind));
        auto* midi = static_cast<MMidiEvent*>(event);
        EXPECT_EQ(midi->getStart(), message.start);
        EXPECT_EQ(midi->getChannel(), message.channel);
        EXPECT_EQ(midi->getData1(), message.data1);
        EXPECT_EQ(midi->getData2(), message.data2);
    }
    MEvent* last = events->eventAt(int32_t(std::size(kMessages)));
    ASSERT_TRUE(last->isA("MMidiSysex"));
    auto* sysex = static_cast<MMidiSysex*>(last);
    EXPECT_EQ(sysex->getStart(), 3.0);
    EXPECT_EQ(sysex->getChannel(), 0xF0);
    ASSERT_NE(sysex->getChunk(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sysex->getChunk()->getBytes(), sysex->getChunk()->getBytes() + sysex->getDataLength()),
              std::vector<uint8_t>(std::begin(kSysexBytes), std::end(kSysexBytes)));
}

// The chord keeps its note values, and its chord byte only in the binary form; the scale its root
// and mask, and its length only in the attribute form.
void expectChordAndScale(MRoot& root, bool binary)
{
    MListNode* events = root.getListNode()->eventAt(0)->getListNode()->eventAt(0)->getListNode();
    ASSERT_TRUE(events->eventAt(int32_t(std::size(kMessages)) + 1)->isA("MChordEvent"));
    auto* chord = static_cast<MChordEvent*>(events->eventAt(int32_t(std::size(kMessages)) + 1));
    EXPECT_EQ(chord->getStart(), 3.5);
    EXPECT_EQ(chord->getPitch(), 62);
    EXPECT_EQ(chord->getVelocity(), 90);
    EXPECT_EQ(chord->getChordAttribute(), binary ? 0x2A : 0);
    ASSERT_TRUE(events->eventAt(int32_t(std::size(kMessages)) + 2)->isA("MScaleEvent"));
    auto* scale = static_cast<MScaleEvent*>(events->eventAt(int32_t(std::size(kMessages)) + 2));
    EXPECT_EQ(scale->getStart(), 4.0);
    EXPECT_EQ(scale->getScaleRoot(), 9);
    EXPECT_EQ(uint32_t(scale->getScaleMask()), 0xFFDAD5ADu);
    EXPECT_EQ(scale->getLength(), binary ? 0.0 : 2.0);
}

TEST(MMidiChannelEvents, EveryKindTravelsThroughTheProjectsBinaryRecord)
{
    IPtr<MRoot> root = projectWithMessages();
    IPtr<MRoot> back = readBack<MRoot, CmObject>(archived(static_cast<MGroupEvent*>(root.get())), "MRoot");
    ASSERT_TRUE(back);
    expectMessages(*back);
    expectChordAndScale(*back, true);
    // The scale's length is not in the binary form.
    static_cast<MScaleEvent*>(back->getListNode()->eventAt(0)->getListNode()->eventAt(0)->getListNode()->eventAt(
                                  int32_t(std::size(kMessages)) + 2))
        ->setLength(2.0);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
}

TEST(MMidiChannelEvents, EveryKindTravelsThroughTheProjectsAttributeDocument)
{
    IPtr<MRoot> root = projectWithMessages();
    IPtr<FAttributes> document = test::storedAndReadBack(*root);
    ASSERT_TRUE(document);
    IPtr<MRoot> back = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(back->restore(*document));
    expectMessages(*back);
    expectChordAndScale(*back, false);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
}

TEST(MMidiChannelEvents, TheInterfacesSettersChangeAtOnceOrThroughTheHistory)
{
    IPtr<MRoot> root = projectWithMessages();
    auto* track = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0));
    MEvent* part = track->getListNode()->eventAt(0);
    auto* controller = static_cast<MMidiEvent*>(part->getListNode()->eventAt(1));
    ASSERT_TRUE(controller->isA("MMidiController"));
    IMidiEvent* face = nullptr;
    ASSERT_EQ(static_cast<MEvent*>(controller)->queryInterface(IMidiEvent::iid().data(), reinterpret_cast<void**>(&face)),
              kResultOk);
    ASSERT_EQ(face, static_cast<IMidiEvent*>(controller));
    EXPECT_EQ(face->getStatus(), 0xB0);
    face->release();

    // Without a project edit the value is set at once.
    EXPECT_EQ(face->setData2(30, nullptr, nullptr), kEditOk);
    EXPECT_EQ(controller->getData2(), 30);
    IPtr<PProjectEdit> edit = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    FUnknown* editFace = static_cast<CmObject*>(edit.get());
    EXPECT_EQ(face->setData2(40, nullptr, editFace), kEditInvalidArgument);
    EXPECT_EQ(controller->getData2(), 30);

    const MContext partContext(MContext(MContext(root.get()), track), part);
    IPtr<MContext> context = IPtr<MContext>::adopt(new MContext(partContext));
    FUnknown* contextFace = static_cast<CmObject*>(context.get());
    // A first step through the history lets the project take its length.
    IPtr<PProjectEdit> first = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    EXPECT_EQ(face->setData2(35, contextFace, static_cast<CmObject*>(first.get())), kEditOk);
    ASSERT_EQ(first->commit(static_cast<CmObject*>(root.get()), u"Set Value"), kEditOk);
    EXPECT_EQ(controller->getData2(), 35);
    const std::string before = test::storedProject(root.get());
    EXPECT_EQ(face->setChannel(9, contextFace, editFace), kEditOk);
    EXPECT_EQ(face->setData1(11, contextFace, editFace), kEditOk);
    EXPECT_EQ(face->setData2(40, contextFace, editFace), kEditOk);
    EXPECT_EQ(face->setData3(5, contextFace, editFace), kEditOk);
    // A collecting edit keeps the commands until it is committed.
    EXPECT_EQ(controller->getData2(), 35);
    ASSERT_EQ(edit->commit(static_cast<CmObject*>(root.get()), u"Set Value"), kEditOk);
    EXPECT_EQ(controller->getChannel(), 9);
    EXPECT_EQ(controller->getData1(), 11);
    EXPECT_EQ(controller->getData2(), 40);
    EXPECT_EQ(controller->getData3(), 5);
    test::expectUndoAndRedo(root.get(), before, test::storedProject(root.get()));
    ASSERT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(controller->getChannel(), 2);
    EXPECT_EQ(controller->getData1(), 7);
    EXPECT_EQ(controller->getData2(), 35);
    EXPECT_EQ(controller->getData3(), 0);

    // A channel the event cannot take changes nothing, also through the history.
    IPtr<PProjectEdit> again = IPtr<PProjectEdit>::adopt(new PProjectEdit);
    EXPECT_EQ(face->setChannel(16, contextFace, static_cast<CmObject*>(again.get())), kEditOk);
    ASSERT_EQ(again->commit(static_cast<CmObject*>(root.get()), u"Set Channel"), kEditOk);
    EXPECT_EQ(controller->getChannel(), 2);
}

// A part of a controller 7 at 1 s and another at 5 s, with a note from 2 s to 2.5 s between.
struct ControllerPart
{
    ControllerPart()
    {
        track = new MMidiTrackEvent(ConstString("Controllers"));
        root->getListNode()->addEvent(track);
        part = new MMidiPartEvent(0.0, 10.0);
        track->getListNode()->addEvent(part);
        for (double start : {1.0, 5.0}) {
            auto* volume = new MMidiController(7, 100);
            volume->setStart(start);
            part->getListNode()->addEvent(volume);
        }
        part->getListNode()->addEvent(new MMidiNote(2.0, 0.5, 60));
        root->setRoot(root.get());
    }
    MContext context() const { return MContext(MContext(MContext(root.get()), track), part); }
    // The kinds and starts of the part's events in order.
    std::vector<std::pair<std::string, double>> events() const
    {
        std::vector<std::pair<std::string, double>> out;
        for (int32_t i = 0; i < part->getListNode()->countEvents(); ++i) {
            MEvent* event = part->getListNode()->eventAt(i);
            out.emplace_back(event->className(), event->getStart());
        }
        return out;
    }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
};

TEST(MMidiChannelEvents, InsertingAndDeletingTimeMovesOrRemovesAMessageAndNeverCutsIt)
{
    using Events = std::vector<std::pair<std::string, double>>;
    {
        ControllerPart p;
        const MContext ctx = p.context();
        MCommandPreparer preparer(p.root.get());
        ASSERT_TRUE(p.part->getEditMethods().insertTime(preparer, ctx, MRangeTriple::fromSeconds(&ctx, 3.0, 4.0),
                                                          false, false, nullptr));
        ASSERT_TRUE(preparer.commit(u"Insert Time"));
        EXPECT_EQ(p.events(), (Events{{"MMidiController", 1.0}, {"MMidiNote", 2.0}, {"MMidiController", 6.0}}));
    }
    {
        ControllerPart p;
        const MContext ctx = p.context();
        MCommandPreparer preparer(p.root.get());
        ASSERT_TRUE(p.part->getEditMethods().deleteTime(preparer, ctx, 0.5, 1.0, false, false, nullptr));
        ASSERT_TRUE(preparer.commit(u"Delete Time"));
        EXPECT_EQ(p.events(), (Events{{"MMidiNote", 1.0}, {"MMidiController", 4.0}}));
    }
}

TEST(MMidiSysex, AMessageEndsAtItsEndByteAndACopySharesTheBytes)
{
    const uint8_t bytes[] = {0xF0, 0x41, 0x10, 0xF7, 0x00};
    IPtr<PSysexChunk> chunk = IPtr<PSysexChunk>::adopt(new PSysexChunk);
    EXPECT_TRUE(chunk->appendMessage(bytes, 0, int32_t(sizeof bytes)));
    EXPECT_EQ(chunk->getLength(), 4);
    EXPECT_EQ(chunk->getByte(3), 0xF7);
    EXPECT_EQ(chunk->getByte(4), 0);
    EXPECT_EQ(chunk->getByte(-1), 0);
    // No end byte among the bytes given: nothing is appended.
    EXPECT_FALSE(chunk->appendMessage(bytes, 0, 3));
    EXPECT_FALSE(chunk->appendBytes(bytes, -1));
    EXPECT_EQ(chunk->getLength(), 4);
    EXPECT_TRUE(chunk->appendMessage(bytes, 2, 2));
    EXPECT_EQ(chunk->getLength(), 6);

    IPtr<MMidiSysex> sysex = IPtr<MMidiSysex>::adopt(new MMidiSysex(chunk.get()));
    EXPECT_EQ(sysex->getChannel(), 0xF0);
    sysex->setChannel(3);
    EXPECT_EQ(sysex->getChannel(), 0xF0);
    IPtr<MMidiSysex> copy = IPtr<MMidiSysex>::adopt(static_cast<MMidiSysex*>(sysex->clone()));
    EXPECT_EQ(copy->getChunk(), chunk.get());
    // The interface reaches the shared bytes.
    IMidiSysex* face = nullptr;
    ASSERT_EQ(static_cast<MEvent*>(copy.get())->queryInterface(IMidiSysex::iid().data(), reinterpret_cast<void**>(&face)),
              kResultOk);
    ASSERT_EQ(face, static_cast<IMidiSysex*>(copy.get()));
    EXPECT_EQ(face->getDataLength(), 6);
    EXPECT_TRUE(face->appendByte(0x42));
    EXPECT_EQ(chunk->getLength(), 7);
    EXPECT_EQ(face->getByte(6), 0x42);
    EXPECT_EQ(face->getByte(7), 0);
    face->release();
    IMidiEvent* event = nullptr;
    ASSERT_EQ(static_cast<MEvent*>(copy.get())->queryInterface(IMidiEvent::iid().data(), reinterpret_cast<void**>(&event)),
              kResultOk);
    EXPECT_EQ(event->getStatus(), 0xF0);
    event->release();

    IPtr<MMidiSysex> none = IPtr<MMidiSysex>::adopt(new MMidiSysex(nullptr));
    EXPECT_EQ(none->getDataLength(), 0);
    EXPECT_FALSE(none->appendByte(1));
    EXPECT_FALSE(none->appendBytes(bytes, 2));
    EXPECT_FALSE(none->appendMessage(bytes, 0, int32_t(sizeof bytes)));
    EXPECT_EQ(none->getByte(0), 0);
    IPtr<MMidiSysex> read = readBack<MMidiSysex, MEvent>(archived(none.get()), "MMidiSysex");
    ASSERT_TRUE(read);
    ASSERT_NE(read->getChunk(), nullptr);
    EXPECT_EQ(read->getDataLength(), 0);
}

// A played event holds a chunk's bytes when the chunk gives them up (it goes, or grows): the
// played event's release on the thread that sends it is not the last hold on them, and the next
// chunk to give bytes up frees them on its own thread.
TEST(PSysexChunk, BytesGivenUpWhileAPlayedEventHoldsThemAreNotFreedOnItsThread)
{
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const struct
    {
        const char* name;
        bool chunkGoes;
    } cases[] = {{"the chunk goes", true}, {"the chunk grows", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<PSysexChunk> chunk = IPtr<PSysexChunk>::adopt(new PSysexChunk);
        ASSERT_TRUE(chunk->appendMessage(reset, 0, int32_t(sizeof reset)));
        CmObject* bytes = chunk->getBytesHolder();
        IPtr<PSysexEvent> played =
            IPtr<PSysexEvent>::adopt(new PSysexEvent(bytes, chunk->getBytes(), chunk->getLength(), 1.0));
        if (c.chunkGoes)
            chunk = nullptr;
        else
            ASSERT_TRUE(chunk->appendByte(0x00));
        const int32_t kept = PSysexChunk::countRetired();
        EXPECT_GE(kept, 1);
        std::thread sender([&played] { played = nullptr; });
        sender.join();
        // Still there, held by nothing but what keeps it.
        EXPECT_EQ(bytes->getRefCount(), 1);
        IPtr<PSysexChunk> next = IPtr<PSysexChunk>::adopt(new PSysexChunk);
        next = nullptr;
        EXPECT_EQ(PSysexChunk::countRetired(), kept - 1);
    }
}

// A chunk's copy shares its bytes, which a chunk then gives up twice (each of the two goes or
// grows): once neither chunk nor played event holds them, the next chunk to give bytes up
// frees them, and what is kept is back where it was.
TEST(PSysexChunk, BytesGivenUpByTwoChunksSharingThemAreFreedOnceHeldByNothingElse)
{
    const uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const struct
    {
        const char* name;
        bool copyGoesFirst;
        bool played;
        bool grows;
    } cases[] = {
        {"the chunk goes first", false, false, false},
        {"the copy goes first", true, false, false},
        {"both grow while a played event holds the bytes, then go", false, true, true},
    };
    // What chunks gave up before and nothing holds any more goes first.
    const auto keptNow = [] {
        IPtr<PSysexChunk> next = IPtr<PSysexChunk>::adopt(new PSysexChunk);
        next = nullptr;
        return PSysexChunk::countRetired();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = keptNow();
        IPtr<PSysexChunk> chunk = IPtr<PSysexChunk>::adopt(new PSysexChunk);
        ASSERT_TRUE(chunk->appendMessage(reset, 0, int32_t(sizeof reset)));
        IPtr<PSysexChunk> copy = IPtr<PSysexChunk>::adopt(static_cast<PSysexChunk*>(chunk->clone()));
        ASSERT_EQ(copy->getBytesHolder(), chunk->getBytesHolder());
        IPtr<PSysexEvent> played;
        if (c.played)
            played = IPtr<PSysexEvent>::adopt(
                new PSysexEvent(chunk->getBytesHolder(), chunk->getBytes(), chunk->getLength(), 1.0));
        if (c.grows) {
            ASSERT_TRUE(chunk->appendByte(0x00));
            ASSERT_TRUE(copy->appendByte(0x01));
            EXPECT_EQ(chunk->getByte(int32_t(sizeof reset)), 0x00);
            EXPECT_EQ(copy->getByte(int32_t(sizeof reset)), 0x01);
        }
        if (c.copyGoesFirst)
            copy = nullptr;
        chunk = nullptr;
        copy = nullptr;
        if (played) {
            EXPECT_EQ(std::vector<uint8_t>(played->getBytes(), played->getBytes() + played->getByteCount()),
                      std::vector<uint8_t>(std::begin(reset), std::end(reset)));
            played = nullptr;
        }
        EXPECT_EQ(keptNow(), before);
    }
}

TEST(MMidiSysex, StoredBlocksAreJoinedAndABlockOfAnotherSizeIsRefused)
{
    const uint8_t first[] = {0xF0, 0x7E};
    const uint8_t second[] = {0x09, 0x01, 0xF7};
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setFloat("Start", 1.0);
    set->setInt("ChunkCounter", 2);
    set->setInt("ChunkSize0", 2);
    set->setBinary("Chunk0", first, 2, true);
    set->setInt("ChunkSize1", 3);
    set->setBinary("Chunk1", second, 3, true);
    IPtr<MMidiSysex> joined = IPtr<MMidiSysex>::adopt(new MMidiSysex);
    ASSERT_TRUE(joined->restore(*set));
    EXPECT_EQ(std::vector<uint8_t>(joined->getChunk()->getBytes(), joined->getChunk()->getBytes() + joined->getDataLength()),
              (std::vector<uint8_t>{0xF0, 0x7E, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(joined->getChannel(), 0xF0);

    // A counter far beyond the blocks stored ends with the last one.
    set->setInt("ChunkCounter", 100000000);
    IPtr<MMidiSysex> many = IPtr<MMidiSysex>::adopt(new MMidiSysex);
    ASSERT_TRUE(many->restore(*set));
    EXPECT_EQ(many->getDataLength(), 5);

    set->setInt("ChunkSize1", 300);
    IPtr<MMidiSysex> damaged = IPtr<MMidiSysex>::adopt(new MMidiSysex);
    EXPECT_FALSE(damaged->restore(*set));
}

bool readsAsSysex(const std::vector<uint8_t>& bytes)
{
    return bool(readBack<MMidiSysex, MEvent>(bytes, "MMidiSysex"));
}

TEST(MMidiSysex, EveryCutOfTheBinaryRecordAndANegativeCountAreRefused)
{
    IPtr<MMidiSysex> sysex = IPtr<MMidiSysex>::adopt(new MMidiSysex(kSysexBytes, 0, int32_t(sizeof kSysexBytes)));
    sysex->setStart(2.0);
    const std::vector<uint8_t> bytes = archived(sysex.get());
    ASSERT_TRUE(readsAsSysex(bytes));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readsAsSysex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut))));
    }
    // The two counts stand before the nine bytes at the record's end.
    std::vector<uint8_t> negative = bytes;
    const int32_t minusOne = -1;
    std::memcpy(negative.data() + negative.size() - sizeof kSysexBytes - 8, &minusOne, 4);
    EXPECT_FALSE(readsAsSysex(negative));
    std::vector<uint8_t> huge = bytes;
    const int32_t large = 0x7FFFFFFF;
    std::memcpy(huge.data() + huge.size() - sizeof kSysexBytes - 8, &large, 4);
    EXPECT_FALSE(readsAsSysex(huge));
}

TEST(MMidiChannelEvents, ThePlayerSendsEachMessageOnItsChannelAtItsStart)
{
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    IPtr<MRoot> root = projectWithMessages();
    list->addRoot(root.get());
    list->setActiveRoot(root.get());
    IPtr<MMidiPlayer> player = IPtr<MMidiPlayer>::adopt(new MMidiPlayer);
    MTrack* track = static_cast<MTrackEvent*>(root->getListNode()->eventAt(0))->getTrack();
    player->addClient(track);
    player->locate(0.0);
    player->collectUpTo(5.0);
    std::vector<IPtr<PEvent>> played;
    while (PEvent* event = track->takeDueEvent(10.0))
        played.push_back(IPtr<PEvent>::adopt(event));
    ASSERT_EQ(played.size(), std::size(kMessages) + 1);
    for (size_t i = 0; i < std::size(kMessages); ++i) {
        const Message& message = kMessages[i];
        SCOPED_TRACE(message.kind);
        auto* midi = static_cast<PMidiEvent*>(played[i].get());
        EXPECT_EQ(midi->getTime(), message.start);
        const MetaClass* record = ClassFactory::instance()->findByName(message.kind);
        IPtr<MMidiEvent> kind = IPtr<MMidiEvent>::adopt(static_cast<MMidiEvent*>(static_cast<MEvent*>(static_cast<CmObject*>(record->create()))));
        EXPECT_EQ(midi->getStatus(), kind->getStatus() | message.channel);
        EXPECT_EQ(midi->getData1(), message.data1);
        EXPECT_EQ(midi->getData2(), message.data2);
    }
    ASSERT_TRUE(played.back()->isA("PSysexEvent"));
    auto* sysex = static_cast<PSysexEvent*>(played.back().get());
    EXPECT_EQ(sysex->getTime(), 3.0);
    EXPECT_EQ(std::vector<uint8_t>(sysex->getBytes(), sysex->getBytes() + sysex->getByteCount()),
              std::vector<uint8_t>(std::begin(kSysexBytes), std::end(kSysexBytes)));
    player->removeClient(track);
    list->removeRoot(root.get());
    MProject::setInstance(nullptr);
}

} // namespace
} // namespace vorn
