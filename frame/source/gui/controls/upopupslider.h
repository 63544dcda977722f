// UPopupSlider: the small pop-up window with one slider that sliders, knobs and value boxes open
// at a screen point while a mouse button is held; the drag runs until the release, then it closes.
#pragma once

#include "gui/controls/upopupwindow.h"

#include <cstdint>

namespace vorn {

class IController;
class UControl;
class USlider;
class UValue;

// GUI thread only. Lives for one drag: open makes it, runs the drag and closes it.
class UPopupSlider : public UPopupWindow
{
public:
    VORN_DECLARE_CMCLASS(UPopupSlider, UPopupWindow)

    // The orientations.
    static constexpr int32_t kVertical = 1;
    static constexpr int32_t kHorizontal = 8;

    // The skin templates of the orientations.
    static constexpr const char* kVerticalTemplate = "PopupSliderVertical";
    static constexpr const char* kHorizontalTemplate = "PopupSliderHorizontal";
    // The name of the template's slider for the value.
    static constexpr const char* kSliderName = "popupSlider";

    // The value is held with a reference. The skin template of the orientation is built with the
    // pop-up's template controller; when it yields a slider named "popupSlider", the window takes
    // the template view's size and shows it. Otherwise a 20 x 150 (vertical) or 150 x 20 window
    // shows the scheme's slider inset by 3.
    UPopupSlider(UValue* value, int32_t orientation);

    // A value of tag 1 (a close control of the template) changing: the pop-up announces change 2
    // and cancels itself (its own reference goes).
    void onChanged(CmObject* changedObject, int32_t message) override;
    // What the templates are built with: the object "popupSlider" is the value, a view named
    // "popupSlider" that is a slider becomes the pop-up's slider, messages go to the pop-up's
    // notify. Owned by the pop-up; no reference added.
    IController* getTemplateController() const;
    // True when the shown view came from the skin template.
    bool isFromTemplate() const { return fromTemplate_; }

    // Opens the pop-up for the value at the screen point (an open one is cancelled first), moves
    // the mouse pointer onto the handle, runs the drag of its slider until the mouse button is
    // released, and closes it, which moves the pointer back. The control (may be null) is held
    // meanwhile and loses its window's focus afterwards.
    static void open(UControl* control, const UPoint& screenPoint, UValue* value, int32_t orientation);

    USlider* getSlider() const { return slider_; }
    UValue* getValue() const { return value_; }
    // The window frame open places the pop-up at for the point: centred on it along the axis and
    // kept on the screen along the axis.
    static URect placeAt(const URect& frame, const UPoint& screenPoint, int32_t orientation, const Rect& screen);

    // Remembers the mouse position and moves the pointer onto the slider's handle; nothing
    // without a value.
    void placeMouseOnHandle();
    const UPoint& getSavedMouse() const { return savedMouse_; }

protected:
    // Releases the value and moves the pointer back to where placeMouseOnHandle found it.
    ~UPopupSlider() override;

private:
    class TemplateController;

    // Builds the template of the orientation; false (nothing added) when it yields no slider.
    bool buildFromTemplate();
    void buildDefault();

    TemplateController* controller_ = nullptr;
    USlider* templateSlider_ = nullptr;
    bool fromTemplate_ = false;
    USlider* slider_ = nullptr;
    UPoint savedMouse_;
    bool mouseSaved_ = false;
    UValue* value_ = nullptr;
    int32_t orientation_;
};

} // namespace vorn
