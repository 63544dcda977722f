// The small self-drawn parts of the common dialogs: the push button, the one-line name field
// over the native edit field, and the text and colour drawing they share.
#pragma once

#include "base/fstring.h"
#include "gui/controls/ucontrol.h"
#include "gui/os/win/mstextedit.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <functional>

namespace vorn {

class UDrawPort;

namespace dialogcolours {
constexpr uint32_t kFace = 0xE8E8E8;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kEdge = 0x707070;
constexpr uint32_t kButton = 0xD4D4D4;
constexpr uint32_t kPressed = 0xA8A8A8;
constexpr uint32_t kField = 0xFFFFFF;
constexpr uint32_t kSelection = 0x3070C0;
constexpr uint32_t kSelectionText = 0xFFFFFF;
constexpr uint32_t kFolderIcon = 0xE0B040;
} // namespace dialogcolours

// A one-pixel frame of the edge colour around the rectangle, filled with the fill colour.
void drawDialogBox(UDrawPort& port, const URect& rect, uint32_t fill);
// The text in the text colour, left aligned and centred vertically with a small inset.
void drawDialogText(UDrawPort& port, const char16_t* text, const URect& rect, uint32_t colour = dialogcolours::kText);
// Whether a dialog's stored top-left corner lies on the desktop, at least 5 pixels in from its
// right and bottom edges: a place the user can reach the dialog at.
bool isReachableDialogCorner(const Point& corner);

// Fires its action when the left button is released inside it after a press inside it. A
// disabled button ignores the mouse and draws its title grey. GUI thread only.
class UDialogButton : public UView
{
public:
    VORN_DECLARE_TYPE(UDialogButton, UView)

    UDialogButton(const URect& frame, const ConstString& title, std::function<void()> action);

    void setTitle(const ConstString& title);
    const String& getTitle() const { return title_; }
    // The default button of its dialog is drawn with a double frame.
    void setDefault(bool on);
    bool isDefault() const { return default_; }
    // Runs the action as a click would (nothing when disabled).
    void press();

    bool drawContent(const URect& rect) override;
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override;
    // The mouse leaves only once the press is over (a captured press keeps it): a press whose
    // release went elsewhere (the window hid, a modal window took the mouse) ends unclicked.
    bool mouseExited(const UPoint& point) override;

protected:
    ~UDialogButton() override = default;

private:
    String title_;
    std::function<void()> action_;
    bool pressed_ = false;
    bool default_ = false;
};

// The dialog's one-line text field: a control over a string value whose native edit field lives
// from beginEdit until the control leaves its window. Keys reach keyHandler first (typing is
// left to the field when it answers false); every edit of the text calls changeHandler. GUI
// thread only.
class UDialogTextField : public UControl, public MsTextEditClient
{
public:
    VORN_DECLARE_TYPE(UDialogTextField, UControl)

    explicit UDialogTextField(const URect& frame);

    // Makes the native field once the window is open; false when it cannot be made.
    bool beginEdit();
    // The text shown (the field's while it exists, else the value's).
    void getText(String& out) const;
    // Replaces the text and selects all of it; no changeHandler call.
    void setText(const ConstString& text);
    // Gives the keyboard focus to the native field.
    void focus();
    // The native field, null before beginEdit; no reference added.
    MsTextEdit* getEdit() const;

    std::function<bool(const UKeyCode&)> keyHandler;
    std::function<void()> changeHandler;

    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;
    bool removed(UView* parent) override;

    // A password field shows asterisks; set before beginEdit.
    void setMasked(bool on) { masked_ = on; }

    using UControl::isEditable;
    bool isEditable() const override { return true; }
    bool masksText() const override { return masked_; }
    void textChanged() override;
    UFont getEditFont() const override;
    UColor getEditBackground() const override;

protected:
    ~UDialogTextField() override = default;

private:
    IPtr<IPlatformTextEdit> edit_;
    bool masked_ = false;
};

} // namespace vorn
