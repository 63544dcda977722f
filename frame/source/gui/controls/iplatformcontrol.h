// IPlatformControl, the native control behind a UPlatformControl, as the platform layer makes it.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"

namespace vorn {

class UValue;

// {630AA236-7DDB-40BC-ACF6-ABD71A4CCE98}. Made by the platform layer for one framework control,
// which holds the only reference and releases it when it leaves its window. GUI thread only.
class IPlatformControl : public FUnknown
{
public:
    static const FUID& iid();

    // A null text shows none.
    virtual void setText(const char16_t* text) = 0;
    virtual void setEnabled(bool enabled) = 0;
    // The native control shows the value; not retained.
    virtual void setValue(UValue* value) = 0;
    // The control's area in window coordinates.
    virtual void setBounds(const URect& bounds) = 0;
    // Repaints the area (the framework control's client coordinates).
    virtual void invalidate(const URect& area) = 0;
    virtual void setFocus() = 0;
    virtual void killFocus() = 0;
    // Re-reads the look the native control shows from its framework control (the push button's
    // default-button frame); nothing for controls without such a look.
    virtual void updateStyle() {}
};

} // namespace vorn
