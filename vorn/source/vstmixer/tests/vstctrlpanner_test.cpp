// Tests of VstCtrlPanner: the pan modes of the channel counts, the gains of a pan position under
// each pan law, the balance stages it puts in the direct-monitoring graph, its stored form, and
// the preference that gives new panners their stereo pan type.
#include "vstmixer/vstctrlpanner.h"

#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstexportchannel.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <memory>
#include <utility>

namespace vorn {
namespace {

// Checks the mode choice in two steps: first the plain table of panModeFor, then a live panner
// that goes from no panner to stereo to mono input. The second step shows which setter wins: the
// stereo pan type counts only while the configuration is 2 to 2.
TEST(VstCtrlPannerTest, ThePanModeFollowsTheChannelCounts)
{
    struct Case
    {
        // The mode is written as a bare number so that the table also pins the numeric values,
        // which matter because a pan mode is stored as an integer.
        int32_t inputs, outputs, mode;
    };
    // 2 to 2 gives -1, which is no mode but leaves the choice to the stereo pan type. A zero on
    // either side gives 3, as in 1 to 0 and 0 to 2. The order of the pair counts: 2 to 1 is 8,
    // while 1 to 2 is 4.
    const Case cases[] = {
        {1, 1, 6}, {1, 2, 4}, {1, 3, 5}, {1, 0, 3}, {2, 1, 8}, {2, 2, -1}, {2, 6, 5},
        {2, 0, 3}, {3, 1, 9}, {3, 2, 7}, {6, 6, 7}, {3, 0, 3}, {0, 2, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VstCtrlPanner::panModeFor(c.inputs, c.outputs), c.mode) << c.inputs << " to " << c.outputs;

    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kNoPanner);
    panner->setArrangements(2, 2);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoBalance) << "stereo takes the stereo pan type";
    panner->setStereoPanType(VstCtrlPanner::kStereoCombined);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoCombined);
    // 7 is a pan mode in the table above, for 3 to 2, yet the setter must ignore it and keep the
    // combined type set before.
    panner->setStereoPanType(7);
    EXPECT_EQ(panner->getStereoPanType(), VstCtrlPanner::kStereoCombined) << "not a stereo pan type";
    panner->setArrangements(1, 2);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kMonoToStereo);
    panner->setStereoPanType(VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kMonoToStereo) << "a mono panner keeps its mode";
}

TEST(VstCtrlPannerTest, AStereoOutputGainedInDualOrCombinedModeSpreadsTheSides)
{
    struct Case
    {
        int32_t type;
        float panX, panX2;
    };
    const Case cases[] = {{VstCtrlPanner::kStereoDual, 0.0f, 1.0f},
                          {VstCtrlPanner::kStereoCombined, 0.0f, 1.0f},
                          {VstCtrlPanner::kStereoBalance, 0.3f, 0.6f}};
    for (const Case& c : cases) {
        auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
        panner->setStereoPanType(c.type);
        panner->setPanX(0.3f);
        panner->setPanX2(0.6f);
        // The spreading is tied to the change from no stereo output to one, so the panner must
        // still be unconfigured here or the next call would not test that change.
        ASSERT_EQ(panner->getPanMode(), VstCtrlPanner::kNoPanner);
        panner->setArrangements(2, 2);
        EXPECT_EQ(panner->getPanMode(), c.type);
        EXPECT_FLOAT_EQ(panner->getPanX(), c.panX) << c.type;
        EXPECT_FLOAT_EQ(panner->getPanX2(), c.panX2) << c.type;
        // Configured again, the positions stay where they are.
        panner->setPanX(0.4f);
        // A repeated configuration must not spread again, or a position the user has moved, here
        // 0.4, would jump back to 0.
        panner->setArrangements(2, 2);
        EXPECT_FLOAT_EQ(panner->getPanX(), 0.4f) << c.type;
    }
}

