// Tests of the value base: the plain two-state value, change announcements, the edit protocol
// with its observers and plug-in targets, the parameter interface, texts and storage.
#include "gui/values/uvalue.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "collect/fattributes.h"
#include "collect/tests/streamprobe.h"
#include "gui/tests/activityrecorder.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using valuetest::flushChanges;
using valuetest::make;
using valuetest::textOf;
using valuetest::Recorder;
using valuetest::RecordingController;

// Counts what the process-wide observers hear.
struct Observers : UValueEditListener
{
    // The listener is set for the whole process, so the destructor has to clear it. Otherwise an
    // edit in a later test would call into a destroyed object.
    Observers() { UValue::setEditListener(this); }
    ~Observers() override { UValue::setEditListener(nullptr); }
    void valueEdited(UValue*) override { ++listened; }
    int listened = 0;
    // Hears edits by a way separate from the listener above, so it also records values that are
    // hidden from the listener.
    hooktest::ActivityRecorder activity;
};

// An outside object that takes a value's texts over: "<n>" for any integer, and parses "one".
class Representation : public FObject, public IStringRepresentation
{
public:
    // The representation interface is answered first, and FObject gets whatever remains.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IStringRepresentation>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // Both bases declare the reference calls. Sending them to FObject keeps one count for the
    // object, whichever interface a caller holds.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // Builds the text from the integer. Asking the value for its text here would lead back to this
    // method, as the value gets its texts from it.
    tresult toString(IValue2* value, IString* result) override
    {
        String text;
        text.printf8("<%d>", value->getInt());
        result->setText16(text.text16());
        return kResultOk;
    }
    // The result decides who handles the text. kResultOk means that the value has been set here,
    // and kResultFalse leaves the parsing to the value, so "one" ends here while "7" is read as a
    // number.
    tresult fromString(IValue2* value, const char16_t* text) override
    {
        if (ConstString(text).compare(ConstString(u"one")) != 0)
            return kResultFalse;
        value->editInt(1);
        return kResultOk;
    }
};

// A plug-in's side: records changes and gestures of its values.
class PlugSide : public FObject, public IValueChangeTarget, public IValueEditTarget
{
public:
    // setPlugTarget() is handed just the change interface. The edit interface for gestures can be
    // reached from it through this query.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IValueChangeTarget>(this, iid, obj) || answerInterface<IValueEditTarget>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // As there are two interfaces beside FObject, the count must be shared here too.
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }
    // The tag goes into the text, so a test can see which tag the value passed on.
    void valueChanged(IValue2* value, int32_t tag) override { events.push_back("changed " + std::to_string(tag)); }
    void beginEdit(IValue2*) override { events.push_back("begin"); }
    void endEdit(IValue2*) override { events.push_back("end"); }
    // Changes and gestures share one list, so a comparison also checks their order.
    std::vector<std::string> events;
};

// The plain value has two states and a fixed range. Setting 5 stores 1, not 5, and a new maximum
// of 10 has no effect.
TEST(UValue, PlainValueKeepsAnyNonZeroAsOn)
{
    auto value = make(new UValue);
    // A new value has exactly the bits 0x200 and 0x001 set. The whole word is compared, so another
    // default flag would fail here.
    EXPECT_EQ(value->getFlags(), 0x201u);
    EXPECT_EQ(textOf(*value), u"Off");
    value->setInt(5);
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(textOf(*value), u"On");
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    value->setMax(10);
    EXPECT_EQ(value->getMax(), 1);
}

// Text that differs from "On" turns the value off instead of being ignored. That is why "on" takes
// it from 1 to 0.
TEST(UValue, FromStringComparesTheOnTextExactly)
{
    auto value = make(new UValue);
    value->setInt(1);
    value->fromString(u"on");
    EXPECT_EQ(value->getInt(), 0);
    value->fromString(u"On");
    EXPECT_EQ(value->getInt(), 1);
}

