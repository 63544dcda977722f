// Tests of the controllers: value lookup by tag and name, access by tag, bulk store and restore
// into defaults sections and attribute sets, controller lists with paths and broadcasts, and the
// value linker.
#include "gui/values/uvaluecontainer.h"

#include "collect/fattributes.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using valuetest::flushChanges;
using valuetest::make;
using valuetest::RecordingController;

// Lookup by tag goes in the order of adding and stops at the first match. The second value is
// still in the container and can be reached by its index, but setInt(7, 4) leaves it at 0.
TEST(UValueContainer, FirstValueOfATagWins)
{
    auto container = make(new UValueContainer);
    UValue* first = container->newIntValue(0, 10, nullptr, 7, "first");
    UValue* second = container->newIntValue(0, 10, nullptr, 7, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(container->findValue(7), first);
    container->setInt(7, 4);
    EXPECT_EQ(first->getInt(), 4);
    EXPECT_EQ(second->getInt(), 0);
    EXPECT_STREQ(container->getNameOfTag(7), "first");
    EXPECT_EQ(container->findValue(8), nullptr);
    // An unknown tag reads as 0, which a real value may also hold. findValue() has to be asked to
    // tell the two apart.
    EXPECT_EQ(container->getInt(8), 0);
    EXPECT_EQ(container->countValues(), 2);
    EXPECT_EQ(container->indexOfValue(second), 1);
}

// The whole name has to match, so neither another case nor the beginning "Gai" finds the value.
TEST(UValueContainer, NamesCompareExactlyAndEmptyNamesAreNeverFound)
{
    auto container = make(new UValueContainer);
    UValue* gain = container->newIntValue(0, 10, nullptr, 1, "Gain");
    // An empty name counts as no name. Such a value can be reached by tag or index, and asking for
    // its name gives null instead of an empty string.
    UValue* nameless = container->newValue(nullptr, 2, "");
    EXPECT_EQ(container->getValueByName("Gain"), gain);
    EXPECT_EQ(container->getValueByName("gain"), nullptr);
    EXPECT_EQ(container->getValueByName("Gai"), nullptr);
    EXPECT_EQ(container->getValueByName(""), nullptr);
    EXPECT_EQ(container->getNameAt(1), nullptr);
    EXPECT_EQ(container->getNameOf(nameless), nullptr);
    EXPECT_STREQ(container->getNameOf(gain), "Gain");
    EXPECT_EQ(static_cast<IController*>(container.get())->getValue("Gain"), gain);
}

TEST(UValueContainer, EditsReachTheControllerWithTheirTag)
{
    auto controller = make(new RecordingController);
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, controller, 11, "a");
    // This value has no controller. An edit still changes it to 1 but is reported to nobody.
    container->newValue(nullptr, 12, "b");
    container->editInt(11, 3);
    container->editInt(12, 1);
    // Setting is not editing: the value becomes 5, and the controller's list keeps its single
    // entry.
    container->setInt(11, 5);
    EXPECT_EQ(controller->edits, (std::vector<int32_t>{11}));
    EXPECT_EQ(container->getInt(12), 1);
}

// A value does not keep its controller alive, so the container has to detach itself from its
// values before it goes. It does so only where it is the controller itself.
TEST(UValueContainer, AValueThatOutlivesItsContainerNoLongerReportsToIt)
{
    auto recorder = make(new RecordingController);
    for (const bool removeFirst : {false, true}) {
        SCOPED_TRACE(removeFirst);
        auto container = make(new UValueContainer);
        // The pointer holds a reference beside the container's, so the value lives on after the
        // container.
        IPtr<UValue> own(container->newIntValue(0, 10, container.get(), 5, "own"));
        IPtr<UValue> foreign(container->newIntValue(0, 10, recorder.get(), 6, "foreign"));
        // There are two ways to part: the values are removed first, or they are still inside when
        // the container is destroyed. Both must leave the value detached.
        if (removeFirst)
            container->removeAllValues();
        container.reset();
        EXPECT_EQ(own->getControllerObject(), nullptr);
        // Detaching clears the controller but not the tag.
        EXPECT_EQ(own->getTag(), 5);
        // If the old controller were still set, this edit would call into a destroyed container.
        own->editInt(3);
        EXPECT_EQ(own->getInt(), 3);
        EXPECT_EQ(foreign->getControllerObject(), recorder.get()) << "another controller stays";
        foreign->editInt(4);
    }
    // The foreign value makes one edit in each of the two passes.
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{6, 6}));
}

