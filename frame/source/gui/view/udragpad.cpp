// Drag pads: the type lists, the acceptance test, the drag from one pad to another and the
// connection reported through both values, and the highlight.
#include "gui/view/udragpad.h"

#include "base/classfactory.h"
#include "collect/cmstring.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/fimagenodes.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/udragpack.h"

namespace vorn {

namespace {

FUnknown* createDragPad()
{
    return static_cast<CmObject*>(new UDragPad(URect(), nullptr, ConstString(""), ConstString(""), 0, 0, URect()));
}

constexpr uint32_t kAltKey = 0x2;

// The pad's size rectangle in window coordinates, enlarged on every side.
URect enlargedInWindow(const UDragPad& pad)
{
    // A pad 40 wide and 20 high whose origin lies at (100, 50) in the window gives (90, 40, 150,
    // 80).
    UPoint origin(0, 0);
    pad.addOffsetToWindow(origin);
    return URect(origin.x - UDragPad::kTouchMargin, origin.y - UDragPad::kTouchMargin,
                 origin.x + pad.getWidth() + UDragPad::kTouchMargin, origin.y + pad.getHeight() + UDragPad::kTouchMargin);
}

bool overlapOrTouch(const URect& a, const URect& b)
{
    // The comparisons include equality, so rectangles that share only an edge count as touching.
    // With a margin of 10 on both pads, a gap of 20 between them still touches and a gap of 21
    // does not.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The standard colour of a pad whose "color" is no colour text.
constexpr int32_t kDefaultStandardColour = 15;

// The "dragpad" element: its rectangle, value, types, style, colour and margins.
UView* buildDragPad(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FDragPadNode*>(element);
    // The looked-up reference is adopted, so it is released when this function returns.
    IPtr<UValue> value = IPtr<UValue>::adopt(wizard.lookupElementValue(element, controller));
    const UColor colour(node->getColor().text8(), UColor(kDefaultStandardColour));
    return new UDragPad(URect(element->getRect()), value, node->getSource(), node->getTarget(), uint32_t(node->getStyle()),
                        colour.getRGB(), URect(node->getMargins()));
}

[[maybe_unused]] const bool kDragPadRegistered = registerViewBuilder(kTagDragPad, &buildDragPad);

} // namespace

MetaClass UDragPad::metaClass("UDragPad", &createDragPad, nullptr, &UControl::metaClass);

UDragPad::UDragPad(const URect& frame, UValue* value, const ConstString& sourceTypes, const ConstString& targetTypes,
                   uint32_t style, uint32_t colour, const URect& margins)
    : UControl(frame, ConstString(""), value, style), color_(colour), margins_(margins)
{
    // Ownership is set before the lists are filled, because splitTypes adds strings made with new
    // and keeps no pointer to them.
    sourceTypes_.setOwnership(CmContainer::kTakesOver);
    targetTypes_.setOwnership(CmContainer::kTakesOver);
    splitTypes(sourceTypes, sourceTypes_);
    splitTypes(targetTypes, targetTypes_);
}

// dropTarget_ is not copied: it has meaning only during the original's own drag, so the copy
// starts with null.
UDragPad::UDragPad(const UDragPad& other)
    : UControl(other), sourceTypes_(other.sourceTypes_), targetTypes_(other.targetTypes_), color_(other.color_),
      margins_(other.margins_)
{
}

void UDragPad::splitTypes(const ConstString& text, CmArray& out)
{
    // Empty parts are dropped and blanks are kept: "a||b|" gives "a" and "b", while "a | b" gives
    // "a " and " b".
    String all(text);
    std::u16string part;
    auto flush = [&] {
        if (!part.empty())
            out.add(new CmString(part.c_str()));
        part.clear();
    };
    for (const char16_t* c = all.text16(); c && *c; ++c) {
        if (*c == u'|')
            flush();
        else
            part.push_back(*c);
    }
    // The last part has no separator after it, so it is added here.
    flush();
}

UDragPad* UDragPad::cast(CmObject* object)
{
    return object && object->isTypeOf("UDragPad", true) ? static_cast<UDragPad*>(object) : nullptr;
}

URect UDragPad::getHighlightRect() const
{
    return URect(margins_.left, margins_.top, getWidth() - margins_.right, getHeight() - margins_.bottom);
}

bool UDragPad::draw(const URect& updateRect)
{
    if (value_->getInt() != value_->getMax())
        return true;
    UDrawPort port(this);
    URect rect = getHighlightRect();
    // Filled wins when both styles are set; with neither, nothing is drawn even at the maximum.
    if (style_ & kFilled) {
        port.setBrush(UBrush(color_));
        port.fillRect(rect);
    } else if (style_ & kFramed) {
        port.setPen(UPen(color_));
        port.frameRect(rect);
        rect.insetUniform(1);
        port.frameRect(rect);
    }
    return true;
}

bool UDragPad::acceptsDrag(UDragPack* pack) const
{
    UDragPad* source = nullptr;
    // The first pad among the objects counts as the source; a null pack or one without a pad is
    // refused.
    for (int32_t i = 0; pack && i < pack->countObjects() && !source; ++i)
        source = cast(pack->getObject(i));
    if (!source)
        return false;
    int32_t matched = 0;
    for (int32_t i = 0; i < source->sourceTypes_.count(); ++i) {
        const auto* type = static_cast<const CmString*>(source->sourceTypes_.at(i));
        for (int32_t j = 0; j < targetTypes_.count(); ++j) {
            if (type->compare(*static_cast<const CmString*>(targetTypes_.at(j))) == 0) {
                ++matched;
                // Each offered type may count only once. Without the break, source "a|b" against
                // target "a|a" would reach 2 matches and pass although "b" is not accepted.
                break;
            }
        }
    }
    if (matched != source->sourceTypes_.count())
        return false;
    // The style on either pad is enough. It also rules out a drop of the pad on itself, since its
    // rectangle overlaps itself.
    if (((style_ | source->style_) & kIgnoreTouching) && overlapOrTouch(enlargedInWindow(*this), enlargedInWindow(*source)))
        return false;
    return true;
}

void UDragPad::setToMaximum(bool maximum)
{
    value_->setInt(maximum ? value_->getMax() : value_->getMin());
    invalidate();
}

void UDragPad::report(bool maximum)
{
    // Holds the value until setInt returns, even if the pad lets go of it during the call.
    IPtr<UValue> keep(value_);
    value_->setInt(maximum ? value_->getMax() : value_->getMin(), true);
}

bool UDragPad::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    if (sourceTypes_.count() == 0 || !controller || !controller->isDragStarted())
        return UControl::mouseDown(point);
    // The pad and its value must outlive the drag loop and the reports, since both are used after
    // startDrag returns.
    IPtr<UDragPad> self(this);
    IPtr<UValue> keep(value_);
    const uint16_t options = (style_ & kAllowCopy) ? uint16_t(UDragPack::kOptionCopy) : uint16_t(0);
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(this, this, options));
    // The feedback follows the pad's outline, 2 pixels inside it.
    pack->setDragRect(URect(2, 2, getWidth() - 2, getHeight() - 2));
    // The pad itself stands for "no other pad". Only drop on a pad replaces it, so a drop taken by
    // another kind of view reports nothing.
    dropTarget_ = this;
    setToMaximum(true);
    const int32_t effect = pack->startDrag(nullptr, nullptr);
    setToMaximum(false);
    // The field holds no reference, so one is taken here to keep the target alive through the
    // reports.
    IPtr<UDragPad> target(dropTarget_);
    dropTarget_ = nullptr;
    if (effect != 0 && target && target != this) {
        // The calls are nested: the source is raised first and lowered last, so it has been set to
        // its maximum before the target reports.
        report(true);
        target->report(true);
        target->report(false);
        report(false);
    }
    return true;
}

