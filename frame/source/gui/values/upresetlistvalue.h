// UPresetListValue, the value behind every preset chooser: an index into a preset list and its
// sub-lists that loads, stores, removes and renames presets, with extra actions from hooks;
// UPresetControllerHook, the hook of the save, remove and rename actions.
#pragma once

#include "base/fstring.h"
#include "gui/values/uvalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FPreset;
class FPresetList;
class FPresetPointer;
class UMenu;
class UPoint;

// Makes the object a preset is stored from and applies a loaded one, in place of a target.
class IPresetStorage
{
public:
    virtual ~IPresetStorage() = default;
    // A new object (the caller's reference) or null.
    virtual CmObject* createPresetObject(CmObject* context) = 0;
    // Whether the preset was taken; the preset list value reports a refused one as invalid.
    virtual bool applyPresetObject(CmObject* context, CmObject* object) = 0;
};

// Supplies the name of a preset to store instead of asking the user; false refuses the store.
class IPresetNameCallback
{
public:
    virtual ~IPresetNameCallback() = default;
    virtual bool getName(CmObject* target, String& name) = 0;
};

// {5D7CEF77-3A10-48BE-B6E0-C9149579F055}: extra actions of a preset value, shown after its
// presets behind a separator.
class IPresetValueHook : public FUnknown
{
public:
    static const FUID& iid();

    virtual ~IPresetValueHook() = default;
    virtual int32_t countActions() = 0;
    virtual void getActionTitle(int32_t n, String& title) = 0;
    virtual bool doAction(int32_t n, CmObject* context, IPresetStorage* provider) = 0;
};

// GUI thread only. The presets of the list and its sub-lists are numbered breadth first: the
// list's own, then those of its first sub-list, its second, then the sub-lists' sub-lists. The
// range runs from -1 (none; 0 when the value is not live) to the last preset, then one
// separator and the actions of each hook.
class UPresetListValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(UPresetListValue, UValue)

    // Presets are attribute snapshots of the target (it stores and restores itself) in this mode,
    // object copies of it in any other.
    static constexpr int32_t kAttributeMode = 1;
    // With a provider and without a context the object to store is made once its name is known,
    // with the name as its context.
    static constexpr uint32_t kCreateAfterName = 0x1000000;

    UPresetListValue();
    // No target; the provider (not retained, may be null) makes and applies the presets.
    UPresetListValue(CmObject* context, FPresetList* list, IPresetStorage* provider);
    // The index follows the target (may be null) from the start.
    UPresetListValue(CmObject* target, FPresetList* list, int32_t mode);
    UPresetListValue(const UPresetListValue& other);

    CmObject* clone() const override { return new UPresetListValue(*this); }

    // Not live: only stores the index. Else a preset position loads that preset (a change is
    // reported when the index moved); a hook position runs the hook's action and keeps the index.
    void setInt(int32_t value) override;
    int32_t getInt() override { return index_; }
    int32_t getMin() override;
    int32_t getMax() override;
    void toString(String& out) override;
    // Renames the selected preset to the text (read-only presets stay as they are).
    void setString(const char16_t* text, bool tellController) override;
    // "MenuSelect" sets the value to its "Tag": 1.
    int64_t notify(FMessage* message) override;
    // A change of the target moves the index to the first of the list's own presets equal to it.
    // A change of the list (another value over it stored, removed or renamed a preset) keeps
    // the selected preset selected at its new index (an overwritten one: the preset of its name
    // in its list), or selects none when it went, and reports a change.
    void onChanged(CmObject* changedObject, int32_t message) override;

    virtual void setEmptyText(const ConstString& text);
    // Storing, removing and renaming tell the list's dependents (the other values over it) of
    // the change.
    // True when a preset was stored; title (may be null) heads the name prompt. False when the
    // list cannot take the new preset: an overwritten preset is then kept (put back when it was
    // already removed), the index is unchanged and the user is told "The preset could not be
    // saved.".
    virtual bool storePreset(const char16_t* title);
    virtual bool removePreset();
    virtual bool getPresetName(String& out);
    // null asks the user for the name.
    virtual bool renamePreset(const char16_t* name);
    virtual bool isPresetModifiable();

    // Takes over the caller's reference to the hook object.
    void addHook(CmObject* hook);
    void setNameCallback(IPresetNameCallback* callback) { nameCallback_ = callback; }
    // Loads the selected preset; a preset without an object, or one the provider refuses, is
    // reported ("Preset is invalid!") and deselected, and answers false.
    bool loadPreset();
    // -3 empty name (or ask again), -2 refused, -1 a new preset, else the position to overwrite.
    int32_t checkPresetName(FPresetList* list, const String& name, bool overwrite);
    // The presets menu with this value as target, the selected preset checked.
    UMenu* createMenu();

    // The (sub-)list of the global index and the index inside it.
    bool locatePreset(int32_t index, FPresetList*& list, int32_t& inList) const;
    int32_t countPresets() const;
    // -1 when the list is not in the tree.
    int32_t getListOffset(const FPresetList* list) const;

    FPresetList* getList() const { return list_; }
    CmObject* getTarget() const;
    int32_t getMode() const { return mode_; }

    // The presets of the list (submenus for the sub-lists) as items tagged with their global
    // index and aimed at the target; the caller's menu, or a new one the caller releases.
    static UMenu* buildPresetMenu(FPresetList* list, int32_t indexToCheck, CmObject* target, UMenu* menu,
                                  bool separatorFirst);
    // Pops the presets menu up at the screen position: the chosen preset's object, or null.
    static CmObject* choosePresetObject(const UPoint& where, FPresetList* list);

protected:
    ~UPresetListValue() override;

private:
    IPresetValueHook* hookAt(int32_t n) const;
    bool isLive() const { return !hasFlag(kNotifySuspended); }
    void followTarget();
    void followList();
    // The index and the entry it selects, by which the selection follows changes of the list.
    void select(int32_t index);
    void tellListChanged();
    bool askName(const char16_t* title, String& name);

    int32_t index_ = -1;
    IPtr<FPreset> selected_;
    // The list that held the selected entry when it was selected; compared only.
    FPresetList* selectedList_ = nullptr;
    int32_t mode_ = 0;
    FPresetPointer* target_ = nullptr;
    CmObject* context_ = nullptr;
    String emptyText_;
    FPresetList* list_ = nullptr;
    IPresetStorage* provider_ = nullptr;
    std::vector<IPtr<CmObject>> hooks_;
    IPresetNameCallback* nameCallback_ = nullptr;
};

// Save, remove and rename for a preset value (not retained).
class UPresetControllerHook : public CmObject, public IPresetValueHook
{
public:
    VORN_DECLARE_TYPE(UPresetControllerHook, CmObject)

    // longSaveTitle gives "Save Preset..." instead of "Save Preset".
    UPresetControllerHook(UPresetListValue* value, bool longSaveTitle) : value_(value), longSaveTitle_(longSaveTitle) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t countActions() override { return 3; }
    void getActionTitle(int32_t n, String& title) override;
    // True whenever the hook has a value.
    bool doAction(int32_t n, CmObject* context, IPresetStorage* provider) override;
    // Told by the value as it goes: a hook that copies of the value share then acts on none.
    void forgetValue(const UPresetListValue* value)
    {
        if (value_ == value)
            value_ = nullptr;
    }

protected:
    ~UPresetControllerHook() override = default;

private:
    UPresetListValue* value_;
    bool longSaveTitle_;
};

} // namespace vorn
