// PTrackEventColorField, PTrackEventColorTextDisp and PTrackEventColorTextEdit: the colour pop-up
// and the texts on a track's colour that a track's colour controller builds for the skins.
#pragma once

#include "graphed/ucolorsetpopup.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"

#include <cstdint>

namespace vorn {

class MTrackEventColorController;

// A colour-set pop-up over the controller's "color" value; for the index -1 it shows the
// controller's colour. Holds a reference to the controller. GUI thread only.
class PTrackEventColorField : public UColorSetPopup
{
public:
    VORN_DECLARE_CMCLASS(PTrackEventColorField, UColorSetPopup)

    // The styles of the skin's "style" words besides those of the pop-up itself.
    enum Style : uint32_t
    {
        kPopupOnly = 0x80000000,
    };

    PTrackEventColorField(MTrackEventColorController* controller, const URect& frame, uint32_t style);
    PTrackEventColorField(const PTrackEventColorField& other);
    PTrackEventColorField& operator=(const PTrackEventColorField&) = delete;

    CmObject* clone() const override { return new PTrackEventColorField(*this); }
    // An enabled value of -1 first takes the controller's colour; with kPopupOnly nothing is
    // drawn.
    bool drawContent(const URect& rect) override;

    // The style bits of the words "invisible-default", "invisible-inactive", "popup-only",
    // "no-popup", "no-wheel", "modified-click" and "gadget"; 0 for null.
    static uint32_t parseStyle(const char* words);

protected:
    ~PTrackEventColorField() override;

private:
    MTrackEventColorController* controller_;
};

// A text display drawn on the track's colour: its text turns black on light colours and white
// on dark ones whenever the controller's "color" value (while enabled) announces a change.
// Holds a reference to the controller. GUI thread only.
class PTrackEventColorTextDisp : public UTextDisplay
{
public:
    VORN_DECLARE_CMCLASS(PTrackEventColorTextDisp, UTextDisplay)

    PTrackEventColorTextDisp(MTrackEventColorController* controller, const URect& frame, uint32_t style, UValue* value);
    PTrackEventColorTextDisp(const PTrackEventColorTextDisp& other);
    PTrackEventColorTextDisp& operator=(const PTrackEventColorTextDisp&) = delete;

    CmObject* clone() const override { return new PTrackEventColorTextDisp(*this); }
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~PTrackEventColorTextDisp() override;

private:
    MTrackEventColorController* controller_;
    UValue* colorValue_;
};

// A text edit drawn on the track's colour, turning black on light colours and white on dark ones
// as PTrackEventColorTextDisp does; its edit field takes the edit's font and so the same colour.
// Holds a reference to the controller. GUI thread only.
class PTrackEventColorTextEdit : public UTextEdit
{
public:
    VORN_DECLARE_CMCLASS(PTrackEventColorTextEdit, UTextEdit)

    PTrackEventColorTextEdit(MTrackEventColorController* controller, const URect& frame, uint32_t style, UValue* value);
    PTrackEventColorTextEdit(const PTrackEventColorTextEdit& other);
    PTrackEventColorTextEdit& operator=(const PTrackEventColorTextEdit&) = delete;

    CmObject* clone() const override { return new PTrackEventColorTextEdit(*this); }
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~PTrackEventColorTextEdit() override;

private:
    MTrackEventColorController* controller_;
    UValue* colorValue_;
};

} // namespace vorn
