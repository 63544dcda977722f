// ULinkView: the link text, its cursor and the click that posts it to the browser.
#include "gui/dialogs/ulinkview.h"

#include "gui/dialogs/ghtmlbrowser.h"

#include <string_view>

namespace vorn {

ULinkView::ULinkView(const URect& frame, const ConstString& link) : UView(frame, ConstString("ULinkView"))
{
    setLinkText(link);
}

void ULinkView::setLinkText(const ConstString& link)
{
    link_ = link;
    setTooltip(link);
}

bool ULinkView::mouseEntered(const UPoint&)
{
    setCursor("pointhand");
    return true;
}

bool ULinkView::mouseDown(const UPoint& point)
{
    GHTMLBrowser* browser = GHTMLBrowser::instance();
    const String link(link_);
    const char16_t* text = link.text16();
    if (!browser || !text || !*text)
        return UView::mouseDown(point);
    constexpr std::u16string_view kMailTo(u"mailto:");
    const std::u16string_view whole(text);
    if (whole.substr(0, kMailTo.size()) == kMailTo)
        GHTMLBrowser::postMailTo(static_cast<CmObject*>(browser), ConstString(text + kMailTo.size()));
    else
        GHTMLBrowser::postOpenURL(static_cast<CmObject*>(browser), ConstString(text));
    return true;
}

} // namespace vorn