// getPositionGains is called without a panner object: routing, law and position go in, and the
// left and right gains come out. Position 0 is fully left, 0.5 the centre and 1 fully right.
TEST(VstCtrlPannerTest, ThePositionGainsFollowEachPanLaw)
{
    struct Case
    {
        int32_t routing, law;
        float position, left, right;
    };
    // For the linear laws with centre gain c, the falling side is 1 - 2(1 - c)p up to the centre,
    // and the rising side is 2cp. With c = 0.7071 and p = 0.25 that gives 0.8536 left and 0.3536
    // right. The row at 0.50005 expects the exact centre gains, although the line would give about
    // 0.70704 on the left: positions very near the centre count as the centre.
    const Case cases[] = {
        // The balance routing, law 2 and unknown laws take the 0 dB balance law.
        {2, 1, 0.25f, 1.0f, 0.5f},
        {2, 1, 0.75f, 0.5f, 1.0f},
        {2, 4, 0.5f, 1.0f, 1.0f},
        {4, 2, 0.25f, 1.0f, 0.5f},
        {0, 9, 0.8f, 0.4f, 1.0f},
        // -3 dB: linear through the centre gain on both sides.
        {4, 1, 0.0f, 1.0f, 0.0f},
        {4, 1, 0.5f, 0.70710677f, 0.70710677f},
        {4, 1, 0.50005f, 0.70710677f, 0.70710677f},
        {4, 1, 1.0f, 0.0f, 1.0f},
        {4, 1, 0.25f, 1.0f - 0.5857864f * 0.25f, 1.4142135f * 0.25f},
        {0, 1, 0.75f, 1.4142135f * 0.25f, 0.41421354f + 0.5857864f * 0.75f},
        // -6 dB and -4.5 dB.
        {4, 0, 0.25f, 0.75f, 0.25f},
        {4, 0, 0.5f, 0.5f, 0.5f},
        {1, 3, 0.25f, 1.0f - 0.8107929f * 0.25f, 1.1892071f * 0.25f},
        {1, 3, 0.5f, 0.59460354f, 0.59460354f},
        // Equal power.
        {4, 4, 0.5f, 0.70710677f, 0.70710677f},
        {4, 4, 0.0f, 1.0f, 0.0f},
        {0, 4, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const VstCtrlPanner::Gains gains = VstCtrlPanner::getPositionGains(c.routing, c.law, c.position);
        // The tolerance absorbs float rounding but is still far smaller than the 0.00007 by which
        // the 0.50005 row would differ without the snap to the centre.
        EXPECT_NEAR(gains.left, c.left, 1e-6f) << "routing " << c.routing << " law " << c.law << " at " << c.position;
        EXPECT_NEAR(gains.right, c.right, 1e-6f) << "routing " << c.routing << " law " << c.law << " at " << c.position;
    }
}

// Each case configures a panner, adds its stages to one shared root, checks number and class, then
// removes them. Because the root is shared, a stage left behind by one case would also spoil the
// count of the next.
TEST(VstCtrlPannerTest, TheStagesFollowThePanModeAndLeaveTheRoot)
{
    auto manager = IPtr<VstDirectMonitoringManager>::adopt(new VstDirectMonitoringManager(nullptr));
    // The root gets a plain pointer to the manager, which is declared first and so is destroyed
    // after it.
    auto root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager.get()));
    struct Case
    {
        // The stereo type is set in each case but decides the stage count only for 2 to 2; the
        // other rows carry a type just to fill the field.
        int32_t inputs, outputs, stereoType, stages;
        const char* firstClass;
    };
    // Dual and combined need one mono balance stage per side, hence 2. Stereo balance and mono to
    // stereo manage with one stage, and 1 to 1, 2 to 1 and 6 to 2 add none.
    const Case cases[] = {
        {2, 2, VstCtrlPanner::kStereoDual, 2, "VstDirectMonitoringMonoBalanceNode"},
        {2, 2, VstCtrlPanner::kStereoCombined, 2, "VstDirectMonitoringMonoBalanceNode"},
        {2, 2, VstCtrlPanner::kStereoBalance, 1, "VstDirectMonitoringStereoBalanceNode"},
        {1, 2, VstCtrlPanner::kStereoBalance, 1, "VstDirectMonitoringMonoBalanceNode"},
        {1, 1, VstCtrlPanner::kStereoBalance, 0, nullptr},
        {2, 1, VstCtrlPanner::kStereoBalance, 0, nullptr},
        {6, 2, VstCtrlPanner::kStereoBalance, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
        panner->setStereoPanType(c.stereoType);
        panner->setArrangements(c.inputs, c.outputs);
        // A null root must be accepted and leave the panner without stages, so that the next call
        // starts from an empty panner.
        panner->createDirectMonitoringNodes(nullptr);
        EXPECT_EQ(panner->getFirstNode(), nullptr) << "no stages without a root";
        panner->createDirectMonitoringNodes(root.get());
        EXPECT_EQ(root->countNodes(), c.stages) << c.inputs << " to " << c.outputs;
        // The panner's own two node pointers must agree with the number of nodes in the root, so
        // neither side knows of a stage the other lacks.
        EXPECT_EQ((panner->getFirstNode() ? 1 : 0) + (panner->getSecondNode() ? 1 : 0), c.stages);
        if (c.firstClass) {
            // An assertion, not an expectation, because the next lines go through this pointer.
            ASSERT_NE(panner->getFirstNode(), nullptr);
            EXPECT_STREQ(panner->getFirstNode()->className(), c.firstClass);
            EXPECT_EQ(panner->getFirstNode()->getManager(), manager.get());
        }
        // Setting positions and bypass on stages without routes changes nothing in the root.
        panner->setPanX(0.0f);
        panner->setBypass(true);
        // Removal must empty both the root and the panner's pointers; a pointer kept here would
        // refer to a stage that is no longer in the graph.
        panner->removeDirectMonitoringNodes(root.get());
        EXPECT_EQ(root->countNodes(), 0);
        EXPECT_EQ(panner->getFirstNode(), nullptr);
        EXPECT_EQ(panner->getSecondNode(), nullptr);
    }
}

