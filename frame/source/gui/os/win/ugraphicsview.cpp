// The script-drawn view.
#include "gui/os/win/ugraphicsview.h"

#include "gui/os/win/uiscriptcontext.h"

namespace vorn {

// Holds one counted reference to an optional script for the view's lifetime and runs it before the
// subviews are drawn, so they paint over its output.
UGraphicsView::UGraphicsView(const URect& frame, const ConstString& name, UIScript* script)
    : UView(frame, name), script_(script)
{
    if (script_)
        script_->addRef();
}

UGraphicsView::~UGraphicsView()
{
    if (script_)
        script_->release();
}

bool UGraphicsView::drawSubViews(const URect& rect)
{
    if (script_ && UIScriptContext::global())
        script_->runForView(this);
    return UView::drawSubViews(rect);
}

} // namespace vorn
