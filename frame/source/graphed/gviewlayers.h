// View layers: IViewLayer, one kind of content a view draws; GLayerGroup, a named group of
// layers shown and hidden together; GViewLayerHandler, an editor's groups with their
// exclusions, shown by tool, handing the viewer its layers in level order.
#pragma once

#include "base/fstring.h"
#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class IViewLayer : public FUnknown
{
public:
    static const FUID& iid();
    // Layers are handed out in ascending level.
    virtual int32_t getLevel() = 0;
    // The layer's group was shown or hidden.
    virtual void setVisible(bool visible) = 0;
};

class IViewLayerGroup : public FUnknown
{
public:
    static const FUID& iid();
    // Null for an unnamed group.
    virtual const char* getName() = 0;
    // The group holds a reference on the layer.
    virtual void addLayer(IViewLayer* layer) = 0;
    // A tool class name that needs the group.
    virtual void addToolName(const char* name) = 0;
    virtual int32_t getFlags() = 0;
};

// GUI thread only.
class GLayerGroup : public CmObject, public IViewLayerGroup
{
public:
    VORN_DECLARE_TYPE(GLayerGroup, CmObject)

    enum Flags : int32_t
    {
        kVisible = 0x1,
        kExclusive = 0x2,
        kStaysVisible = 0x4,
        kHiddenByExclusive = 0x8,
    };

    GLayerGroup(const char* name, int32_t flags);
    GLayerGroup(const GLayerGroup& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new GLayerGroup(*this); }

    const char* getName() override;
    void addLayer(IViewLayer* layer) override;
    void addToolName(const char* name) override;
    int32_t getFlags() override { return flags_; }

    void setFlags(int32_t flags) { flags_ = flags; }
    bool hasFlag(int32_t flag) const { return (flags_ & flag) != 0; }
    bool isForTool(const char* toolName) const;
    // Sets or clears the visible flag and tells every layer.
    void show(bool visible);
    const std::vector<IViewLayer*>& getLayers() const { return layers_; }

protected:
    ~GLayerGroup() override;

private:
    String name_;
    std::vector<IViewLayer*> layers_;
    int32_t flags_;
    std::vector<String> toolNames_;
};

class GViewLayerHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(GViewLayerHandler, CmObject)

    // Which layers collectLayers hands out.
    enum Collect : int32_t
    {
        kVisibleLayers = 0,
        kHiddenLayers = 1,
        kAllLayers = 2,
    };

    GViewLayerHandler() = default;
    GViewLayerHandler(const GViewLayerHandler& other);
    CmObject* clone() const override { return new GViewLayerHandler(*this); }

    // A new group (null name: unnamed), owned by the handler.
    IViewLayerGroup* addGroup(const char* name, int32_t flags);
    IViewLayerGroup* findGroup(const char* name) const;
    bool isGroupVisible(const char* name) const;
    // Shows or hides the group by the exclusion rules; announces change 1 when anything
    // changed, and answers whether it did.
    bool setGroupVisible(const char* name, bool visible);
    // Shows every group that names the tool, moving visible ones to the end.
    bool showGroupsFor(const char* toolName);
    // False when a group that names the tool is hidden.
    bool areGroupsVisibleFor(const char* toolName) const;
    void collectGroups(std::vector<IViewLayerGroup*>& groups) const;
    // The layers in ascending level; equal levels in handler order, then in order of adding.
    bool collectLayers(int32_t mode, std::vector<IViewLayer*>& layers) const;

protected:
    ~GViewLayerHandler() override;

private:
    GLayerGroup* find(const char* name) const;
    bool switchGroup(GLayerGroup* group, bool visible);
    void moveToEnd(GLayerGroup* group);

    std::vector<GLayerGroup*> groups_;
};

} // namespace vorn