// The original has its stages in the root when it is cloned. Cloned earlier, the copy would have
// no stages in any case and the last check would prove nothing.
TEST(VstCtrlPannerTest, ACopyKeepsThePositionsButNotTheStages)
{
    auto manager = IPtr<VstDirectMonitoringManager>::adopt(new VstDirectMonitoringManager(nullptr));
    auto root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager.get()));
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    panner->setArrangements(2, 2);
    panner->setPanX(0.2f);
    panner->setPanX2(0.9f);
    panner->setBypass(true);
    panner->setPanLaw(3);
    panner->createDirectMonitoringNodes(root.get());
    // The clone comes back as a base pointer, so it is cast to the panner type and then adopted,
    // which leaves its release to the smart pointer.
    auto copy = IPtr<VstCtrlPanner>::adopt(static_cast<VstCtrlPanner*>(panner->clone()));
    EXPECT_FLOAT_EQ(copy->getPanX(), 0.2f);
    EXPECT_FLOAT_EQ(copy->getPanX2(), 0.9f);
    EXPECT_TRUE(copy->isBypassed());
    EXPECT_EQ(copy->getPanLaw(), 3);
    EXPECT_EQ(copy->getPanMode(), VstCtrlPanner::kStereoBalance);
    EXPECT_EQ(copy->getFirstNode(), nullptr);
    // Takes the original's stages out of the root before the panner and the root go out of scope.
    panner->removeDirectMonitoringNodes(root.get());
}

// A dual panner with both positions moved, the -4.5 dB law and bypass on.
IPtr<VstCtrlPanner> pannedDual()
{
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    panner->setArrangements(2, 2);
    panner->setStereoPanType(VstCtrlPanner::kStereoDual);
    // The positions come after the configuration and the type, because a first stereo
    // configuration in dual mode puts them at 0 and 1.
    panner->setPanX(0.2f);
    panner->setPanX2(0.9f);
    panner->setPanLaw(3);
    panner->setBypass(true);
    return panner;
}

const char* guidOf(const FAttributes& attributes, const char* key)
{
    // A missing tree is passed on as a null string, which EXPECT_STREQ reports as a mismatch
    // instead of reading through it.
    const FAttributes* stored = attributes.getAttributes(key);
    return stored ? stored->getString8("GUID") : nullptr;
}

