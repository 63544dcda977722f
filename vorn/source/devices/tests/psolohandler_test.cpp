// Tests of the solo handlers and their manager: links are mutual and go with the handler, soloing
// mutes the others, unchanged states answer at once, handlers that refuse keep their state, and
// channels join and leave the manager with their lifetime.
#include "devices/psolohandler.h"

#include "devices/pchannel.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Counts what the manager applied; refuses solos when asked to.
class CountingHandler : public PSoloHandler
{
public:
    bool applySolo(bool on) override
    {
        ++solos;
        return !refuses && PSoloHandler::applySolo(on);
    }
    bool applySoloMute(bool on) override
    {
        ++mutes;
        return PSoloHandler::applySoloMute(on);
    }
    int solos = 0;
    int mutes = 0;
    bool refuses = false;
};

class SoloManagerTest : public ::testing::Test
{
protected:
    SoloManagerTest()
    {
        for (CountingHandler* h : {&a, &b, &c})
            manager.addHandler(h);
    }
    ~SoloManagerTest() override
    {
        for (CountingHandler* h : {&a, &b, &c})
            manager.removeHandler(h);
    }
    PSoloManager& manager = PSoloManager::instance();
    CountingHandler a, b, c;
};

TEST_F(SoloManagerTest, ASoloMutesEveryOtherHandlerUntilTheLastSoloEnds)
{
    ASSERT_TRUE(manager.setSolo(&a, true));
    EXPECT_TRUE(a.isSoloed());
    EXPECT_FALSE(a.isMutedBySolo());
    EXPECT_TRUE(b.isMutedBySolo());
    EXPECT_TRUE(c.isMutedBySolo());

    ASSERT_TRUE(manager.setSolo(&b, true));
    EXPECT_FALSE(b.isMutedBySolo());
    EXPECT_TRUE(c.isMutedBySolo());

    ASSERT_TRUE(manager.setSolo(&a, false));
    EXPECT_TRUE(a.isMutedBySolo());
    ASSERT_TRUE(manager.setSolo(&b, false));
    for (CountingHandler* h : {&a, &b, &c}) {
        EXPECT_FALSE(h->isSoloed());
        EXPECT_FALSE(h->isMutedBySolo());
    }
    EXPECT_FALSE(manager.isAnySoloed());
}

TEST_F(SoloManagerTest, AnUnchangedStateAnswersAtOnceAndARefusalKeepsTheOthersPlaying)
{
    ASSERT_TRUE(manager.setSolo(&a, false));
    EXPECT_EQ(a.solos, 0);
    ASSERT_TRUE(manager.setSolo(&a, true));
    ASSERT_TRUE(manager.setSolo(&a, true));
    EXPECT_EQ(a.solos, 1);
    EXPECT_EQ(b.mutes, 1);
    ASSERT_TRUE(manager.setSolo(&a, false));

    c.refuses = true;
    EXPECT_FALSE(manager.setSolo(&c, true));
    EXPECT_FALSE(c.isSoloed());
    EXPECT_FALSE(a.isMutedBySolo());
    EXPECT_FALSE(manager.setSolo(nullptr, true));
}

TEST_F(SoloManagerTest, RemovingTheSoloedHandlerUnmutesTheOthers)
{
    CountingHandler d;
    manager.addHandler(&d);
    manager.addHandler(&d);
    ASSERT_TRUE(manager.setSolo(&d, true));
    EXPECT_TRUE(a.isMutedBySolo());
    manager.removeHandler(&d);
    EXPECT_FALSE(manager.hasHandler(&d));
    EXPECT_FALSE(a.isMutedBySolo());
}

TEST(PSoloHandler, LinksAreMutualMadeOnceAndGoWithTheHandler)
{
    PSoloHandler a;
    PSoloHandler b;
    a.addSoloLink(&a);
    a.addSoloLink(nullptr);
    EXPECT_EQ(a.countSoloLinks(), 0);
    a.addSoloLink(&b);
    b.addSoloLink(&a);
    EXPECT_EQ(a.countSoloLinks(), 1);
    EXPECT_EQ(b.countSoloLinks(), 1);
    EXPECT_TRUE(b.isSoloLinked(&a));
    {
        PSoloHandler c;
        c.addSoloLink(&a);
        EXPECT_EQ(a.countSoloLinks(), 2);
    }
    EXPECT_EQ(a.countSoloLinks(), 1);
    b.removeSoloLink(&a);
    EXPECT_FALSE(a.isSoloLinked(&b));
    EXPECT_EQ(b.countSoloLinks(), 0);
}

TEST(PChannelTest, AChannelTakesPartInTheSoloWhileItLives)
{
    const PSoloHandler* seen = nullptr;
    {
        IPtr<PChannel> channel = IPtr<PChannel>::adopt(new PChannel("Channel"));
        seen = channel.get();
        EXPECT_TRUE(PSoloManager::instance().hasHandler(seen));
        IPtr<PChannel> copy = IPtr<PChannel>::adopt(static_cast<PChannel*>(channel->clone()));
        EXPECT_TRUE(PSoloManager::instance().hasHandler(copy.get()));
        EXPECT_FALSE(channel->isFrozen());
        channel->setNodeFlag(PDeviceNode::kFrozen, true);
        EXPECT_TRUE(channel->isFrozen());
    }
    EXPECT_FALSE(PSoloManager::instance().hasHandler(seen));
}

} // namespace
} // namespace vorn
