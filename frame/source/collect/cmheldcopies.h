// The copies of the items that owning containers and associations hold, while they copy them.
#pragma once

#include <memory>

namespace vorn {

class CmObject;

// The items of one holder's copy are copied through a scope. Within the outermost scope each
// item is copied once and an item held in several places gets the one copy in each: a graph read
// from an archive whose records refer back to earlier ones is copied in the size it has, not once
// for every path through it (2^depth when each level holds the one below twice). The outermost
// scope keeps the table of copies until it ends; each thread has a table of its own.
class HeldCopies
{
public:
    HeldCopies();
    ~HeldCopies();
    HeldCopies(const HeldCopies&) = delete;
    HeldCopies& operator=(const HeldCopies&) = delete;

    // The copy of the item with a reference for the caller; null when the item cannot be copied
    // or is being copied already (it holds itself: the copy leaves it out, so that it ends).
    // made, when given, answers whether the copy was made by this call rather than before.
    CmObject* copyOf(const CmObject& item, bool* made = nullptr);

    // The copies made within the outermost scope.
    struct Table;

private:
    std::unique_ptr<Table> outermost_;
};

} // namespace vorn
