// UPathSelectorView, a titled path field with a browse button that picks a folder.
#pragma once

#include "gui/view/uview.h"
#include "storage/fnpath.h"

#include <cstdint>

namespace vorn {

class UTextDisplay;
class UValue;

// Holds a path of its own, which the field shows and the browse button replaces. GUI thread only.
class UPathSelectorView : public UView
{
public:
    VORN_DECLARE_TYPE(UPathSelectorView, UView)

    // Two lines: the title above, the field and the button below. The path (may be null) is
    // copied; the value (may be null, retained) gets an edit when the user picks a path.
    UPathSelectorView(const URect& frame, int32_t style, const FPath* path, const ConstString& title,
                      const ConstString& buttonText, UValue* value);

    const FNPath& getPath() const { return path_; }
    FNPath& getPath() { return path_; }
    // The field shows the path again.
    void refresh();
    // Runs the folder selector from the path; a chosen folder becomes the path, the field shows
    // it and the value reports an edit. False when the user cancelled.
    bool browse();
    // The browse button's press.
    void onChanged(CmObject* changedObject, int32_t message) override;

    int32_t getStyle() const { return style_; }
    UTextDisplay* getField() const { return field_; }

protected:
    ~UPathSelectorView() override;

private:
    FNPath path_;
    int32_t style_;
    UTextDisplay* field_ = nullptr;
    UValue* browseValue_ = nullptr;
    UValue* value_ = nullptr;
};

} // namespace vorn
