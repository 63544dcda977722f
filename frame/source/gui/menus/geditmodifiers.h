// The edit-modifier pool: GEditModifiers (one tool's actions and the modifier combination that
// selects each), GEditModifierPool (the program-wide set of categories),
// GEditModifierPreference (their storage in the user's settings) and its "Tool Modifiers" page,
// GEditModifierView with the action list GEditModifierMatrix.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/fattributelist.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/preferences/gpreference.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UControl;
class UMatrixView;
class UStringListValue;
class UTextDisplay;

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

class GEditModifierView;

// The "Tool Modifiers" preference, kept as the settings document "Edit Modifiers"; its page edits a
// working copy of the program-wide pool.
class GEditModifierPreference : public GPreference
{
public:
    VORN_DECLARE_TYPE(GEditModifierPreference, GPreference)

    explicit GEditModifierPreference(const char16_t* title);
    // Shares the working copy and the open page.
    GEditModifierPreference(const GEditModifierPreference& other);

    CmObject* clone() const override { return new GEditModifierPreference(*this); }

    // The working copy while one is edited, else the program-wide pool.
    bool store(FAttributes& attributes) const override;
    // The first call ever keeps the factory defaults; then the working copy (while edited) or
    // the program-wide pool restores itself, and an open page is redrawn.
    bool restore(const FAttributes& attributes) override;
    // The working copy back to the factory defaults; the open page follows.
    void resetToDefault() override;
    // The working copy into the program-wide pool.
    void applyEdit() override;
    // The page over the rectangle (at least 350 pixels wide) editing a working copy, made when
    // there is none. The caller owns the view; the preference keeps a reference of its own until
    // endEdit.
    UView* createEditor(const URect& rect) override;
    // Drops the working copy and forgets the page.
    void endEdit() override;
    // Starts editing a working copy of the program-wide pool.
    void beginEdit();
    GEditModifierPool* getWorkingCopy() const { return working_; }
    // Null when no page is open.
    GEditModifierView* getEditorView() const { return view_; }
    // Appends the settings document's name, "Edit Modifiers"; true.
    bool getSettingsName(String& out) const;
    void storeToDefaults() override;
    // A settings document that cannot be read is set aside (setAsideUnreadableDocument).
    void loadFromDefaults() override;

    // The copy of the program-wide pool taken before the stored assignments were first loaded
    // (or looked for, when none were stored); null until then.
    static GEditModifierPool* getFactoryDefaults();

protected:
    ~GEditModifierPreference() override;

private:
    // Takes the copy of the program-wide pool once, before anything is read into it.
    static void keepFactoryDefaults();

    GEditModifierPool* working_ = nullptr;
    GEditModifierView* view_ = nullptr;
};

// The action list of the page: one row per action of the category shown, its name and its
// modifier combination. GUI thread only.
class GEditModifierMatrix : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(GEditModifierMatrix, UMatrixDef)

    static constexpr int32_t kActionColumn = 0;
    static constexpr int32_t kModifiersColumn = 1;

    GEditModifierMatrix() = default;
    // Shows the same category.
    GEditModifierMatrix(const GEditModifierMatrix& other) : UMatrixDef(other), category_(other.category_) {}
    CmObject* clone() const override { return new GEditModifierMatrix(*this); }

    // Shows the category's actions (null: none), row 0 the focus row; keeps a reference.
    void setCategory(GEditModifiers* category);
    GEditModifiers* getCategory() const { return category_; }
    // Gives the code to the focus row's action. A code another action holds is taken from it
    // only when the user answers the question with "Overwrite"; 0 clears without asking. False
    // when nothing was assigned (no focus row, or the user kept the other assignment).
    bool assign(uint32_t code);
    // The translated action name, or the modifier text ("(none)" for 0), left-aligned.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;

    // The translated key-text form of the modifiers (Ctrl, Meta, Alt, Shift joined with "+").
    static void modifierText(uint32_t code, String& out);

protected:
    ~GEditModifierMatrix() override = default;

private:
    IPtr<GEditModifiers> category_;
};

// The "Tool Modifiers" page: the category list, the action list, the display of the modifier keys
// held, the "Assign" button and the instruction text. It reads the modifier keys at idle while it
// is attached. It edits the pool it is given (a reference of its own) and follows its change
// reports. GUI thread only.
class GEditModifierView : public UView
{
public:
    VORN_DECLARE_TYPE(GEditModifierView, UView)

    static constexpr int32_t kCategoryTag = 1000;
    static constexpr int32_t kAssignTag = 1001;
    static constexpr int32_t kMinimumWidth = 350;
    static constexpr int32_t kListWidth = 150;
    static constexpr int32_t kActionWidth = 150;
    static constexpr int32_t kModifiersWidth = 80;

    // The page over the rectangle, widened to the minimum width, filled with the pool's
    // categories, the first one shown.
    GEditModifierView(const URect& rect, GEditModifierPool* pool);
    // Shares the pool; the copy is childless (UView's copy) and shows nothing.
    GEditModifierView(const GEditModifierView& other);
    CmObject* clone() const override { return new GEditModifierView(*this); }

    // The category list's selection, the Assign button and the pool's change reports.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Reads the modifier keys; the display follows when they changed.
    void onIdle() override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    // The category names in pool order into the list, row 0 selected.
    void fillCategories();

    // Null in a copy. No references added.
    GEditModifierPool* getPool() const { return pool_; }
    UMatrixView* getCategoryList() const { return categoryList_; }
    UStringListValue* getCategoryValue() const { return categoryValue_; }
    UMatrixView* getActionList() const { return actionList_; }
    GEditModifierMatrix* getMatrix() const { return matrix_; }
    UTextDisplay* getModifierDisplay() const { return display_; }
    UControl* getAssignButton() const { return assignButton_; }
    uint32_t getLastCode() const { return lastCode_; }

protected:
    ~GEditModifierView() override;

private:
    void build(const URect& rect);

    GEditModifierPool* pool_ = nullptr;
    UMatrixView* categoryList_ = nullptr;
    UStringListValue* categoryValue_ = nullptr;
    UMatrixView* actionList_ = nullptr;
    GEditModifierMatrix* matrix_ = nullptr;
    UTextDisplay* display_ = nullptr;
    UControl* assignButton_ = nullptr;
    UValue* assignValue_ = nullptr;
    uint32_t lastCode_ = 0;
};

} // namespace vorn
