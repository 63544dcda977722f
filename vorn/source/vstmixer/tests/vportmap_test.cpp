// Tests of VPortMap: a new map, its stored form, restoring counts in and out of range.
#include "vstmixer/vportmap.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(VPortMap, ANewMapStoresTwoPortsZeroAndOne)
{
    auto* map = new VPortMap();
    auto* tree = new FAttributes();
    ASSERT_TRUE(map->store(*tree));
    EXPECT_EQ(tree->getIntValue("NumPorts"), 2);
    ASSERT_EQ(tree->getListCount("Ports"), 2);
    // Starts at a value no stored port has here, so a read that leaves it untouched cannot pass
    // for port 0.
    int32_t port = -1;
    ASSERT_TRUE(tree->getNextInt32("Ports", port));
    EXPECT_EQ(port, 0);
    ASSERT_TRUE(tree->getNextInt32("Ports", port));
    EXPECT_EQ(port, 1);
    tree->release();
    map->release();
}

TEST(VPortMap, RestoringTakesTheStoredPortsAndNumbersTheRest)
{
    auto* tree = new FAttributes();
    // The count is larger than the list: ports 0 and 1 come from the list as 7 and 3, while ports
    // 2 and 3 get their own index.
    tree->setInt("NumPorts", 4);
    tree->addInt("Ports", 7);
    tree->addInt("Ports", 3);
    auto* map = new VPortMap();
    ASSERT_TRUE(map->restore(*tree));
    EXPECT_EQ(map->getCount(), 4);
    EXPECT_EQ(map->getPort(0), 7);
    EXPECT_EQ(map->getPort(1), 3);
    EXPECT_EQ(map->getPort(2), 2);
    // Port 1 already holds 3, so numbering the rest does not avoid a number the list has used.
    EXPECT_EQ(map->getPort(3), 3);
    // An index past the table is answered with -1, not with a port.
    EXPECT_EQ(map->getPort(256), -1);
    auto* copy = static_cast<VPortMap*>(map->clone());
    EXPECT_EQ(copy->getCount(), 4);
    EXPECT_EQ(copy->getPort(0), 7);
    copy->release();
    tree->release();
    map->release();
}

TEST(VPortMap, CountsOutsideTheTableLeaveTheMapAsItWas)
{
    // Zero and a negative count lie below the range, 257 just above it.
    for (int64_t count : {0LL, -1LL, 257LL, 100000LL}) {
        auto* tree = new FAttributes();
        tree->setInt("NumPorts", count);
        tree->addInt("Ports", 9);
        auto* map = new VPortMap();
        // A refused count is no failure: restore still returns true, but the listed 9 is dropped
        // too, so port 0 stays 0.
        ASSERT_TRUE(map->restore(*tree));
        EXPECT_EQ(map->getCount(), 2) << count;
        EXPECT_EQ(map->getPort(0), 0) << count;
        tree->release();
        map->release();
    }
    // Attributes without a count or a list also restore successfully and leave the two default
    // ports.
    auto* empty = new FAttributes();
    auto* map = new VPortMap();
    ASSERT_TRUE(map->restore(*empty));
    EXPECT_EQ(map->getCount(), 2);
    empty->release();
    map->release();
}

TEST(VPortMap, IsMadeByTheClassRegistry)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("VPortMap");
    ASSERT_NE(made, nullptr);
    auto* map = static_cast<VPortMap*>(static_cast<FObject*>(made));
    EXPECT_TRUE(map->isA("VPortMap"));
    EXPECT_EQ(map->getCount(), 2);
    map->release();
}

} // namespace
} // namespace vorn
