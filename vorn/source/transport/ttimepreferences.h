// The time display preferences: timecode subframes on or off, and the tick resolution of musical
// positions in ticks per sixteenth note, bound to the process-wide time settings.
#pragma once

#include "gui/preferences/gpreferencevalue.h"

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class UValue;

// Tags of the two entries.
constexpr int32_t kShowSubframesTag = 0;
constexpr int32_t kTicksPerSixteenthTag = 1;

// The change handler of both entries, by the value's tag: reason 0 shows the setting in the
// value, reason 1 applies the value to the setting. Answers true when an apply changed the
// setting. GUI thread.
bool timeDisplayPreferenceChanged(UValue* value, int32_t reason);

// The tick resolution entry: ticks per sixteenth note (60 to 1000), edited in a row of its own
// that also shows the resulting ticks per quarter note ("PPQBase"). GUI thread.
class TPPQBasePref : public GPreferenceValue
{
public:
    VORN_DECLARE_CMCLASS(TPPQBasePref, GPreferenceValue)

    // The value 60 to 1000 reports to the callback under kTicksPerSixteenthTag.
    explicit TPPQBasePref(ChangeCallback callback);
    // Starts without the quarter-note display.
    TPPQBasePref(const TPPQBasePref& other) : GPreferenceValue(other) {}
    CmObject* clone() const override { return new TPPQBasePref(*this); }

    // Left to right: "MIDI Display Resolution: 1/16 = ", a box of 80 pixels for the ticks with
    // the unit "Ticks", "PPQBase: " and the ticks per quarter note; owned by the caller.
    UView* createEditor(const URect& rect) override;
    // An edit of the ticks shows four times them as the ticks per quarter note.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Lets the quarter-note display go.
    void endEdit() override;

    // Null outside editing.
    UValue* getQuarterDisplay() const { return ppqDisplay_.get(); }

protected:
    ~TPPQBasePref() override = default;

private:
    IPtr<UValue> ppqDisplay_;
};

// Adds the entries "Transport"/"Show Timecode Subframes" (defaults "TTimeValue", "Show Timecode
// Subframes") and "MIDI"/tick resolution 60 to 1000 (defaults "MIDI", "TicksPerBeat"); an apply
// that changes a setting has every open window but the modal dialogs draw again. False when the
// manager takes neither.
bool addTimeDisplayPreferences(GPreferenceManager& manager);

} // namespace vorn
