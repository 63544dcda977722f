// The copies of the items that holders (owning containers, associations, attribute sets) hold, while they copy them.
#pragma once

#include <memory>

namespace vorn {

class CmObject;

// The items of one holder's copy are copied through a scope. Within the outermost scope each
// item is copied once and an item held in several places gets the one copy in each: a graph read
// from an archive whose records refer back to earlier ones is copied in the size it has, not once
// for every path through it (2^depth when each level holds the one below twice). The holders
// share the table: containers, associations, attribute sets and their values and lists, and the
// stored copies of objects and their uses. The holder whose copy opened the outermost scope is
// not in it, so that one holding itself holds a copy of itself one level down. The outermost
// scope keeps the table until it ends; each thread has a table of its own.
class HeldCopies
{
public:
    HeldCopies();
    ~HeldCopies();
    HeldCopies(const HeldCopies&) = delete;
    HeldCopies& operator=(const HeldCopies&) = delete;

    // The copy of the item with a reference for the caller; null when the item cannot be copied
    // or is being copied already (it holds itself: the copy leaves it out, so that it ends),
    // unless that copy was recorded while it is made (recordCopy), which is then answered.
    // made, when given, answers whether the copy was made by this call rather than before. An
    // item that is no holder is copied by its own code, aside from the table.
    CmObject* copyOf(const CmObject& item, bool* made = nullptr);
    // A copy of the item of its own, made as copyOf makes one but not put in the table, for a
    // place that cannot hold the copy held elsewhere (a link is in one intrusive list only).
    CmObject* separateCopyOf(const CmObject& item);
    // Records the copy of the item while it is made, before what it holds is copied, so that
    // the uses of the item met inside find it: copyOf answers it and madeCopyOf finds it. The
    // table takes a reference to both, as copyOf does; an item copied before keeps its copy.
    // False when it cannot be recorded (no memory).
    bool recordCopy(const CmObject& item, CmObject& copy);
    // The copy the table holds of the item, made or being made; null when there is none. No
    // reference added.
    CmObject* madeCopyOf(const CmObject& item) const;
    // Calls resolve with the copy when the outermost scope ends, once all its copies are made,
    // so that a copy naming an item whose copy is made later in the walk can name that copy. The
    // table holds a reference to the copy until then. False when it cannot be recorded.
    bool resolveAtEnd(CmObject& copy, void (*resolve)(CmObject& copy, HeldCopies& copies));

    // The copies made within the outermost scope.
    struct Table;

    // While it lives the thread's copies are made apart from the table: an object other than a
    // holder copies what it holds by its own code (a column copies its list), and its copies are
    // its own, not the holders' copies of the same items nor the empty stand-ins of sets that
    // are being copied.
    class Aside
    {
    public:
        Aside();
        ~Aside();
        Aside(const Aside&) = delete;
        Aside& operator=(const Aside&) = delete;

    private:
        Table* table_;
    };

private:
    std::unique_ptr<Table> outermost_;
};

} // namespace vorn
