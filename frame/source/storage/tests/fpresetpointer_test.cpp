// Tests of preset pointers, their registry's change delivery and replacement, and multi-presets.
#include "storage/fpresetpointer.h"

#include "base/updatehandler.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/attributetest.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Counts what it is told.
class Listener : public CmObject
{
public:
    // The message is not recorded, only who changed, in order and with repeats: two entries mean
    // two deliveries.
    void onChanged(CmObject* changedObject, int32_t message) override { told.push_back(changedObject); }
    // Bare pointers without references, so recording leaves the reference counts that the tests
    // check as they are.
    std::vector<CmObject*> told;
};

IPtr<Listener> newListener() { return IPtr<Listener>::adopt(new Listener); }
IPtr<CmString> newPreset(const char* text) { return IPtr<CmString>::adopt(new CmString(text)); }
// The owner is the one told when the preset changes; it may be null for a pointer whose changes
// interest nobody.
IPtr<FPresetPointer> newPointer(CmObject* preset, CmObject* owner)
{
    return IPtr<FPresetPointer>::adopt(new FPresetPointer(preset, owner));
}

// Gives each test an update hub of its own. The pointers are locals of the test bodies, so they
// are gone before TearDown takes that hub away; a pointer kept in the fixture would outlive it.
class PresetPointerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process-wide hub is made first, so that the one put back afterwards is the hub
        // later tests find.
        UpdateHandler::instance();
        previous_ = FObject::getUpdateHandler();
        // The old hub is taken out before the new one is made. No line here installs the new one,
        // so its construction has to.
        FObject::setUpdateHandler(nullptr);
        hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
    }
    void TearDown() override
    {
        // The test's hub goes first, then the earlier one is put back for the tests that follow.
        hub.reset();
        FObject::setUpdateHandler(previous_);
    }

    // True when somebody depends on the object (the delivery reaches someone).
    bool watched(CmObject* object) { return hub->triggerUpdates(object, 99) == kResultOk; }

    // The registry is one for the whole process and is not replaced per test as the hub is, so a
    // pointer left registered would be seen by later tests.
    FPresetPointerList& registry = FPresetPointerList::instance();
    IPtr<UpdateHandler> hub;

private:
    IUpdateHandler* previous_ = nullptr;
};

TEST_F(PresetPointerTest, RegistryDependsOnceOnAPresetWhilePointersUseIt)
{
    auto preset = newPreset("p");
    auto owner1 = newListener();
    auto owner2 = newListener();
    auto first = newPointer(preset.get(), owner1.get());
    auto second = newPointer(preset.get(), owner2.get());
    // One reference held by the test and one by each pointer; the registry's dependency adds none.
    EXPECT_EQ(preset->getRefCount(), 3);
    EXPECT_TRUE(registry.isRegistered(first.get()));
    preset->changed(kMsgChanged);
    // Each owner hears of the change once. With one dependency per pointer, instead of one per
    // preset, each would hear of it twice.
    EXPECT_EQ(owner1->told.size(), 1u);
    EXPECT_EQ(owner2->told.size(), 1u);

    // Dropping one of two pointers keeps the dependency alive: the next change still reaches
    // owner2, and only when the second pointer goes does nobody watch the preset.
    first = nullptr;
    preset->changed(kMsgChanged);
    EXPECT_EQ(owner1->told.size(), 1u);
    EXPECT_EQ(owner2->told.size(), 2u);
    second = nullptr;
    EXPECT_FALSE(watched(preset.get()));
    EXPECT_EQ(preset->getRefCount(), 1);
}

TEST_F(PresetPointerTest, ChangeReachesOnlyTheOwnersOfPointersAtThePreset)
{
    auto a = newPreset("a");
    auto b = newPreset("b");
    auto ownerA = newListener();
    auto ownerB = newListener();
    auto pointerA = newPointer(a.get(), ownerA.get());
    auto pointerB = newPointer(b.get(), ownerB.get());
    a->changed(kMsgChanged);
    // Comparing the whole vector shows that the owner was told once and that the sender it sees is
    // the preset, not the pointer or the registry.
    EXPECT_EQ(ownerA->told, std::vector<CmObject*>{a.get()});
    EXPECT_TRUE(ownerB->told.empty());
}

