// UTabView: registering panes, laying out and drawing the tabs, and following the value.
#include "gui/view/utabview.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/view/umultipane.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

FUnknown* createTabView() { return static_cast<CmObject*>(new UTabView); }

constexpr int16_t kBold = 0x1;
constexpr int16_t kPlain = 0;
constexpr int32_t kTabColour = 20;
constexpr int32_t kEllipsisMode = 4;
constexpr uint32_t kAlignCentred = 0;
constexpr uint32_t kAlignLeft = 1;
constexpr int32_t kLabelInset = 2;

String wideName(const UView* view)
{
    // Works on a copy, so the conversion to wide text leaves the pane's own name as it is.
    String name(view->getName());
    name.toWideString();
    return name;
}

// The skin's "multipane": with "hideFrame" a tab view, otherwise a multi-pane view (tabs over a
// framed pane), its panes the element's children, bound to the value its data names, with the
// "tabwidth" when positive.
UView* buildMultiPane(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FMultiPaneNode*>(element);
    const URect frame(node->getRect());
    const bool plainTabs = (node->getStyle() & UTabView::kHideFrame) != 0;
    UMultiPane* multiPane = plainTabs ? nullptr : new (std::nothrow) UMultiPane(frame, node->getStyle());
    // For the framed kind both pointers name the same object; multiPane stays null for plain tabs,
    // which later selects how the value is bound.
    UTabView* tabs = plainTabs ? new (std::nothrow) UTabView(frame, node->getStyle()) : multiPane;
    if (!tabs)
        return nullptr;
    if (node->getTabWidth() > 0)
        tabs->setFixedTabWidth(node->getTabWidth());
    String name(node->getData());
    name.toMultiByte();
    if (name.text8() && *name.text8()) {
        if (UValue* value = wizard.findValue(name.text8(), controller)) {
            if (multiPane)
                multiPane->setPaneValue(value);
            else
                tabs->setValue(value);
            // findValue hands over a reference; once the view has bound the value, this one is
            // given up.
            value->release();
        }
    }
    return tabs;
}

// The constant exists for its initialiser, which registers the builder during static
// initialisation.
[[maybe_unused]] const bool kMultiPaneRegistered = registerViewBuilder(kTagMultiPane, &buildMultiPane);

} // namespace

MetaClass UTabView::metaClass("UTabView", createTabView, nullptr, &UView::metaClass);

UTabView::UTabView() : UTabView(URect(), 0) {}

UTabView::UTabView(const URect& frame, int32_t style) : UView(frame, ConstString("")), style_(style)
{
    if (style & kSkipResize)
        options_ |= kSkipResizeOption;
    if (style & kRespectValue)
        options_ |= kRespectValueOption;
}

UTabView::UTabView(const UTabView& other)
    : UView(other), panes_(other.panes_), style_(other.style_), options_(other.options_), tabWidth_(other.tabWidth_),
      fixedTabWidth_(other.fixedTabWidth_), tabBarRect_(other.tabBarRect_), activePane_(other.activePane_),
      attachedFlag_(other.attachedFlag_)
{
    // The copy shares the pane views with the original, and each destructor releases every pane
    // once, so the copy needs a reference of its own to each.
    for (UView* pane : panes_)
        pane->addRef();
    // Bound rather than copied as a member, so that the copy has its own binding to the value.
    value_.bind(other.value_.get());
}

UTabView::~UTabView()
{
    for (UView* pane : panes_)
        pane->release();
    panes_.clear();
}

UView* UTabView::getPane(int32_t index) const
{
    return index >= 0 && index < countPanes() ? panes_[size_t(index)] : nullptr;
}

URect UTabView::getTabRect(int32_t index) const
{
    // Formed in 64 bits and held at the ends of int32: a skin's tab width may be huge.
    const int64_t left = int64_t(index) * tabWidth_ + tabBarRect_.left;
    // Neighbouring tabs share an edge: with a width of 80 and the strip starting at 0, tab 2 runs
    // from 160 to 240.
    return URect(saturatedCoordinate(left), tabBarRect_.top, saturatedCoordinate(left + tabWidth_), tabBarRect_.bottom);
}

void UTabView::setActivePane(int32_t index)
{
    // Stored before the value changes, so that when the value's report reaches onChanged the index
    // already matches and the call does not come round again.
    activePane_ = index;
    if (value_) {
        // The extra reference keeps the value alive through setInt, even if a listener makes this
        // view bind another value meanwhile.
        IPtr<UValue> keep(value_.get());
        value_->setInt(index, true);
    }
}

void UTabView::raiseMaximum()
{
    // Pane indexes run from 0, so 4 panes need a maximum of 3. The maximum is only raised, and a
    // larger one set elsewhere is kept.
    if (value_ && value_->getMax() < countPanes() - 1)
        value_->setMax(countPanes() - 1);
}

void UTabView::setValue(UValue* value)
{
    // Bound first: the reports of the changes below reach this view as no change.
    value_.bind(value);
    if (!value_)
        return;
    raiseMaximum();
    // Decides which side wins at binding: with the respect option the value chooses the pane,
    // otherwise the current pane is written to the value. A negative pane index is not written.
    if (isRespectValue())
        setActivePane(value_->getInt());
    else if (activePane_ >= 0)
        value_->setInt(activePane_);
}

