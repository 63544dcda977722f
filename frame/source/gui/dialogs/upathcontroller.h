// UPathController, a path kept as a text value and a browse value for a skin template to lay out.
#pragma once

#include "gui/values/uvaluecontainer.h"
#include "storage/fnpath.h"

#include <cstdint>

namespace vorn {

class UStringValue;

// The logic of a path field without a view of its own: "pathString" (tag 100) holds the path's
// text in its native form, as the user reads and types it (FNFileSystem::getDisplayText), "browse" (tag 101) is a button that picks the path in the file selector. GUI thread only.
class UPathController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UPathController, UValueContainer)

    static constexpr int32_t kPathStringTag = 100;
    static constexpr int32_t kBrowseTag = 101;

    // Keeps the path (retained) and takes its kind; null: a new empty folder path.
    explicit UPathController(FNPath* path);
    // A new empty path of that kind.
    explicit UPathController(bool isFolder);
    UPathController(const UPathController&) = delete;
    UPathController& operator=(const UPathController&) = delete;

    // Another path object is retained and gives the kind; the text follows in every case.
    void setPath(FNPath* path);
    // Not retained for the caller; never null.
    FNPath* getPath() const { return path_; }
    bool isFolder() const { return isFolder_ != 0; }
    // Option bit 0: typed or chosen paths must exist.
    void setMustExist(bool on) { options_ = on ? (options_ | 1) : (options_ & ~1); }
    bool mustExist() const { return (options_ & 1) != 0; }
    // True without the option; else whether a folder or file (by the controller's kind) is there.
    bool isValidPath(FNPath& path) const;

    // "pathString" shows the path's text when it differs.
    void updateText();
    // The typed text becomes the path and the path reports a change (1), unless the option
    // refuses a missing path: then the text shows the path again.
    void applyText();
    // Tag 100: applyText, then the path reports a change once more. Tag 101 (non-zero): applyText,
    // then the file selector (a folder or an existing file) from the path, owned by the open
    // window whose controller this is; a chosen path that may be taken becomes the path.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~UPathController() override;

private:
    void makeValues();
    FNPath textPath() const;

    FNPath* path_ = nullptr;
    int32_t isFolder_ = 1;
    int32_t options_ = 0;
    UStringValue* text_ = nullptr;
};

} // namespace vorn
