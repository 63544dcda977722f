// Tests of the preset list value: numbering over sub-lists, texts and range with hooks, loading
// into the target and following it, storing (new, overwrite, read-only, attribute snapshots, a
// file that cannot be written), removing, renaming, and the presets menu.
#include "gui/values/upresetlistvalue.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/umenu.h"
#include "storage/fnpath.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace key = dialogtest::key;

// A target with one number: equal when the numbers are, stored as "Level".
class Patch : public CmObject
{
public:
    explicit Patch(int32_t level = 0) : level(level) {}
    // A null or an object of another type fails the cast and answers false. The value finds the
    // index of a target by such a comparison, not by address, so a separate Patch of level 30
    // matches the preset of level 30.
    bool isEqual(const CmObject* other) const override
    {
        const auto* patch = dynamic_cast<const Patch*>(other);
        return patch && patch->level == level;
    }
    // Only the level is copied. A clone of a patch that refuses to store itself starts with
    // failStore false.
    CmObject* clone() const override { return new Patch(level); }
    bool store(FAttributes& attributes) const override
    {
        // Refusing before the first write leaves the attributes exactly as they were handed in.
        if (failStore)
            return false;
        attributes.setInt("Level", level);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        // The key has to be the one store() writes, or a stored snapshot would not bring its level
        // back.
        level = int32_t(attributes.getIntValue("Level"));
        return true;
    }
    const char* className() const override { return "Patch"; }

    int32_t level;
    bool failStore = false;
};

// Counts the changes a value reports and leaves a value that goes.
class ChangeCounter : public CmObject
{
public:
    // The destroyed message is handled first and returns, so the end of a value is not counted as
    // a change. Taking the pair out of the hub here is what lets the check in TearDown pass.
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (message == kMsgDestroyed) {
            FObject::removeDependent(changedObject, this);
            return;
        }
        ++changes;
    }
    int32_t changes = 0;
};

// Names the preset to store without asking.
class FixedName : public IPresetNameCallback
{
public:
    // Only the pointer is kept, so the text must outlive this object. Literals do; the test that
    // passes c_str() of a string keeps that string for the whole pass of its loop.
    explicit FixedName(const char16_t* name) : name_(name) {}
    bool getName(CmObject* target, String& name) override
    {
        // The target plays no part, and the answer true means a name was given, so the store goes
        // on without opening the name dialog.
        name = String(name_);
        return true;
    }

private:
    const char16_t* name_;
};

