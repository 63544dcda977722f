// VstProcessNode: the processing tree and the configuration passed down it.
#include "vstprocessor/vstprocessnode.h"

#include "devices/pdevicenode.h"

#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

// Nodes form a tree through parent pointers and child lists, and settings travel down it depth
// first. A call on a node stores its own value, if it keeps one, and then repeats the same virtual
// call on the children, so an override at any depth sees it. addChild brings a newcomer up to date
// with the stored values. The root is not stored here: findRoot climbs the parent pointers, and
// setRoot merely announces the result downwards.
FUnknown* createProcessNode()
{
    return new VstProcessNode();
}

// Zero or a negative value gives 0 instead of a division by zero: 64 ramp frames give 0.015625, 0
// frames give 0.
double inverseOf(double value)
{
    return value > 0.0 ? 1.0 / value : 0.0;
}

} // namespace

MetaClass VstProcessNode::metaClass("VstProcessNode", &createProcessNode, nullptr, &CmObject::metaClass);

VstProcessNode::VstProcessNode() = default;

// The copy is one-sided: the parent's list does not gain the copy, and the children's parent
// pointers still name the original. The destructor's checks rely on this difference.
VstProcessNode::VstProcessNode(const VstProcessNode& other)
    : CmObject(),
      sampleRate_(other.sampleRate_),
      sampleRateInverse_(other.sampleRateInverse_),
      rampInverse_(other.rampInverse_),
      blockFrames_(other.blockFrames_),
      rampFrames_(other.rampFrames_),
      slotCount_(other.slotCount_),
      currentSlot_(other.currentSlot_),
      name_(other.name_),
      parent_(other.parent_),
      children_(other.children_),
      enabled_(other.enabled_.load(std::memory_order_relaxed))
{
}

VstProcessNode::~VstProcessNode()
{
    // A copy holds a parent pointer without being in that parent's list, hence the test. The
    // setRoot call that removeChild makes on this node runs the base version, as the derived parts
    // are already destroyed.
    if (parent_ && parent_->hasChild(this))
        parent_->removeChild(this);
    for (VstProcessNode* child : children_) {
        // Children shared with a copied node may belong to the other one and must keep their
        // parent.
        if (child->parent_ == this) {
            child->parent_ = nullptr;
            child->setRoot(child);
        }
    }
}

void VstProcessNode::setName(const char* text)
{
    name_ = deviceNameText(text);
}

void VstProcessNode::addChild(VstProcessNode* child)
{
    if (!child || hasChild(child))
        return;
    // The parent is set before setRoot, so that a findRoot from the child already reaches the new
    // root.
    child->parent_ = this;
    child->setRoot(findRoot());
    child->setBlockSize(blockFrames_, rampFrames_);
    child->setSampleRate(sampleRate_);
    children_.push_back(child);
}

void VstProcessNode::setRoot(VstProcessNode* root)
{
    forEachChild([root](VstProcessNode* child) { child->setRoot(root); });
}

void VstProcessNode::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    blockFrames_ = blockFrames;
    rampFrames_ = rampFrames;
    rampInverse_ = inverseOf(rampFrames);
    forEachChild([=](VstProcessNode* child) { child->setBlockSize(blockFrames, rampFrames); });
}

void VstProcessNode::setSampleRate(double rate)
{
    sampleRate_ = rate;
    sampleRateInverse_ = inverseOf(rate);
    forEachChild([rate](VstProcessNode* child) { child->setSampleRate(rate); });
}

void VstProcessNode::suspend()
{
    forEachChild([](VstProcessNode* child) { child->suspend(); });
}

void VstProcessNode::resume()
{
    forEachChild([](VstProcessNode* child) { child->resume(); });
}

void VstProcessNode::setProcessMode(int32_t mode)
{
    forEachChild([mode](VstProcessNode* child) { child->setProcessMode(mode); });
}

void VstProcessNode::reset()
{
    forEachChild([](VstProcessNode* child) { child->reset(); });
}

void VstProcessNode::setSlotCount(int32_t count)
{
    slotCount_ = count;
    // An old slot index could lie outside the new count; 0 is the restart point.
    currentSlot_ = 0;
    forEachChild([count](VstProcessNode* child) { child->setSlotCount(count); });
}

void VstProcessNode::start()
{
    // A disabled node cuts off its whole subtree here, whatever the children's own flags say.
    if (enabled_.load(std::memory_order_relaxed))
        forEachChild([](VstProcessNode* child) { child->start(); });
}

void VstProcessNode::stop()
{
    if (enabled_.load(std::memory_order_relaxed))
        forEachChild([](VstProcessNode* child) { child->stop(); });
}

void VstProcessNode::setCurrentSlot(int32_t slot)
{
    currentSlot_ = slot;
    forEachChild([slot](VstProcessNode* child) { child->setCurrentSlot(slot); });
}

void VstProcessNode::fadeIn()
{
    if (enabled_.load(std::memory_order_relaxed))
        forEachChild([](VstProcessNode* child) { child->fadeIn(); });
}

void VstProcessNode::fadeOut()
{
    if (enabled_.load(std::memory_order_relaxed))
        forEachChild([](VstProcessNode* child) { child->fadeOut(); });
}

VstProcessNode* VstProcessNode::findRoot()
{
    VstProcessNode* node = this;
    // Ends at the node without a parent, which may be this one; a cycle of parents would never
    // end.
    while (node->parent_)
        node = node->parent_;
    return node;
}

void VstProcessNode::setParent(VstProcessNode* node)
{
    // Only the pointer changes: neither the old nor the new parent's child list is touched.
    parent_ = node;
    setRoot(node ? node->findRoot() : this);
}

void VstProcessNode::removeChild(VstProcessNode* child)
{
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end())
        return;
    // Cleared first, so that the child is its own topmost node when setRoot reaches it.
    child->parent_ = nullptr;
    child->setRoot(child);
    // setRoot may have changed the list: look the child up again.
    found = std::find(children_.begin(), children_.end(), child);
    if (found != children_.end())
        children_.erase(found);
}

void VstProcessNode::removeAllChildren()
{
    // Indexed with the size read each time, because a setRoot override may change the list.
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->parent_ = nullptr;
        children_[i]->setRoot(children_[i]);
    }
    children_.clear();
}

VstProcessNode* VstProcessNode::getChild(int32_t index) const
{
    if (index < 0 || index >= countChildren())
        return nullptr;
    return children_[static_cast<size_t>(index)];
}

bool VstProcessNode::hasChild(const VstProcessNode* child) const
{
    return std::find(children_.begin(), children_.end(), child) != children_.end();
}

} // namespace vorn
