// The preset value on screen: UPresetController for skin-described dialogs, UPresetOptionMenu
// with its hierarchical menu and Alt+click renaming, and UPresetView, a titled frame with the
// menu and the "Store" and "Remove" buttons.
#pragma once

#include "gui/controls/uoptionmenu.h"
#include "gui/values/fcontroller.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UMenuValue;
class UPresetListValue;
class UTextEdit;

// Hands out the preset value and its action values by name and makes the preset option menu
// for a "preset control" element. GUI thread only.
class UPresetController : public FController
{
public:
    VORN_DECLARE_TYPE(UPresetController, FController)

    // Tags of the "storeremovemenu" items.
    static constexpr int32_t kSaveItemTag = 8888;
    static constexpr int32_t kRemoveItemTag = 8889;

    // Takes over the caller's reference to the value.
    explicit UPresetController(UPresetListValue* value);
    UPresetController(const UPresetController& other);

    CmObject* clone() const override { return new UPresetController(*this); }

    // "preset list", "store preset", "remove preset", "rename preset", "storeremovemenu"; the
    // action values are made on first request. Null for other names.
    UValue* getValue(const char* name) override;
    UView* createView(FTagNode* element, UIDescription* description) override;
    // An action value's edit runs its action.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UPresetListValue* getPresetValue() const { return value_; }

protected:
    ~UPresetController() override;

private:
    UValue* actionValue(UValue*& slot);

    UPresetListValue* value_;
    UValue* store_ = nullptr;
    UValue* remove_ = nullptr;
    UValue* rename_ = nullptr;
    UMenuValue* storeRemoveMenu_ = nullptr;
};

// Opens below itself; a list with sub-lists pops the hierarchical preset menu; Alt+click on a
// modifiable preset renames it in place. GUI thread only.
class UPresetOptionMenu : public UOptionMenu
{
public:
    VORN_DECLARE_TYPE(UPresetOptionMenu, UOptionMenu)

    UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value);
    UPresetOptionMenu(const UPresetOptionMenu& other) = default;

    CmObject* clone() const override { return new UPresetOptionMenu(*this); }

    bool mouseDown(const UPoint& point) override;
    // The end of an in-place rename gives the edit's text to the value, then the edit goes.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The in-place edit while a rename runs, else null. Not retained.
    UTextEdit* getRenameEdit() const { return renameEdit_; }

protected:
    ~UPresetOptionMenu() override = default;

private:
    UPresetListValue* presetValue() const;
    void endRename();

    UTextEdit* renameEdit_ = nullptr;
};

// A frame titled "Presets" holding a preset option menu and the "Store" and "Remove" buttons,
// in a column or, wide, in one row. GUI thread only.
class UPresetView : public UView
{
public:
    VORN_DECLARE_TYPE(UPresetView, UView)

    static constexpr int32_t kStoreTag = 1000;
    static constexpr int32_t kRemoveTag = 1001;

    // A preset value (mode 0) over the target and the global store's in-memory list of that name.
    UPresetView(const UPoint& position, CmObject* target, const char16_t* listName, bool wide);
    // The given value.
    UPresetView(const UPoint& position, UPresetListValue* value, bool wide);

    // The buttons store and remove presets.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UPresetOptionMenu* getOptionMenu() const { return menu_; }
    UPresetListValue* getPresetValue() const;

protected:
    ~UPresetView() override = default;

private:
    void build(const UPoint& position, UPresetListValue* value, bool wide);

    UPresetOptionMenu* menu_ = nullptr;
};

} // namespace vorn
