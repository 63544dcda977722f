// GActionNode, one node of an undo history's tree: an action, its parent, its children and the
// child on the selected path.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class GAction;

// Owned by its parent node, or for the root by the history; deleting a node does not delete its
// children (the history deletes subtrees node by node). A node keeps a lone child in its
// selected-child field alone; the children array is used only from two children on and then
// holds all of them. GUI thread only.
class GActionNode
{
public:
    // Retains the action and sets its node link; null makes a root.
    explicit GActionNode(GAction* action = nullptr);
    GActionNode(const GActionNode&) = delete;
    GActionNode& operator=(const GActionNode&) = delete;
    // Clears the action's node link and releases it.
    virtual ~GActionNode();

    virtual GAction* getAction() const { return action_; }
    virtual int32_t countChildren() const;
    // Null out of range.
    virtual GActionNode* getChild(int32_t index) const;

    GActionNode* getParent() const { return parent_; }
    void setParent(GActionNode* parent) { parent_ = parent; }
    GActionNode* getSelectedChild() const { return selected_; }
    void setSelectedChild(GActionNode* child) { selected_ = child; }
    int32_t getBranchNumber() const { return branch_; }
    void setBranchNumber(int32_t number) { branch_ = number; }
    bool hasManyChildren() const { return !children_.empty(); }
    // Tells apart the states of the document that nodes stand for, though a node made later may
    // take the place of one deleted: a number of its own for each node, and a new one for a root
    // that comes to stand for another state. GUI thread.
    uint64_t getSerial() const { return serial_; }
    void renewSerial();

    // -1 when the node is not a child.
    int32_t indexOfChild(const GActionNode* child) const;
    // The first child that is not the selected one; null with fewer than two children.
    GActionNode* getOtherChild() const;

    // False when the node is not one of the children.
    bool selectChild(GActionNode* child);
    // Inserts at the index (appends for a negative or too large one); the first child and, with
    // select, the new one become selected. True.
    bool addChild(GActionNode* child, bool select, int32_t index);
    bool appendChild(GActionNode* child) { return addChild(child, true, -1); }
    // The first child left becomes selected when the selected one goes. False when not a child.
    bool removeChild(GActionNode* child);
    // Takes the node out of the tree; its children take its place in the parent. False without a
    // parent.
    bool unlink();
    // Makes the node the step directly after the new parent: the parent's lone child moves below
    // the node. False without a parent, for a null parent, the own parent, or one with two or
    // more children.
    bool moveBelow(GActionNode* newParent);

private:
    GAction* action_;
    GActionNode* parent_ = nullptr;
    GActionNode* selected_ = nullptr;
    std::vector<GActionNode*> children_;
    int32_t branch_ = 0;
    uint64_t serial_;
};

} // namespace vorn
