// UChildWindow, a framework window whose native window is a child of another native window, and
// UWrapViewIntoChildWindow, which moves a view into such a window at the place it had.
#pragma once

#include "gui/app/uwindow.h"

namespace vorn {

// Has a native window only between show or attached and removed. GUI thread only.
class UChildWindow : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UChildWindow, UWindow)

    // 800 x 600, no native parent, size limits (0, 0) to (2147483647, 2147483647); not visible.
    UChildWindow();
    // Under the native parent (0: the native window of the view it will be attached to), at frame
    // in the parent's client coordinates.
    UChildWindow(NativeHandle nativeParent, const URect& frame, uint32_t style, const ConstString& title);

    // A copy with the same frame, style, title, initial size and native parent, not shown.
    CmObject* clone() const override;

    // Creates the native window under the native parent when there is none, then shows it.
    // False when the native window cannot be made.
    bool show() override;
    // Takes the native parent from the parent view's window when none was given, creates the
    // native window and enters the desktop's window list.
    bool attached(UView* parent) override;
    // Leaves the desktop's list and destroys the native window; the native parent is forgotten.
    bool removed(UView* parent) override;
    int32_t getWindowKind() const override { return 7; }
    bool keepsInsideMonitor() const override { return false; }

    const UPoint& getInitialSize() const { return initialSize_; }
    NativeHandle getNativeParent() const { return nativeParent_; }

protected:
    ~UChildWindow() override = default;

    // The native window under the native parent; false when it cannot be made.
    bool createPlatformWindow();

    UPoint initialSize_ = UPoint(800, 600);
    NativeHandle nativeParent_ = 0;
};

class UWrapPlaceholderView;

// Unwrapped after construction, wrapped after a successful wrap, unwrapped again by unwrap or by
// the destructor. While wrapped, the placeholder left in the parent moves, sizes, shows and hides
// the window.
class UWrapViewIntoChildWindow : public UChildWindow
{
public:
    VORN_DECLARE_CMCLASS(UWrapViewIntoChildWindow, UChildWindow)

    // Retains the view and its parent (null when it has none).
    explicit UWrapViewIntoChildWindow(UView* view);

    // A copy of the four fields (wrapped view, parent, saved frame, placeholder).
    CmObject* clone() const override;

    // Moves the view into this window, leaving a placeholder in its parent; false (nothing done)
    // without a view or a parent in a window, or when the view is wrapped already.
    bool wrap();
    // Puts the view back in its parent at the placeholder's frame and closes the window with
    // cancel, which gives up the caller's reference: the object may be gone on return. False
    // when the view is not wrapped.
    bool unwrap();

    UView* getWrappedView() const { return wrappedView_; }
    UView* getPlaceholder() const;
    const URect& getSavedFrame() const { return savedFrame_; }

    // The placeholder's rectangle in window coordinates becomes the window's frame, and its size
    // the wrapped view's.
    void followPlaceholder();

protected:
    ~UWrapViewIntoChildWindow() override;

private:
    bool unwrapView();

    IPtr<UView> wrappedView_;
    IPtr<UView> parentView_;
    URect savedFrame_;
    IPtr<UWrapPlaceholderView> placeholder_;
};

} // namespace vorn
