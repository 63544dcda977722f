// UPlatformControl, a control whose face is a native control of the platform layer, made when
// the control enters a shown window and released when it leaves.
#pragma once

#include "base/fobject.h"
#include "gui/controls/iplatformcontrol.h"
#include "gui/controls/ucontrol.h"

namespace vorn {

// The native control paints itself: drawing and immediate updates do nothing here, and
// invalidation goes to the native control. Every forwarding is skipped while there is no native
// control (detached, or the platform layer made none). GUI thread only.
class UPlatformControl : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UPlatformControl, UControl)

    UPlatformControl();
    UPlatformControl(const URect& frame, const ConstString& name, UValue* value, uint32_t style);
    // Shares the value; the copy has no native control.
    UPlatformControl(const UPlatformControl& other);

    CmObject* clone() const override { return new UPlatformControl(*this); }
    // UControl's handling, then the native control shows the bound value.
    void onChanged(CmObject* changedObject, int32_t message) override;
    bool drawContent(const URect& rect) override { return true; }
    bool invalidRect(const URect& rect) override;
    bool updateRect(const URect& rect) override { return true; }
    bool setEnabled(bool enable) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void setName(const ConstString& name) override;
    bool ancestorMoved() override;
    bool sizeChanged(const URect& previousSize) override;
    void ancestorSizeChanged() override;
    // Releases and forgets the native control.
    bool removed(UView* parent) override;
    // Makes the native control (showing the value, disabled when the view is) before the view
    // part attaches; false without a window or without a native control.
    bool attached(UView* parent) override;

    // No reference added; null while there is none.
    IPlatformControl* getPlatformControl() const { return platform_; }
    // The control's client area in window coordinates.
    URect getWindowBounds() const;

protected:
    ~UPlatformControl() override = default;

    // Gives the control the fitted size: the width grows or shrinks away from the attached side
    // (about the centre when attached to both or neither), the height below the top.
    void resizeToFit(int32_t width, int32_t height);

    // The native control for this control's class over the area (window coordinates), with one
    // reference for the caller; null when the platform layer makes none for this class.
    virtual IPlatformControl* createPlatformControl(const URect& bounds);

private:
    void updateBounds();

    IPtr<IPlatformControl> platform_;
};

} // namespace vorn