// Seen through a value, the fixture's presets are 0 "Soft" (level 10), 1 "Loud" (20, the read-only
// one), 2 without a name (30), 3 "Kick" (40) and 4 "Snare" (50), the last two in the sub-list
// "Drums". The levels differ, so a level read from a target tells which preset was loaded, and a
// target of level 0 matches none of them.
class PresetListValue : public dialogtest::DialogTest
{
protected:
    PresetListValue()
    {
        list = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Patches")));
        addPatch(*list, 10, u"Soft", true);
        addPatch(*list, 20, u"Loud", false);
        // The empty name is deliberate test data: the value has to make up a text for it from the
        // index, "Preset 3" for index 2.
        addPatch(*list, 30, u"", true);
        FPresetList* drums = list->addSubList(u"Drums");
        addPatch(*drums, 40, u"Kick", true);
        addPatch(*drums, 50, u"Snare", true);
    }
    // The values made here are gone by now: a pair of a freed value and the counter left in the
    // hub would call the freed counter from a later object at the value's address.
    void TearDown() override
    {
        EXPECT_FALSE(UpdateHandler::instance()->isRegistered(counter.get()));
        dialogtest::DialogTest::TearDown();
    }
    static void addPatch(FPresetList& into, int32_t level, const char16_t* name, bool modifiable)
    {
        // The place -1 appends, so the order of the calls is the order of the indices.
        into.addPreset(new Patch(level), name, modifiable, -1);
    }
    // Makes the list a folder list on the folder "Patches" of the temporary folder; answers the
    // folder's path.
    IPtr<FNPath> useFolderList(const TempFolder& temp)
    {
        temp.makeFolder("Patches");
        IPtr<FNPath> folder = temp.folder("Patches");
        // The list is given a raw pointer while the IPtr goes back to the caller, and each side
        // needs a reference of its own. Without this one, both would rely on the same reference.
        folder->addRef();
        // This replaces the fixture's list, so counts start at 0 and the first preset stored gets
        // index 0. Call it before makeValue, which passes on whatever list is current; a value
        // made earlier would still work on the old one.
        list = IPtr<FPresetList>::adopt(new FFilePresetList(folder.get(), "Patches"));
        return folder;
    }
    // A value on a folder list in the temporary folder that has stored the target as "Snap".
    IPtr<UPresetListValue> storeSnapInFolder(const TempFolder& temp, Patch* target)
    {
        // The folder list has to be in place before the value is made. The path answered is not
        // needed here, as the list was given its own reference.
        useFolderList(temp);
        IPtr<UPresetListValue> value = makeValue(target);
        FixedName name(u"Snap");
        value->setNameCallback(&name);
        EXPECT_TRUE(value->storePreset(nullptr));
        // The name is a local of this function, so its callback must be taken out before the value
        // is returned. From then on, storing through the value asks with dialogs again, which the
        // callers count on when they queue their answers.
        value->setNameCallback(nullptr);
        return value;
    }
    IPtr<UPresetListValue> makeValue(CmObject* target, int32_t mode = 2)
    {
        IPtr<UPresetListValue> value = IPtr<UPresetListValue>::adopt(new UPresetListValue(target, list.get(), mode));
        // Changes have to be reported within the call that makes them, because the tests read the
        // counter right after it.
        value->setImmediate(true);
        // The counter joins after construction, so an index found by the constructor is not among
        // the changes it counts through this call.
        value->addDependent(counter.get());
        return value;
    }
    static std::string text(UValue& value)
    {
        String out;
        value.toString(out);
        return out.text8();
    }
    static std::string nameAt(FPresetList& list, int32_t index)
    {
        // A null name is turned into a visible word, so no String is built from null and a failed
        // comparison prints something readable.
        const char16_t* name = list.getPresetName(index);
        return name ? String(name).text8() : std::string("<none>");
    }
    void answerNextDialog(uint8_t virtualKey)
    {
        // One dialog uses up two queued steps, an empty one and then the key. Queue them before
        // the call that opens the dialog, since that call returns only with the outcome. Two
        // dialogs in a row take two calls of this, in the order in which the dialogs appear.
        then([] {});
        then([this, virtualKey] { display().typeKey(virtualKey); });
    }

    IPtr<FPresetList> list;
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter);
};

// The list's own presets come first, so "Drums" starts at offset 3. With five presets the range
// runs from -1, for no preset, to 4.
TEST_F(PresetListValue, PresetsAreNumberedBreadthFirstWithTheirTexts)
{
    IPtr<UPresetListValue> value = makeValue(nullptr);
    EXPECT_EQ(value->countPresets(), 5);
    EXPECT_EQ(value->getListOffset(list.get()), 0);
    EXPECT_EQ(value->getListOffset(list->getSubList(0)), 3);
    EXPECT_EQ(value->getMin(), -1);
    EXPECT_EQ(value->getMax(), 4);
    const struct
    {
        int32_t index;
        const char* text;
    } cases[] = {{-1, "-"}, {0, "Soft"}, {2, "Preset 3"}, {3, "Drums - Kick"}, {4, "Drums - Snare"}};
    for (const auto& c : cases) {
        // While not live, the value takes an index without loading anything, so the text can be
        // checked without a target. A preset of a sub-list carries the name of its list in front:
        // index 3 less the offset 3 is the first of "Drums", shown as "Drums - Kick".
        value->setLive(false);
        value->setInt(c.index);
        EXPECT_EQ(text(*value), c.text) << c.index;
    }
    FPresetList* found = nullptr;
    int32_t inList = -1;
    // Index 5 is one past the last preset and is refused. Index 4 less the offset 3 of "Drums"
    // gives place 1 in that sub-list.
    EXPECT_FALSE(value->locatePreset(5, found, inList));
    ASSERT_TRUE(value->locatePreset(4, found, inList));
    EXPECT_EQ(found, list->getSubList(0));
    EXPECT_EQ(inList, 1);
}