// Reads the record key by key and then decodes the state stream, so the stored form is checked
// without the help of restore. A slip made alike in store and restore would otherwise cancel out.
TEST(VstCtrlPannerTest, TheStoredPannerNamesItsClassesModeAndState)
{
    IPtr<VstCtrlPanner> panner = pannedDual();
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(panner->store(*stored));
    EXPECT_STREQ(guidOf(*stored, "Default SurroundPan UID"), "56535453506132737572726F756E6470");
    // The V2 key belongs to the first-generation surround panner; a panner with the usual default
    // must not write it.
    EXPECT_FALSE(stored->hasAttribute("Default SurroundPan UID V2"));
    EXPECT_STREQ(guidOf(*stored, "Default DownmixPan UID"), "5653547A706C446D6978636F6E766572");
    EXPECT_STREQ(guidOf(*stored, "Plugin UID"), "44E1149EDB3E4387BDD827FEA3A39EE7");
    ASSERT_TRUE(stored->getAttributes("PannerType"));
    EXPECT_EQ(stored->getAttributes("PannerType")->getIntValue("Value"), VstCtrlPanner::kStereoDual);
    // The maximum is part of the format: restore takes the value as a pan mode with a range up to
    // 11, but not with a range of 0 to 1.
    EXPECT_EQ(stored->getAttributes("PannerType")->getIntValue("Max"), 11);
    // No operator yet: the state is the panner's own.
    ASSERT_EQ(stored->getBinarySize("audioComponent"), uint32_t(VstPlugPanner::kStateSize));
    auto state = IPtr<CmObject>::adopt(stored->getObject("audioComponent", "FMemoryStream"));
    ASSERT_TRUE(state);
    // The cast relies on the class name given to getObject in the line that fetches the state.
    auto* stream = static_cast<FMemoryStream*>(state.get());
    // Reading starts at the stream's current position, so it is put back to the start before the
    // fields are decoded.
    stream->rewind();
    const VstPlugPanner::State read = VstPlugPanner::readState(*stream->getIBStream());
    EXPECT_FLOAT_EQ(read.position1, 0.2f);
    EXPECT_FLOAT_EQ(read.position2, 0.9f);
    EXPECT_EQ(read.panLaw, 3);
    EXPECT_EQ(read.stereoMode, VstCtrlPanner::kStereoDual);
    EXPECT_EQ(read.bypass, 1);
    EXPECT_TRUE(VstCtrlPanner::isRestorable(*stored));
}

// Round trip through store and restore into a panner that was never configured. The mode is dual
// right after restoring, before any channel counts are known, and the type is also kept as pending
// for the first stereo configuration.
TEST(VstCtrlPannerTest, AFreshPannerTakesTheStoredPositionsTypeLawAndBypass)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(pannedDual()->store(*stored));
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    ASSERT_TRUE(panner->restore(*stored));
    EXPECT_FLOAT_EQ(panner->getPanX(), 0.2f);
    EXPECT_FLOAT_EQ(panner->getPanX2(), 0.9f);
    // The value object must follow as well, not only the plain number, since whatever is bound to
    // it shows what it holds.
    EXPECT_FLOAT_EQ(panner->getPanXValue()->getNormalized(), 0.2f);
    EXPECT_EQ(panner->getPanLaw(), 3);
    EXPECT_TRUE(panner->isBypassed());
    EXPECT_EQ(panner->getStereoPanType(), VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPendingStereoPanType(), VstCtrlPanner::kStereoDual);
    // The first stereo configuration takes the pending type once.
    panner->setArrangements(2, 2);
    // -1 means nothing is pending, so later changes of the stereo pan type are not overruled by
    // the record.
    EXPECT_EQ(panner->getPendingStereoPanType(), -1);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoDual);
}

// The two places that hold a stereo type are made to disagree. The state sets the type at once,
// while the pan mode waits as pending: it survives a 1 to 2 configuration and replaces the type at
// the next 2 to 2.
TEST(VstCtrlPannerTest, AStoredPanModeOfAStereoTypeWinsOnceAtTheNextStereoConfiguration)
{
    // A record whose pan mode says combined while its state says balance, as older files hold.
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(panner->store(*stored));
    auto* type = stored->getAttributes("PannerType");
    ASSERT_TRUE(type);
    type->setInt("Value", VstCtrlPanner::kStereoCombined);
    auto target = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    ASSERT_TRUE(target->restore(*stored));
    // The type from the state applies first; the combined mode from the record has not been used
    // yet.
    EXPECT_EQ(target->getStereoPanType(), VstCtrlPanner::kStereoBalance);
    target->setArrangements(1, 2);
    EXPECT_EQ(target->getPanMode(), VstCtrlPanner::kMonoToStereo);
    // A mono configuration has no use for a stereo type, so it must not consume the pending one.
    EXPECT_EQ(target->getPendingStereoPanType(), VstCtrlPanner::kStereoCombined);
    target->setArrangements(2, 2);
    EXPECT_EQ(target->getStereoPanType(), VstCtrlPanner::kStereoCombined);
    EXPECT_EQ(target->getPanMode(), VstCtrlPanner::kStereoCombined);
    // A value range of 0 to 1 is no pan mode: nothing is pending.
    type->setInt("Max", 1);
    auto older = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    ASSERT_TRUE(older->restore(*stored));
    EXPECT_EQ(older->getPendingStereoPanType(), -1);
    EXPECT_EQ(older->getPanMode(), VstCtrlPanner::kNoPanner);
}

