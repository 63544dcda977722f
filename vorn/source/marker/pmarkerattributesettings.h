// PMarkerAttributeDef and PMarkerAttributeSettings: the marker attribute definitions of a project,
// 27 built in and then the user's own, and the operations that add, remove, rename and retype them.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "marker/iuserattributesettings.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace vorn {

class CmStreamContext;
class FAttributes;
class MRemoveUserAttributeCommand;
class MRoot;

// One attribute: its type, its name and the ID text that markers keep its values under.
class PMarkerAttributeDef : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PMarkerAttributeDef, CmObject)

    enum Type : int32_t
    {
        kInvalid = -1,
        kText = 0,
        kNumber = 1,
        kYesNo = 2,
    };

    // Type Text, the name "New Attribute" and the ID "INVALID_ID_STRING".
    PMarkerAttributeDef();
    // A built-in attribute: its ID is "User:" followed by the key.
    PMarkerAttributeDef(const char* nameKey, int32_t type, const char* key);
    // A user attribute: its ID is "User:" followed by the number.
    PMarkerAttributeDef(const ConstString& name, int32_t type, int32_t number);
    PMarkerAttributeDef(const PMarkerAttributeDef& other) = default;
    CmObject* clone() const override { return new PMarkerAttributeDef(*this); }

    int32_t getType() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    const String& getName() const { return name_; }
    void setName(const ConstString& name) { name_ = name; }
    // The 8-bit ID text, owned by the definition.
    const char* getIdString() const { return idString_.text8(); }

    // "Type", "Name" and "IDString"; a missing "Type" keeps the type.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // An int32 type, then the name and the ID as archive strings.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

    // The English title of a type, null for an unknown one.
    static const char* getTypeTitle(int32_t type);

protected:
    ~PMarkerAttributeDef() override = default;

private:
    int32_t type_ = kText;
    String name_;
    String idString_;
};

// The definitions of one project: indices 0 to 26 built in, user attributes after them in the
// order they were added. GUI thread only.
class PMarkerAttributeSettings : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PMarkerAttributeSettings, CmObject)

    static constexpr int32_t kBuiltInCount = 27;
    // The root's integer attribute that holds the settings: 'MASe'.
    static constexpr uint32_t kRootKey = 0x4D415365;
    // Where the user defaults keep the default user attributes (a list of definitions).
    static constexpr const char* kDefaultsSection = "MarkerAttributeSettings";
    static constexpr const char* kDefaultList = "MarkerUserAttributeList";

    // The 27 built-in definitions and the default user attributes, numbered from 1.
    explicit PMarkerAttributeSettings(MRoot* owner = nullptr);
    // Copies of the definitions, the same last user numbers and owner.
    PMarkerAttributeSettings(const PMarkerAttributeSettings& other);
    CmObject* clone() const override { return new PMarkerAttributeSettings(*this); }

    // The settings of the project, made and kept under kRootKey on first use; null for a null
    // root or when memory ran out. No reference for the caller: the root holds them.
    static PMarkerAttributeSettings* getForRoot(MRoot* root);

    MRoot* getOwner() const { return owner_; }
    // The settings as other components read them; no reference added.
    IUserAttributeSettings* getInterface() { return &face_; }
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    int32_t getLastUserID() const { return lastUserID_; }

    // userOnly counts from the first user attribute.
    int32_t countAttributes(bool userOnly = false) const;
    // Null out of range.
    const char* getAttributeID(int32_t index, bool userOnly = false) const;
    // The 0-based set of the index (6 for user attributes), -1 out of range.
    int32_t getAttributeSet(int32_t index) const;
    int32_t getAttributeType(int32_t index) const;
    // 7 with at least one user attribute, else 6.
    int32_t countAttributeSets() const;
    // The English key of a set, null outside 0 to 6.
    static const char* getAttributeSetName(int32_t set);

    // The ID of the first definition of that name (case-sensitive) and type, searched from 0 or
    // from the first user attribute; null when none or for a null name.
    const char* findAttributeID(const char16_t* name, int32_t type, bool userOnly = false) const;
    bool hasAttribute(const ConstString& name, int32_t type) const;
    PMarkerAttributeDef* findAttribute(const char* id, bool userOnly = false) const;
    // The stored name; null without such a definition.
    const String* getAttributeNameByID(const char* id) const;
    // -1 without such a definition.
    int32_t getAttributeTypeByID(const char* id) const;
    // Makes the name one that no definition has: "NAME", else "NAME - 2", "NAME - 3", ...
    void makeUniqueAttributeName(String& name) const;

    // The new attribute's ID, or null when that name and type exist already. Numbered after the
    // last number used; once that is the last of the range (a damaged file), with the highest
    // number below those given so far that no definition and no marker value of the project
    // holds.
    const char* addUserAttribute(const ConstString& name, int32_t type);
    // Removes the user attribute and every marker's value of it, handing each value to the
    // recorder first; false when there is no such user attribute.
    bool removeUserAttribute(const char* id, MRemoveUserAttributeCommand* recorder);
    // Type 0 to 2 only; false when that name already has the new type.
    bool setUserAttributeType(const char* id, int32_t type);
    // False for a null name or when another definition of the same type has the name.
    bool setUserAttributeName(const char* id, const char16_t* name);

    // Makes the user attributes those of the default list in the user defaults: removes those
    // the list lacks and adds those missing. As a command it is one undoable action "Restore
    // Marker Attribute Defaults" (none when nothing changes); otherwise at once, without undo.
    // Nothing happens while the user defaults are closed.
    void applyDefaultUserAttributes(bool asCommand);
    void restoreDefaults() { applyDefaultUserAttributes(true); }
    // Makes the current user definitions the default list (the same objects, not copies).
    void storeDefaults() const;

    // "LastUserID", "NrUserAttributes" and the user definitions under "UserAttributes";
    // restoring replaces the user definitions.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The stored form in the binary attribute format. Reading also takes the older body of
    // archives that recorded version 0: the last user number, the user definitions and the
    // three column lists after them, which are passed over.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~PMarkerAttributeSettings() override;

