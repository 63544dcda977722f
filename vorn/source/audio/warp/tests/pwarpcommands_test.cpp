// Tests of the clip's warp commands: each step is undone and done again through the command
// framework and announces the change; a sliced clip refuses the musical domain with its alert;
// an unsupported stored preset is replaced, with its alert shown once per run.
#include "audio/algorithms/audioalgorithmpresetregistry.h"
#include "audio/algorithms/mpexalgorithm.h"
#include "audio/paudioclip.h"
#include "audio/stretch/solapreset.h"
#include "audio/warp/pwarpcommands.h"
#include "audio/warp/pwarpscale.h"

#include "base/iupdatehandler.h"
#include "base/updatehandler.h"
#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"
#include "gui/shell/tests/shelltesting.h"
#include "transport/tests/testtracks.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Counts the change messages of the object it depends on.
class ChangeCounter : public FObject
{
public:
    // The sender is ignored because the counter depends on a single object, so the length of the
    // list is the number of announcements since it was last cleared.
    void update(FUnknown*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

class WarpCommandTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        clip->setSampleRate(44100.0);
        FObject::addDependent(clip.get(), &counter);
    }
    // The counter is destroyed before the clip, being declared after it, so it has to be taken off
    // the clip's dependents here; otherwise the clip would outlive an object still registered with
    // it.
    void TearDown() override { FObject::removeDependent(clip.get(), &counter); }

    // Delivers the clip's deferred announcements; answers how many arrived.
    size_t announcements()
    {
        // Changes are queued, not sent at once, so the queue is flushed before counting. Clearing
        // afterwards makes each call cover only what happened since the previous call.
        UpdateHandler::instance()->triggerDeferedUpdates();
        const size_t n = counter.messages.size();
        counter.messages.clear();
        return n;
    }

    // The smallest scale that warps: two tabs at 0 and 44100 samples, each pinned to its own
    // position, so the map is the identity. A tab inserted between them gets index 1, which the
    // tab test relies on.
    IPtr<PFlexornScale> twoTabScale()
    {
        auto scale = IPtr<PFlexornScale>::adopt(new PFlexornScale);
        for (double audio : {0.0, 44100.0}) {
            auto tab = IPtr<PWarpTab>::adopt(new PWarpTab(audio, audio));
            // The scale takes its own reference, so the local one may go at the end of each turn
            // of the loop.
            scale->insertTab(tab.get());
        }
        return scale;
    }

    IPtr<PAudioClip> clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    ChangeCounter counter;
};

