// UTextView, a view that shows a text of several lines: it can follow a value, fit its height to
// the text, shorten a text that does not fit, offer "Copy" and let the user edit the text in the
// text editor dialog.
#pragma once

#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UValue;

// The text is the view's name. GUI thread only.
class UTextView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UTextView, UView)

    enum Style : int32_t
    {
        // The low byte: the text drawing flags of the multi-line drawing.
        kDrawFlagsMask = 0xFF,
        // "Copy" in the context menu, and a click edits the text.
        kEditable = 0x1000,
        // A text that does not fit is shortened.
        kShorten = 0x2000,
        // The height follows the text.
        kAutoHeight = 0x4000,
    };

    UTextView();
    // The rectangle is also the smallest the view fits to; the font is the scheme's font 1. With a
    // value the view shows its text and follows it. maxWidth wraps the text when fitting (0:
    // never).
    UTextView(const URect& frame, const ConstString& text, int32_t style, UValue* value, int32_t maxWidth);
    UTextView(const UTextView& other);
    UTextView& operator=(const UTextView&) = delete;
    CmObject* clone() const override { return new UTextView(*this); }

    // A changed text is kept and redrawn at once.
    void setName(const ConstString& name) override;
    // Resizes to the text: its natural size, wrapped at maxWidth when that is narrower, never
    // below the creation rectangle; through the parent when there is one.
    void fitToText();
    // With kAutoHeight the view fits again.
    virtual void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    int32_t getTextStyle() const { return style_; }
    // The rectangle, in the view's coordinates, that the editor dialog opens over; an empty one
    // (the start) stands for the view's own bounds.
    void setEditorRect(const URect& rect) { editorRect_ = rect; }
    const URect& getEditorRect() const { return editorRect_; }
    // Told "Text Edit" ("TextView": this view) after each edit in the dialog; not retained.
    void setEditListener(CmObject* listener) { editListener_ = listener; }

    // A change of the value shows its text.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // With kEditable: "ContextMenu" adds "Copy" (2), its "MenuSelect" puts the text on the
    // clipboard (1). Everything else answers 0.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    // With kEditable the text editor dialog edits the text over the editor rectangle; handled.
    bool mouseDown(const UPoint& point) override;
    bool sizeChanged(const URect& previousSize) override;

protected:
    ~UTextView() override;

private:
    void follow(UValue* value);

    URect editorRect_;
    UFont font_;
    int32_t style_ = 0;
    CmObject* editListener_ = nullptr;
    UValue* value_ = nullptr;
    int32_t minWidth_ = 0;
    int32_t minHeight_ = 0;
    int32_t maxWidth_ = 0;
};

} // namespace vorn