// A value other than 0 goes to 0, and 0 goes to 1. Neither the earlier 5 nor the maximum 10 comes
// back.
TEST(UValueContainer, ToggleGoesToZeroOrOne)
{
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, nullptr, 1, "v");
    container->setInt(1, 5);
    container->toggleValue(1);
    EXPECT_EQ(container->getInt(1), 0);
    container->toggleValue(1);
    EXPECT_EQ(container->getInt(1), 1);
    container->toggleValueByName("v");
    EXPECT_EQ(container->getIntByName("v"), 0);
}

TEST(UValueContainer, TypedAccessOnlyOnTheRightClass)
{
    auto container = make(new UValueContainer);
    container->newFloatValue(0.0f, 2.0f, nullptr, 1, "f");
    container->newStringValue(nullptr, 2, "s");
    container->newIntValue(0, 10, nullptr, 3, "i");
    container->setFloat(1, 1.5f);
    // The integer value ignores the float and does not convert it: it would otherwise hold 1
    // instead of 0. Reading it as a float gives 0.0.
    container->setFloat(3, 1.5f);
    EXPECT_FLOAT_EQ(container->getFloat(1), 1.5f);
    EXPECT_EQ(container->getFloat(3), 0.0f);
    EXPECT_EQ(container->getInt(3), 0);
    container->setString(2, ConstString("text"));
    container->setString(3, ConstString("text"));
    String text;
    container->getValueText(2, text);
    EXPECT_EQ(std::u16string(text.text16()), u"text");
    container->setStringByName("s", ConstString("other"));
    container->getValueTextByName("s", text);
    EXPECT_EQ(std::u16string(text.text16()), u"other");
    container->setFloatByName("f", 0.25f);
    EXPECT_FLOAT_EQ(container->getFloatByName("f"), 0.25f);
}

// False changes the value without telling the controller. The call without that argument reports
// the change as an edit.
TEST(UValueContainer, TextWithoutTellingTheControllerReachesOnlyDependents)
{
    auto controller = make(new RecordingController);
    auto container = make(new UValueContainer);
    UValue* value = container->newIntValue(0, 100, controller, 4, "n");
    container->setValueTextNotify(4, u"40", false);
    EXPECT_EQ(value->getInt(), 40);
    EXPECT_TRUE(controller->edits.empty());
    // The trailing plus sign makes the number an addition to the current integer: 40 + 10 = 50.
    container->setValueText(4, u"10+");
    EXPECT_EQ(value->getInt(), 50);
    EXPECT_EQ(controller->edits.size(), 1u);
}

TEST(UValueContainer, EnableAllAndByTag)
{
    auto container = make(new UValueContainer);
    container->newValue(nullptr, 1, "a");
    container->newValue(nullptr, 2, "b");
    container->enableAll(false);
    EXPECT_FALSE(container->isValueEnabled(1));
    EXPECT_FALSE(container->isValueEnabledByName("b"));
    // Enabling by tag lifts the general setting for this one value.
    container->enableValue(2, true);
    EXPECT_TRUE(container->isValueEnabled(2));
    // An unknown tag counts as disabled, so false does not prove that there is such a value.
    EXPECT_FALSE(container->isValueEnabled(99));
}

// The integer value rounds, unlike the plain two-state value: 0.45 of the range 0 to 10 is 4.5 and
// becomes 5. Reading it back gives 5 / 10 = 0.5, not the 0.45 that was set.
TEST(UValueContainer, NormalizedAccessByTag)
{
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, nullptr, 1, "a");
    container->setNormalized(1, 0.45);
    EXPECT_EQ(container->getInt(1), 5);
    EXPECT_FLOAT_EQ(container->getNormalized(1), 0.5f);
}

// A section of the pool of its own, removed afterwards.
class ContainerDefaults : public ::testing::Test
{
protected:
    // The pool outlives the tests, so a section left behind would bring its keys into the next
    // one.
    void TearDown() override { FDefaultPool::instance().removeSection(kSection, 0); }
    static constexpr const char* kSection = "ValueContainerTest";
};

