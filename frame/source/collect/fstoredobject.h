// Stored copies of objects inside attribute sets: FXmlObject, its kinds FXmlInstance (a copy
// that can re-create the object) and FXmlReference (a further use of a copy stored elsewhere),
// and FXmlIdTable, the table through which copies are shared and references resolved.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorn {

class FAttributes;
class HeldCopies;

// A stored object, identified within one document by its ID: the address of the live object it
// was copied from, or the number read from a document. Equal to, ordered and hashed with other
// FXmlObjects by ID alone, whatever their kind. Used by the thread that owns the set.
class FXmlObject : public CmObject
{
public:
    VORN_DECLARE_TYPE(FXmlObject, CmObject)

    uint64_t getID() const { return id_; }

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // (ID / 16) mod tableSize.
    uint32_t hash(uint32_t tableSize) const override;

    // The live object, re-created on first use where that applies; no reference added. Null
    // when there is none or it cannot be made.
    virtual CmObject* getObject() = 0;
    // The stored attribute set, or null; no reference added.
    virtual FAttributes* getAttributes() const = 0;
    // True when the object is stored under that class name (case-sensitive).
    virtual bool hasClassName(const char* className) const = 0;

protected:
    explicit FXmlObject(uint64_t id) : id_(id) {}
    FXmlObject(const FXmlObject& other) : CmObject(), id_(other.id_) {}
    ~FXmlObject() override = default;

private:
    uint64_t id_;
};

// A stored copy: the class name and the set the object stored into, until the object is
// re-created through the class registry (getObject); from then on the live object, and the set
// is gone. A class that is unknown, or a restore that fails, leaves no object and keeps the set.
// Objects re-created inside the restore of another, on one thread, nest at most kMaxNesting
// deep: a copy asked deeper answers null and keeps its set.
class FXmlReference;

class FXmlInstance : public FXmlObject
{
public:
    VORN_DECLARE_TYPE(FXmlInstance, FXmlObject)

    static constexpr int32_t kMaxNesting = 1024;

    // Takes over the caller's reference to the set (null allowed).
    FXmlInstance(uint64_t id, const ConstString& className, FAttributes* set);
    // The same ID, class name and live object (one more reference). Before the object is made,
    // a copy of the set, made with the copies of the holders (HeldCopies), in which the uses of
    // this copy name the new one; once it is made, when the set cannot be copied, or inside the
    // set copies of kMaxNesting others on this thread, the same set.
    FXmlInstance(const FXmlInstance& other);

    CmObject* clone() const override { return new FXmlInstance(*this); }

    CmObject* getObject() override;
    FAttributes* getAttributes() const override { return set_; }
    bool hasClassName(const char* className) const override;

    const String& getClassName() const { return className_; }
    // The live object without re-creating it; null before getObject.
    CmObject* peekObject() const { return object_; }

protected:
    ~FXmlInstance() override;

private:
    friend class FXmlReference;

    CmObject* object_ = nullptr;
    FAttributes* set_;
    String className_;
    // The references inside it that name it without holding it (FXmlReference::setHoldingTarget):
    // they forget it when it goes.
    std::vector<FXmlReference*> usesInside_;
};

// A further use of a copy stored elsewhere; answers as its target, or null and false while it
// is unresolved.
class FXmlReference : public FXmlObject
{
public:
    VORN_DECLARE_TYPE(FXmlReference, FXmlObject)

    // Unresolved.
    explicit FXmlReference(uint64_t id) : FXmlObject(id) {}
    // Resolved to the copy, with a reference to it.
    explicit FXmlReference(FXmlObject* target);
    // The same ID, naming the copy of the target made with the copies of the holders
    // (HeldCopies): a held target is copied through them (held as it is when that fails), a
    // target that holds this reference is named in its copy when there is one by the time the
    // outermost copy ends, else itself.
    FXmlReference(const FXmlReference& other);

    CmObject* clone() const override { return new FXmlReference(*this); }

    CmObject* getObject() override { return target_ ? target_->getObject() : nullptr; }
    FAttributes* getAttributes() const override { return target_ ? target_->getAttributes() : nullptr; }
    bool hasClassName(const char* className) const override
    {
        return target_ && target_->hasClassName(className);
    }

    // Holds a reference to the copy; a resolved reference keeps its target.
    void setTarget(FXmlObject* target);
    // Names a copy that holds this reference (in its set, or through what lies in it) without a
    // reference to it, so that the copy does not hold itself; the copy forgets this reference
    // when it goes, which leaves it unresolved. False, unresolved, only when that cannot be
    // recorded (no memory); a resolved reference keeps its target. A copy of this reference names
    // the target in the same way (unresolved when that cannot be recorded).
    bool setHoldingTarget(FXmlInstance* target);
    FXmlObject* getTarget() const { return target_; }

protected:
    ~FXmlReference() override;

private:
    friend class FXmlInstance;