// The fraction is cut, not rounded, so 0.99 still gives 0 and the full 1.0 is needed for 1.
TEST(UValue, PlainNormalizedSetterTruncates)
{
    auto value = make(new UValue);
    value->setNormalized(0.99f);
    EXPECT_EQ(value->getInt(), 0);
    value->setNormalized(1.0f);
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<IValue2*>(value.get())->getNormalized(), 1.0f);
}

// Changes are collected until a flush. Three different integers in a row lead to one call, and a
// dependent that reads the value then finds the last one, 3.
TEST(UValue, ChangesReachDependentsOncePerFlush)
{
    auto value = make(new UIntValue(0, 100));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setInt(1);
    value->setInt(2);
    value->setInt(3);
    EXPECT_EQ(recorder->changes, 0);
    flushChanges();
    EXPECT_EQ(recorder->changes, 1);
    // The integer is 3 already, so nothing is queued and the second flush brings no call.
    value->setInt(3);
    flushChanges();
    EXPECT_EQ(recorder->changes, 1);
}

// Immediate mode makes the call inside setInt(), so the count is 1 without a flush.
TEST(UValue, ImmediateValueAnnouncesAtOnce)
{
    auto value = make(new UIntValue(0, 100));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    value->setInt(4);
    EXPECT_EQ(recorder->changes, 1);
}

// Suspending drops announcements and does not save them up. The integer becomes 7 all the same,
// but dependents do not learn of it when notification returns, and first hear of the change to 8.
TEST(UValue, SuspendedValueChangesWithoutAnnouncing)
{
    auto value = make(new UIntValue(0, 100));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    value->setNotify(false);
    value->setInt(7);
    EXPECT_EQ(value->getInt(), 7);
    value->setNotify(true);
    EXPECT_EQ(recorder->changes, 0);
    value->setInt(8);
    EXPECT_EQ(recorder->changes, 1);
}

TEST(UValue, SilentValueSpeaksOnceADependentIsAddedThroughIt)
{
    auto value = make(new UIntValue(0, 100));
    auto recorder = make(new Recorder);
    value->setImmediate(true);
    value->setFlagBits(UValue::kSilentUntilDependent, true);
    // Registering through FObject goes past the value's own addDependent(). The flag therefore
    // stays set, and the recorder hears nothing although it is registered.
    FObject::addDependent(static_cast<IDependent*>(value.get()), recorder);
    value->setInt(1);
    EXPECT_EQ(recorder->changes, 0);
    // The value's own method clears the flag before the next change.
    value->addDependent(recorder);
    EXPECT_FALSE(value->hasFlag(UValue::kSilentUntilDependent));
    value->setInt(2);
    // The recorder has now been registered by both ways, so more than one call is accepted.
    EXPECT_GE(recorder->changes, 1);
}

// Formatting some other number must not disturb the value. The text is "55" while the integer
// stays 0 and no change is queued for the flush.
TEST(UValue, FormatIntLeavesNoAnnouncementBehind)
{
    auto value = make(new UIntValue(0, 100));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    String text;
    value->formatInt(55, text);
    flushChanges();
    EXPECT_EQ(std::u16string(text.text16()), u"55");
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_EQ(recorder->changes, 0);
    // Were this flag still set, later changes would go unheard.
    EXPECT_FALSE(value->hasFlag(UValue::kNotifySuspended));
}

TEST(UValue, DestructionTellsDependentsAtOnce)
{
    // The recorder stands outside the block so that it outlives the value and can be told of its
    // end.
    auto recorder = make(new Recorder);
    {
        auto value = make(new UIntValue(0, 10));
        value->addDependent(recorder);
        // This change is still waiting when the value is destroyed. Dependents hear of the
        // destruction without a flush, and the flush afterwards must not deliver a change of a
        // value that is gone.
        value->setInt(3);
    }
    EXPECT_EQ(recorder->destroyed, 1);
    flushChanges();
    EXPECT_EQ(recorder->changes, 0);
}