TEST_F(ContainerDefaults, StoreWritesTextsFloatsAndIndexes)
{
    auto container = make(new UValueContainer);
    container->newStringValue(nullptr, 1, "name")->setString(ConstString("Bass"));
    container->newFloatDefValue(0.0f, 1.0f, 0.5f, nullptr, 2, "level")->setFloat(0.75f);
    const char* texts[] = {"a", "b", "c", nullptr};
    // The list is stored as the index of its selected entry, 2, and not as the text "c". A change
    // in the order of the entries would therefore change what a stored choice means.
    UValue* choice = container->addValue(new UStringListValue(texts), nullptr, 3, "choice");
    choice->setInt(2);
    // Names serve as keys, so a value without one is left out. The check at the end makes sure
    // that no empty key was written.
    container->newValue(nullptr, 4, "");
    ASSERT_TRUE(container->storeToSection(kSection));
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::u16string(section->getString("name")), u"Bass");
    double level = 0.0;
    EXPECT_TRUE(section->getFloatChecked("level", level));
    EXPECT_DOUBLE_EQ(level, 0.75);
    EXPECT_EQ(section->getInt("choice"), 2);
    EXPECT_FALSE(section->hasKey(""));
}

// Restoring goes by the names of the values. One whose key is absent keeps its integer and makes
// no report, while the others report like edits, in the order of the container.
TEST_F(ContainerDefaults, RestoreChangesOnlyTheStoredValuesAsEdits)
{
    // True makes the section if it is not there, since TearDown() has removed the one of an
    // earlier test.
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, true);
    ASSERT_NE(section, nullptr);
    // The value's range ends at 10, so the stored 50 is cut to 10 when it is restored.
    section->setInt("count", 50);
    section->setString("name", u"Lead");
    auto controller = make(new RecordingController);
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, controller, 1, "count");
    container->newStringValue(controller, 2, "name");
    container->newIntValue(0, 10, controller, 3, "missing")->setInt(6);
    ASSERT_TRUE(container->restoreFromSection(kSection));
    EXPECT_EQ(container->getInt(1), 10);
    String text;
    container->getValueText(2, text);
    EXPECT_EQ(std::u16string(text.text16()), u"Lead");
    EXPECT_EQ(container->getInt(3), 6);
    EXPECT_EQ(controller->edits, (std::vector<int32_t>{1, 2}));
}

TEST_F(ContainerDefaults, SingleValuesUnderTheirOwnKey)
{
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, true);
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, nullptr, 1, "v")->setInt(3);
    // The third argument takes the place of the value's name as the key.
    EXPECT_TRUE(container->storeValue("v", section, "Other Key"));
    EXPECT_EQ(section->getInt("Other Key"), 3);
    // A failed store answers false in three cases: an unknown name, a null name and an empty key.
    EXPECT_FALSE(container->storeValue("unknown", section, nullptr));
    EXPECT_FALSE(container->storeValue(nullptr, section, nullptr));
    EXPECT_FALSE(container->storeValue("v", section, ""));
    // The integer is cleared first, so the 3 checked below can come from the section alone.
    container->setInt(1, 0);
    EXPECT_TRUE(container->restoreValue("v", section, "Other Key"));
    EXPECT_EQ(container->getInt(1), 3);
    // Nothing was stored under "v" itself, so there is nothing to restore.
    EXPECT_FALSE(container->restoreValue("v", section, nullptr));
}

TEST(UValueContainer, AttributesRoundTrip)
{
    auto container = make(new UValueContainer);
    container->newStringValue(nullptr, 1, "s")->setString(ConstString(u"\u00e9t\u00e9"));
    container->newFloatValue(0.0f, 10.0f, nullptr, 2, "f")->setFloat(2.5f);
    container->newIntValue(-10, 10, nullptr, 3, "i")->setInt(-4);
    auto attributes = make(new FAttributes);
    ASSERT_TRUE(container->storeToAttributes(attributes));
    // The clone has the same names and tags, which lets it find the stored attributes.
    auto copy = IPtr<CmObject>::adopt(container->clone());
    UValueContainer* other = static_cast<UValueContainer*>(copy.get());
    // The three values are changed first. Without this the clone would pass the checks with the
    // contents it was made with.
    other->setInt(3, 0);
    other->setFloat(2, 0.0f);
    other->setString(1, ConstString(""));
    ASSERT_TRUE(other->restoreFromAttributes(attributes));
    String text;
    other->getValueText(1, text);
    EXPECT_EQ(std::u16string(text.text16()), u"\u00e9t\u00e9");
    EXPECT_FLOAT_EQ(other->getFloat(2), 2.5f);
    EXPECT_EQ(other->getInt(3), -4);
    // Different addresses show that the clone has values of its own. With shared ones, clearing
    // the clone would also have changed the original.
    EXPECT_NE(other->valueAt(0), container->valueAt(0));
}

