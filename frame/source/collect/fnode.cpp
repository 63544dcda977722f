// The tree node, the tree base and the node identifier stream.
#include "collect/fnode.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

FUnknown* createNode() { return new FNode; }
FUnknown* createTree() { return new FTree; }
FUnknown* createNodeID() { return new FNodeID; }

constexpr const char* kChildren = "Children";
constexpr const char* kIDString = "IDString";
// The highest number tried when a name is made unique.
constexpr int32_t kLastCandidate = 99999998;

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

} // namespace

MetaClass FNode::metaClass("FNode", &createNode, nullptr, &CmObject::metaClass);
MetaClass FTree::metaClass("FTree", &createTree, nullptr, &CmObject::metaClass);
MetaClass FNodeID::metaClass("FNodeID", &createNodeID, nullptr, &FMemoryStream::metaClass);

FNode::FNode(const char* name, FNode* parent) : parent_(parent) { setName(name); }

FNode::FNode(const FNode& other) : CmObject(), FAttributeList(other), name_(other.name_)
{
    for (int32_t i = 0; i < other.countChildren(); ++i) {
        CmObject* copy = other.childAt(i)->clone();
        if (!copy)
            continue;
        if (!copy->isTypeOf("FNode", true) || !ensureChildren() || !children_->add(copy)) {
            copy->release();
            continue;
        }
        static_cast<FNode*>(copy)->parent_ = this;
    }
}

FNode::~FNode()
{
    removeAllChildren();
    if (children_)
        children_->release();
}

bool FNode::ensureChildren()
{
    if (!children_)
        children_ = new (std::nothrow) CmArray(5, 5);
    return children_ != nullptr;
}

bool FNode::hasSameName(const FNode* other) const { return other && sameText(getName(), other->getName()); }

const char* FNode::getName() const { return name_.text8(); }

void FNode::setName(const char* name)
{
    const char* text = name ? name : "";
    if (parent_) {
        const FNode* holder = parent_->findChild(text);
        if (holder && holder != this) {
            for (int32_t i = 2; i <= kLastCandidate; ++i) {
                String candidate(text);
                String number;
                number.fromInt64(i);
                candidate.append8(" ").append(number);
                holder = parent_->findChild(candidate.text8());
                if (holder == this)
                    return;
                if (!holder) {
                    name_.assign(candidate);
                    return;
                }
            }
            return;
        }
    } else if (!*text) {
        return;
    }
    name_.assign8(text);
}

void FNode::getPath(String& path, const FNode* stop) const
{
    if (!parent_ || this == stop)
        return;
    parent_->getPath(path, stop);
    if (!path.isEmpty())
        path.append8("\\").append8(getName());
    else
        path.assign8(getName());
}

FNode* FNode::findChild(const char* name) const
{
    if (!name || !children_)
        return nullptr;
    for (int32_t i = 0; i < children_->count(); ++i) {
        auto* child = static_cast<FNode*>(children_->at(i));
        if (sameText(child->getName(), name))
            return child;
    }
    return nullptr;
}

int32_t FNode::countChildren() const { return children_ ? children_->count() : 0; }

FNode* FNode::childAt(int32_t index) const
{
    return children_ ? static_cast<FNode*>(children_->at(index)) : nullptr;
}

bool FNode::adopt(FNode* node, int32_t index)
{
    node->parent_ = this;
    if (const FNode* holder = findChild(node->getName()); holder && holder != node) {
        const String own(node->getName());
        node->setName(own.text8());
    }
    if (children_->insertAt(index, node))
        return true;
    node->parent_ = nullptr;
    return false;
}

bool FNode::addChild(FNode* node)
{
    if (!node || node == this || node->isAncestorOf(this) || !ensureChildren())
        return false;
    if (children_->containsObject(node))
        return true;
    return adopt(node, children_->count());
}

bool FNode::insertChild(FNode* node, int32_t index)
{
    if (!ensureChildren() || !node || node == this || node->isAncestorOf(this))
        return false;
    if (index < 0)
        index = children_->count();
    if (index > children_->count())
        return false;
    return adopt(node, index);
}

bool FNode::removeChild(FNode* node)
{
    if (!node || !children_ || !children_->remove(node))
        return false;
    node->parent_ = nullptr;
    return true;
}

int32_t FNode::indexOfChild(const FNode* node) const { return children_ ? children_->indexOfObject(node) : -1; }

void FNode::removeAllChildren()
{
    if (!children_)
        return;
    for (int32_t i = children_->count() - 1; i >= 0; --i) {
        auto* child = static_cast<FNode*>(children_->at(i));
        if (!child)
            break;
        children_->removeAt(i);
        // A child that outlives this node must not point back at it.
        if (child->parent_ == this)
            child->parent_ = nullptr;
        child->release();
    }
}

