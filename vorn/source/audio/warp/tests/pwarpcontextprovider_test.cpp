// Tests of the warp-context provider: it is installed into the process-wide slot, fills contexts
// from the clip's warp scale and the event's stretch factor, and contexts of events use them.
#include "audio/paudioclip.h"
#include "audio/warp/pwarpcontext.h"
#include "audio/warp/pwarpscale.h"

#include "engine/mcontext.h"
#include "engine/tests/testcontexts.h"
#include "engine/tests/testevents.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

constexpr uint32_t kStretchFactor = eventAttributeId("StrF");

// A project whose track holds one part at 4 s playing a clip at 48 kHz that counts in its own
// samples; the clip's leaf sits half a second of audio into it.
class WarpedPartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rate and domain are both 48 kHz, so one unit on the clip's time line is one audio sample
        // and unwarped positions can be read directly as samples.
        clip->setSampleRate(48000.0);
        clip->setDomain(TTimeDomain(kTimeSamples, 48000.0));
        part = new test::TestPart;
        part->setListNode(clip.get());
        part->setStart(4.0);
        part->setLength(10.0);
        project.track->getListNode()->addEvent(part);
        part->setRoot(project.root.get());
        // 24000 samples at 48 kHz put the leaf at 0.5 s, and its length of 4800 is 0.1 s.
        leaf = test::makeLeaf(24000.0, 4800.0);
        clip->addEvent(leaf);
        ASSERT_TRUE(PWarpContextProvider::install());
    }
    // The slot outlives the fixture, so it is emptied to keep this provider out of later tests.
    void TearDown() override { MContext::setWarpContextProvider(nullptr); }

    // One second of audio takes two on the clip's time line.
    void giveClipAScale()
    {
        auto scale = IPtr<PFlexornScale>::adopt(new PFlexornScale);
        for (double audio : {0.0, 48000.0}) {
            // The tabs 0 to 0 and 48000 to 96000 give a slope of 2, so the leaf at 24000 moves to
            // 48000, one second into the clip.
            auto tab = IPtr<PWarpTab>::adopt(new PWarpTab(audio, audio * 2.0));
            scale->insertTab(tab.get());
        }
        clip->putWarpScale(scale.get());
        ASSERT_EQ(scale->getClip(), clip.get());
    }

    // Builds the chain from root to track to part afresh on each call, so the result reflects the
    // scale, factor and bypass set at that moment.
    double leafStart()
    {
        MContext root(project.root.get());
        MContext track(root, project.track);
        MContext inPart(track, part);
        return inPart.getAbsoluteStart(leaf);
    }

    test::TempoProject project;
    IPtr<PAudioClip> clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    test::TestPart* part = nullptr;
    test::LeafEvent* leaf = nullptr;
};

TEST_F(WarpedPartTest, TheStartProcedureInstallsTheProviderInTheProcessWideSlot)
{
    IWarpContextProvider* installed = MContext::getWarpContextProvider();
    ASSERT_NE(installed, nullptr);
    CmObject* object = toCmObject(installed);
    ASSERT_NE(object, nullptr);
    // The slot holds only an interface, so the class is checked by name through the object behind
    // it.
    EXPECT_TRUE(object->isTypeOf("PWarpContextProvider", false));
    ASSERT_TRUE(PWarpContextProvider::install());
    EXPECT_NE(MContext::getWarpContextProvider(), installed) << "a new provider replaces the previous one";
}

TEST_F(WarpedPartTest, AnUnwarpedEventGetsNoContext)
{
    EXPECT_EQ(MContext::getWarpContextProvider()->getWarpContext(part), nullptr);
    EXPECT_EQ(MContext::getWarpContextProvider()->getWarpContext(leaf), nullptr) << "no clip";
    // Part start 4.0 plus 0.5 s of unstretched audio.
    EXPECT_DOUBLE_EQ(leafStart(), 4.5);
}

// The leaf's 0.5 s is doubled once by the clip's scale and once by a factor of 2, then added to
// the part's 4 s: 4 + 0.5 * 2 = 5.0 with one of them, 4 + 0.5 * 2 * 2 = 6.0 with both. A factor of
// 1 adds no scale to the context, and bypassing leaves one of the two.
TEST_F(WarpedPartTest, ContextsOfEventsFollowTheClipsScaleAndTheEventsStretchFactor)
{
    struct Case { bool scale; double factor; bool bypass; int32_t scales; double start; };
    const Case cases[] = {
        {true, 1.0, false, 1, 5.0},
        {true, 2.0, false, 2, 6.0},
        {false, 2.0, false, 1, 5.0},
        {true, 2.0, true, 1, 5.0},
    };
    for (const Case& c : cases) {
        // Each row starts without a scale and sets factor and bypass anew, so nothing carries over
        // from the row before.
        clip->putWarpScale(nullptr);
        if (c.scale)
            giveClipAScale();
        part->setFloatAttribute(kStretchFactor, c.factor);
        clip->setWarpBypassed(c.bypass);
        // The provider hands over a reference with the context, which the pointer adopts and
        // releases.
        auto warp = IPtr<IWarpContext>::adopt(MContext::getWarpContextProvider()->getWarpContext(part));
        ASSERT_NE(warp, nullptr) << c.factor;
        EXPECT_EQ(static_cast<PWarpContext*>(toCmObject(warp.get()))->countScales(), c.scales) << c.factor;
        EXPECT_DOUBLE_EQ(leafStart(), c.start) << c.factor << " " << c.bypass;
    }
}

TEST_F(WarpedPartTest, FillingAClipTakesItsScaleAndAContextSetsTheAnchor)
{
    giveClipAScale();
    auto warp = IPtr<PWarpContext>::adopt(new PWarpContext);
    // A clip can be filled without a surrounding context, and then only its own scale is taken.
    ASSERT_TRUE(warp->fill(clip.get(), nullptr));
    EXPECT_EQ(warp->countScales(), 1);

    MContext root(project.root.get());
    MContext track(root, project.track);
    auto forPart = IPtr<PWarpContext>::adopt(new PWarpContext);
    // The context passed is that of the track, the part's parent; the part's start of 4 s in it
    // becomes the anchor around which the scales stretch.
    ASSERT_TRUE(forPart->fill(part, &track));
    EXPECT_DOUBLE_EQ(forPart->getAnchor().getSeconds(), 4.0);
    EXPECT_FALSE(IPtr<PWarpContext>::adopt(new PWarpContext)->fill(nullptr, nullptr));
}

} // namespace
} // namespace vorn
