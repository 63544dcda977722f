// Tests of VstCtrlPanner: the pan modes of the channel counts, the gains of a pan position under
// each pan law, and the balance stages it puts in the direct-monitoring graph.
#include "vstmixer/vstctrlpanner.h"

#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

TEST(VstCtrlPannerTest, ThePanModeFollowsTheChannelCounts)
{
    struct Case
    {
        int32_t inputs, outputs, mode;
    };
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
    panner->setStereoPanType(7);
    EXPECT_EQ(panner->getStereoPanType(), VstCtrlPanner::kStereoCombined) << "not a stereo pan type";
    panner->setArrangements(1, 2);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kMonoToStereo);
    panner->setStereoPanType(VstCtrlPanner::kStereoDual);
    EXPECT_EQ(panner->getPanMode(), VstCtrlPanner::kMonoToStereo) << "a mono panner keeps its mode";
}

TEST(VstCtrlPannerTest, ThePositionGainsFollowEachPanLaw)
{
    struct Case
    {
        int32_t routing, law;
        float position, left, right;
    };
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
        EXPECT_NEAR(gains.left, c.left, 1e-6f) << "routing " << c.routing << " law " << c.law << " at " << c.position;
        EXPECT_NEAR(gains.right, c.right, 1e-6f) << "routing " << c.routing << " law " << c.law << " at " << c.position;
    }
}

TEST(VstCtrlPannerTest, TheStagesFollowThePanModeAndLeaveTheRoot)
{
    auto manager = IPtr<VstDirectMonitoringManager>::adopt(new VstDirectMonitoringManager(nullptr));
    auto root = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager.get()));
    struct Case
    {
        int32_t inputs, outputs, stereoType, stages;
        const char* firstClass;
    };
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
        panner->createDirectMonitoringNodes(nullptr);
        EXPECT_EQ(panner->getFirstNode(), nullptr) << "no stages without a root";
        panner->createDirectMonitoringNodes(root.get());
        EXPECT_EQ(root->countNodes(), c.stages) << c.inputs << " to " << c.outputs;
        EXPECT_EQ((panner->getFirstNode() ? 1 : 0) + (panner->getSecondNode() ? 1 : 0), c.stages);
        if (c.firstClass) {
            ASSERT_NE(panner->getFirstNode(), nullptr);
            EXPECT_STREQ(panner->getFirstNode()->className(), c.firstClass);
            EXPECT_EQ(panner->getFirstNode()->getManager(), manager.get());
        }
        // Setting positions and bypass on stages without routes changes nothing in the root.
        panner->setPanX(0.0f);
        panner->setBypass(true);
        panner->removeDirectMonitoringNodes(root.get());
        EXPECT_EQ(root->countNodes(), 0);
        EXPECT_EQ(panner->getFirstNode(), nullptr);
        EXPECT_EQ(panner->getSecondNode(), nullptr);
    }
}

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
    auto copy = IPtr<VstCtrlPanner>::adopt(static_cast<VstCtrlPanner*>(panner->clone()));
    EXPECT_FLOAT_EQ(copy->getPanX(), 0.2f);
    EXPECT_FLOAT_EQ(copy->getPanX2(), 0.9f);
    EXPECT_TRUE(copy->isBypassed());
    EXPECT_EQ(copy->getPanLaw(), 3);
    EXPECT_EQ(copy->getPanMode(), VstCtrlPanner::kStereoBalance);
    EXPECT_EQ(copy->getFirstNode(), nullptr);
    panner->removeDirectMonitoringNodes(root.get());
}

} // namespace
} // namespace vorn
