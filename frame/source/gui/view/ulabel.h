// ULabel, a view that shows a fixed text, its name, in the label font of the default scheme.
#pragma once

#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

// GUI thread only.
class ULabel : public UView
{
public:
    VORN_DECLARE_CMCLASS(ULabel, UView)

    // Options of the constructor: size the label to its text at once.
    enum Option : int32_t
    {
        kKeepFrame = 0,
        kSizeToText = 1,
        kSizeToTextToo = 2,
    };

    ULabel();
    // The flags replace the view's flag word (kVisible shows it). The font is a copy of the
    // default scheme's label font in its label colour.
    ULabel(const URect& frame, const ConstString& text, uint32_t flags, int32_t option);
    ULabel(const ULabel& other) = default;

    CmObject* clone() const override { return new ULabel(*this); }
    // The text at the top left of the view, in the label's font and colour.
    bool drawContent(const URect& rect) override;

    void setFont(const UFont& font) { font_ = font; }
    const UFont& getFont() const { return font_; }
    // Makes the frame as large as the text, keeping the top-left corner.
    void sizeToText();

protected:
    ~ULabel() override = default;

private:
    UFont font_;
};

} // namespace vorn