    // Names the copy made of the target it names without holding it, when there is one.
    void nameCopyOfTarget(HeldCopies& copies);

    FXmlObject* target_ = nullptr;
    // False when the target holds this reference and is not held by it.
    bool holdsTarget_ = true;
};

// The copies of one detach, write or read, by ID; the first copy of an ID is the one found.
// Every copy added is held with a reference until the table goes, so that a reference is never
// resolved to a copy that was dropped meanwhile. References made during a read are listed as
// pending and resolved at its end. A reader marks where each copy's stored set begins and ends,
// so that the table knows which copy each reference and copy read lies in. One thread.
class FXmlIdTable
{
public:
    FXmlIdTable() = default;
    FXmlIdTable(const FXmlIdTable&) = delete;
    FXmlIdTable& operator=(const FXmlIdTable&) = delete;
    ~FXmlIdTable();

    // Adds a reference to the copy; false when it cannot be recorded.
    bool add(FXmlObject* copy);
    // The stored set of a copy begins: what is read until the matching endCopy lies inside it.
    // False when it cannot be recorded (no memory); endCopy is then not called for it.
    bool beginCopy();
    // The stored set begun last ends with the copy made of it, added as add does; held tells
    // whether the copy is a value inside the copy around it, not only in the table. Null when
    // none was made. False when the copy is null or cannot be recorded.
    bool endCopy(FXmlObject* copy, bool held);
    // The first copy of the ID, or null; no reference added.
    FXmlObject* find(uint64_t id) const;
    // Records a reference to resolve at the end (with a reference of its own).
    bool addPending(FXmlReference* reference);
    // Each pending reference, in order, gets the copy of its ID as target when there is one.
    // When that copy holds the reference (in its own set, or through the copies and resolved
    // references in it), the reference names it without holding it (setHoldingTarget), so that
    // no copy holds itself and the copies go with what holds them. False when memory for the
    // check ran out; the references not resolved by then stay unresolved.
    bool resolvePending();

private:
    static constexpr int32_t kOutside = -1;

    struct Copy
    {
        FXmlObject* copy;
        // The stored set it is a value in (an index into frameCopies_), or kOutside.
        int32_t heldIn;
    };
    struct Pending
    {
        FXmlReference* reference;
        // The stored set it was read in, or kOutside.
        int32_t frame;
    };

    bool addCopy(FXmlObject* copy, int32_t heldIn);
    // The index of the copy made of the stored set, or kOutside.
    int32_t copyOf(int32_t frame) const { return frame == kOutside ? kOutside : frameCopies_[size_t(frame)]; }

    // ID to index into copies_.
    std::unordered_map<uint64_t, int32_t> byId_;
    // In the order their stored sets ended: a copy comes after every copy inside it.
    std::vector<Copy> copies_;
    std::vector<Pending> pending_;
    // The stored sets begun and not yet ended, innermost last.
    std::vector<int32_t> open_;
    // Per stored set begun: the index of the copy made of it, or kOutside.
    std::vector<int32_t> frameCopies_;
};

// The ID under which an object is written: an FXmlObject's own ID, else its address; 0 for null.
uint64_t storedObjectId(const CmObject* object);

// The IDs of the objects of one document as it is written. Used by the writing thread.
class FStoredObjectNumbers
{
public:
    // The object's ID in this document: the stored objects are numbered from 1 in the order
    // they are first named, definition or use, so that the same content writes the same bytes
    // wherever its objects lie in memory. Each object has a number of its own, which its uses
    // (references resolved to it) find; a reference that is not resolved finds the object of its
    // ID. Stored copies read from two documents can hold one ID for two objects: the first
    // keeps the number of the ID, the other gets one of its own. Null is 0.
    uint64_t idOf(const CmObject* object);

private:
    // The number of an ID and the object that holds it (null while only unresolved references
    // named it).
    struct Named
    {
        uint64_t number;
        const CmObject* object;
    };
    std::unordered_map<const CmObject*, uint64_t> byObject_;
    std::unordered_map<uint64_t, Named> byIdentity_;
    uint64_t count_ = 0;
};
// The name under which an object is stored: the persistent name of its own class record, else
// its className.
const char* storedClassName(const CmObject& object);

} // namespace vorn