TEST_F(PresetListValue, AHookAddsASeparatorAndItsActionsAfterThePresets)
{
    IPtr<UPresetListValue> value = makeValue(nullptr);
    value->addHook(new UPresetControllerHook(value.get(), false));
    // The last preset is 4, and the hook adds four entries behind it: 5 is the separator, 6 saves,
    // 7 removes and 8 renames.
    EXPECT_EQ(value->getMax(), 8);
    const char* const texts[] = {"~-~", "Save Preset", "Remove Preset", "Rename Preset"};
    for (int32_t n = 0; n < 4; ++n) {
        value->setLive(false);
        value->setInt(5 + n);
        EXPECT_EQ(text(*value), texts[n]) << n;
    }
    // Index 1 is put in while not live, so nothing is loaded. Live has to be on again for the next
    // call, because a value that is not live just keeps the number 5, as the loop above shows.
    value->setLive(false);
    value->setInt(1);
    value->setLive(true);
    value->setInt(5);
    EXPECT_EQ(value->getInt(), 1) << "the separator does nothing";
}

// A copy shares the hooks: once the value a hook acts on is gone, the copy's hook actions do
// nothing (the hook has no value).
TEST_F(PresetListValue, AHookOfACopyActsOnNoValueOnceItsValueIsGone)
{
    IPtr<UPresetListValue> value = makeValue(nullptr);
    auto* hook = new UPresetControllerHook(value.get(), false);
    value->addHook(hook);
    // This keeps the hook reachable for the direct call at the end of the test, whichever value
    // still holds it by then.
    IPtr<UPresetControllerHook> held(hook);
    value->setLive(false);
    // "Soft" is selected because it can be removed. With no preset selected, the removal below
    // would fail anyway and the test would prove nothing.
    value->setInt(0);
    value->setLive(true);
    auto copy = IPtr<UPresetListValue>::adopt(static_cast<UPresetListValue*>(value->clone()));
    // Letting go of the value must happen after the copy is made and before the copy is used, so
    // that the hook they share is left without the value it was made for.
    value = nullptr;
    // Index 7 is the action Remove Preset: presets end at 4, 5 is the separator and 6 saves.
    copy->setInt(7);
    EXPECT_EQ(list->countPresets(), 3) << "no preset was removed";
    EXPECT_FALSE(held->doAction(1, nullptr, nullptr));
}

TEST_F(PresetListValue, ChoosingAPresetLoadsACopyIntoTheTargetAndReportsOnce)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(0));
    IPtr<UPresetListValue> value = makeValue(target.get());
    EXPECT_EQ(value->getInt(), -1);
    value->setInt(1);
    EXPECT_EQ(value->getInt(), 1);
    // The object is asked of the value and not taken from the local pointer, because in this mode
    // choosing a preset gives the value a copy of the preset's object as its target.
    auto* loaded = static_cast<Patch*>(value->getTarget());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->level, 20);
    EXPECT_NE(loaded, list->getPresetObject(1)) << "a copy, not the preset itself";
    EXPECT_EQ(counter->changes, 1);

    // The level is changed without a call of changed(), so the value is not told and stays at
    // index 1. The next setInt therefore names the index it already has, and must load all the
    // same.
    loaded->level = 99;
    value->setInt(1);
    EXPECT_EQ(static_cast<Patch*>(value->getTarget())->level, 20) << "the same index loads again";
    EXPECT_EQ(counter->changes, 1) << "without a reported change";
}

