// UGraphicsView: a view whose script draws it, run each time the view draws its subviews.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class UIScript;

class UGraphicsView : public UView
{
public:
    VORN_DECLARE_TYPE(UGraphicsView, UView)

    // Keeps a reference to the script (may be null).
    UGraphicsView(const URect& frame, const ConstString& name, UIScript* script);

    // Runs the script with port and view bound to this view (only while the global script
    // context exists), then draws the subviews.
    bool drawSubViews(const URect& rect) override;

    UIScript* getScript() const { return script_; }

protected:
    ~UGraphicsView() override;

private:
    UIScript* script_;
};

} // namespace vorn
