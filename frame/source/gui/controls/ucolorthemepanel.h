// The colour theme's editor: UColorThemePanel, the panel window that holds UColorThemeEditor, a
// list of the current theme's items (UColorThemeItemDef) over a preset selector.
#pragma once

#include "gui/matrix/umatrixdef.h"
#include "gui/shell/udocwindow.h"
#include "gui/skin/ucolortheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UColorSelector;
class UControl;
class UMatrixView;
class UPresetListValue;

// The cells of the item list: the colour, then the name; the last row adds an item. GUI thread
// only.
class UColorThemeItemDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UColorThemeItemDef, UMatrixDef)

    static constexpr int32_t kColorColumn = 0;
    static constexpr int32_t kNameColumn = 1;

    // The theme is not retained: the manager keeps its themes until exit.
    explicit UColorThemeItemDef(UColorTheme* theme);
    UColorThemeItemDef(const UColorThemeItemDef& other) = default;
    CmObject* clone() const override { return new UColorThemeItemDef(*this); }

    // The item's colour, or its name; the last row's name cell "<Add Item...>" in grey.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // A click: on an item's colour the colour picker, which recolours the theme as it moves; on
    // its name the rename prompt (an empty name removes the item); on the last row the prompt of
    // a new item with the scheme's colour names offered. True.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // A picker's new colour goes to the edited item, and the theme is applied with that item.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The item the picker is open for; null outside a pick.
    UColorThemeItem* getEditedItem() const { return edited_; }
    UColorTheme* getTheme() const { return theme_; }

protected:
    ~UColorThemeItemDef() override = default;

private:
    void refreshRows();

    UColorTheme* theme_;
    UColorThemeItem* edited_ = nullptr;
};

// The item list of the current theme filling the view but its bottom 60 pixels, and the theme's
// preset selector below it. Follows the theme while it exists. GUI thread only.
class UColorThemeEditor : public UView, public IColorThemeDependent
{
public:
    VORN_DECLARE_TYPE(UColorThemeEditor, UView)

    static constexpr int32_t kBottomSpace = 60;
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kColorColumnWidth = 20;

    explicit UColorThemeEditor(const URect& frame);
    UColorThemeEditor(const UColorThemeEditor&) = delete;
    UColorThemeEditor& operator=(const UColorThemeEditor&) = delete;

    // The row count follows the item count, unless the change is the item being picked.
    void themeChanged(UColorTheme* theme, UColorThemeItem* item) override;

    UMatrixView* getList() const { return list_; }
    UColorThemeItemDef* getDefinition() const { return definition_; }
    UPresetListValue* getPresetValue() const { return presetValue_; }

protected:
    ~UColorThemeEditor() override;

private:
    UColorThemeItemDef* definition_ = nullptr; // owned by the list
    UMatrixView* list_ = nullptr;
    UPresetListValue* presetValue_ = nullptr; // one reference
};

// The panel "Color Theme" of 400 x 300 (no smaller) with the editor and a "Close" button; it
// closes itself when the button is pressed and when the skin changes. At most one is open: see
// UColorThemeManager::openEditor. GUI thread only.
class UColorThemePanel : public UPanel, public ISkinDependent
{
public:
    VORN_DECLARE_CMCLASS(UColorThemePanel, UPanel)

    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 300;

    UColorThemePanel();

    // The button's press posts "closeWindow" to the panel.
    void onChanged(CmObject* changedObject, int32_t message) override;
    void skinChanged() override;
    // A panel closed by itself or by the user gives up its own reference at the next idle.
    bool close(bool byUser = false) override;

    UColorThemeEditor* getEditor() const { return editor_; }
    UControl* getCloseButton() const { return closeButton_; }

protected:
    ~UColorThemePanel() override;

private:
    UColorThemeEditor* editor_ = nullptr;
    UControl* closeButton_ = nullptr;
    UValue* closeValue_ = nullptr; // one reference
};

} // namespace vorn