TEST_F(PresetListValue, TheIndexFollowsTheTargetAndANotLiveValueOnlyStores)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(30));
    IPtr<UPresetListValue> value = makeValue(target.get());
    EXPECT_EQ(value->getInt(), 2) << "found at construction";
    target->level = 10;
    // Assigning the field tells nobody, so the message is sent by hand; it is what makes the value
    // look for a matching preset again.
    target->changed(kMsgChanged);
    EXPECT_EQ(value->getInt(), 0);
    // Level 40 is that of "Kick" in the sub-list, which has index 3. The search behind the
    // following does not enter sub-lists, so the answer is -1.
    target->level = 40;
    target->changed(kMsgChanged);
    EXPECT_EQ(value->getInt(), -1) << "only the list's own presets count";

    value->setLive(false);
    EXPECT_EQ(value->getMin(), 0);
    // The number 77 lies far beyond the five presets and is kept as given: while not live, the
    // index is neither checked against the list nor used to load.
    value->setInt(77);
    EXPECT_EQ(value->getInt(), 77);
    EXPECT_EQ(target->level, 40) << "nothing loaded";
}

TEST_F(PresetListValue, APresetWithoutAnObjectIsReportedAndDeselected)
{
    // Appended to the list's own presets, this one gets index 3 and pushes "Drums" back to offset
    // 4.
    list->addPreset(nullptr, u"Broken", true, -1);
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(0));
    IPtr<UPresetListValue> value = makeValue(target.get());
    // The key for the alert is queued first, because setInt shows the alert before it returns.
    answerNextDialog(key::kReturn);
    value->setInt(3);
    EXPECT_EQ(value->getInt(), -1);
    EXPECT_FALSE(display().exhausted) << "the alert was shown and answered";
}

// A provider that takes every preset handed to it, or refuses each, and counts them.
class Provider : public IPresetStorage
{
public:
    explicit Provider(bool takes) : takes(takes) {}
    CmObject* createPresetObject(CmObject*) override { return new Patch(0); }
    bool applyPresetObject(CmObject*, CmObject* object) override
    {
        // Only a real object counts, so handed equal to 1 proves that the preset's object reached
        // the provider exactly once.
        handed += object ? 1 : 0;
        return takes;
    }

    bool takes;
    int32_t handed = 0;
};

// A preset its provider refuses (a damaged one) is reported and deselected as one without an
// object is: the menu shows none chosen and the user knows the choice did nothing. One it takes
// stays chosen, without a word.
TEST_F(PresetListValue, APresetTheProviderRefusesIsReportedAndDeselected)
{
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "taken" : "refused");
        // Declared before the value, the provider is destroyed after it, so the value's plain
        // pointer stays good for its whole life.
        Provider provider(takes);
        IPtr<UPresetListValue> value = IPtr<UPresetListValue>::adopt(new UPresetListValue(nullptr, list.get(), &provider));
        value->setImmediate(true);
        std::string told;
        // Steps are queued only for the refusal. In the pass where the preset is taken, an
        // unexpected alert would find no step to answer it and be caught by the check of
        // exhausted.
        if (!takes) {
            then([] {});
            then([this, &told] { told = answerAlert(display()); });
        }
        value->setInt(1);
        EXPECT_EQ(provider.handed, 1);
        EXPECT_EQ(value->getInt(), takes ? 1 : -1);
        EXPECT_EQ(told, takes ? "" : "Preset is invalid!");
        EXPECT_TRUE(display().steps.empty()) << "the alert was shown";
        EXPECT_FALSE(display().exhausted) << "no alert was left unanswered";
        // Steps left over from a failed pass must not answer dialogs of the next one.
        display().steps.clear();
    }
}

TEST_F(PresetListValue, StoringUnderANewNameAppendsAndSelectsIt)
{
    // Level 77 belongs to no preset, so the value starts at -1 and the index 3 at the end can only
    // come from the store.
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(77));
    IPtr<UPresetListValue> value = makeValue(target.get());
    FixedName name(u"Bright");
    value->setNameCallback(&name);
    ASSERT_TRUE(value->storePreset(nullptr));
    EXPECT_EQ(list->countPresets(), 4);
    EXPECT_EQ(nameAt(*list, 3), "Bright");
    EXPECT_EQ(static_cast<Patch*>(list->getPresetObject(3))->level, 77);
    EXPECT_NE(list->getPresetObject(3), target.get()) << "a copy is stored";
    // The new preset goes behind the list's own three, before the sub-list, so it takes index 3
    // and "Kick" moves on to 4.
    EXPECT_EQ(value->getInt(), 3);
}