// One edit goes to three places: the process-wide listener, the activity recorder and the value's
// controller, which gets the tag 17.
TEST(UValue, EditsReachObserversAndControllerWithTheTag)
{
    Observers observers;
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 10));
    value->setController(controller, 17, false);
    value->editInt(4);
    EXPECT_EQ(value->getInt(), 4);
    ASSERT_EQ(controller->edits.size(), 1u);
    EXPECT_EQ(controller->edits[0], 17);
    EXPECT_EQ(observers.listened, 1);
    ASSERT_EQ(observers.activity.edited.size(), 1u);
    // The recorder keeps IValue pointers. With several bases that address can differ from the one
    // of the UValue, so the cast goes through IValue2 to reach the same base.
    EXPECT_EQ(observers.activity.edited[0], static_cast<IValue*>(static_cast<IValue2*>(value.get())));

    // The flag shuts out the listener alone. Its count stays at 1, while the activity recorder and
    // the controller both go to 2.
    value->setFlagBits(UValue::kHiddenFromListener, true);
    value->editInt(5);
    EXPECT_EQ(observers.listened, 1);
    EXPECT_EQ(observers.activity.edited.size(), 2u);
    EXPECT_EQ(controller->edits.size(), 2u);
}

// An automatable value brackets its gesture with reports. beginEdit(), editInt() and endEdit()
// make one each, so the controller counts three.
TEST(UValue, GestureOfAnAutomatableValueIsReportedAtBothEnds)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 10));
    value->setController(controller, 3, false);
    value->setAutomatable(true);
    value->beginEdit();
    EXPECT_TRUE(value->isEditing());
    value->editInt(2);
    value->endEdit(true);
    EXPECT_FALSE(value->isEditing());
    EXPECT_EQ(controller->edits.size(), 3u);
    // The controller did not ask for edit messages through kWantsEditMessages, so the bracket
    // arrives as edits and not as messages.
    EXPECT_TRUE(controller->messages.empty());
}

// Without automation the two ends are silent, and the one editInt() makes the one report.
TEST(UValue, GestureOfAPlainValueReportsOnlyItsEdits)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 10));
    value->setController(controller, 3, false);
    value->beginEdit();
    value->editInt(2);
    value->endEdit(true);
    EXPECT_EQ(controller->edits.size(), 1u);

    // With this flag the end of a gesture reports even if nothing was edited in between, which
    // raises the count from 1 to 2.
    value->setFlagBits(UValue::kEditAtGestureEnd, true);
    value->beginEdit();
    value->endEdit(true);
    EXPECT_EQ(controller->edits.size(), 2u);
}

// The failure shows in the report of the gesture's end, not in that of its start. The flag is
// cleared afterwards, so it cannot mark a later gesture as failed.
TEST(UValue, FailedGestureMarksOnlyItsFinalReport)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 10));
    value->setController(controller, 1, false);
    value->setAutomatable(true);
    value->beginEdit();
    value->endEdit(false);
    ASSERT_EQ(controller->failedFlags.size(), 2u);
    EXPECT_FALSE(controller->failedFlags[0]);
    EXPECT_TRUE(controller->failedFlags[1]);
    EXPECT_FALSE(value->hasFlag(UValue::kGestureFailed));
}

TEST(UValue, ControllerAskingForEditMessagesGetsThem)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 10));
    value->setController(controller, 1, false);
    value->setFlagBits(UValue::kWantsEditMessages, true);
    value->setAutomatable(true);
    // Through the parameter interface true begins a gesture and false ends it. The cast picks that
    // interface.
    static_cast<IValue2*>(value.get())->setEditGesture(true);
    static_cast<IValue2*>(value.get())->setEditGesture(false);
    EXPECT_EQ(controller->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    // The messages come in addition to the reports: an automatable value still makes one at each
    // end, so an empty gesture gives two edits.
    EXPECT_EQ(controller->edits.size(), 2u);
}

