// UExtensibleView, a base view with an extension built from a skin template beside it on demand,
// switched by a value, optionally split by a separator, growing its window and remembering the
// rectangles.
#pragma once

#include "base/fstring.h"
#include "gui/view/uvaluebinding.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class UIWizard;
class USeparatorView;
class UValue;

// GUI thread only. The base is always a child; the first child that is neither the base nor a
// separator is the extension.
class UExtensibleView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UExtensibleView, UView)

    enum Style : int32_t
    {
        kSeparator = 0x1,
        kInverse = 0x2,
        kResize = 0x4,
        kTop = 0x8,
        kBottom = 0x10,
        kLeft = 0x20,
        kRight = 0x40,
        kFullSeparator = 0x80,
        kResetSeparator = 0x100,
        kRememberExtension = 0x200,
        kNoDefaultSize = 0x400,
        kNoResizeMaximized = 0x800,
        kNoTopLeftEnlarge = 0x1000,
        kNoBottomRightEnlarge = 0x2000,
    };

    UExtensibleView();
    // Takes over the caller's reference to the base (not null); holds one to the value (may be
    // null) and to the provider (may be null: nothing is ever extended). A value above 0
    // extends at once. min top-left and min bottom-right go to the separator when >= 0.
    UExtensibleView(const URect& frame, UValue* value, int32_t style, UView* base, FUnknown* provider,
                    const ConstString& templateName, int32_t minTopLeft, int32_t minBottomRight);
    // A collapsed copy over a clone of the base, sharing value, provider and description; the
    // remembered rectangles start empty.
    UExtensibleView(const UExtensibleView& other);
    UExtensibleView& operator=(const UExtensibleView&) = delete;

    CmObject* clone() const override { return new UExtensibleView(*this); }
    // The value's message 1 extends (above 0) or collapses; message 2 forgets it.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Reset Position" from the separator brings the extension back to its size right after
    // extending: 1. Other messages go to the view.
    int64_t notify(FMessage* message) override;
    // With "remember-ext": the remembered rectangles as the sub-list "AddedMembers".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // Builds the extension beside the base; nothing without a provider, while the extension is
    // there, or when the template builds nothing.
    void extend();
    // Removes every child but the base.
    void collapse();
    // The description the template is built with; null: the global one. Reference held.
    void setDescription(UIWizard* description);

    UView* getBase() const { return base_; }
    UView* getExtension() const;
    USeparatorView* getSeparator() const;
    bool isExtended() const { return getExtension() != nullptr; }
    // "resize", unless "no-resize-maximized" and the window is maximized.
    bool isResizing() const;
    int32_t getStyle() const { return style_; }
    // The remembered rectangles and "defSize"; owned by the view.
    FAttributes& getRemembered() const { return *remembered_; }

protected:
    // Stops depending on the value; releases it, the provider and the description.
    ~UExtensibleView() override;

private:
    int32_t placement() const;
    bool vertical() const { return placement() == kTop || placement() == kBottom; }
    // Resizes the view by the difference to the size, and every ancestor with it, each child
    // taken out of its parent while the parent resizes.
    void resizeWithAncestors(int32_t width, int32_t height);
    void createSeparator(UView* extension);
    void tellProvider(FMessage& message);
    void redrawAfterCollecting(bool wasCollecting);

    UValueBinding value_{static_cast<IDependent*>(this)};
    int32_t style_ = 0;
    FAttributes* remembered_ = nullptr;
    UView* base_ = nullptr;
    FUnknown* provider_ = nullptr;
    FString templateName_;
    UIWizard* description_ = nullptr;
    int32_t minTopLeft_ = -1;
    int32_t minBottomRight_ = -1;
};

} // namespace vorn