bool UDragPad::dragEnter(const UPoint& point, UDragPack* pack)
{
    if (!acceptsDrag(pack))
        return false;
    // The source's value is raised and lowered by mouseDown. Changing it here and in dragLeave
    // would end its highlight as soon as the mouse left the pad.
    if (!pack->isSource(this))
        setToMaximum(true);
    return true;
}

bool UDragPad::dragOver(const UPoint& point, UDragPack* pack) { return acceptsDrag(pack); }

bool UDragPad::dragLeave(const UPoint& point, UDragPack* pack)
{
    if (!pack->isSource(this))
        setToMaximum(false);
    return true;
}

int32_t UDragPad::drop(const UPoint& point, UDragPack* pack)
{
    if (!acceptsDrag(pack))
        return 0;
    UDragPad* source = nullptr;
    // This finds a pad for certain, because acceptsDrag has just made the same search and refuses
    // without one.
    for (int32_t i = 0; i < pack->countObjects() && !source; ++i)
        source = cast(pack->getObject(i));
    // Runs while the source's mouseDown is still inside startDrag, which reads this field
    // afterwards to know whom to report to.
    source->dropTarget_ = this;
    UController* controller = UController::instance();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    // The target's style decides here, not the source's. Without a controller the modifiers are 0,
    // so the answer is 1.
    return (style_ & kAllowCopy) && (modifiers & kAltKey) ? 2 : 1;
}

} // namespace vorn
