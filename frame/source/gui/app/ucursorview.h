// UCursorView: an invisible view laid over another view so that the mouse shows a given cursor
// there.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class UCursor;

// Holds one reference to its cursor. GUI thread only.
class UCursorView : public UView
{
public:
    VORN_DECLARE_TYPE(UCursorView, UView)

    // A view with the frame and name; the cursor (null: none) is retained.
    UCursorView(const URect& frame, UCursor* cursor, const ConstString& name);

    // The copy holds its own reference to the same cursor.
    CmObject* clone() const override { return new UCursorView(*this); }

    // With a cursor, makes it the desktop's current one (this view its owner): true when it was
    // current already, else the desktop's answer. False without a cursor.
    bool adjustCursor() override;

    UCursor* getCursor() const { return cursor_; }

protected:
    ~UCursorView() override;
    UCursorView(const UCursorView& other);

private:
    UCursor* cursor_ = nullptr;
};

} // namespace vorn