// Values controlled by the container itself must be turned over to the copy when it is cloned. A
// foreign controller is kept, as it serves both.
TEST(UValueContainer, ACopyControlsTheCopiesOfItsOwnValues)
{
    auto recorder = make(new RecordingController);
    auto container = make(new UValueContainer);
    container->newIntValue(0, 10, container.get(), 5, "own");
    container->newIntValue(0, 10, recorder.get(), 6, "foreign");
    auto copy = IPtr<CmObject>::adopt(container->clone());
    UValueContainer* other = static_cast<UValueContainer*>(copy.get());
    ASSERT_NE(other->findValue(5), nullptr);
    EXPECT_EQ(other->findValue(5)->getControllerObject(), copy.get());
    EXPECT_EQ(container->findValue(5)->getControllerObject(), static_cast<CmObject*>(container.get()));
    EXPECT_EQ(other->findValue(6)->getControllerObject(), recorder.get());
    // The original goes before the edits, so a copied value that still pointed at it would call a
    // destroyed controller.
    container.reset();
    other->editInt(5, 2);
    other->editInt(6, 3);
    EXPECT_EQ(other->getInt(5), 2);
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{6}));
}

// getParameter() adds a reference that the caller has to release, as the count of before + 1
// shows. An unknown name gives null and nothing to release.
TEST(UValueContainer, HostControllerAnswersARetainedParameter)
{
    auto container = make(new UValueContainer);
    UValue* value = container->newIntValue(0, 10, nullptr, 1, "p");
    IPtr<IHostController> host = vorn::queryInterface<IHostController>(static_cast<CmObject*>(container.get()));
    ASSERT_TRUE(host);
    const int32_t before = value->getRefCount();
    IValue2* parameter = host->getParameter("p");
    ASSERT_EQ(parameter, static_cast<IValue2*>(value));
    EXPECT_EQ(value->getRefCount(), before + 1);
    parameter->release();
    EXPECT_EQ(host->getParameter("none"), nullptr);
}

// Answers its sub-controllers by name, as a derived list does.
class NamedList : public FControllerList
{
public:
    // This is the step by which a path finds its first part: the list has to answer its own
    // entries as sub-controllers.
    IController* getSubController(const char* name) override { return findControllerByEntry(name); }
    IController* findControllerByEntry(const char* name)
    {
        // Names are compared in full and in order of the entries. The index stays below the count,
        // because nameAt() gives null outside it and a string cannot be made from null.
        for (int32_t i = 0; i < countControllers(); ++i) {
            if (std::string(nameAt(i)) == name)
                return controllerAt(i);
        }
        return nullptr;
    }
};

// A controller with one named child.
class Parent : public FController
{
public:
    // The child is kept as a plain pointer without a reference, so whoever makes a Parent has to
    // keep the child alive longer.
    explicit Parent(IController* child) : child_(child) {}
    IController* getSubController(const char* name) override
    {
        return std::string(name) == "child" ? child_ : nullptr;
    }

private:
    IController* child_;
};

// The name "outer.child" has two possible meanings here: the entry with just that name, or the
// child of the entry "outer". The setting decides which is found.
TEST(FControllerList, PathsResolveThroughSubControllersOnlyWhenAsked)
{
    auto child = make(new FController);
    auto parent = make(new Parent(child->asController()));
    auto literal = make(new FController);
    auto list = make(new NamedList);
    list->addController("outer", parent->asController());
    list->addController("outer.child", literal->asController());
    // Resolving is off, so the dot is an ordinary character and the entry with the full name is
    // found.
    EXPECT_EQ(list->findController("outer.child"), literal->asController());
    list->setResolvePaths(true);
    // The same name is now split at the dot. The parent's child comes before the entry that bears
    // the whole name.
    EXPECT_EQ(list->findController("outer.child"), child->asController());
    // Two dots enclose an empty step, which is skipped, so the path leads to the same child.
    EXPECT_EQ(list->findController("outer..child"), child->asController());
    EXPECT_EQ(list->findController("outer.nothing"), nullptr);
    EXPECT_EQ(list->findController(""), nullptr);
    EXPECT_EQ(list->findController(nullptr), nullptr);
    EXPECT_EQ(list->findController("Outer"), nullptr);
}

