// Tests of view layers: groups shown and hidden by name and by tool, exclusive groups, and the
// level order of the layers handed out.
#include "graphed/gviewlayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Builds layer groups in a GViewLayerHandler, shows and hides them by group name or tool name, and
// compares the layers handed out by their names. Layer is the minimal layer behind these groups: a
// name to recognise it by and a level to sort by. The fixture's group() fills the handler, and
// names() turns a collected list into strings. Order matters throughout, since the handler returns
// layers by level and, within one level, by the order of their groups.
class Layer : public CmObject, public IViewLayer
{
public:
    Layer(const char* name, int32_t level) : name(name), level(level) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // IViewLayer is tried first, and other ids fall through to the base class, which also
        // deals with a null obj.
        if (obj && answerInterface<IViewLayer>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both bases are served by the one reference count of CmObject.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    int32_t getLevel() override { return level; }
    void setVisible(bool on) override { visible = on; }

    std::string name;
    int32_t level;
    bool visible = true;
};

// Counts the change announcements that reach it.
class CountingHandler : public GViewLayerHandler
{
public:
    void updateDone(int32_t message) override { ++count; }
    int32_t count = 0;
};

// The cast down is valid only because the layers in these tests are all Layer objects.
std::vector<std::string> names(const std::vector<IViewLayer*>& layers)
{
    std::vector<std::string> out;
    for (IViewLayer* layer : layers)
        out.push_back(static_cast<Layer*>(layer)->name);
    return out;
}

struct LayerTest : ::testing::Test
{
    // The local reference to each layer ends with its loop step, so the group has to keep its own
    // for the layer to outlive this call.
    IViewLayerGroup* group(const char* name, int32_t flags, std::initializer_list<std::pair<const char*, int32_t>> ls)
    {
        IViewLayerGroup* g = handler->addGroup(name, flags);
        for (auto [n, level] : ls) {
            IPtr<Layer> layer = IPtr<Layer>::adopt(new Layer(n, level));
            g->addLayer(layer.get());
        }
        return g;
    }
    IPtr<GViewLayerHandler> handler = IPtr<GViewLayerHandler>::adopt(new GViewLayerHandler);
};

TEST_F(LayerTest, ExclusiveGroupsHideAndRestoreTheOthers)
{
    group("grid", GLayerGroup::kVisible, {{"grid", 0}});
    // This group has no name and stays visible, so it survives the exclusive groups below; its
    // level 9 puts "cursor" last in both lists.
    group(nullptr, GLayerGroup::kVisible | GLayerGroup::kStaysVisible, {{"cursor", 9}});
    group("regions", GLayerGroup::kVisible, {{"regions", 2}});
    group("hitpoints", GLayerGroup::kExclusive, {{"hitpoints", 3}});
    group("warp", GLayerGroup::kExclusive, {{"warp", 3}});

    // The group is already visible, so there is no change to report.
    EXPECT_FALSE(handler->setGroupVisible("grid", true));
    ASSERT_TRUE(handler->setGroupVisible("hitpoints", true));
    EXPECT_FALSE(handler->isGroupVisible("grid"));
    EXPECT_FALSE(handler->isGroupVisible("regions"));
    std::vector<IViewLayer*> visible;
    handler->collectLayers(GViewLayerHandler::kVisibleLayers, visible);
    EXPECT_EQ(names(visible), (std::vector<std::string>{"hitpoints", "cursor"}));

    ASSERT_TRUE(handler->setGroupVisible("warp", true));
    EXPECT_FALSE(handler->isGroupVisible("hitpoints"));
    // Hiding it shows again every group marked as hidden by an exclusive group: the other
    // exclusive group it hid and the groups that one had hidden.
    ASSERT_TRUE(handler->setGroupVisible("warp", false));
    EXPECT_TRUE(handler->isGroupVisible("grid"));
    EXPECT_TRUE(handler->isGroupVisible("regions"));
    EXPECT_TRUE(handler->isGroupVisible("hitpoints"));
    ASSERT_TRUE(handler->setGroupVisible("hitpoints", false));
    // The vector is reused, so the earlier result is dropped first.
    visible.clear();
    handler->collectLayers(GViewLayerHandler::kVisibleLayers, visible);
    EXPECT_EQ(names(visible), (std::vector<std::string>{"grid", "regions", "cursor"}));
}

TEST_F(LayerTest, OnlyRealChangesAreAnnounced)
{
    IPtr<CountingHandler> counting = IPtr<CountingHandler>::adopt(new CountingHandler);
    counting->addGroup("grid", GLayerGroup::kVisible);
    EXPECT_FALSE(counting->setGroupVisible("grid", true));
    EXPECT_TRUE(counting->setGroupVisible("grid", false));
    // An unknown name changes nothing. Of the three calls only the second is a change, hence a
    // count of 1.
    EXPECT_FALSE(counting->setGroupVisible("nothing", true));
    EXPECT_EQ(counting->count, 1);
}

TEST_F(LayerTest, ToolsShowTheirGroupsAndMoveThemBehind)
{
    // All layers share level 1, so the order of the groups alone decides the order of the layers.
    IViewLayerGroup* a = group("a", GLayerGroup::kVisible, {{"a1", 1}, {"a2", 1}});
    IViewLayerGroup* b = group("b", 0, {{"b1", 1}});
    b->addToolName("PHitpointTool");
    EXPECT_FALSE(handler->areGroupsVisibleFor("PHitpointTool"));
    // No group names this tool, so there is nothing left to show and the answer is true.
    EXPECT_TRUE(handler->areGroupsVisibleFor("PNobodysTool"));
    ASSERT_TRUE(handler->showGroupsFor("PHitpointTool"));
    EXPECT_TRUE(handler->areGroupsVisibleFor("PHitpointTool"));
    a->addToolName("PArrow");
    // Group "a" is visible already; the call still returns true because it moves "a" behind "b",
    // which gives b1, a1, a2 below. The repeated call at the end finds "a" in place and returns
    // false.
    ASSERT_TRUE(handler->showGroupsFor("PArrow"));
    std::vector<IViewLayer*> all;
    handler->collectLayers(GViewLayerHandler::kAllLayers, all);
    EXPECT_EQ(names(all), (std::vector<std::string>{"b1", "a1", "a2"}));
    EXPECT_FALSE(handler->showGroupsFor("PArrow"));
}

TEST_F(LayerTest, UnnamedGroupsAreNotFoundByName)
{
    group(nullptr, GLayerGroup::kVisible | GLayerGroup::kStaysVisible, {{"x", 0}});
    EXPECT_EQ(handler->findGroup(""), nullptr);
    EXPECT_EQ(handler->findGroup(nullptr), nullptr);
    std::vector<IViewLayerGroup*> groups;
    handler->collectGroups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->getName(), nullptr);
    std::vector<IViewLayer*> hidden;
    // The only layer is visible, so nothing is collected and the answer is false.
    EXPECT_FALSE(handler->collectLayers(GViewLayerHandler::kHiddenLayers, hidden));
}

} // namespace
} // namespace vorn
