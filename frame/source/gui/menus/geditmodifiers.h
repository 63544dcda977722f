// The edit-modifier pool: GEditModifiers (one tool's actions and the modifier combination that
// selects each), GEditModifierPool (the program-wide set of categories) and
// GEditModifierPreference (their storage in the user's settings).
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/fattributelist.h"
#include "gui/preferences/gpreference.h"

#include <cstdint>

namespace vorn {

// One category. Codes are the controller's modifier bits (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); 0 is
// no modifier. GUI thread only.
class GEditModifiers : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GEditModifiers, CmObject)

    GEditModifiers() = default;
    explicit GEditModifiers(const ConstString& name) : name_(name) {}
    GEditModifiers(const GEditModifiers& other) : CmObject(other), name_(other.name_), actions_(other.actions_) {}

    CmObject* clone() const override { return new GEditModifiers(*this); }

    const FString& getName() const { return name_; }
    // Sets the action's code, creating the action when absent.
    void addAction(const ConstString& action, uint32_t code);
    // 0 for an unknown action.
    uint32_t getModifier(const ConstString& action) const;
    int32_t countActions() const { return actions_.count(); }
    // Empty for a bad index.
    FString getActionName(int32_t index) const;
    // 0 for a bad index.
    uint32_t getModifierAt(int32_t index) const;
    // False for a bad index.
    bool setModifierAt(int32_t index, uint32_t code);
    // True when two actions share a non-zero code.
    bool hasConflict() const;

    // One text per action: the modifier names joined with "+", or "none". True.
    bool store(FAttributes& attributes) const override;
    // Reads the texts of the known actions; a set that would give two actions the same
    // combination is rejected as a whole. True.
    bool restore(const FAttributes& attributes) override;

protected:
    ~GEditModifiers() override = default;

private:
    FString name_;
    FAttributeList actions_;
};

// Owns its categories, which keep the order in which they were added. GUI thread only.
class GEditModifierPool : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GEditModifierPool, CmObject)

    GEditModifierPool();
    // Copies every category.
    GEditModifierPool(const GEditModifierPool& other);

    CmObject* clone() const override { return new GEditModifierPool(*this); }

    // The program-wide pool; null once the process shuts down.
    static GEditModifierPool* instance();
    // Lets the first category added to the empty program-wide pool create the preference page.
    static void enablePreferencePage(bool enabled = true);
    static bool isPreferencePageEnabled();

    // Case-sensitive; null when none. No reference added.
    GEditModifiers* findCategory(const ConstString& name) const;
    // Takes over the caller's reference; false (the reference released) for null or when the
    // list cannot grow.
    bool addCategory(GEditModifiers* category);
    int32_t countCategories() const { return categories_.count(); }
    // Null out of range; no reference added.
    GEditModifiers* getCategory(int32_t index) const;
    // The code of the action of the category in the program-wide pool; 0 when either is unknown.
    static uint32_t lookup(const ConstString& category, const ConstString& action);

    // Each category as a sub-set named after it.
    bool store(FAttributes& attributes) const override;
    // Each category from the sub-set of its name; unknown sets are ignored, categories without
    // one keep their codes. True.
    bool restore(const FAttributes& attributes) override;

protected:
    ~GEditModifierPool() override = default;

private:
    CmArray categories_{0, 10};
};

// The "Tool Modifiers" preference, kept as the settings document "Edit Modifiers". The page that
// edits it is not built here: createEditor answers null.
class GEditModifierPreference : public GPreference
{
public:
    VORN_DECLARE_TYPE(GEditModifierPreference, GPreference)

    explicit GEditModifierPreference(const char16_t* title);
    // Shares the working copy.
    GEditModifierPreference(const GEditModifierPreference& other);

    CmObject* clone() const override { return new GEditModifierPreference(*this); }

    // The working copy while one is edited, else the program-wide pool.
    bool store(FAttributes& attributes) const override;
    // The first call ever keeps the factory defaults; then the working copy (while edited) or
    // the program-wide pool restores itself.
    bool restore(const FAttributes& attributes) override;
    // The working copy back to the factory defaults.
    void resetToDefault() override;
    // The working copy into the program-wide pool.
    void applyEdit() override;
    // Drops the working copy.
    void endEdit() override;
    // Starts editing a working copy of the program-wide pool.
    void beginEdit();
    GEditModifierPool* getWorkingCopy() const { return working_; }
    // Appends the settings document's name, "Edit Modifiers"; true.
    bool getSettingsName(String& out) const;
    void storeToDefaults() override;
    void loadFromDefaults() override;

    // The copy of the program-wide pool taken before the stored assignments were first loaded;
    // null until then.
    static GEditModifierPool* getFactoryDefaults();

protected:
    ~GEditModifierPreference() override;

private:
    GEditModifierPool* working_ = nullptr;
};

} // namespace vorn