TEST(FControllerList, FallsBackToTheWholePathWhenAStepFails)
{
    auto literal = make(new FController);
    auto list = make(new NamedList);
    list->setResolvePaths(true);
    // There is no entry "a", so the first step fails. The lookup then tries the whole path as one
    // name and finds this entry.
    list->addController("a.b", literal->asController());
    EXPECT_EQ(list->findController("a.b"), literal->asController());
}

// Sends a second message through the list while it handles the first.
class Relay : public RecordingController
{
public:
    FControllerList* list = nullptr;
    // The value -1 marks that no inner message has been sent. The list's answer replaces it.
    int64_t inner = -1;
    int64_t notify(FMessage* message) override
    {
        // The condition lets the relay send once. Without it, a list that passed the inner message
        // on would bring it back here without end.
        if (list && inner == -1) {
            FMessage again("Inner");
            inner = list->notify(&again);
        }
        return RecordingController::notify(message);
    }
};

// An answer of 1 ends the broadcast and becomes its result. An answer of 2 is remembered while the
// controllers behind it are still asked, and is returned if no 1 follows.
TEST(FControllerList, BroadcastStopsAtTheFirstOneAndRemembersTwo)
{
    auto weak = make(new RecordingController);
    weak->answer = 2;
    auto strong = make(new RecordingController);
    strong->answer = 1;
    auto last = make(new RecordingController);
    auto list = make(new FControllerList);
    list->addController("weak", weak->asController());
    list->addController("last", last->asController());
    FMessage message("Test");
    EXPECT_EQ(list->notify(&message), 2);
    list->addController("strong", strong->asController());
    // The temporary pointer is gone after this statement, so the list's own reference keeps the
    // controller alive.
    list->addController("after", make(new RecordingController)->asController());
    // The order is weak, last, strong, after. The 2 from "weak" gives way to the 1 from "strong".
    EXPECT_EQ(list->notify(&message), 1);
    // "last" stands in front of "strong", so it heard both broadcasts.
    EXPECT_EQ(last->messages.size(), 2u);
    EXPECT_EQ(list->countControllers(), 4);
    // The entries behind the removed one move up, so "last" is now at index 0. Names and
    // controllers outside the range are null.
    list->removeController(weak->asController());
    EXPECT_STREQ(list->nameAt(0), "last");
    EXPECT_EQ(list->controllerAt(9), nullptr);
    EXPECT_EQ(list->nameAt(-1), nullptr);
}

// Takes itself out of the list while it handles a message, then records the message.
class Leaver : public RecordingController
{
public:
    FControllerList* list = nullptr;
    int64_t notify(FMessage* message) override
    {
        // Removal comes first on purpose: the rest of the method still uses the object, although
        // the list has just dropped its reference.
        list->removeController(asController());
        return RecordingController::notify(message);
    }
};

TEST(FControllerList, AControllerMayLeaveTheListWhileItHandlesAMessage)
{
    auto list = make(new FControllerList);
    auto* leaver = new Leaver;
    leaver->list = list.get();
    leaver->answer = 2;
    list->addController("leaver", leaver->asController());
    // The list now holds the only reference, so the broadcast has to keep the controller alive
    // until its notify() returns.
    leaver->release();
    auto after = make(new RecordingController);
    list->addController("after", after->asController());
    FMessage message("Bye");
    // The 2 still counts, although the controller that gave it has left the list.
    EXPECT_EQ(list->notify(&message), 2);
    EXPECT_EQ(list->countControllers(), 1);
    // The removal moves this entry from index 1 to 0. A loop that simply went on to index 1 would
    // miss it.
    EXPECT_EQ(after->messages, (std::vector<std::string>{"Bye"})) << "the next one is not skipped";
}

// A broadcast started from within another is not passed on and answers 0. The relay therefore
// records "Outer" alone, and its own 1 still becomes the result of the outer call.
TEST(FControllerList, ReentryGetsZero)
{
    auto relay = make(new Relay);
    auto list = make(new FControllerList);
    relay->list = list;
    relay->answer = 1;
    list->addController("relay", relay->asController());
    FMessage message("Outer");
    EXPECT_EQ(list->notify(&message), 1);
    EXPECT_EQ(relay->inner, 0);
    EXPECT_EQ(relay->messages, (std::vector<std::string>{"Outer"}));
}