// Adds the V2 key by hand to an ordinary record, restores it, stores it again and restores that.
// This covers both directions: reading the key, and writing it back when the panner holds the
// first-generation id.
TEST(VstCtrlPannerTest, AFirstGenerationDefaultSurroundPannerIsStoredUnderItsOwnKey)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner())->store(*stored));
    auto first = IPtr<CmUID>::adopt(new CmUID(0xA3CA1186, 0xA3A241FE, 0xA5527171, 0x08932238));
    stored->storeObject("Default SurroundPan UID V2", *first);
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    ASSERT_TRUE(panner->restore(*stored));
    EXPECT_EQ(panner->getDefaultSurroundPanner(), VstCtrlPanner::firstSurroundPannerId());
    auto again = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(panner->store(*again));
    // The GUID text is the four words of the id in order, eight hexadecimal digits each:
    // 0xA3CA1186 gives the leading A3CA1186.
    EXPECT_STREQ(guidOf(*again, "Default SurroundPan UID V2"), "A3CA1186A3A241FEA552717108932238");
    // The plain key still carries the usual id beside the V2 key. On reading, the V2 key must win,
    // as the reloaded panner shows.
    EXPECT_STREQ(guidOf(*again, "Default SurroundPan UID"), "56535453506132737572726F756E6470");
    auto reloaded = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    ASSERT_TRUE(reloaded->restore(*again));
    EXPECT_EQ(reloaded->getDefaultSurroundPanner(), VstCtrlPanner::firstSurroundPannerId());
    EXPECT_EQ(reloaded->getDefaultDownmixPanner(), VstCtrlPanner::mixConverterId());
}

// A state stream of the standard panner holding the given fields.
FMemoryStream* stateStream(const VstPlugPanner::State& state)
{
    // Returned as a raw pointer without a smart pointer around it, so a caller must hand it on at
    // once; the tests below pass it straight to setObject.
    auto* stream = new FMemoryStream();
    VstPlugPanner::writeState(*stream->getIBStream(), state);
    return stream;
}