// The value may hold the only reference to its owned controller: setting that controller again
// with another tag must not free it, whichever ownership the call names.
TEST(UValue, SettingItsOwnedControllerAgainKeepsIt)
{
    // False hands over no reference with the call, true hands over one. Both have to end with the
    // value holding exactly one.
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        PlugSide* side = new PlugSide;
        auto value = make(new UIntValue(0, 10));
        // The value makes an adapter for the plug side and sets it as its own controller, so the
        // adapter's count is 1.
        static_cast<IValue2*>(value.get())->setPlugTarget(static_cast<IValueChangeTarget*>(side), 9);
        CmObject* adapter = value->getControllerObject();
        ASSERT_NE(adapter, nullptr);
        ASSERT_EQ(adapter->getRefCount(), 1);
        // A call that names the controller as owned takes a reference over, so the test adds one
        // to give away. The count goes from 1 to 2 and back to 1.
        if (owned)
            adapter->addRef();
        // Releasing the old controller first would free it when the value holds the last
        // reference, and the new controller is the same object.
        value->setController(adapter, 4, owned);
        ASSERT_EQ(value->getControllerObject(), adapter);
        EXPECT_EQ(adapter->getRefCount(), 1);
        EXPECT_TRUE(value->hasFlag(UValue::kControllerOwned));
        EXPECT_EQ(value->getTag(), 4);
        value->editInt(3);
        // The event carries the tag 4, which shows that the new tag is in use in place of 9.
        EXPECT_EQ(side->events, (std::vector<std::string>{"changed 4"}));
        // Removing the target frees the adapter, and with it the adapter's hold on the plug side.
        // What remains is the one reference from the creation.
        static_cast<IValue2*>(value.get())->setPlugTarget(nullptr, 0);
        EXPECT_EQ(side->getRefCount(), 1);
        side->release();
    }
}

// An automatable value reports both ends of a gesture to an ordinary controller as edits. Here
// they arrive as begin and end alone, and just the real edit appears as a change.
TEST(UValue, PlugTargetHearsGesturesButNoReportOfTheirEnds)
{
    PlugSide* side = new PlugSide;
    auto value = make(new UIntValue(0, 10));
    value->setAutomatable(true);
    static_cast<IValue2*>(value.get())->setPlugTarget(static_cast<IValueChangeTarget*>(side), 9);
    ASSERT_TRUE(value->getControllerObject());
    EXPECT_TRUE(value->getControllerObject()->isTypeOf("UPlugTarget", true));
    EXPECT_TRUE(value->hasFlag(UValue::kWantsEditMessages | UValue::kControllerOwned));
    value->beginEdit();
    value->editInt(3);
    value->endEdit(true);
    EXPECT_EQ(side->events, (std::vector<std::string>{"begin", "changed 9", "end"}));
    // A null target takes the adapter away, so the value is left without a controller.
    static_cast<IValue2*>(value.get())->setPlugTarget(nullptr, 0);
    EXPECT_EQ(value->getControllerObject(), nullptr);
    side->release();
}

TEST(UValue, SizedGetStringAnswersTheNeededSizeWithoutBuffer)
{
    auto value = make(new UValue);
    IValue2* parameter = value.get();
    int32_t size = 0;
    parameter->getString(nullptr, size);
    // "Off" has three characters, and the terminating zero makes four. A null buffer is used to
    // ask for this size.
    EXPECT_EQ(size, 4);
    // The buffer is filled beforehand, so that a missing terminator would show in the text.
    char16_t buffer[3] = {u'x', u'x', u'x'};
    // Three units hold two characters and the terminator, so the text is cut to "Of".
    size = 3;
    parameter->getString(buffer, size);
    EXPECT_EQ(std::u16string(buffer), u"Of");
    char16_t big[128];
    parameter->getString(big);
    EXPECT_EQ(std::u16string(big), u"Off");
}