int32_t FNode::getIndex() const { return parent_ ? parent_->indexOfChild(this) : -1; }

FNode* FNode::findNodeByPath(const char* path, bool emptyGivesSelf) const
{
    const FNode* node = this;
    const char* rest = path;
    bool giveSelf = emptyGivesSelf;
    while (node) {
        if (!rest || !*rest)
            return giveSelf ? const_cast<FNode*>(node) : nullptr;
        const char* separator = std::strchr(rest, '\\');
        if (!separator)
            separator = std::strchr(rest, char(0xA5));
        if (!separator)
            return node->findChild(rest);
        const String part(rest, int32_t(separator - rest));
        node = node->findChild(part.text8());
        rest = separator + 1;
        giveSelf = false;
    }
    return nullptr;
}

void FNode::collectNodes(CmContainer& container, bool recursive, bool includeSelf)
{
    if (includeSelf)
        container.add(this);
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        if (recursive)
            child->collectNodes(container, true, false);
        container.add(child);
    }
}

bool FNode::isAncestorOf(const FNode* other) const
{
    for (const FNode* node = other ? other->getParent() : nullptr; node; node = node->getParent())
        if (node == this)
            return true;
    return false;
}

uint32_t FNode::countLeaves() const
{
    if (!children_)
        return 1;
    uint32_t leaves = 0;
    for (int32_t i = 0; i < children_->count(); ++i) {
        const FNode* child = childAt(i);
        if (child->isTypeOf("FNode", true))
            leaves += child->countLeaves();
    }
    return leaves;
}

bool FNode::makeChildNamesUnique()
{
    bool unchanged = true;
    for (int32_t i = 0; i < countChildren(); ++i) {
        for (int32_t j = i + 1; j < countChildren(); ++j) {
            FNode* later = childAt(j);
            if (childAt(i)->getName() != later->getName())
                continue;
            String name(later->getName());
            name.trim(ConstString::kNotAlpha);
            const FString before(later->name_);
            later->setName(name.text8());
            if (later->name_.compare(before) != 0)
                unchanged = false;
        }
    }
    return unchanged;
}

bool FNode::store(FAttributes& attributes) const
{
    attributes.setString8(kIDString, name_.text8(), false);
    for (int32_t i = 0; i < countChildren(); ++i) {
        FNode* child = childAt(i);
        // The list holds a reference of its own, so the set stays sound if the tree changes.
        child->addRef();
        if (!attributes.addObject(kChildren, child, true))
            child->release();
    }
    return true;
}

bool FNode::restore(const FAttributes& attributes)
{
    // Reading a list moves its read position, which every reader of the set shares.
    auto& set = const_cast<FAttributes&>(attributes);
    const int32_t count = set.getListCount(kChildren);
    set.resetList(kChildren);
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = set.getNextObject(kChildren, "FNode");
        if (!object)
            continue;
        auto* child = static_cast<FNode*>(object);
        if (indexOfChild(child) >= 0 || !addChild(child))
            child->release();
    }
    String stored;
    if (attributes.getString(kIDString, stored))
        name_.append(stored);
    return true;
}

// ----------------------------------------------------------------------------------------------

bool FNodeID::equals(const FNodeID& other) const
{
    if (getSize() != other.getSize())
        return false;
    return getSize() == 0 || std::memcmp(getData(), other.getData(), size_t(getSize())) == 0;
}

bool FNodeID::getPath(String& path, bool includeFirst)
{
    rewind();
    const int16_t order = getByteOrder();
    int32_t tag = 0;
    if (!readInt32(tag))
        return false;
    if (tag != kTag) {
        if (int32_t(__builtin_bswap32(uint32_t(tag))) != kTag)
            return false;
        setByteOrder(order == kLittleEndian ? int16_t(kBigEndian) : int16_t(kLittleEndian));
    }
    bool complete = true;
    String name;
    if (!readArchivedString(*this, name)) {
        complete = false;
    } else {
        if (includeFirst)
            path.assign(name);
        while (readInt32(tag) && tag == kTag) {
            if (!readArchivedString(*this, name)) {
                complete = false;
                break;
            }
            if (path.isEmpty())
                path.assign(name);
            else
                path.append8("\\").append(name);
        }
    }
    setByteOrder(order);
    return complete;
}

bool FNodeID::writeChain(const FNode* node)
{
    return !node
           || (writeChain(node->getParent()) && writeInt32(kTag) && writeArchivedString(*this, node->getName()));
}

bool FNodeID::writePath(const FNode& node)
{
    clear();
    return writeChain(&node);
}

} // namespace vorn
