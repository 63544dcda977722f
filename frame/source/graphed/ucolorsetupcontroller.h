// UColorSetupController: the colour set-up dialog, in which a copy of a colour set is edited
// with a basic set, a colour circle, a luminance bar and RGB and HLS numbers.
#pragma once

#include "gui/shell/udialogcontroller.h"

#include <cstdint>

namespace vorn {

class UColor;
class UColorCell;
class UColorSet;
class UColorSetController;
class ULumSelector;
class URoundSelector;
class UValue;

// The controller of the dialog's skin template: it hands out the values and the special views
// the template names, and works on a copy of the custom set that "OK" writes back. GUI thread
// only.
class UColorSetupController : public UDialogController
{
public:
    VORN_DECLARE_TYPE(UColorSetupController, UDialogController)

    enum Tags : int32_t
    {
        kApplyTag = 14514,
        kResetTag = 14515,
        kInsertTag = 14516,
        kRemoveTag = 14517,
        kIncSatTag = 14518,
        kDecSatTag = 14519,
        kIncLumTag = 14520,
        kDecLumTag = 14521,
        kRgbTag = 14522,
        kHlsTag = 14523,
    };
    static constexpr int32_t kStep = 20;

    // Without a basic set the 30 standard colours make one named "Standard Colors". The custom
    // set is retained and copied; the template name is a literal.
    UColorSetupController(UColorSet* basicSet, UColorSet* customSet, const char* templateName);
    UColorSetupController(const UColorSetupController&) = delete;
    UColorSetupController& operator=(const UColorSetupController&) = delete;

    void setPresetIndex(int32_t index) { presetIndex_ = index; }
    // The dialog's title: the working set's name translated ("Project Colors" for "Event
    // Colors"), else "Color Setup".
    void makeTitle(String& title) const;
    bool isAccepted() const { return accepted_; }

    // "red", "green", "blue", "hue", "sat", "lum" and the command values, made on first request.
    UValue* getValue(const char* name) override;
    // "BasicColors", "CustomColors", "BasicSetName", "CustomSetName", "ChooseColorCell",
    // "RoundSelector" and "LumSelector".
    UView* createView(FTagNode* element, UIDescription* description) override;
    // For "CustomColors": selects the preset entry as a click would.
    void viewCreated(UView* view, FTagNode* element) override;
    // "ColorCell Selected", "HLS Change", and "modal apply" from its own dialog (keepEdits).
    int64_t notify(FMessage* message) override;
    // The commands and the colour numbers.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The colour becomes the edit colour: the cell, the numbers and both selectors follow.
    void setEditColor(const UColor& colour);

    UColorSet* getBasicSet() const { return basicSet_; }
    UColorSet* getWorkingSet() const { return workingSet_; }
    UColorSetController* getBasicController() const { return basicController_; }
    UColorSetController* getCustomController() const { return customController_; }
    UColorCell* getEditCell() const { return editCell_; }
    URoundSelector* getColorCircle() const { return circle_; }
    ULumSelector* getLumSelector() const { return lumBar_; }

protected:
    ~UColorSetupController() override;

private:
    int32_t selectedCustomIndex() const;
    UColor editCellColour() const;
    // Selects the entry in the custom grid; when the selection moved, the entry's colour becomes
    // the edit colour.
    void selectCustom(int32_t index);
    // The numbers and selectors for a colour that came from the HLS side or the RGB side.
    void showHls(int32_t hue, int32_t saturation, int32_t luminance);
    void showRgb(const UColor& colour);
    // Tag 1: closes the dialog as confirmed, then keepEdits.
    void acceptDialog();
    // Sets accepted and copies the working set into the caller's set in one batch.
    void keepEdits();

    UColorCell* editCell_ = nullptr;
    ULumSelector* lumBar_ = nullptr;
    URoundSelector* circle_ = nullptr;
    UColorSet* basicSet_ = nullptr;
    UColorSetController* basicController_ = nullptr;
    UColorSet* customSet_ = nullptr;
    UColorSet* workingSet_ = nullptr;
    UColorSetController* customController_ = nullptr;
    bool accepted_ = false;
    int32_t presetIndex_ = -1;
};

} // namespace vorn
