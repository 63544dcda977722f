// UCustomItemListDef and UCustomViewSetupController: the "CustomViewSetup" dialog in which the
// user shows, hides and reorders the items of custom view settings and keeps presets of them.
#pragma once

#include "gui/matrix/umatrixdef.h"
#include "gui/shell/udialogcontroller.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UCustomSettingsItem;
class UCustomViewSettings;
class UPresetController;

// The rows of one of the dialog's two lists: the items that are not fixed, are available and
// whose hidden bit equals the list's flag, in list order. The settings are not retained: the
// dialog's controller keeps them. GUI thread only.
class UCustomItemListDef : public UMatrixDef
{
public:
    UCustomItemListDef(UCustomViewSettings* settings, bool hiddenItems) : settings_(settings), hidden_(hiddenItems) {}

    // The item title 3 pixels in; an unavailable item's black text is drawn grey.
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;

    int32_t countRows() const;
    // Null beyond the rows; not retained.
    UCustomSettingsItem* itemAt(int32_t row) const;
    int32_t rowOf(const UCustomSettingsItem* item) const;
    // Sets the view's row count again.
    void recount();

protected:
    ~UCustomItemListDef() override = default;

private:
    bool lists(UCustomSettingsItem* item) const;

    UCustomViewSettings* settings_;
    bool hidden_;
};

// The controller of the "CustomViewSetup" template over custom view settings (retained; the
// controller is their dependent while it lives). GUI thread only.
class UCustomViewSetupController : public UDialogController
{
public:
    VORN_DECLARE_TYPE(UCustomViewSetupController, UDialogController)

    static constexpr const char* kTemplateName = "CustomViewSetup";
    enum Tag : int32_t
    {
        kShowItems = 100,
        kHideItems = 101,
        kMoveUp = 102,
        kMoveDown = 103,
    };

    explicit UCustomViewSetupController(UCustomViewSettings* settings);
    UCustomViewSetupController(const UCustomViewSetupController&) = delete;
    UCustomViewSetupController& operator=(const UCustomViewSetupController&) = delete;

    // "Preset": the preset controller over the preset list named like the settings, made on
    // first request; none for settings without a name or for other names.
    IController* getSubController(const char* name) override;
    // The lists "visibleItems" and "hiddenItems"; null for other elements.
    UView* createView(FTagNode* element, UIDescription* description) override;
    // The settings' changes recount the lists; the four values show, hide and move the selected
    // items; a value with tag 1 closes the dialog.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Null until the template built them.
    UCustomItemListDef* getVisibleList() const { return visible_; }
    UCustomItemListDef* getHiddenList() const { return hidden_; }

protected:
    ~UCustomViewSetupController() override;

private:
    // Both lists recount and redraw every row.
    void refreshLists();
    // The items of the selected rows of a list, in row order.
    std::vector<UCustomSettingsItem*> selectedItems(UCustomItemListDef* list) const;
    void toggleSelected(UCustomItemListDef* list);
    void moveSelected(bool up);

    UCustomViewSettings* settings_;
    UPresetController* presets_ = nullptr;
    UCustomItemListDef* visible_ = nullptr;
    UCustomItemListDef* hidden_ = nullptr;
};

} // namespace vorn
