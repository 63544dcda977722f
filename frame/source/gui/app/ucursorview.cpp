// UCursorView: the cursor reference and the cursor it sets under the mouse.
#include "gui/app/ucursorview.h"

#include "gui/app/ucursor.h"

namespace vorn {

UCursorView::UCursorView(const URect& frame, UCursor* cursor, const ConstString& name)
    : UView(frame, name), cursor_(cursor)
{
    if (cursor_)
        cursor_->addRef();
}

UCursorView::UCursorView(const UCursorView& other) : UView(other), cursor_(other.cursor_)
{
    if (cursor_)
        cursor_->addRef();
}

UCursorView::~UCursorView()
{
    if (cursor_)
        cursor_->release();
}

bool UCursorView::adjustCursor()
{
    return cursor_ && setCursor(cursor_);
}

} // namespace vorn
