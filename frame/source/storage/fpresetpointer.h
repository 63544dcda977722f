// FPresetPointer, an owner's reference to a preset object; FPresetPointerList, the registry of
// all pointers that tells owners of preset changes and moves pointers to replacements; and
// FMultiPreset, a preset made of several presets.
#pragma once

#include "base/fobject.h"
#include "collect/cmlinkedlist.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmContainer;

// Holds one reference to its preset; the owner (not retained) is told of the preset's changes
// through its onChanged. A pointer with a preset is registered with FPresetPointerList.
// User-interface thread.
class FPresetPointer : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FPresetPointer, CmObject)

    FPresetPointer() = default;
    // Points at the preset with a reference of its own.
    FPresetPointer(CmObject* preset, CmObject* owner);
    // The same owner and preset, registered on its own.
    FPresetPointer(const FPresetPointer& other);
    FPresetPointer& operator=(const FPresetPointer&) = delete;

    // The preset under "Preset" (only when there is one); true.
    bool store(FAttributes& attributes) const override;
    // Points at "Preset" when it is a CmObject; true also without one.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FPresetPointer(*this); }

    // Registers, re-attaches or unregisters as the preset comes, changes or goes.
    void setPreset(CmObject* preset);
    void set(CmObject* preset, CmObject* owner);
    void setOwner(CmObject* owner) { owner_ = owner; }
    // Not retained for the caller.
    CmObject* getPreset() const { return preset_; }
    CmObject* getOwner() const { return owner_; }

    // The preset as a shared archive object; true when the archive's result is 0.
    bool writePreset(CmStreamContext& archive) const;
    // Points at the object read (of the class); true when the archive's result is 0.
    bool readPreset(CmStreamContext& archive, const char* className);

    // Moves every pointer at the pointer's preset to the new one (a multi-preset takes the new
    // one's members over); owners other than except are told.
    static void replaceEverywhere(FPresetPointer& pointer, CmObject* preset, CmObject* except);

protected:
    ~FPresetPointer() override;

private:
    friend class FPresetPointerList;

    CmObject* preset_ = nullptr;
    CmObject* owner_ = nullptr;
};

// Typed access for holders of presets of one class.
template <class T>
class FPresetPtr : public FPresetPointer
{
public:
    FPresetPtr() = default;
    FPresetPtr(T* preset, CmObject* owner) : FPresetPointer(preset, owner) {}
    T* get() const { return static_cast<T*>(getPreset()); }
    CmObject* clone() const override { return new FPresetPtr(*this); }

protected:
    ~FPresetPtr() override = default;
};

// The registry of every pointer that has a preset (holding no references). It is a dependent
// of each preset that at least one pointer points at, once per preset. One registry, alive
// until exit. User-interface thread.
class FPresetPointerList : public CmLinkedList
{
public:
    VORN_DECLARE_CMCLASS(FPresetPointerList, CmLinkedList)

    static FPresetPointerList& instance();

    void addPointer(FPresetPointer* pointer);
    void removePointer(FPresetPointer* pointer);
    // Tells the owner of every pointer at the changed preset.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Moves every pointer at the old preset to the new one (null: the pointers let go and leave
    // the registry). With a new preset the owners other than except are told.
    void replacePreset(CmObject* oldPreset, CmObject* newPreset, CmObject* except);
    // Becomes a dependent of the pointer's preset when no other pointer points at it.
    void attach(FPresetPointer* pointer);
    // Stops being a dependent of the pointer's preset when no other pointer points at it.
    void detach(FPresetPointer* pointer);

    bool isRegistered(const FPresetPointer* pointer) const { return containsObject(pointer); }
    // The registered pointers at the preset.
    int32_t countPointersAt(const CmObject* preset) const;

protected:
    ~FPresetPointerList() override = default;

private:
    std::vector<FPresetPointer*> snapshot() const;
    bool othersPointAt(const FPresetPointer* pointer) const;
};

// Either points at its member presets through pointers it owns (following their changes), or,
// as a copy, holds private copies of them. User-interface thread.
class FMultiPreset : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FMultiPreset, CmObject)

    FMultiPreset() = default;
    // Always a copy, holding clones of the members.
    FMultiPreset(const FMultiPreset& other);
    FMultiPreset& operator=(const FMultiPreset&) = delete;

    // Points at the preset and releases the caller's reference to it.
    void addPresetRef(CmObject* preset);
    // The member at the index (not retained), null out of range.
    CmObject* getItem(int32_t index) const;
    int32_t countItems() const { return int32_t(items_.size()); }
    // Moves the item's pointers everywhere to the new preset (takes over the caller's
    // reference), then tells this multi-preset's dependents at once.
    void replaceItem(int32_t index, CmObject* preset);
    // Adds the members changed since the last delivered update; false when there are none.
    bool collectChanged(CmContainer& container) const;
    // Takes over the members of another multi-preset of the same size.
    void takeOver(CmObject* preset, CmObject* except);
    bool isCopy() const { return isCopy_; }

    void updateDone(int32_t message) override { changed_.clear(); }
    bool isEqual(const CmObject* other) const override;
    // A member changed: remembered, and the dependents are told once, later.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Bool isCopy, int32 count, the members as shared objects.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "IsCopy" and the object list "Objects"; restoring fails without "IsCopy".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FMultiPreset(*this); }

protected:
    ~FMultiPreset() override;

private:
    CmObject* memberAt(size_t index) const;
    // Takes over the caller's reference.
    void appendMember(CmObject* member);

    std::vector<IPtr<CmObject>> items_;
    std::vector<IPtr<CmObject>> changed_;
    bool isCopy_ = false;
};

} // namespace vorn