// The list adds one reference, and its clone adds another for its own entry. Both are given back
// at the end of the block.
TEST(FControllerList, EntriesRetainTheirControllers)
{
    auto controller = make(new FController);
    const int32_t before = controller->getRefCount();
    {
        auto list = make(new FControllerList);
        list->addController("c", controller->asController());
        EXPECT_EQ(controller->getRefCount(), before + 1);
        auto copy = IPtr<CmObject>::adopt(list->clone());
        EXPECT_EQ(controller->getRefCount(), before + 2);
    }
    EXPECT_EQ(controller->getRefCount(), before);
}

// The list passes the question on to its entries and answers true once one of them does. An entry
// that does not know the condition does no harm.
TEST(FControllerList, ConditionHoldsWhenAnyEntryAnswersIt)
{
    class Answering : public FController
    {
    public:
        bool testCondition(const char* name) override { return std::string(name) == "yes"; }
    };
    auto list = make(new FControllerList);
    list->addController("plain", make(new FController)->asController());
    EXPECT_FALSE(list->testCondition("yes"));
    list->addController("answering", make(new Answering)->asController());
    EXPECT_TRUE(list->testCondition("yes"));
    EXPECT_FALSE(list->testCondition("no"));
    // None of the entries has values, so the lookup gives null.
    EXPECT_EQ(list->getValue("anything"), nullptr);
}

// The linker passes on the position within the range, not the integer. The master at 5 of 0 to 10
// is at 0.5, which makes 50 in the range 0 to 100 and 0.5 in the range 0 to 1.
TEST(UValueLinker, LinkedValuesFollowTheMasterAsEdits)
{
    auto controller = make(new RecordingController);
    auto master = make(new UIntValue(0, 10));
    auto first = make(new UIntValue(0, 100));
    auto second = make(new UFloatValue(0.0f, 1.0f));
    first->setController(controller, 1, false);
    second->setController(controller, 2, false);
    auto linker = make(new UValueLinker);
    linker->addLinkedValue(first);
    linker->addLinkedValue(second);
    // This value is linked already and is not added at the end again. Otherwise the last edit
    // would carry the tag 1 instead of 2.
    linker->addLinkedValue(first);
    linker->setMaster(master);
    master->setInt(5);
    // The linker hears of the master like other dependents, so nothing moves before the flush.
    flushChanges();
    EXPECT_EQ(first->getInt(), 50);
    EXPECT_FLOAT_EQ(second->getFloat(), 0.5f);
    EXPECT_FALSE(controller->edits.empty());
    EXPECT_EQ(controller->edits.back(), 2);
}

// The linker does not keep its master alive. It has to forget the pointer when the master is
// destroyed, or propagate() would read a value that is gone.
TEST(UValueLinker, DestroyedMasterLeavesTheLinkerWithout)
{
    auto linked = make(new UIntValue(0, 10));
    auto linker = make(new UValueLinker);
    linker->addLinkedValue(linked);
    {
        auto master = make(new UIntValue(0, 10));
        linker->setMaster(master);
        EXPECT_EQ(linker->getMaster(), master.get());
    }
    EXPECT_EQ(linker->getMaster(), nullptr);
    linked->setInt(3);
    // Without a master this does nothing, so the linked value stays at 3.
    linker->propagate();
    flushChanges();
    EXPECT_EQ(linked->getInt(), 3);
}

// The group marks the values whose state it really changed, and undo() goes by these marks.
TEST(UValueGroupSwitch, UndoRestoresOnlyWhatTheSwitchChanged)
{
    auto container = make(new UValueContainer);
    container->newValue(nullptr, 1, "a");
    // This value is disabled before the switch, so switching off changes nothing and leaves it
    // unmarked. Undo must not enable it.
    container->newValue(nullptr, 2, "b")->enable(false);
    container->newValue(nullptr, 3, "c");
    UValueGroupSwitch group;
    group.addValues(*container);
    EXPECT_EQ(group.countValues(), 3);
    group.switchTo(false);
    EXPECT_FALSE(container->isValueEnabled(1));
    EXPECT_FALSE(container->isValueEnabled(3));
    EXPECT_TRUE(group.isMarked(0));
    EXPECT_FALSE(group.isMarked(1));
    group.undo();
    EXPECT_TRUE(container->isValueEnabled(1));
    EXPECT_FALSE(container->isValueEnabled(2));
    EXPECT_TRUE(container->isValueEnabled(3));
    // Undo clears the marks as well, so a second undo would find nothing to restore.
    EXPECT_FALSE(group.isMarked(0));
}

} // namespace

} // namespace vorn