// Runs one command through execute, unexecute and execute again, checking both directions of the
// link each time: the clip's pointer to the scale and the scale's pointer back to the clip.
TEST_F(WarpCommandTest, ScaleSetIsUndoneAndRedoneAndKeepsTheClipLink)
{
    IPtr<PFlexornScale> scale = twoTabScale();
    auto set = IPtr<PWarpScaleSetCommand>::adopt(
        new PWarpScaleSetCommand(clip.get(), scale.get(), PWarpScaleSetCommand::kReplaceScale));
    ASSERT_TRUE(set->execute());
    EXPECT_EQ(clip->getWarpScale(), scale.get());
    EXPECT_EQ(scale->getClip(), clip.get());
    EXPECT_EQ(clip->getChangeFlags(), PAudioClip::kTimingChanged);
    EXPECT_EQ(announcements(), 1u);
    ASSERT_TRUE(set->unexecute());
    EXPECT_EQ(clip->getWarpScale(), nullptr);
    // Undo must also clear the back link, since a scale knows only the clip that holds it.
    EXPECT_EQ(scale->getClip(), nullptr);
    ASSERT_TRUE(set->execute());
    EXPECT_EQ(clip->getWarpScale(), scale.get());

    // Removing with none, and the nodes it names.
    auto remove = IPtr<PWarpScaleSetCommand>::adopt(
        new PWarpScaleSetCommand(clip.get(), nullptr, PWarpScaleSetCommand::kReplaceScale));
    // A null scale in replace mode takes the current one away; undoing this has to bring back the
    // very same object, not a copy.
    ASSERT_TRUE(remove->execute());
    EXPECT_EQ(clip->getWarpScale(), nullptr);
    CmLinkedList nodes;
    remove->collectObjects(&nodes, nullptr);
    ASSERT_EQ(nodes.count(), 1);
    ASSERT_TRUE(remove->unexecute());
    EXPECT_EQ(clip->getWarpScale(), scale.get());
    EXPECT_FALSE(IPtr<PWarpScaleSetCommand>::adopt(new PWarpScaleSetCommand)->execute()) << "no clip";
    // Mode 2 is refused before anything changes: the check after it finds the earlier scale still
    // in the clip, although the command carried a null scale.
    EXPECT_FALSE(IPtr<PWarpScaleSetCommand>::adopt(new PWarpScaleSetCommand(clip.get(), nullptr, 2))->execute())
        << "an unknown mode";
    EXPECT_EQ(clip->getWarpScale(), scale.get());

    auto other = IPtr<PAudioClip>::adopt(new PAudioClip);
    auto steal = IPtr<PWarpScaleSetCommand>::adopt(
        new PWarpScaleSetCommand(other.get(), scale.get(), PWarpScaleSetCommand::kReplaceScale));
    // A scale has room for one clip pointer, so a second clip may not take it while the first
    // holds it. The refusal leaves both clips and the back link as they were.
    EXPECT_FALSE(steal->execute()) << "the scale belongs to the first clip";
    EXPECT_EQ(other->getWarpScale(), nullptr);
    EXPECT_EQ(scale->getClip(), clip.get());
}

// The commands are undone in reverse order of their execution (move, then remove, then insert), so
// each undo finds the scale in the state its command left.
TEST_F(WarpCommandTest, TabCommandsInsertRemoveAndMoveWithUndo)
{
    auto tab = IPtr<PWarpTab>::adopt(new PWarpTab(20000.0, 30000.0));
    auto noScale = IPtr<PWarpInsertTabCommand>::adopt(new PWarpInsertTabCommand(clip.get(), tab.get()));
    EXPECT_FALSE(noScale->execute()) << "the clip has no scale";

    IPtr<PFlexornScale> scale = twoTabScale();
    ASSERT_TRUE(clip->putWarpScale(scale.get()));
    ASSERT_EQ(clip->getWarpScale(), scale.get());
    ASSERT_EQ(scale->countTabs(), 2);
    // Drains whatever setting the scale has queued, so that the count after the insertion belongs
    // to the insert command alone.
    announcements();
    ASSERT_EQ(clip->getWarpScale(), scale.get());
    auto insert = IPtr<PWarpInsertTabCommand>::adopt(new PWarpInsertTabCommand(clip.get(), tab.get()));
    ASSERT_TRUE(insert->execute());
    // Audio position 20000 lies between the tabs at 0 and 44100, hence index 1.
    EXPECT_EQ(scale->getTabIndex(tab.get()), 1);
    EXPECT_EQ(announcements(), 1u);
    EXPECT_FALSE(IPtr<PWarpInsertTabCommand>::adopt(new PWarpInsertTabCommand(clip.get(), tab.get()))->execute())
        << "a tab is in the scale once";

    // Audio position 50000 is beyond the last tab at 44100, so the moved tab goes from index 1 to
    // 2. The command has to restore the order itself, as setting a tab's position does not sort
    // the scale.
    auto move = IPtr<PWarpMoveTabCommand>::adopt(new PWarpMoveTabCommand(clip.get(), tab.get(), 50000.0, 60000.0));
    ASSERT_TRUE(move->execute());
    EXPECT_EQ(scale->getTabIndex(tab.get()), 2) << "moved past the last tab, the order follows";
    EXPECT_EQ(tab->getWarpedPosition(), 60000.0);
    // Undo puts back both positions and the order: 20000 is below 44100 again, so the index
    // returns to 1.
    ASSERT_TRUE(move->unexecute());
    EXPECT_EQ(scale->getTabIndex(tab.get()), 1);
    EXPECT_EQ(tab->getAudioPosition(), 20000.0);
    EXPECT_EQ(tab->getWarpedPosition(), 30000.0);

    // NaN compares false with every number and would leave the order of the tabs undefined, so the
    // move is refused and the tab keeps its position.
    auto nowhere = IPtr<PWarpMoveTabCommand>::adopt(new PWarpMoveTabCommand(clip.get(), tab.get(), NAN, 1.0));
    EXPECT_FALSE(nowhere->execute()) << "a position that is not finite";
    EXPECT_EQ(tab->getAudioPosition(), 20000.0);

    auto remove = IPtr<PWarpRemoveTabCommand>::adopt(new PWarpRemoveTabCommand(clip.get(), tab.get()));
    ASSERT_TRUE(remove->execute());
    EXPECT_EQ(scale->getTabIndex(tab.get()), -1);
    EXPECT_FALSE(IPtr<PWarpRemoveTabCommand>::adopt(new PWarpRemoveTabCommand(clip.get(), tab.get()))->execute());
    // Undo inserts the same tab object again. The lookup by pointer would give -1 for a copy, and
    // so would the undo of the insertion that follows.
    ASSERT_TRUE(remove->unexecute());
    EXPECT_EQ(scale->getTabIndex(tab.get()), 1);
    ASSERT_TRUE(insert->unexecute());
    EXPECT_EQ(scale->countTabs(), 2);
}

