// UCrossHairPreference, the preference that edits the cross-hair settings and switches them by
// the command "Preferences"/"Tools - Use Cross Hair Cursor", and its registration.
#pragma once

#include "base/fobject.h"
#include "gui/preferences/gpreference.h"

#include <cstdint>

namespace vorn {

class FController;
class UValue;

// A command handler of the global command manager while it lives. Its editing view finds the
// values "enabled", "maskWidth", "maskColor", "lineColor" and "lineStyle" by name through the
// preference's controller. GUI thread only.
class UCrossHairPreference : public GPreference
{
public:
    VORN_DECLARE_TYPE(UCrossHairPreference, GPreference)

    UCrossHairPreference();
    // Shares the edit values, with references of its own.
    UCrossHairPreference(const UCrossHairPreference& other);
    CmObject* clone() const override { return new UCrossHairPreference(*this); }

    // The edit value of the name, made on first request with the preference as its
    // controller; null for another name. Not retained for the caller.
    UValue* getEditValue(const char* name);
    // The controller interface the editing view is built with. Not retained for the caller.
    FController* getController() const { return controller_; }

    void resetToDefault() override;
    void applyEdit() override;
    // The view of the description "CrossHairCursorPreference" at the rectangle's position with
    // the values loaded from the settings; null when it cannot be built.
    UView* createEditor(const URect& rect) override;
    bool isPageItem() const override { return true; }
    bool getConfigurationKey(String& out) const override;
    // Section "UCrossHairCursor": "Show Cursor", "Mask Width", "Mask Color", "Line Color",
    // "Line Style".
    void storeToDefaults() override;
    void loadFromDefaults() override;
    // "Enabled", "MaskWidth", "LineStyle", "UserMaskColor", "UserLineColor".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // The command: "CanInterpret" 1, "Interpret" switches the setting (and the "enabled" value).
    // "ColorCell Selected" from a cell of a colour value: the colour dialog runs modally on the
    // cell's colour and the colour it leaves goes to the value; 1.
    int64_t notify(FMessage* message) override;

    // The settings into the existing edit values.
    void loadEditValues();

protected:
    ~UCrossHairPreference() override;

private:
    static constexpr int32_t kValueCount = 5;

    IPtr<UValue> values_[kValueCount];
    FController* controller_;
};

// Registers the command "Preferences"/"Tools - Use Cross Hair Cursor" when asked, then a new
// cross-hair preference under the folder path (null-terminated titles) of the global preferences
// manager. False when there is no manager or it refused the preference.
bool registerCrossHairPreference(const char16_t* const* folderPath, bool withCommand);

} // namespace vorn