TEST_F(PresetListValue, StoringUnderAnExistingNameAsksAsThePresetAllows)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(66));
    IPtr<UPresetListValue> value = makeValue(target.get());

    // The typed name is that of the modifiable "Soft": Overwrite replaces it in its place.
    then([] {});
    // The name dialog takes three steps here, an empty one, the typed name and Return. The two
    // steps queued after them answer the question whether to overwrite.
    then([this] { display().typeText("Soft"); });
    then([this] { display().typeKey(key::kReturn); });
    answerNextDialog(key::kReturn);
    ASSERT_TRUE(value->storePreset(nullptr));
    // An overwrite changes neither the count nor the order: level 66 now sits at index 0, where 10
    // was.
    EXPECT_EQ(list->countPresets(), 3);
    EXPECT_EQ(nameAt(*list, 0), "Soft");
    EXPECT_EQ(static_cast<Patch*>(list->getPresetObject(0))->level, 66);
    EXPECT_EQ(value->getInt(), 0);

    // The read-only "Loud" with a name callback simply fails.
    FixedName loud(u"Loud");
    // With a callback no dialog may open, so no steps are queued for this store; a question would
    // show as exhausted at the end.
    value->setNameCallback(&loud);
    EXPECT_FALSE(value->storePreset(nullptr));
    EXPECT_EQ(static_cast<Patch*>(list->getPresetObject(1))->level, 20);
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PresetListValue, AttributeSnapshotsAreStoredAndRestoredAndAFailedStoreKeepsTheOld)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(5));
    // In this mode the list keeps an FAttributes written by the target's store() instead of a
    // clone of the target, and loading hands it to restore().
    IPtr<UPresetListValue> value = makeValue(target.get(), UPresetListValue::kAttributeMode);
    FixedName name(u"Snap");
    value->setNameCallback(&name);
    ASSERT_TRUE(value->storePreset(nullptr));
    const int32_t stored = value->getInt();
    ASSERT_EQ(stored, 3);
    EXPECT_TRUE(list->getPresetObject(3)->isTypeOf("FAttributes", true));

    target->level = 8;
    // The detour over index 0 makes the return to the snapshot a real change of choice. The level
    // is read from the target itself, since here the object stays the same and only its content is
    // restored.
    value->setInt(0);
    value->setInt(stored);
    EXPECT_EQ(target->level, 5) << "the target restored itself";

    // Overwriting "Snap" (the proposal, confirmed, then Overwrite) with a target that cannot
    // store itself keeps the old snapshot.
    target->failStore = true;
    value->setNameCallback(nullptr);
    answerNextDialog(key::kReturn);
    answerNextDialog(key::kReturn);
    EXPECT_FALSE(value->storePreset(nullptr));
    EXPECT_EQ(list->countPresets(), 4);
    EXPECT_EQ(nameAt(*list, 3), "Snap");
    target->failStore = false;
    value->setInt(0);
    value->setInt(3);
    EXPECT_EQ(target->level, 5);
    EXPECT_TRUE(display().steps.empty()) << "both dialogs were answered";
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PresetListValue, AFailedOverwriteInAFolderListKeepsThePresetAndAnswersFalse)
{
    enum class Failure
    {
        kReadOnlyFolder,
        kUnwritablePreset
    };
    for (const Failure failure : {Failure::kReadOnlyFolder, Failure::kUnwritablePreset}) {
        SCOPED_TRACE(failure == Failure::kReadOnlyFolder ? "read-only folder" : "unwritable preset");
        // Root writes into a read-only folder.
        if (failure == Failure::kReadOnlyFolder && ::geteuid() == 0)
            continue;
        TempFolder temp;
        IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(5));
        // The first store has to succeed in both passes, so the folder is made read-only or the
        // patch set to refuse only after it.
        IPtr<UPresetListValue> value = storeSnapInFolder(temp, target.get());
        ASSERT_EQ(list->countPresets(), 1);
        const std::string before = temp.read("Patches/Snap.xml");
        ASSERT_NE(before.find("Level"), std::string::npos);

        target->level = 9;
        // Mode 0500 leaves the folder readable but takes away the right to create, replace or
        // delete entries in it. The chmod to 0700 after the store gives that right back, whichever
        // failure was tried.
        if (failure == Failure::kReadOnlyFolder)
            ASSERT_EQ(::chmod(temp.native("Patches").c_str(), 0500), 0);
        else
            target->failStore = true;
        answerNextDialog(key::kReturn);
        answerNextDialog(key::kReturn);
        std::string told;
        // A third dialog, the alert, follows the name and the overwrite question, so its step has
        // to be queued behind theirs.
        then([this, &told] { told = answerAlert(display()); });
        // The first store may have been reported too, so the count is taken right before the
        // failing one and compared with that.
        const int32_t changes = counter->changes;
        EXPECT_FALSE(value->storePreset(nullptr));
        EXPECT_EQ(told, "The preset could not be saved.");
        ::chmod(temp.native("Patches").c_str(), 0700);
        EXPECT_EQ(list->countPresets(), 1);
        EXPECT_EQ(nameAt(*list, 0), "Snap");
        EXPECT_EQ(value->getInt(), 0);
        EXPECT_EQ(counter->changes, changes) << "nothing changed to report";
        EXPECT_EQ(temp.read("Patches/Snap.xml"), before);
        EXPECT_TRUE(display().steps.empty()) << "both dialogs were answered";
    }
}