TEST_F(WarpCommandTest, PresetAndQuantizeCommandsSwapWithTheClip)
{
    auto preset = IPtr<SolaPreset>::adopt(new SolaPreset(600, 0.2, 0.8, 3));
    auto setPreset = IPtr<PAudioStretchPresetCommand>::adopt(new PAudioStretchPresetCommand(clip.get(), preset.get()));
    ASSERT_TRUE(setPreset->execute());
    EXPECT_EQ(clip->getStretchPreset(), preset.get());
    EXPECT_EQ(announcements(), 1u);
    ASSERT_TRUE(setPreset->unexecute());
    EXPECT_EQ(clip->getStretchPreset(), nullptr);
    EXPECT_EQ(announcements(), 1u);

    // The values of a new clip, grid 2 and no swing, are what the undo below has to bring back.
    EXPECT_EQ(clip->getQuantizeGrid(), 2);
    EXPECT_EQ(clip->getQuantizeSwing(), 0.0);
    // Grid 9 is above the range and ends up as 7, while the swing of 0.25 passes unchanged.
    auto quantize = IPtr<PAudioSetQuantizeCommand>::adopt(new PAudioSetQuantizeCommand(clip.get(), 9, 0.25));
    ASSERT_TRUE(quantize->execute());
    EXPECT_EQ(clip->getQuantizeGrid(), 7) << "limited to 0 ... 7";
    EXPECT_EQ(clip->getQuantizeSwing(), 0.25);
    EXPECT_EQ(announcements(), 1u);
    ASSERT_TRUE(quantize->unexecute());
    EXPECT_EQ(clip->getQuantizeGrid(), 2);
    EXPECT_EQ(clip->getQuantizeSwing(), 0.0);

    // The undo just above has queued its own announcement; it is dropped here so that the bypass
    // is counted from zero.
    announcements();
    clip->setWarpBypassed(true);
    EXPECT_TRUE(clip->isWarpBypassed());
    EXPECT_EQ(announcements(), 1u);
    // Setting the value it already has is no change, so dependents hear nothing.
    clip->setWarpBypassed(true);
    EXPECT_EQ(announcements(), 0u) << "already bypassed";
    clip->setWarpBypassed(false);
    EXPECT_FALSE(clip->isWarpBypassed());
}