// The last argument decides whether the controller is told. With false the value still changes to
// 12, and the controller is still attached for the edit that follows.
TEST(UValue, SetStringWithoutTellingTheControllerKeepsItAttached)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntValue(0, 100));
    value->setController(controller, 2, false);
    value->setString(u"12", false);
    EXPECT_EQ(value->getInt(), 12);
    EXPECT_TRUE(controller->edits.empty());
    EXPECT_EQ(value->getControllerObject(), controller.get());
    value->setString(u"13", true);
    EXPECT_EQ(controller->edits.size(), 1u);
    // A null text is ignored, so the value stays at 13.
    value->setString(nullptr, true);
    EXPECT_EQ(value->getInt(), 13);
}

TEST(UValue, RepresentationTakesTextsOver)
{
    auto value = make(new UIntValue(0, 10));
    Representation* representation = new Representation;
    value->setRepresentation(representation);
    // The value holds its own reference, so the test can give up the one from the creation.
    representation->release();
    value->setInt(3);
    EXPECT_EQ(textOf(*value), u"<3>");
    value->fromString(u"one");
    EXPECT_EQ(value->getInt(), 1);
    // The representation refuses this text, and the value then parses it as usual.
    value->fromString(u"7");
    EXPECT_EQ(value->getInt(), 7);
    // Without a representation the value writes its own text again, "7" instead of "<7>".
    value->setRepresentation(nullptr);
    EXPECT_EQ(textOf(*value), u"7");
}