private:
    // Index of the first definition with the ID at or after from; -1 when none.
    int32_t indexOf(const char* id, int32_t from) const;
    int32_t indexOf(const ConstString& name, int32_t type, int32_t from) const;
    void removeUserDefinitions();
    // The highest number below lowestTopUserID that no user definition's "User:%i" ID and no
    // marker of the owner holds a value under; 0 when there is none.
    int32_t findUnusedUserNumber() const;
    // Raises lastUserID to at least 0 and to the highest number of the user definitions'
    // "User:%i" IDs, so that a file holding a lower, negative or damaged "LastUserID" gives
    // neither a taken ID again nor a negative one.
    void keepLastUserIDAboveDefinitions();

    // The interface, counting its references on the settings.
    class Face : public IUserAttributeSettings
    {
    public:
        explicit Face(PMarkerAttributeSettings& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        int32_t countAttributes() override { return owner_.countAttributes(); }
        const char* getAttributeID(int32_t index) override { return owner_.getAttributeID(index); }
        int32_t getAttributeSet(int32_t index) override { return owner_.getAttributeSet(index); }
        int32_t getAttributeType(int32_t index) override { return owner_.getAttributeType(index); }
        const char16_t* getAttributeTitle(int32_t index) override;
        int32_t countAttributeSets() override { return owner_.countAttributeSets(); }
        const char16_t* getAttributeSetTitle(int32_t set) override;
        const char* getAttributeSetName(int32_t set) override { return PMarkerAttributeSettings::getAttributeSetName(set); }

    private:
        PMarkerAttributeSettings& owner_;
    };

    Face face_{*this};
    std::vector<PMarkerAttributeDef*> definitions_;
    int32_t lastUserID_ = 0;
    // The last number given from below the last of the range by these settings (the last of the
    // range while none was). Not stored: what it guards, the values in the undo history, is not
    // either.
    int32_t lowestTopUserID_ = std::numeric_limits<int32_t>::max();
    MRoot* owner_;
};

} // namespace vorn