TEST_F(WarpCommandTest, SlicedClipRefusesTheMusicalDomainWithItsAlert)
{
    auto tempo = IPtr<testing::TestTempoTrack>::adopt(new testing::TestTempoTrack({{0.0, 120.0, false}}));
    auto signature = IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack);
    const TTimeDomain musical(tempo.get(), signature.get());
    auto slices = IPtr<CmLinkedList>::adopt(new CmLinkedList);
    // An empty list is enough: the clip counts as sliced through the presence of the attribute.
    // The attribute list adds its own reference, so the local pointer can go independently.
    clip->attributes().setObject("RexAttribute", slices.get(), FAttributeList::kAddReference);
    ASSERT_TRUE(clip->isSliced());

    // The key is queued before the command runs because the alert waits for input inside execute.
    // An empty event queue afterwards shows that the alert appeared and consumed it.
    pressKey(shelltest::kVkReturn);
    // The temporary scale pointer ends with this statement while the command runs later, so the
    // command has to hold its own reference.
    auto toMusical = IPtr<PWarpScaleSetCommand>::adopt(
        new PWarpScaleSetCommand(clip.get(), twoTabScale().get(), PWarpScaleSetCommand::kReplaceScale, &musical));
    EXPECT_FALSE(toMusical->execute());
    EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";
    EXPECT_FALSE(clip->getDomain().isMusical());
    EXPECT_EQ(clip->getWarpScale(), nullptr);

    clip->attributes().remove("RexAttribute");
    // The same command now succeeds, so the refusal depends on the clip's state at the time of
    // execution and is not remembered. No key is queued, as no alert is expected.
    ASSERT_TRUE(toMusical->execute());
    EXPECT_TRUE(clip->getDomain().isMusical());
    // Undo restores the domain together with the scale: the clip counted in seconds before.
    ASSERT_TRUE(toMusical->unexecute());
    EXPECT_EQ(clip->getDomain().getKind(), kTimeSeconds);
}

TEST_F(WarpCommandTest, UnsupportedStoredPresetIsReplacedAndAlertedOncePerRun)
{
    // The alert comes once per run of the program: a fresh one has not given it yet.
    runInFreshProcess([&] {
        AudioAlgorithmPresetRegistry& registry = AudioAlgorithmPresetRegistry::instance();
        // The registry is shared by the whole process, so it is emptied and refilled to give the
        // lookups below a known content and order.
        registry.removeAll();
        registry.registerBuiltIns();
        registry.assignDefaultRoles();

        auto known = IPtr<SolaPreset>::adopt(new SolaPreset(600, 0.2, 0.8, 3));
        clip->setStretchPreset(known.get());
        // The comparison is by value: this is a separate object with the settings of a registered
        // preset, and the clip keeps its own object.
        EXPECT_FALSE(updateStretchPreset(clip.get())) << "equal to a registered preset";
        EXPECT_EQ(clip->getStretchPreset(), known.get());

        auto odd = IPtr<SolaPreset>::adopt(new SolaPreset(1000, 0.3, 0.5, 7));
        clip->setStretchPreset(odd.get());
        pressKey(shelltest::kVkReturn);
        EXPECT_TRUE(updateStretchPreset(clip.get()));
        EXPECT_EQ(display().countPendingEvents(), 0) << "the alert took the key";
        // The replacement is of the same kind as the rejected preset; entry 0 depends on the order
        // in which the built-in presets are registered.
        EXPECT_EQ(clip->getStretchPreset(), registry.entryAt(0)->preset) << "the first registered SOLA preset";

        // A second clip in the same run: no alert; no preset of the kind gives the default.
        auto other = IPtr<PAudioClip>::adopt(new PAudioClip);
        auto mpex = IPtr<MpexPreset>::adopt(new MpexPreset(MpexAlgorithm::kFiner));
        other->setStretchPreset(mpex.get());
        pressKey(shelltest::kVkEscape);
        EXPECT_TRUE(updateStretchPreset(other.get()));
        // One key press queues two events. Both are still there, so no alert took them, yet the
        // preset was replaced all the same.
        EXPECT_EQ(display().countPendingEvents(), 2) << "no second alert";
        EXPECT_EQ(other->getStretchPreset(), registry.defaultPreset());
        EXPECT_FALSE(updateStretchPreset(nullptr));
        registry.removeAll();
    });
}

} // namespace
} // namespace vorn
