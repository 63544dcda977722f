// FPreset, one named stored setting, and FPresetList / FPresetListOwnFile, the lists of presets
// (with sub-lists) that the preset pool keeps.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class FAttributes;

// Where a list is kept; answered by getStorageKind.
enum PresetListKind : int32_t
{
    kPresetListInMemory = 0, // saved together with the other in-memory lists
    kPresetListOwnFile = 1,  // saved in a file of its own
    kPresetListFolder = 2,   // backed by a folder of preset files
};

// A name, the object that carries the setting (one reference owned, may be null) and the flags.
// User-interface thread.
class FPreset : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FPreset, CmObject)

    enum Flags : uint32_t
    {
        kModifiable = 0x01, // a user's preset: renamed, deleted and stored
        kRenamed = 0x02,    // the name was given through renamePreset
    };

    FPreset() = default;
    // Takes over the caller's reference to the object; modifiable.
    FPreset(CmObject* object, const ConstString& name);
    // The same object with a reference of its own, the name and the flags.
    FPreset(const FPreset& other);
    FPreset& operator=(const FPreset&) = delete;

    // Other presets by name (case-sensitive), anything else by identity.
    int32_t compare(const CmObject* other) const override;
    // Name, object record (shared), flags as uint32. Reading succeeds only while the archive's
    // result stays 0 (an object refused or failing its own read fails the entry).
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Name", "Object", "No Modify" (built-in only), "Unrenamed" (not renamed only); always true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FPreset(*this); }

    const FString& getName() const { return name_; }
    void setName(const ConstString& name);
    // Not retained for the caller.
    CmObject* getObject() const { return object_; }
    uint32_t getFlags() const { return flags_; }
    bool isModifiable() const { return (flags_ & kModifiable) != 0; }
    void setModifiable(bool on) { setFlag(kModifiable, on); }
    bool isRenamed() const { return (flags_ & kRenamed) != 0; }
    void setRenamed(bool on) { setFlag(kRenamed, on); }
    // Only a modifiable preset: the name and the renamed flag; false otherwise.
    bool rename(const char16_t* name);

protected:
    ~FPreset() override;

private:
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

    FString name_;
    CmObject* object_ = nullptr;
    uint32_t flags_ = 0;
};

// Presets and sub-lists, both owned. An index is 0-based into the presets; a bad index makes an
// operation answer 0, null or false and change nothing. User-interface thread, no lock.
class FPresetList : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FPresetList, CmObject)

    FPresetList();
    explicit FPresetList(const ConstString& name);
    // A deep copy: new entries (sharing the preset objects) and copied sub-lists.
    FPresetList(const FPresetList& other);
    FPresetList& operator=(const FPresetList&) = delete;

    // The name and a container record of the modifiable presets; sub-lists are not written.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "ID", the stored modifiable presets with objects under "Presets", the sub-lists under
    // "SubLists". False when no preset was written and there is no sub-list.
    bool store(FAttributes& attributes) const override;
    // False, with the list empty, when there is no "ID".
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FPresetList(*this); }

    virtual int32_t countPresets();
    // Owned by the entry.
    virtual const char16_t* getPresetName(int32_t index);
    // Not retained for the caller here (folder lists hand out a new reference).
    virtual CmObject* getPresetObject(int32_t index);
    virtual bool renamePreset(int32_t index, const char16_t* name);
    virtual bool canModifyPreset(int32_t index);
    virtual bool isRenamed(int32_t index);
    virtual FPreset* clearRenamed(int32_t index);
    // Takes over the caller's reference to the object. Index -1 (or beyond the end) appends and
    // answers count - 1; another index inserts there and answers it.
    virtual int32_t addPreset(CmObject* object, const char16_t* name, bool modifiable, int32_t index);
    // Only modifiable entries.
    virtual bool removePreset(int32_t index);
    // True when at least one built-in preset was removed.
    virtual bool removeFixedPresets();
    // Adds every entry's object through the container's own add.
    virtual bool collectPresetObjects(CmContainer& container);
    // Nothing for lists the pool owns.
    virtual void retainList() {}
    virtual void releaseList() {}
    virtual int32_t countSubLists();
    // Not retained for the caller; null out of range.
    virtual FPresetList* getSubList(int32_t index);
    // Case-sensitive; not retained; null when none.
    virtual FPresetList* findSubList(const char16_t* name);
    // A new empty sub-list owned by this list.
    virtual FPresetList* addSubList(const char16_t* name);
    virtual int32_t getStorageKind() const { return kPresetListInMemory; }

    FPreset* getPresetEntry(int32_t index) const;
    // Removes all presets and sub-lists.
    void clear();
    // Moves the other's presets and sub-lists here; sub-lists of equal names are merged. The
    // other is left empty; its caller still releases it.
    void merge(FPresetList& other);

    const FString& getName() const { return name_; }
    void setName(const ConstString& name);

protected:
    ~FPresetList() override;

    FString name_;
    CmArray presets_{0, 10};
    CmArray subLists_{0, 10};
};

// A list that the pool keeps in a file of its own.
class FPresetListOwnFile : public FPresetList
{
public:
    VORN_DECLARE_CMCLASS(FPresetListOwnFile, FPresetList)

    FPresetListOwnFile() = default;
    explicit FPresetListOwnFile(const ConstString& name) : FPresetList(name) {}
    FPresetListOwnFile(const FPresetListOwnFile& other) = default;

    CmObject* clone() const override { return new FPresetListOwnFile(*this); }
    int32_t getStorageKind() const override { return kPresetListOwnFile; }

protected:
    ~FPresetListOwnFile() override = default;
};

} // namespace vorn