TEST_F(PresetPointerTest, SetPresetMovesTheDependencyAndNullUnregisters)
{
    auto a = newPreset("a");
    auto b = newPreset("b");
    auto pointer = newPointer(a.get(), nullptr);
    // A change of preset does three things together: it gives up the reference to "a", ends the
    // dependency on it and starts one on "b", while the pointer stays registered.
    pointer->setPreset(b.get());
    EXPECT_FALSE(watched(a.get()));
    EXPECT_TRUE(watched(b.get()));
    EXPECT_TRUE(registry.isRegistered(pointer.get()));
    EXPECT_EQ(a->getRefCount(), 1);
    // With null the pointer has nothing to follow, so it leaves the registry as well as the
    // preset.
    pointer->setPreset(nullptr);
    EXPECT_FALSE(registry.isRegistered(pointer.get()));
    EXPECT_FALSE(watched(b.get()));
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST_F(PresetPointerTest, CopyIsRegisteredOnItsOwn)
{
    auto preset = newPreset("p");
    auto owner = newListener();
    auto pointer = newPointer(preset.get(), owner.get());
    auto copy = IPtr<FPresetPointer>::adopt(static_cast<FPresetPointer*>(pointer->clone()));
    EXPECT_EQ(copy->getOwner(), owner.get());
    EXPECT_EQ(copy->getPreset(), preset.get());
    EXPECT_EQ(registry.countPointersAt(preset.get()), 2);
    // If the copy had relied on the original's registration, dropping the original would end the
    // watch on the preset.
    pointer = nullptr;
    EXPECT_TRUE(watched(preset.get()));
}

TEST_F(PresetPointerTest, ReplacePresetMovesEveryPointerAndSkipsTheExceptOwner)
{
    auto old = newPreset("old");
    auto replacement = newPreset("new");
    auto told = newListener();
    auto except = newListener();
    auto p1 = newPointer(old.get(), told.get());
    auto p2 = newPointer(old.get(), except.get());
    // The except owner limits the notice only, not the replacement: its pointer moves too, but it
    // is not told.
    registry.replacePreset(old.get(), replacement.get(), except.get());
    EXPECT_EQ(p1->getPreset(), replacement.get());
    EXPECT_EQ(p2->getPreset(), replacement.get());
    // The owner receives the new preset as the sender, not the one just replaced.
    EXPECT_EQ(told->told, std::vector<CmObject*>{replacement.get()});
    EXPECT_TRUE(except->told.empty());
    EXPECT_EQ(old->getRefCount(), 1);
    // The test's own reference and one from each moved pointer, while the old preset is back to
    // the test's alone.
    EXPECT_EQ(replacement->getRefCount(), 3);
    EXPECT_FALSE(watched(old.get()));
    // A real change now reaches the owner through the new preset, which shows that the dependency
    // moved along with the pointers.
    replacement->changed(kMsgChanged);
    EXPECT_EQ(told->told.size(), 2u);

    // Replacing by null unregisters both pointers and gives up their references, and tells no
    // owner: the count stays at 2.
    registry.replacePreset(replacement.get(), nullptr, nullptr);
    EXPECT_EQ(p1->getPreset(), nullptr);
    EXPECT_FALSE(registry.isRegistered(p1.get()));
    EXPECT_FALSE(registry.isRegistered(p2.get()));
    EXPECT_EQ(told->told.size(), 2u);
    EXPECT_EQ(replacement->getRefCount(), 1);
}

TEST_F(PresetPointerTest, PointerStoresAndRestoresItsPreset)
{
    auto preset = newPreset("p");
    auto pointer = newPointer(preset.get(), nullptr);
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(pointer->store(*set));
    auto read = IPtr<FPresetPointer>::adopt(new FPresetPointer);
    EXPECT_TRUE(read->restore(*set));
    // The very same object comes back, so within one set the preset is referred to and not copied.
    EXPECT_EQ(read->getPreset(), preset.get());
    EXPECT_TRUE(registry.isRegistered(read.get()));
    // A set without a preset is a valid state, not an error: restore answers true and the pointer
    // stays null.
    auto empty = IPtr<FAttributes>::adopt(new FAttributes);
    auto none = IPtr<FPresetPointer>::adopt(new FPresetPointer);
    EXPECT_TRUE(none->restore(*empty));
    EXPECT_EQ(none->getPreset(), nullptr);
}

TEST_F(PresetPointerTest, PointerWritesAndReadsItsPresetInAnArchive)
{
    auto preset = newPreset("archived");
    auto pointer = newPointer(preset.get(), nullptr);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(pointer->writePreset(writer));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<FPresetPointer>::adopt(new FPresetPointer);
    EXPECT_TRUE(read->readPreset(reader, "CmString"));
    // The archive holds bytes, so the preset comes back as a new object and is compared by its
    // text, not by address as in the attribute form.
    ASSERT_NE(read->getPreset(), nullptr);
    EXPECT_STREQ(static_cast<CmString*>(read->getPreset())->text8(), "archived");
}

IPtr<FMultiPreset> multiOf(std::initializer_list<CmString*> members)
{
    auto multi = IPtr<FMultiPreset>::adopt(new FMultiPreset);
    for (CmString* member : members) {
        // addPresetRef takes over a reference, while the caller's IPtr still holds its own, so
        // each member needs one more. Without it the member would be released once too often.
        member->addRef();
        multi->addPresetRef(member);
    }
    return multi;
}

TEST_F(PresetPointerTest, MultiPresetTakesOverMembersOfTheSameCount)
{
    auto a = newPreset("a"), b = newPreset("b"), c = newPreset("c");
    auto x = newPreset("x"), y = newPreset("y"), z = newPreset("z");
    auto source = multiOf({a.get(), b.get(), c.get()});
    auto target = multiOf({x.get(), y.get(), z.get()});
    auto shorter = multiOf({x.get(), y.get()});
    auto owner = newListener();
    auto user = newPointer(source.get(), owner.get());

    // Two members against three: the counts differ, so nothing is taken over and the owner hears
    // nothing.
    source->takeOver(shorter.get(), nullptr);
    EXPECT_EQ(source->getItem(0), a.get());
    EXPECT_TRUE(owner->told.empty());

    // The pointer's preset is a multi-preset, so its three members are replaced in place by the
    // target's. The owner is told once, with the source as sender, and not once per member.
    FPresetPointer::replaceEverywhere(*user, target.get(), nullptr);
    EXPECT_EQ(source->getItem(0), x.get());
    EXPECT_EQ(source->getItem(1), y.get());
    EXPECT_EQ(source->getItem(2), z.get());
    EXPECT_EQ(owner->told, std::vector<CmObject*>{source.get()});
    // The source gave up its reference to the member it lost, which leaves the test's own.
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(PresetPointerTest, TwoMemberChangesGiveOneDeferredUpdate)
{
    auto a = newPreset("a"), b = newPreset("b");
    auto multi = multiOf({a.get(), b.get()});
    auto observer = newListener();
    FObject::addDependent(static_cast<CmObject*>(multi.get()), observer.get());
    // Both changes are noted by the multi-preset without telling its observer. collectChanged
    // already lists the two members, but the single notice waits until the deferred updates are
    // triggered.
    a->changed(kMsgChanged);
    b->changed(kMsgChanged);
    auto collected = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    EXPECT_TRUE(multi->collectChanged(*collected));
    EXPECT_EQ(collected->count(), 2);
    EXPECT_TRUE(observer->told.empty());
    hub->triggerDeferedUpdates();
    EXPECT_EQ(observer->told.size(), 1u);
    auto after = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    // Once the update is delivered no changed member is left, so the same changes are not reported
    // again.
    EXPECT_FALSE(multi->collectChanged(*after));
    FObject::removeDependent(static_cast<CmObject*>(multi.get()), observer.get());
}

TEST_F(PresetPointerTest, CopyOfAMultiPresetHoldsClonesAndFollowsNothing)
{
    auto a = newPreset("a"), b = newPreset("b");
    auto multi = multiOf({a.get(), b.get()});
    auto copy = IPtr<FMultiPreset>::adopt(static_cast<FMultiPreset*>(multi->clone()));
    EXPECT_TRUE(copy->isCopy());
    ASSERT_EQ(copy->countItems(), 2);
    // The members are new objects equal to the originals, so the copy compares equal without
    // sharing anything.
    EXPECT_NE(copy->getItem(0), a.get());
    EXPECT_TRUE(copy->getItem(0)->isEqual(a.get()));
    EXPECT_TRUE(copy->isEqual(multi.get()));
    // The original notes this change, but the copy does not follow the members it was cloned from
    // and has nothing to collect.
    a->changed(kMsgChanged);
    auto collected = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    EXPECT_FALSE(copy->collectChanged(*collected));
    // The change above left the original an update to deliver; it is sent while the objects still
    // exist.
    hub->triggerDeferedUpdates();
}

TEST_F(PresetPointerTest, MultiPresetFormsRoundTripAndNeedIsCopy)
{
    auto a = newPreset("a"), b = newPreset("b");
    auto multi = multiOf({a.get(), b.get()});
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_TRUE(multi->store(*set));
    auto restored = IPtr<FMultiPreset>::adopt(new FMultiPreset);
    EXPECT_TRUE(restored->restore(*set));
    EXPECT_EQ(restored->countItems(), 2);
    // The attribute form refers to the members themselves, so the same object is expected here;
    // the archive form below makes new ones, which are compared by text.
    EXPECT_EQ(restored->getItem(1), b.get());
    // "IsCopy" tells how the members are to be taken, so a set without it is refused, not read as
    // an empty multi-preset.
    auto noFlag = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(IPtr<FMultiPreset>::adopt(new FMultiPreset)->restore(*noFlag));

    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(multi.get()));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("FMultiPreset"));
    ASSERT_NE(read, nullptr);
    auto* readMulti = static_cast<FMultiPreset*>(read.get());
    EXPECT_FALSE(readMulti->isCopy());
    ASSERT_EQ(readMulti->countItems(), 2);
    EXPECT_STREQ(static_cast<CmString*>(readMulti->getItem(0))->text8(), "a");
    EXPECT_TRUE(readMulti->isEqual(multi.get()));
}

