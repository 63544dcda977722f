// TWindspeedPreference, the preference page "Wind Speed Options": whether winding follows the
// editor's zoom or runs at a fixed speed factor, and the factor of fast winding.
#pragma once

#include "gui/preferences/gpreference.h"

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class TransportDevice;
class UValue;

// GUI thread only. Its values: "Adjust to Zoom" and "Fixed" (a radio pair), "Speed Factor" and
// "Fast Wind Factor" (2 to 50); the speed box is enabled only while "Fixed" is chosen.
class TWindspeedPreference : public GPreference
{
public:
    VORN_DECLARE_TYPE(TWindspeedPreference, GPreference)

    TWindspeedPreference();

    UValue* getAdjustToZoom() const { return adjust_.get(); }
    UValue* getFixed() const { return fixed_.get(); }
    UValue* getSpeedFactor() const { return speed_.get(); }
    UValue* getFastWindFactor() const { return fast_.get(); }
    bool isEdited() const { return edited_; }

    // The device's wind settings into the page.
    void loadFrom(const TransportDevice& device);
    // The page's settings into the device.
    void applyTo(TransportDevice& device) const;

    // The radios one below the other, then the two value boxes; marks the page edited.
    UView* createEditor(const URect& rect) override;
    void endEdit() override { edited_ = false; }
    bool isPageItem() const override { return true; }
    // Applies the page to the transport device.
    void applyEdit() override;
    // Factory settings: "Adjust to Zoom", both boxes 4.
    void resetToDefault() override;
    // "Mode", "FixSpeed", "FastWindFactor": from the boxes when the page was edited, else the
    // device's settings.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The entry "WindSpeedOptions", key "Attributes"; loading also applies the page.
    void storeToDefaults() override;
    void loadFromDefaults() override;

    // The radio pair excludes itself and the speed box follows "Fixed".
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~TWindspeedPreference() override;

private:
    void choose(bool adjustToZoom);

    IPtr<UValue> adjust_;
    IPtr<UValue> fixed_;
    IPtr<UValue> speed_;
    IPtr<UValue> fast_;
    bool edited_ = false;
};

// Adds the transport device's switches ("Return to Start Position on Stop", "Deactivate Punch
// In on Stop", "Stop playback while winding", kept under their titles in the section
// "Transport") and the page "Wind Speed Options" under "Transport" to the manager (the start
// procedure "TWindspeedPreference" gives the global one); false when it took none.
bool addTransportPreferences(GPreferenceManager& manager);

} // namespace vorn
