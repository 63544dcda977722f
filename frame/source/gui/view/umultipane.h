// UMultiPane, a view that shows one of its panes at a time under a strip of tabs.
#pragma once

#include "gui/view/utabview.h"

namespace vorn {

// GUI thread only. Every pane is held with one reference; only the active pane is a child. The
// tabs, their widths and the bound value of the active index are the tab view's; this view adds
// the shown pane, the pane frame, the keys and the sizing. Style bits as UTabView::Style.
class UMultiPane : public UTabView
{
public:
    VORN_DECLARE_CMCLASS(UMultiPane, UTabView)

    UMultiPane();
    UMultiPane(const URect& frame, int32_t style);
    UMultiPane(const UMultiPane& other) = default;
    CmObject* clone() const override { return new UMultiPane(*this); }

    // The frame (unless "no pane frame") and the tabs (unless "no tabs") around the pane.
    bool draw(const URect& updateRect) override;
    // Ctrl+Tab shows the next pane, Ctrl+Shift+Tab the previous one, wrapping round.
    bool keyDown(const UKeyCode& key) override;
    // A click in the pane area goes to the pane.
    bool mouseDown(const UPoint& point) override { return UView::mouseDown(point); }
    // A click on a tab shows its pane (true); beside the tabs false; a disabled value swallows it.
    bool mouseDownInFrame(const UPoint& point) override;
    // Appends a pane, taking the caller's reference; the first one is shown at once unless the
    // bound value chooses on attach. True.
    bool addView(UView* view) override;
    // Takes the pane out (handing its reference back); when it was shown the first remaining
    // pane is shown; when it stood before the shown pane, the active index moves down with that
    // pane. False, as the pane list is not the child list.
    bool removeView(UView* view) override;
    bool sizeChanged(const URect& previousSize) override;
    // The union of the panes, at least as wide as the tabs, plus the extras (a negative extra
    // leaves that dimension); the plain view sizing with "skip resize".
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override;
    // The pane area: the frame less the tab strip.
    void updateSizeFromFrame() override;
    bool attached(UView* parent) override;

    // Shows the pane of that index as the only child and tells it "SetActivePane" ("View",
    // "Index"); nothing for the shown index, without panes or for an index outside them.
    void setActivePane(int32_t index) override;
    // Binds the value (null unbinds); its maximum grows to the last pane's index and it takes
    // the shown pane's index.
    void setPaneValue(UValue* value);

protected:
    ~UMultiPane() override = default;

private:
    int32_t tabHeight() const;
    // The tab widths and the strip at the top or bottom edge, inset unless "no pane frame".
    void layoutStrip();
};

} // namespace vorn
