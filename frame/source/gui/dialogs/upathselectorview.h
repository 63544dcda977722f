// UPathSelectorView, a path field: an optional label, a text field holding the path and an
// optional browse button that picks a file or folder in the file selector.
#pragma once

#include "collect/cmarray.h"
#include "gui/view/uview.h"
#include "storage/fnpath.h"

#include <cstdint>

namespace vorn {

class FFileType;
class UTextButton;
class UTextEdit;
class UValue;

// The field edits the text of a value (the view is its dependent), the path in its native form
// (FNFileSystem::getDisplayText, parseDisplayText); a text the user gives becomes the path, unless the style asks for an existing path and it is missing: then the
// field shows the path again. GUI thread only.
class UPathSelectorView : public UView
{
public:
    VORN_DECLARE_TYPE(UPathSelectorView, UView)

    // Style bits.
    enum Style : int32_t
    {
        kLabelAbove = 0x01,     // else the label stands left of the field
        kHideInactive = 0x02,   // the field hides its text while disabled (control style 0x89)
        kMustExist = 0x04,      // a typed or chosen path must exist
        kSelectorFlag = 0x08,   // sets the file selector's flag 0x2
        kModeMask = 0xF0,
        kFileMode = 0x10,       // a file path; any other mode a folder path
    };
    static constexpr int32_t kBrowseTag = 101;

    // With a value (retained) the path is built from its text and path is not used; without one
    // an empty text value of its own and the path (retained), or a new empty path of the mode's
    // kind. An empty label or button title leaves the label or the button out. A view narrower
    // than two button widths is laid out as if it were that wide.
    UPathSelectorView(const URect& frame, int32_t style, FNPath* path, const ConstString& label,
                      const ConstString& buttonTitle, UValue* value);
    // The same path and value, each with a reference of its own; children are not copied.
    UPathSelectorView(const UPathSelectorView& other);
    UPathSelectorView& operator=(const UPathSelectorView&) = delete;
    CmObject* clone() const override { return new UPathSelectorView(*this); }

    // Takes the path (retained; null is ignored) and shows its text.
    void setPath(FNPath* path);
    // Not retained for the caller; never null.
    FNPath* getPath() const { return path_; }
    bool hasPath() const;
    // Offered by the browse dialog; not owned: the type must outlive the view.
    void addFileType(FFileType* type);
    // The value and the button follow.
    bool setEnabled(bool enable) override;
    // The value's enable state.
    virtual bool isEnabled() const;

    int32_t getStyle() const { return style_; }
    int32_t getMode() const { return style_ & kModeMask; }
    bool isFolderMode() const { return getMode() != kFileMode; }
    // True without kMustExist; else whether a file (file mode) or folder is there.
    bool isValidPath(FNPath& path) const;

    // The value shows the path's text as the user reads it; the view reports a change (1).
    void updateText();
    // The value's text becomes the path, unless kMustExist refuses a missing one: then the text
    // shows the path again.
    void applyText();
    // The file selector from the path: a folder (folder mode), an existing file (file mode with
    // kMustExist) or a file to save; a chosen path becomes the path. False when cancelled.
    bool browse();

    // The value's change (1): the button follows its enable state, the text is applied and the
    // view reports a change. The button's press (tag 101, non-zero): the text is applied, then
    // browse.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UValue* getValue() const { return value_; }
    UTextEdit* getField() const { return field_; }
    UTextButton* getButton() const { return button_; }

protected:
    ~UPathSelectorView() override;

private:
    uint16_t kindOfMode() const { return uint16_t(isFolderMode() ? kFolder : kFile); }
    FNPath textPath() const;

    int32_t style_;
    FNPath* path_ = nullptr;
    UValue* value_ = nullptr;
    UTextButton* button_ = nullptr;
    UTextEdit* field_ = nullptr;
    UValue* browseValue_ = nullptr;
    CmArray fileTypes_;
};

} // namespace vorn
