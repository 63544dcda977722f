// GPreference, one setting that the user edits in the preferences: its title, sort name, and
// the section and key under which it is kept.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

class FDefaults;
class URect;
class UView;

// The base of the preference kinds; it edits nothing itself. Reference counted; the preference
// manager's tree owns the preferences added to it. GUI thread only.
class GPreference : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GPreference, CmObject)

    GPreference() = default;
    // The title is the translated text shown to the user.
    explicit GPreference(const char16_t* title);
    // Copies title, name, section, key and the editing flag.
    GPreference(const GPreference& other) = default;
    CmObject* clone() const override { return new GPreference(*this); }

    virtual void setTitle(const char16_t* title);
    virtual const FString& getTitle() const { return title_; }
    // Puts the edited value back to the default; nothing in the base.
    virtual void resetToDefault() {}
    // Gives the edited value to the setting; nothing in the base.
    virtual void applyEdit() {}
    // The view that edits the preference in the rectangle, owned by the caller; null in the base.
    virtual UView* createEditor(const URect& rect) { return nullptr; }
    virtual void endEdit() {}
    // False: the preference is a page of its own; true for the kinds that are rows of their
    // folder's page.
    virtual bool isPageItem() const { return false; }
    // The sort key of a page's rows.
    virtual void setName(const char* name);
    virtual const FString& getName() const { return name_; }
    // The user-defaults section and key the preference is kept under.
    virtual void bind(const char* section, const char* key);
    // The section immediately followed by the key; false (out untouched) when the key is empty.
    virtual bool getConfigurationKey(String& out) const;
    // Sets the key and empties the section.
    virtual void setKey(const char* key);
    virtual void storeToDefaults() {}
    virtual void loadFromDefaults() {}
    // "Preference/", the section and "/" when there is a section, then the key; false (out
    // untouched) when the key is empty.
    virtual bool getPreferencePath(String& out) const;

    // The user-defaults section the preference is kept in, made when missing; null when the
    // section or the key is empty, or the defaults pool is closed. Owned by the pool.
    FDefaults* getDefaultsSection() const;

    const FString& getSection() const { return section_; }
    const FString& getKey() const { return key_; }
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }

protected:
    ~GPreference() override = default;

private:
    FString title_;
    FString name_;
    FString section_;
    FString key_;
    bool editing_ = false;
};

} // namespace vorn