// A folder list whose file cannot be written (a file where its folder belongs, as a full disk
// refuses the file) stores nothing, and the user is told so, where the store ended without a word.
TEST_F(PresetListValue, AStoreWhoseFileCannotBeWrittenTellsTheUser)
{
    TempFolder temp;
    useFolderList(temp);
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(5));
    IPtr<UPresetListValue> value = makeValue(target.get());
    FixedName name(u"Snap");
    value->setNameCallback(&name);
    // The folder goes only after the list was opened on it, so the list still aims at a path below
    // which no file can be made. Unlike a read-only folder, this stops root as well.
    std::filesystem::remove_all(temp.native("Patches"));
    temp.write("Patches", "not a folder");
    std::string told;
    then([] {});
    then([this, &told] { told = answerAlert(display()); });
    EXPECT_FALSE(value->storePreset(nullptr));
    EXPECT_EQ(told, "The preset could not be saved.");
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(list->countPresets(), 0);
    EXPECT_EQ(value->getInt(), -1);
    // The failed store must not clear its way by replacing the file that blocks it.
    EXPECT_EQ(temp.read("Patches"), "not a folder");
}

TEST_F(PresetListValue, AnOverwriteInAFolderListLeavesOneFileWithTheNewContent)
{
    // The longer name fills a file name (255 bytes with the extension).
    for (const std::u16string& preset : {std::u16string(u"Snap"), std::u16string(251, u'x')}) {
        // The extension ".xml" adds 4 bytes to the 251, which makes 255. A helper file named after
        // the preset with any further suffix would no longer fit, so an overwrite that relies on
        // one fails in this pass.
        SCOPED_TRACE(preset.size());
        TempFolder temp;
        IPtr<FNPath> folder = useFolderList(temp);
        IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(5));
        IPtr<UPresetListValue> value = makeValue(target.get());
        FixedName name(preset.c_str());
        value->setNameCallback(&name);
        ASSERT_TRUE(value->storePreset(nullptr));
        // Both names are plain ASCII, so copying the characters one by one gives the right file
        // name.
        const std::string file = "Patches/" + std::string(preset.begin(), preset.end()) + ".xml";
        const std::string before = temp.read(file);

        target->level = 9;
        value->setNameCallback(nullptr);
        answerNextDialog(key::kReturn);
        answerNextDialog(key::kReturn);
        EXPECT_TRUE(value->storePreset(nullptr));
        EXPECT_TRUE(display().steps.empty()) << "both dialogs were answered";

        folder->addRef();
        // A second list reads the folder anew, so the check sees what is on disk and not what the
        // first list holds in memory.
        IPtr<FFilePresetList> fresh = IPtr<FFilePresetList>::adopt(new FFilePresetList(folder.get(), "Patches"));
        ASSERT_EQ(fresh->countPresets(), 1);
        EXPECT_EQ(std::u16string(fresh->getPresetName(0)), preset);
        const std::string after = temp.read(file);
        EXPECT_NE(before.find("\"Level\" value=\"5\""), std::string::npos) << before;
        EXPECT_NE(after.find("\"Level\" value=\"9\""), std::string::npos) << after;
        const std::filesystem::directory_iterator files(temp.native("Patches"));
        // Every entry of the folder is counted, so a helper file left behind by the overwrite
        // would make it 2.
        EXPECT_EQ(std::distance(begin(files), end(files)), 1) << "no other file is left";
    }
}

