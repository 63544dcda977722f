// ULinkView, a view that shows a link; a click asks the browser to open it.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

// GUI thread only.
class ULinkView : public UView
{
public:
    VORN_DECLARE_TYPE(ULinkView, UView)

    // The link text is also the view's tooltip.
    ULinkView(const URect& frame, const ConstString& link);

    void setLinkText(const ConstString& link);
    const FString& getLinkText() const { return link_; }

    // The pointing hand.
    bool mouseEntered(const UPoint& point) override;
    // With a browser and a link text: a text starting with "mailto:" (case counts) posts
    // "mailTo" with the rest, any other posts "openURL" with the whole text, to the browser; the
    // click is handled. Otherwise the view's own handling.
    bool mouseDown(const UPoint& point) override;

protected:
    ~ULinkView() override = default;

private:
    FString link_;
};

} // namespace vorn