void UTabView::layoutTabs()
{
    // The scheme's font and metrics are used only once attached; panes added earlier are measured
    // by the call in attached.
    if (!isAttached())
        return;
    UScheme* scheme = getScheme();
    if (fixedTabWidth_ > 0) {
        tabWidth_ = fixedTabWidth_;
    } else {
        UFont font = scheme->getFont(UScheme::kTabFont);
        // Measured in bold because the active tab is drawn bold; all tabs share one width, which
        // therefore does not depend on the tab chosen.
        font.setStyle(kBold);
        int32_t widest = 0;
        for (UView* pane : panes_)
            widest = std::max(widest, getStringWidthWithFont(font, wideName(pane).text16()));
        tabWidth_ = widest != 0 ? widest + kTabPadding : 0;
        // Tabs that do not fit share the view's width equally: 4 tabs of 120 in a view 400 wide
        // become 100 each. The product is taken in 64 bits, and the check for panes also guards
        // the division. A fixed tab width is not reduced this way.
        if (!panes_.empty() && int64_t(tabWidth_) * countPanes() > getWidth())
            tabWidth_ = getWidth() / countPanes();
    }
    tabBarRect_ = URect(0, 0, getWidth(), scheme->getMetric(UScheme::kTabHeight));
}

bool UTabView::addView(UView* view)
{
    if (!view)
        return false;
    // The pane joins the list without an added reference, so the list takes over the caller's,
    // which the destructor releases. It does not become a child view here.
    panes_.push_back(view);
    // While there is no child view and the value does not decide, each added pane selects the
    // first one again, and a bound value is set to 0 with it.
    if (!getFirstSubView() && !isRespectValue())
        setActivePane(0);
    layoutTabs();
    raiseMaximum();
    return true;
}

bool UTabView::removeView(UView* view)
{
    auto found = std::find(panes_.begin(), panes_.end(), view);
    // The reference is not released here, so it passes back to the caller. A view that is not in
    // the list still answers true.
    if (found != panes_.end())
        panes_.erase(found);
    return true;
}

bool UTabView::mouseDown(const UPoint& point)
{
    // A disabled value swallows the click: it counts as handled, but the pane does not change.
    if (value_ && !value_->isEnabled())
        return true;
    // Choosing a pane changes the value, whose listeners may drop this view; the reference keeps
    // it valid for the invalidate that follows.
    IPtr<UTabView> keepSelf(this);
    for (int32_t i = 0; i < countPanes(); ++i) {
        if (getTabRect(i).pointInside(point)) {
            setActivePane(i);
            invalidate();
            return true;
        }
    }
    return false;
}

bool UTabView::draw(const URect&)
{
    UScheme* scheme = getScheme();
    UDrawPort port(this);
    UFont font = scheme->getFont(UScheme::kTabFont);
    font.setColor(scheme->getColor(kTabColour));
    port.setFont(font);
    URect savedClip;
    port.getClipRect(savedClip);
    for (int32_t i = 0; i < countPanes(); ++i) {
        const URect tab = getTabRect(i);
        Rect clip;
        // Each tab is clipped to its own rectangle and to the clip found at the start, so it
        // paints neither over its neighbours nor outside the area open for drawing.
        Rect::getIntersection(tab, savedClip, clip);
        port.setClipRect(URect(clip));
        const bool active = i == activePane_;
        scheme->drawElement(port, tab, active ? UScheme::kTopTabSelectedElement : UScheme::kTopTabElement, nullptr);
        // The style must be set before the name is measured below, since bold text can be too wide
        // where plain text fits.
        font.setStyle(active ? kBold : kPlain);
        port.setFont(font);
        String name = wideName(panes_[size_t(i)]);
        // A name wider than its tab is shortened to the tab less 2 pixels on each side and drawn
        // from the left; a tab of 60 leaves 56 for the text. Names that fit are centred over the
        // whole tab.
        if (port.getStringWidth(name.text16()) > tab.getWidth()) {
            URect text = tab;
            text.insetEdges(kLabelInset, 0, kLabelInset, 0);
            port.fitText(name, text, kEllipsisMode);
            port.drawString(name.text16(), text, kAlignLeft, 0);
        } else {
            port.drawString(name.text16(), tab, kAlignCentred, 0);
        }
    }
    port.setClipRect(savedClip);
    return true;
}

void UTabView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!value_.takeReport(changedObject, message))
        return;
    const int32_t index = value_->getInt();
    // Reports of a change this view made itself stop here, as the pane is already stored. Only a
    // change from elsewhere selects a pane and redraws.
    if (index != activePane_) {
        setActivePane(index);
        invalidate();
    }
}

bool UTabView::sizeChanged(const URect& previousSize)
{
    // The width shared among the tabs follows the view's: one laid out while the view was
    // squeezed to nothing would otherwise keep tabs of no width once it is wide again.
    const int32_t oldTabWidth = tabWidth_;
    const URect oldStrip = tabBarRect_;
    layoutTabs();
    // Redraws only if the tab width or the strip really changed; a change of height alone alters
    // neither.
    if (tabWidth_ != oldTabWidth || !tabBarRect_.equals(oldStrip))
        invalidate();
    return UView::sizeChanged(previousSize);
}

bool UTabView::attached(UView* parent)
{
    // The pane is taken from the value before the base class attaches, so the index is already
    // right for whatever runs during the attach.
    if (isRespectValue() && value_)
        setActivePane(value_->getInt());
    const bool result = UView::attached(parent);
    // Must follow the base call, because layoutTabs does nothing while the view is unattached.
    layoutTabs();
    attachedFlag_ = true;
    // The first child view, where there is one, learns the starting pane by message; "onAttach"
    // lets it tell this from a later switch. The message lives on the stack and is valid only
    // during the call.
    if (UView* first = getFirstSubView()) {
        FMessage message("SetActivePane");
        message.setInt("Index", activePane_);
        message.setInt("onAttach", 1);
        first->notify(&message);
    }
    return result;
}

} // namespace vorn