TEST_F(PresetListValue, RemoveAndRenameRespectReadOnlyPresets)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(0));
    IPtr<UPresetListValue> value = makeValue(target.get());
    value->setInt(1);
    EXPECT_FALSE(value->isPresetModifiable());
    EXPECT_FALSE(value->renamePreset(u"Other"));
    // For the read-only preset the answer is true and the value goes back to -1, while the list
    // still has its three presets. With nothing selected any more, the second call answers false.
    EXPECT_TRUE(value->removePreset());
    EXPECT_EQ(list->countPresets(), 3) << "the list keeps its read-only preset";
    EXPECT_EQ(value->getInt(), -1);
    EXPECT_FALSE(value->removePreset());

    value->setInt(0);
    // The clash with "Loud" opens a dialog, which this answers. The rename to the free name
    // "Gentle" asks nothing, so no steps are queued for it.
    answerNextDialog(key::kReturn);
    EXPECT_FALSE(value->renamePreset(u"Loud")) << "the name of another preset";
    EXPECT_EQ(nameAt(*list, 0), "Soft");
    EXPECT_TRUE(value->renamePreset(u"Gentle"));
    EXPECT_EQ(nameAt(*list, 0), "Gentle");
    // Setting the text of the value renames the selected preset, just as renamePreset does.
    value->setString(u"Quiet", false);
    EXPECT_EQ(nameAt(*list, 0), "Quiet");
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PresetListValue, TwoChoosersOfOneListFollowWhatTheOtherStoresRemovesAndRenames)
{
    // makeValue hangs the fixture's counter on both values, so a counter of its own is needed to
    // tell the reports of this one chooser from those of the other.
    IPtr<ChangeCounter> seen = IPtr<ChangeCounter>::adopt(new ChangeCounter);
    IPtr<Patch> first = IPtr<Patch>::adopt(new Patch(0));
    IPtr<Patch> second = IPtr<Patch>::adopt(new Patch(0));
    IPtr<UPresetListValue> one = makeValue(first.get());
    IPtr<UPresetListValue> other = makeValue(second.get());
    other->setInt(3);
    ASSERT_EQ(text(*other), "Drums - Kick");
    other->addDependent(seen.get());
    FixedName name(u"Bright");
    one->setNameCallback(&name);

    // Each step in the one chooser leaves the other on the preset it shows, reported so that it
    // draws again.
    const struct
    {
        const char* step;
        // The steps work on the same two values and build on one another, so they cannot be
        // reordered or run alone.
        std::function<bool()> act;
        int32_t index;
        const char* shown;
    } steps[] = {
        {"remove before it", [&] { one->setInt(0); return one->removePreset(); }, 2, "Drums - Kick"},
        {"store before it", [&] { return one->storePreset(nullptr); }, 3, "Drums - Kick"},
        {"rename it", [&] { one->setInt(3); return one->renamePreset(u"Bass Drum"); }, 3, "Drums - Bass Drum"},
        {"overwrite it",
         [&] {
             // The proposal, its name, confirmed, then Overwrite.
             one->setNameCallback(nullptr);
             answerNextDialog(key::kReturn);
             answerNextDialog(key::kReturn);
             return one->storePreset(nullptr);
         },
         3, "Drums - Bass Drum"},
        {"remove it", [&] { return one->removePreset(); }, -1, "-"},
    };
    // "Kick" starts at 3. Removing "Soft" leaves two own presets and moves it to 2; storing
    // "Bright" makes them three again and moves it back to 3. Rename and overwrite leave it there,
    // and its removal leaves the other chooser with -1.
    for (const auto& step : steps) {
        const int32_t changes = seen->changes;
        ASSERT_TRUE(step.act()) << step.step;
        EXPECT_EQ(other->getInt(), step.index) << step.step;
        EXPECT_EQ(text(*other), step.shown) << step.step;
        // At least one report is asked for, not an exact number. Rename and overwrite leave the
        // index at 3, so a report tied to a changed index alone would miss them.
        EXPECT_GT(seen->changes, changes) << step.step;
    }
    EXPECT_EQ(static_cast<Patch*>(other->getTarget())->level, 40) << "following the list loads nothing";
    EXPECT_TRUE(display().steps.empty()) << "both dialogs were answered";
    EXPECT_FALSE(display().exhausted);
}