// The range from 0 to 9 holds ten numbers, so wrapping moves an integer by multiples of ten until
// it fits. Stepping up from 9 gives 0.
TEST(UValue, WrappingIntegerWrapsOverTheRange)
{
    auto value = make(new UIntValue(0, 9));
    value->setWrapping(true);
    value->setInt(9);
    value->increment();
    EXPECT_EQ(value->getInt(), 0);
    const struct
    {
        // 25 gives 5 and -1 gives 9. For INT32_MIN, -2147483648 leaves a remainder of -8, and ten
        // more is 2. INT32_MAX ends in 7 and gives 7.
        int32_t in;
        int32_t out;
    } cases[] = {{-1, 9}, {25, 5}, {10, 0}, {-11, 9}, {4, 4}, {INT32_MIN, 2}, {INT32_MAX, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(value->constrain(c.in), c.out) << c.in;
    // The setter wraps in the same way as constrain(), instead of stopping at the minimum.
    value->setInt(-1);
    EXPECT_EQ(value->getInt(), 9);
}

// The request is dropped without an error, and the parameter interface gives the same answer for
// its flag type 16.
TEST(UValue, PlainValueIgnoresWrapping)
{
    auto value = make(new UValue);
    value->setWrapping(true);
    EXPECT_FALSE(value->isWrapping());
    EXPECT_FALSE(static_cast<IValue2*>(value.get())->getFlag(16));
}

// The interface numbers its flags in its own way: 1 is automatable, 2 is kFlagType2 and 16 is
// wrapping. Setting an unknown type such as 4 is ignored, and reading it gives false.
TEST(UValue, FlagTypesOfTheParameterInterface)
{
    auto value = make(new UIntValue(0, 1));
    IValue2* parameter = value.get();
    parameter->setFlag(1, true);
    parameter->setFlag(2, true);
    parameter->setFlag(16, true);
    parameter->setFlag(4, true);
    EXPECT_TRUE(value->isAutomatable());
    EXPECT_TRUE(value->hasFlag(UValue::kFlagType2));
    EXPECT_TRUE(value->isWrapping());
    EXPECT_FALSE(parameter->getFlag(4));
    // Types 1 and 2 are both set, yet 3 answers false, so the argument is one type and not a mask
    // of several.
    EXPECT_FALSE(parameter->getFlag(3));
}

// A new value is enabled, so enabling it again announces nothing. Disabling it is a change and
// reaches the dependent.
TEST(UValue, EnableAnnouncesOnlyAChange)
{
    auto value = make(new UIntValue(0, 1));
    auto recorder = make(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    value->enable(true);
    EXPECT_EQ(recorder->changes, 0);
    value->setEnabled(false);
    EXPECT_FALSE(value->isEnabled());
    EXPECT_EQ(recorder->changes, 1);
}

TEST(UValue, StoresAndRestoresItsIntegerAndRange)
{
    auto value = make(new UIntValue(-5, 50));
    value->setInt(20);
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(value->store(*attributes));
    // The copy starts with the range 0 to 1. The stored range has to be in place before the
    // integer is set, or 20 would be cut to 1.
    auto copy = make(new UIntValue(0, 1));
    ASSERT_TRUE(copy->restore(*attributes));
    EXPECT_EQ(copy->getMin(), -5);
    EXPECT_EQ(copy->getMax(), 50);
    EXPECT_EQ(copy->getInt(), 20);
}

TEST(UValue, BinaryFormIsTheIntegerAndRefusesAShortStream)
{
    auto value = make(new UIntValue(0, 1000));
    value->setInt(321);
    IPtr<FMemoryStream> stream = newMemoryStream();
    {
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(value->writeBinary(writer));
    }
    stream->rewind();
    // The binary form carries no range, so the reading value is made with the same one.
    auto copy = make(new UIntValue(0, 1000));
    {
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        ASSERT_TRUE(copy->readBinary(reader));
    }
    EXPECT_EQ(copy->getInt(), 321);
    // The stream is at its end, so this read fails. The value keeps 321 and is not set to a
    // default.
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    EXPECT_FALSE(copy->readBinary(reader));
    EXPECT_EQ(copy->getInt(), 321);
}

// Going back to the default counts as an edit. A plain value reports it once, and an automatable
// one adds the two ends of a gesture, so the count goes from 1 to 1 + 3 = 4.
TEST(UValue, ResetToDefaultIsBracketedWhenAutomatable)
{
    auto controller = make(new RecordingController);
    auto value = make(new UIntDefValue(0, 10, 4));
    value->setController(controller, 1, false);
    value->setInt(8);
    EXPECT_TRUE(value->resetToDefault());
    EXPECT_EQ(value->getInt(), 4);
    EXPECT_EQ(controller->edits.size(), 1u);
    value->setAutomatable(true);
    value->setInt(8);
    EXPECT_TRUE(value->resetToDefault());
    EXPECT_EQ(controller->edits.size(), 4u);
    // This class has no default to return to, so the call answers false.
    auto plain = make(new UIntValue(0, 10));
    EXPECT_FALSE(plain->resetToDefault());
}

// A stored name is enough to make a value again, provided that the class record and className()
// agree. A mismatch in one of these names fails here.
TEST(UValue, ClassRecordsMakeValuesByNameAndByIdentifier)
{
    const char* names[] = {"UValue", "UIntValue", "UIntDefValue", "UFloatValue", "UFloatDefValue",
                           "UStringValue", "UStringListValue", "URecentStringListValue", "URationalValue",
                           "USecondsValue", "UDateValue", "UColorValue", "UBitmapValue", "UMenuValue", "GCommandValue"};
    for (const char* name : names) {
        FUnknown* made = ClassFactory::instance()->createInstanceByName(name);
        ASSERT_NE(made, nullptr) << name;
        CmObject* object = toCmObject(made);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->className(), name);
        EXPECT_TRUE(object->isTypeOf("UValue", true));
        // The factory hands over a reference that the test has to release.
        made->release();
    }
    // This identifier makes an integer value with a maximum of 1 that steps by units.
    const FUID stepped = FUID::fromInts(0x037B1E33, 0xF3644539, 0x92F209B8, 0x2602C80B);
    FUnknown* made = ClassFactory::instance()->createInstance(stepped.data());
    ASSERT_NE(made, nullptr);
    // The pointer keeps a reference of its own, so the release at the end gives up just the one
    // from the factory.
    IPtr<IValue2> parameter = vorn::queryInterface<IValue2>(made);
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->getKind(), 1);
    EXPECT_EQ(parameter->getMax(), 1);
    UValue* value = static_cast<UValue*>(toCmObject(made));
    EXPECT_TRUE(value->isStepByUnit());
    made->release();
}

} // namespace

} // namespace vorn
