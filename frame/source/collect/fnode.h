// FNode, the named node of the object trees with its children and keyed attributes; FTree, the
// base of tree objects; FNodeID, a memory stream that carries the path of a node.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/fattributelist.h"
#include "collect/fmemorystream.h"

#include <cstdint>

namespace vorn {

class CmArray;
class CmContainer;
class FAttributes;

// A node holds one reference to each child and none to its parent. Names among the children of
// one parent are kept unique by setName, addChild and insertChild: a name already taken gets a
// blank and the first free number from 2 on ("N", "N 2", "N 3"). Names are 8-bit texts compared
// case-sensitively. Not synchronised: a tree is used by one thread at a time.
class FNode : public CmObject, public FAttributeList
{
public:
    VORN_DECLARE_CMCLASS(FNode, CmObject)

    FNode() = default;
    // Sets the parent, then the name made unique among the parent's children; the node is not
    // added to the parent's list.
    FNode(const char* name, FNode* parent);
    // The name, a copy of the attributes and copies of the children. The copy is a root: it is
    // in no parent's list, and a parent link could outlive the parent.
    FNode(const FNode& other);
    FNode& operator=(const FNode&) = delete;

    CmObject* clone() const override { return new FNode(*this); }
    // The name as the string "IDString" (pointing at the node's text, so the set is to be
    // written while the node lives) and every child, storing itself, in the object list
    // "Children". True.
    bool store(FAttributes& attributes) const override;
    // Adds the nodes of the list "Children" as children (duplicate names get numbers), then
    // appends "IDString" to the name. True.
    bool restore(const FAttributes& attributes) override;

    virtual bool hasSameName(const FNode* other) const;
    // Never null.
    virtual const char* getName() const;
    // Null is the empty name. With a parent, a name another child holds is made unique (the
    // name stays as it is when the node itself holds the free candidate); without a parent the
    // empty name changes nothing.
    virtual void setName(const char* name);
    // Appends the names from below the root (or below the stop node) down to this node,
    // separated by backslashes; the root, or the stop node itself, appends nothing.
    virtual void getPath(String& path, const FNode* stop = nullptr) const;
    // The first child, in order, whose name is the text; null when none.
    virtual FNode* findChild(const char* name) const;
    virtual FNode* getParent() const { return parent_; }
    virtual int32_t countChildren() const;
    // Null out of range.
    virtual FNode* childAt(int32_t index) const;
    // Appends the node, whose reference passes to this node, and makes its name unique. True
    // when it is a child already (nothing changes then). False for null, for this node or one
    // of its ancestors (a tree has no cycles), or when the list cannot grow.
    virtual bool addChild(FNode* node);
    // As addChild at the index (below 0: the end), without the test for a child already there.
    // False for a null node, an index past the end, a cycle, or when the list cannot grow.
    virtual bool insertChild(FNode* node, int32_t index);
    // Takes the child out of the list and clears its parent; the caller receives the node's
    // reference. False for null or a node that is not a child.
    virtual bool removeChild(FNode* node);
    // -1 when the node is not a child.
    virtual int32_t indexOfChild(const FNode* node) const;
    // Releases every child, the last first.
    virtual void removeAllChildren();
    // The position in the parent's list; -1 without a parent.
    virtual int32_t getIndex() const;

    bool hasChild(const char* name) const { return findChild(name) != nullptr; }
    // Walks the path from child to child: the parts are separated by the first backslash of the
    // rest, else by its first byte 0xA5. An empty path answers this node when emptyGivesSelf,
    // else null; so does an empty rest after a separator (without the flag, null). Null when a
    // part names no child.
    FNode* findNodeByPath(const char* path, bool emptyGivesSelf = false) const;
    // Adds this node first when asked, then for each child its descendants (when recursive)
    // and the child itself. The container's mode decides about references.
    void collectNodes(CmContainer& container, bool recursive, bool includeSelf);
    // True when this node is met on the other node's parent chain (a node is not its own
    // ancestor).
    bool isAncestorOf(const FNode* other) const;
    // 1 for a node that never had a child list; else the sum over its children, so 0 for a
    // node whose children were all removed.
    uint32_t countLeaves() const;
    // Renames the later of any two children whose getName answers the very same text (as
    // derived nodes with fixed names do), from its name trimmed of everything but letters at
    // both ends. False when any child got a new name.
    bool makeChildNamesUnique();

protected:
    // Releases the children.
    ~FNode() override;

private:
    // Makes the child list when missing; false when it cannot be made.
    bool ensureChildren();
    // Takes the node as a child at the index: parent link, unique name, list entry.
    bool adopt(FNode* node, int32_t index);

    FString name_;
    FNode* parent_ = nullptr;
    CmArray* children_ = nullptr;
};

// The base of tree objects; a derived tree answers its root.
class FTree : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FTree, CmObject)

    FTree() = default;

    // No reference added; null for the base.
    virtual FNode* getRootNode() const { return nullptr; }

protected:
    ~FTree() override = default;
};

// The path of a node as bytes: for each name from the root down, the tag kTag as a 32-bit
// integer in the stream's byte order and the name as an archived string.
class FNodeID : public FMemoryStream
{
public:
    VORN_DECLARE_CMCLASS(FNodeID, FMemoryStream)

    static constexpr int32_t kTag = 0x434F4E54;

    FNodeID() = default;
    // A copy of the other's bytes.
    FNodeID(const FNodeID& other) : FMemoryStream(other) {}

    CmObject* clone() const override { return new FNodeID(*this); }

    // The same number of bytes, and the same bytes.
    bool equals(const FNodeID& other) const;
    // Reads the path from the start, the names separated by backslashes. With includeFirst the
    // path becomes the first (the root's) name, else the first name is skipped and the path
    // continues from its old content. A stream whose tag reads byte-swapped is read in the other
    // byte order. False when the first tag is neither, or a name is damaged.
    bool getPath(String& path, bool includeFirst);
    // Replaces the bytes by the names of the node's chain, root first; false when a write fails.
    bool writePath(const FNode& node);

protected:
    ~FNodeID() override = default;

private:
    // Writes the names of the node's ancestors, then its own.
    bool writeChain(const FNode* node);
};

} // namespace vorn
