// GLayerGroup and GViewLayerHandler.
#include "graphed/gviewlayers.h"

#include <algorithm>
#include <cstring>

namespace vorn {

// Keeps named groups of view layers and decides which of them are drawn together. A request by
// group name or tool name finds groups in the handler, switchGroup changes the visible flag and
// applies the exclusion rules to the other groups, and each switched group passes its new state to
// its layers. The order of the handler's list matters: a group that is shown moves to the end, and
// collectLayers keeps that order among layers of equal level. Groups hold references on their
// layers, the handler owns its groups, and a change is announced once per request, after the
// switching is done.
const FUID& IViewLayer::iid()
{
    static const FUID id = FUID::fromInts(0x08F489F4, 0x04BD4355, 0xA0987993, 0xC9CAD088);
    return id;
}

const FUID& IViewLayerGroup::iid()
{
    static const FUID id = FUID::fromInts(0x85F7FBF4, 0x70E446CC, 0x985562C9, 0xD8AABC88);
    return id;
}

GLayerGroup::GLayerGroup(const char* name, int32_t flags) : name_(name ? name : ""), flags_(flags)
{
}

GLayerGroup::GLayerGroup(const GLayerGroup& other)
    : CmObject(), IViewLayerGroup(), name_(other.name_), layers_(other.layers_), flags_(other.flags_),
      toolNames_(other.toolNames_)
{
    // The copied vector points to the same layers as the original, so the copy needs its own
    // references to balance the releases in its destructor.
    for (IViewLayer* layer : layers_)
        layer->addRef();
}

GLayerGroup::~GLayerGroup()
{
    for (IViewLayer* layer : layers_)
        layer->release();
}

tresult GLayerGroup::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IViewLayerGroup>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

const char* GLayerGroup::getName()
{
    // An empty name is answered as null, which makes find pass over unnamed groups.
    return name_.isEmpty() ? nullptr : name_.text8();
}

void GLayerGroup::addLayer(IViewLayer* layer)
{
    if (!layer)
        return;
    layer->addRef();
    layers_.push_back(layer);
}

void GLayerGroup::addToolName(const char* name)
{
    if (name)
        toolNames_.emplace_back(name);
}

bool GLayerGroup::isForTool(const char* toolName) const
{
    return toolName && std::any_of(toolNames_.begin(), toolNames_.end(),
                                   [toolName](const String& n) { return n.compare(ConstString(toolName)) == 0; });
}

void GLayerGroup::show(bool visible)
{
    flags_ = visible ? (flags_ | kVisible) : (flags_ & ~kVisible);
    for (IViewLayer* layer : layers_)
        layer->setVisible(visible);
}

// ---------------------------------------------------------------------------------------------

GViewLayerHandler::GViewLayerHandler(const GViewLayerHandler& other) : CmObject()
{
    // Each handler gets its own groups and flags, but the layers inside stay shared, so showing a
    // group in the copy reaches the same layer objects.
    for (GLayerGroup* group : other.groups_)
        groups_.push_back(static_cast<GLayerGroup*>(group->clone()));
}

GViewLayerHandler::~GViewLayerHandler()
{
    for (GLayerGroup* group : groups_)
        group->release();
}

IViewLayerGroup* GViewLayerHandler::addGroup(const char* name, int32_t flags)
{
    // The reference from new stays with the handler; the caller gets a plain pointer that is good
    // while the handler lives.
    groups_.push_back(new GLayerGroup(name, flags));
    return groups_.back();
}

GLayerGroup* GViewLayerHandler::find(const char* name) const
{
    if (!name)
        return nullptr;
    for (GLayerGroup* group : groups_) {
        const char* own = group->getName();
        if (own && std::strcmp(own, name) == 0)
            return group;
    }
    return nullptr;
}

IViewLayerGroup* GViewLayerHandler::findGroup(const char* name) const
{
    return find(name);
}

bool GViewLayerHandler::isGroupVisible(const char* name) const
{
    GLayerGroup* group = find(name);
    return group && group->hasFlag(GLayerGroup::kVisible);
}

void GViewLayerHandler::moveToEnd(GLayerGroup* group)
{
    auto it = std::find(groups_.begin(), groups_.end(), group);
    if (it == groups_.end() || it + 1 == groups_.end())
        return;
    groups_.erase(it);
    groups_.push_back(group);
}

bool GViewLayerHandler::switchGroup(GLayerGroup* group, bool visible)
{
    if (group->hasFlag(GLayerGroup::kVisible) == visible)
        return false;
    group->show(visible);
    // A group shown by request no longer waits for an exclusive group to bring it back.
    if (visible)
        group->setFlags(group->getFlags() & ~GLayerGroup::kHiddenByExclusive);
    bool exclusive = group->hasFlag(GLayerGroup::kExclusive);
    for (GLayerGroup* other : groups_) {
        if (other == group)
            continue;
        bool otherVisible = other->hasFlag(GLayerGroup::kVisible);
        if (!exclusive) {
            // Showing an ordinary group pushes out a visible exclusive one. No mark is set, so it
            // does not come back by itself.
            if (visible && otherVisible && other->hasFlag(GLayerGroup::kExclusive))
                other->show(false);
        } else if (!visible) {
            if (other->hasFlag(GLayerGroup::kHiddenByExclusive)) {
                other->setFlags(other->getFlags() & ~GLayerGroup::kHiddenByExclusive);
                other->show(true);
            }
        } else if (otherVisible && !other->hasFlag(GLayerGroup::kStaysVisible)) {
            other->show(false);
            // The mark remembers that the group was visible before. Flags 0x1 become 0x8 here, and
            // 0x1 again once the exclusive group is hidden.
            other->setFlags(other->getFlags() | GLayerGroup::kHiddenByExclusive);
        }
    }
    // Moved only after the loop, since reordering the list inside it would shift the groups still
    // to be visited.
    if (visible)
        moveToEnd(group);
    return true;
}

bool GViewLayerHandler::setGroupVisible(const char* name, bool visible)
{
    GLayerGroup* group = find(name);
    if (!group || !switchGroup(group, visible))
        return false;
    changed(kMsgChanged);
    return true;
}

bool GViewLayerHandler::showGroupsFor(const char* toolName)
{
    bool any = false;
    // Works on a copy because switchGroup and moveToEnd reorder the member list.
    std::vector<GLayerGroup*> groups = groups_;
    for (GLayerGroup* group : groups) {
        if (!group->isForTool(toolName))
            continue;
        if (!group->hasFlag(GLayerGroup::kVisible)) {
            // The call stands before the "or", so it still runs when an earlier group has already
            // set the result.
            any = switchGroup(group, true) || any;
        } else if (groups_.back() != group) {
            moveToEnd(group);
            any = true;
        }
    }
    if (any)
        changed(kMsgChanged);
    return any;
}

bool GViewLayerHandler::areGroupsVisibleFor(const char* toolName) const
{
    for (GLayerGroup* group : groups_)
        if (group->isForTool(toolName) && !group->hasFlag(GLayerGroup::kVisible))
            return false;
    // Also true when no group names the tool.
    return true;
}

void GViewLayerHandler::collectGroups(std::vector<IViewLayerGroup*>& groups) const
{
    for (GLayerGroup* group : groups_)
        groups.push_back(group);
}

bool GViewLayerHandler::collectLayers(int32_t mode, std::vector<IViewLayer*>& layers) const
{
    size_t before = layers.size();
    std::vector<IViewLayer*> sorted;
    for (GLayerGroup* group : groups_) {
        bool visible = group->hasFlag(GLayerGroup::kVisible);
        if ((mode == kVisibleLayers && !visible) || (mode == kHiddenLayers && visible))
            continue;
        for (IViewLayer* layer : group->getLayers()) {
            int32_t level = layer->getLevel();
            // Finds the place behind layers of equal level: with levels 10 and 20 present, another
            // 10 goes between them.
            auto at = std::upper_bound(sorted.begin(), sorted.end(), level,
                                       [](int32_t l, IViewLayer* other) { return l < other->getLevel(); });
            sorted.insert(at, layer);
        }
    }
    layers.insert(layers.end(), sorted.begin(), sorted.end());
    return layers.size() > before;
}

} // namespace vorn