// Each entry spoils one thing in a fresh record that is otherwise good, so a refusal can only come
// from that change. The second half restores a record with a bad state anyway and checks that the
// panner keeps what it had.
TEST(VstCtrlPannerTest, ADamagedStoredPannerIsRefusedAndChangesNothingWhenRestoredAnyway)
{
    // Every ordered comparison with NaN is false, so a check that only asks for below 0 or above 1
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The state initialisers list position 1, position 2, pan law, stereo mode and bypass. {0.5,
    // 0.5, 7, 2, 0} is therefore wrong only in its law. The pan mode entries sit just outside the
    // range of 0 to 11, at 12 and -1.
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"pan mode not a tree", [](FAttributes& stored) { stored.setInt("PannerType", 2); }},
        {"pan mode of 12", [](FAttributes& stored) { stored.getAttributes("PannerType")->setInt("Value", 12); }},
        {"pan mode below 0", [](FAttributes& stored) { stored.getAttributes("PannerType")->setInt("Value", -1); }},
        {"pan mode as text",
         [](FAttributes& stored) { stored.getAttributes("PannerType")->setString8("Value", "dual", true); }},
        {"pan mode range past 11", [](FAttributes& stored) { stored.getAttributes("PannerType")->setInt("Max", 40); }},
        {"short class id",
         [](FAttributes& stored) {
             // Ten digits instead of 32, so the length alone must lead to refusal.
             stored.getAttributes("Default SurroundPan UID")->setString8("GUID", "5653545350", true);
         }},
        {"class id not hexadecimal",
         [](FAttributes& stored) {
             // This text keeps the full 32 characters, so only the check of the digits themselves
             // can refuse it.
             FAttributes* downmix = stored.getAttributes("Default DownmixPan UID");
             downmix->setString8("GUID", "ZZ53547A706C446D6978636F6E766572", true);
         }},
        {"plug-in class not a tree", [](FAttributes& stored) { stored.setInt("Plugin UID", 1); }},
        {"plug-in name a number", [](FAttributes& stored) { stored.setInt("Plugin Name", 3); }},
        {"state not a stream", [](FAttributes& stored) { stored.setInt("audioComponent", 20); }},
        {"position past the right",
         [](FAttributes& stored) { stored.setObject("audioComponent", stateStream({1.5f, 0.5f, 1, 2, 0}), true); }},
        {"position not a number",
         [nan](FAttributes& stored) { stored.setObject("audioComponent", stateStream({0.5f, nan, 1, 2, 0}), true); }},
        {"pan law of 7",
         [](FAttributes& stored) { stored.setObject("audioComponent", stateStream({0.5f, 0.5f, 7, 2, 0}), true); }},
        {"stereo mode of 3",
         [](FAttributes& stored) { stored.setObject("audioComponent", stateStream({0.5f, 0.5f, 1, 3, 0}), true); }},
        {"bypass of 2",
         [](FAttributes& stored) { stored.setObject("audioComponent", stateStream({0.5f, 0.5f, 1, 2, 2}), true); }},
    };
    for (const auto& damage : damages) {
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        // The record is built anew for each entry; otherwise earlier damage would still be there
        // and hide an entry that is wrongly accepted.
        ASSERT_TRUE(pannedDual()->store(*stored));
        damage.second(*stored);
        EXPECT_FALSE(VstCtrlPanner::isRestorable(*stored)) << damage.first;
    }
    // A damaged state given to a panner all the same leaves its positions, law and bypass.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(pannedDual()->store(*stored));
    // Only the law of 9 is out of range. The positions of 0.5 and the bypass of 0 are valid, so a
    // reader that applied fields one by one before finding the bad law would be noticed.
    stored->setObject("audioComponent", stateStream({0.5f, 0.5f, 9, 2, 0}), true);
    IPtr<VstCtrlPanner> panner = pannedDual();
    // 0.6 differs from the 0.2 the panner started with and from the 0.5 in the damaged state, so
    // the check below can tell an untouched position from a restored one.
    panner->setPanX(0.6f);
    // Restore still reports success: a bad state is skipped and does not make the whole call fail.
    ASSERT_TRUE(panner->restore(*stored));
    EXPECT_FLOAT_EQ(panner->getPanX(), 0.6f);
    EXPECT_EQ(panner->getPanLaw(), 3);
    EXPECT_TRUE(panner->isBypassed());
    // The state of another panner class is no damage: it is not read.
    auto other = IPtr<CmUID>::adopt(new CmUID(0x5653547A, 0x706C446D, 0x6978636F, 0x6E766572));
    // The stream with the law of 9 is still in the record; only the class id changes, to the one
    // the record names as default downmix panner. What was refused is now accepted, as the state
    // belongs to a class whose format is not checked here.
    stored->storeObject("Plugin UID", *other);
    EXPECT_TRUE(VstCtrlPanner::isRestorable(*stored));
    ASSERT_TRUE(panner->restore(*stored));
    EXPECT_EQ(panner->getPanLaw(), 3);
}

// The preference made in a manager of the test's own, let go again however the test ends.
class StereoPannerPreferenceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The preference is held statically by VstCtrlPanner and would outlast the test. TearDown
        // runs before the fixture's members are destroyed, so it is released while the manager
        // still exists, even after a failed assertion.
        VstCtrlPanner::releaseStereoPanTypePreference();
        // The stored setting is removed too, so that a mode chosen here cannot become the default
        // of a later test.
        if (FDefaults* section = FDefaultPool::instance().getSection("VST", 0, false))
            section->removeKey("Stereo Panner Mode");
    }

    IPtr<GPreferenceManager> manager = IPtr<GPreferenceManager>::adopt(new GPreferenceManager());
};

