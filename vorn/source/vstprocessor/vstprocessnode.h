// VstProcessNode, the node of the audio engine's processing tree that passes its configuration
// down to its children.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

// Process modes of setProcessMode.
constexpr int32_t kVstProcessRealtime = 0;
constexpr int32_t kVstProcessOffline = 2;

// A node knows its parent and its children (not owned). Every configuration call applies to the
// node and then to each child in order of addition; the child count is read again after each
// call, so a child may add or remove children during a pass. The tree changes only in control
// threads while processing is stopped or the unit concerned is suspended.
class VstProcessNode : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VstProcessNode, CmObject)

    VstProcessNode();
    // Copies every field, the parent pointer and the child list included (for clone).
    VstProcessNode(const VstProcessNode& other);
    VstProcessNode& operator=(const VstProcessNode&) = delete;

    CmObject* clone() const override { return new VstProcessNode(*this); }

    virtual void setName(const char* text);
    // Nothing for null or a node already present; else adopts the child and hands it the root,
    // the block size and the sample rate (not the slot count or the enabled state).
    virtual void addChild(VstProcessNode* child);
    virtual void setRoot(VstProcessNode* root);
    virtual void setBlockSize(int32_t blockFrames, int32_t rampFrames);
    virtual void setSampleRate(double rate);
    virtual void suspend();
    virtual void resume();
    // The node only; children keep their own state. Control threads set it while the processing
    // thread reads it: a flag on its own, ordering nothing else.
    virtual void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
    virtual bool isEnabled() const { return enabled_.load(std::memory_order_relaxed); }
    virtual void setProcessMode(int32_t mode);
    virtual void reset();
    virtual void setSlotCount(int32_t count);
    // Passed on only while enabled.
    virtual void start();
    virtual void stop();
    // Passed on also while disabled.
    virtual void setCurrentSlot(int32_t slot);
    virtual bool process() { return false; }
    // Passed on only while enabled; output busses fade their next block in or out.
    virtual void fadeIn();
    virtual void fadeOut();

    VstProcessNode* findRoot();
    // Sets the parent (or none) and hands the children the new topmost node.
    void setParent(VstProcessNode* node);
    // Nothing for a node that is not a child.
    virtual void removeChild(VstProcessNode* child);
    void removeAllChildren();

    const String& getName() const { return name_; }
    VstProcessNode* getParent() const { return parent_; }
    int32_t countChildren() const { return static_cast<int32_t>(children_.size()); }
    // Null outside the range.
    VstProcessNode* getChild(int32_t index) const;
    bool hasChild(const VstProcessNode* child) const;

    double getSampleRate() const { return sampleRate_; }
    double getSampleRateInverse() const { return sampleRateInverse_; }
    double getRampInverse() const { return rampInverse_; }
    int32_t getBlockFrames() const { return blockFrames_; }
    int32_t getRampFrames() const { return rampFrames_; }
    int32_t getSlotCount() const { return slotCount_; }
    int32_t getCurrentSlot() const { return currentSlot_; }

protected:
    // Detaches from a parent that still holds the node, and detaches the children whose parent
    // it still is so that none keeps a pointer to a destroyed node.
    ~VstProcessNode() override;

    template <class Call>
    void forEachChild(Call call)
    {
        for (size_t i = 0; i < children_.size(); ++i)
            call(children_[i]);
    }

    double sampleRate_ = 0.0;
    double sampleRateInverse_ = 0.0;
    double rampInverse_ = 0.0;
    int32_t blockFrames_ = 0;
    int32_t rampFrames_ = 0;
    int32_t slotCount_ = 1;
    int32_t currentSlot_ = 0;
    String name_;
    VstProcessNode* parent_ = nullptr;
    std::vector<VstProcessNode*> children_;
    std::atomic<bool> enabled_{true};
};

} // namespace vorn