TEST_F(PresetListValue, ARemoveOrRenameWhoseFileFailsAnswersFalseAndKeepsThePreset)
{
    enum class Failure
    {
        kRemove,
        kRename
    };
    for (const Failure failure : {Failure::kRemove, Failure::kRename}) {
        SCOPED_TRACE(failure == Failure::kRemove ? "remove" : "rename");
        TempFolder temp;
        IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(5));
        IPtr<UPresetListValue> value = storeSnapInFolder(temp, target.get());
        ASSERT_EQ(list->countPresets(), 1);
        // Taken after "Snap" was stored, so the store's own reports do not count against the
        // failure tested below.
        const int32_t changes = counter->changes;
        if (failure == Failure::kRemove) {
            // A folder in the preset file's place cannot be deleted as a file.
            ASSERT_EQ(::unlink(temp.native("Patches/Snap.xml").c_str()), 0);
            temp.makeFolder("Patches/Snap.xml");
            EXPECT_FALSE(value->removePreset());
            EXPECT_TRUE(temp.exists("Patches/Snap.xml"));
        } else {
            // A file of the new name, not in the list yet, refuses the rename.
            temp.write("Patches/Other.xml", "taken");
            EXPECT_FALSE(value->renamePreset(u"Other"));
            EXPECT_EQ(temp.read("Patches/Other.xml"), "taken");
            // The old file must still be there: a rename that fails may not have moved or deleted
            // it first.
            EXPECT_TRUE(temp.exists("Patches/Snap.xml"));
        }
        EXPECT_EQ(list->countPresets(), 1);
        EXPECT_EQ(nameAt(*list, 0), "Snap");
        EXPECT_EQ(value->getInt(), 0);
        EXPECT_EQ(counter->changes, changes) << "nothing changed to report";
    }
}

TEST_F(PresetListValue, TheMenuHoldsSubmenusAndTaggedCheckedItemsAndSelectsThroughTheValue)
{
    IPtr<Patch> target = IPtr<Patch>::adopt(new Patch(0));
    IPtr<UPresetListValue> value = makeValue(target.get());
    value->setInt(3);
    // createMenu hands its reference to the caller, so the menu is adopted and released with this
    // pointer.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(value->createMenu());
    ASSERT_NE(menu.get(), nullptr);
    // The submenu comes first and the list's own three presets follow, so the item at place 1 is
    // preset 0. Tags carry the index of the value, not the place in the menu, which is why the
    // first item of the submenu has tag 3.
    ASSERT_EQ(menu->countItems(), 4);
    UMenu* drums = menu->getItem(0)->getSubmenu();
    ASSERT_NE(drums, nullptr);
    ASSERT_EQ(drums->countItems(), 2);
    EXPECT_EQ(drums->getItem(0)->getTag(), 3);
    EXPECT_TRUE(drums->getItem(0)->isChecked());
    EXPECT_EQ(menu->getItem(1)->getTag(), 0);
    EXPECT_FALSE(menu->getItem(1)->isChecked());

    // This stands in for the message of a chosen menu item. Tag 4 is "Snare", so the value must
    // load level 50, and the answer 1 says it took the message.
    FMessage select("MenuSelect");
    select.setInt("Tag", 4);
    EXPECT_EQ(value->notify(&select), 1);
    EXPECT_EQ(value->getInt(), 4);
    EXPECT_EQ(static_cast<Patch*>(value->getTarget())->level, 50);
}

} // namespace
} // namespace vorn