// Follows the default from the preference into new panners, then into channels, and finally back
// to balance once the preference is released. The order matters, since the dual default set midway
// is what the channel checks rely on.
TEST_F(StereoPannerPreferenceTest, NewPannersTakeTheDefaultStereoPannerModeButNotExportPanners)
{
    ASSERT_TRUE(VstCtrlPanner::addStereoPanTypePreference(*manager));
    EXPECT_FALSE(VstCtrlPanner::addStereoPanTypePreference(*manager)) << "made once";
    // The path names the group and then the title, and ends with a null pointer in place of a
    // length.
    const char16_t* path[] = {u"VST", u"Default Stereo Panner Mode", nullptr};
    auto* preference = static_cast<GPreferenceValue*>(manager->findObject(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), GPreferenceValue::kOptionMenu);
    // The type is asserted before the cast below, which does no check of its own.
    ASSERT_TRUE(preference->getValue()->isTypeOf("UStringListValue"));
    auto* options = static_cast<UStringListValue*>(preference->getValue());
    // The value is read and set directly as a pan type constant, so the order of the titles is
    // part of its meaning.
    const char16_t* titles[] = {u"Stereo Dual Panner", u"Stereo Combined Panner", u"Stereo Balance Panner"};
    ASSERT_EQ(options->count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::u16string(options->getString(i)), titles[i]) << i;
    EXPECT_EQ(options->getInt(), VstCtrlPanner::kStereoBalance);
    EXPECT_EQ(IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner())->getStereoPanType(), VstCtrlPanner::kStereoBalance);

    // Changing the value is enough: the default follows it at once, without the preference being
    // made again.
    options->setInt(VstCtrlPanner::kStereoDual);
    EXPECT_EQ(VstCtrlPanner::getDefaultStereoPanType(), VstCtrlPanner::kStereoDual);
    auto panner = IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner());
    EXPECT_EQ(panner->getStereoPanType(), VstCtrlPanner::kStereoDual);
    panner->setArrangements(2, 2);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kStereoDual);
    // A channel made now pans dual; a record without a panner leaves it so, a stored one wins.
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    EXPECT_EQ(channel->getPanner()->getStereoPanType(), VstCtrlPanner::kStereoDual);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    {
        // The inner scope lets this channel go before the record is used, so only the record
        // carries the balance type on.
        auto balanced = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 2", nullptr, nullptr));
        balanced->getPanner()->setStereoPanType(VstCtrlPanner::kStereoBalance);
        ASSERT_TRUE(balanced->store(*stored));
    }
    // A copy loses its panner entry, while the full record stays whole for the second restore.
    auto older = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
    older->removeAttribute("Panner");
    // Without a panner entry the channel keeps the dual type it was made with; the restore does
    // not reset it to balance.
    ASSERT_TRUE(channel->restoreState(*older, VSTChannel::kRestoreProject));
    EXPECT_EQ(channel->getPanner()->getStereoPanType(), VstCtrlPanner::kStereoDual);
    ASSERT_TRUE(channel->restoreState(*stored, VSTChannel::kRestoreProject));
    EXPECT_EQ(channel->getPanner()->getStereoPanType(), VstCtrlPanner::kStereoBalance);
    // An export channel keeps the balance panner, whatever it is asked.
    auto exported = IPtr<VSTExportChannel>::adopt(new VSTExportChannel("Export", nullptr, 1));
    // A plain pointer, not adopted: the panner belongs to the export channel.
    VstCtrlPanner* exportPanner = exported->getPanner();
    EXPECT_FALSE(exportPanner->isSurroundAllowed());
    EXPECT_EQ(exportPanner->getStereoPanType(), VstCtrlPanner::kStereoBalance);
    // The setter is ignored here although combined is a valid type, and the dual default in force
    // did not reach this panner either.
    exportPanner->setStereoPanType(VstCtrlPanner::kStereoCombined);
    EXPECT_EQ(exportPanner->getStereoPanType(), VstCtrlPanner::kStereoBalance);

    // Released within the test to see the fallback to balance. TearDown releases again, so the
    // call has to cope with there being no preference.
    VstCtrlPanner::releaseStereoPanTypePreference();
    EXPECT_EQ(VstCtrlPanner::getDefaultStereoPanType(), VstCtrlPanner::kStereoBalance);
    EXPECT_EQ(IPtr<VstCtrlPanner>::adopt(new VstCtrlPanner())->getStereoPanType(), VstCtrlPanner::kStereoBalance);
}

} // namespace
} // namespace vorn