// A member stored as a copy of a class this program does not know is passed over; the members
// stored after it are restored, in both the copying and the referring form.
TEST_F(PresetPointerTest, MultiPresetRestorePassesOverAMemberThatCannotBeMade)
{
    for (const int copy : {1, 0}) {
        SCOPED_TRACE(copy ? "copies" : "references");
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(set->setInt("IsCopy", copy));
        ASSERT_TRUE(test::addStoredTextsAroundAnUnknownClass(*set, "Objects"));
        auto restored = IPtr<FMultiPreset>::adopt(new FMultiPreset);
        EXPECT_TRUE(restored->restore(*set));
        // The unknown member leaves no gap: the text stored third moves up to index 1.
        ASSERT_EQ(restored->countItems(), 2);
        EXPECT_STREQ(static_cast<CmString*>(restored->getItem(0))->text8(), "first");
        EXPECT_STREQ(static_cast<CmString*>(restored->getItem(1))->text8(), "third");
    }
}

TEST_F(PresetPointerTest, ReplaceItemTellsTheDependentsAtOnce)
{
    auto a = newPreset("a"), b = newPreset("b");
    auto multi = multiOf({a.get()});
    auto observer = newListener();
    FObject::addDependent(static_cast<CmObject*>(multi.get()), observer.get());
    // As with addPresetRef, the multi-preset takes over the reference it is handed.
    b->addRef();
    multi->replaceItem(0, b.get());
    EXPECT_EQ(multi->getItem(0), b.get());
    // No deferred update is triggered in this test, so the notice must have come from replaceItem
    // itself, unlike the one for a changed member.
    EXPECT_EQ(observer->told.size(), 1u);
    EXPECT_EQ(a->getRefCount(), 1);
    FObject::removeDependent(static_cast<CmObject*>(multi.get()), observer.get());
}

} // namespace
} // namespace vorn
