// The stretch and offset views: value following, the two layouts, and their skin control classes.
#include "gui/controls/ustretchview.h"

#include "base/classfactory.h"
#include "base/clampedint.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

FUnknown* createStretchView()
{
    // With no values and no child, the layout() that the constructor runs finds nothing to place,
    // so a view made by name starts inert.
    return static_cast<CmObject*>(new UStretchView(URect(), nullptr, nullptr, 0, 0.0f, 0.0f));
}
FUnknown* createOffsetView() { return static_cast<CmObject*>(new UOffsetView(URect(), nullptr, nullptr, 0)); }

// Returns its argument so that a member initializer can take the reference and store the pointer
// in one step; null passes through untouched.
UValue* hold(UValue* value)
{
    if (value)
        value->addRef();
    return value;
}

// The value's minimum over its maximum, 0 for a maximum of 0; the ends as the value keeps them,
// so that a float value's fraction is not cut to whole numbers.
float rangeFraction(UValue* value)
{
    // A range of 20 to 100 gives 0.2; one of -50 to 100 gives -0.5, which stretchAxis() accepts.
    // The test for 0 keeps the division from yielding an infinity or NaN that would reach the
    // pixel arithmetic.
    const float maximum = value->getMaxFloat();
    return maximum == 0.0f ? 0.0f : value->getMinFloat() / maximum;
}

// (value - minimum) / (maximum - minimum), 0 for an empty range: a float value by its float
// ends, so that it counts between whole numbers; any other in whole numbers, wide.
float linearPosition(UValue& value)
{
    if (value.isTypeOf("UFloatValue", true)) {
        const double minimum = value.getMinFloat();
        const double maximum = value.getMaxFloat();
        return maximum == minimum ? 0.0f : float((double(value.getFloat()) - minimum) / (maximum - minimum));
    }
    // Both ends are widened before the subtractions, so a range spanning all of int32 does not
    // overflow. With -10 to 30, a value of 0 gives 10 / 40 = 0.25.
    const int64_t minimum = value.getMin();
    const int64_t maximum = value.getMax();
    return maximum == minimum ? 0.0f : float(double(value.getInt() - minimum) / double(maximum - minimum));
}

// One axis of the stretch: the child's low and high edge within the view's extent. A minimum
// fraction above 1 (a skin's percentage) counts as 1. One below 0 (a range reaching below 0)
// stays, so that the child grows with the value above 0; the moving edge then stops at the fixed
// one rather than pass it. Products in single precision, truncated toward zero and held at the
// ends of int32, as a fraction far below 0 reaches past them.
void stretchAxis(int32_t extent, bool fromLow, bool fromHigh, float fraction, float v, int32_t& low, int32_t& high)
{
    // From here n is the part of the span the child keeps at v = 0, and v shares out the rest.
    // With neither edge flag set no branch runs and both edges stay as they came in.
    fraction = std::min(fraction, 1.0f);
    const auto whole = [](float x) { return int64_t(truncateToInt32(double(x))); };
    if (fromLow && fromHigh) {
        // The child grows about the centre. Extent 100, fraction 0.2 and v 0.5 give half 50, n 10
        // and high 40 * 0.5 + 60 = 80; low mirrors it at 20. An odd extent of 101 still uses half
        // 50, so at v = 1 the child ends at 100, one pixel short.
        const int64_t half = extent / 2;
        const int64_t n = whole(float(half) * fraction);
        high = int32_t(std::max(whole(float(half - n) * v + float(half) + float(n)), half));
        low = int32_t(2 * half - high);
    } else if (fromLow) {
        // The high edge is fixed and the low one moves. With high 100 and fraction 0.2, low runs
        // from 80 at v = 0 to 0 at v = 1. With fraction -0.5, n is -50 and v = 0 would put low at
        // 150, so it is held at 100 and the child is empty until v passes 1/3, where the value is
        // 0.
        const int64_t n = whole(float(high) * fraction);
        low = int32_t(std::min(whole(float(high - n) - float(high - n) * v), int64_t(high)));
    } else if (fromHigh) {
        // The low edge is fixed and the high one moves towards the extent. Extent 100, low 20 and
        // fraction 0.25 give n 20, so high runs from 40 at v = 0 to 100 at v = 1.
        const int64_t n = whole(float(int64_t(extent) - low) * fraction);
        high = int32_t(std::max(whole(float(int64_t(extent) - low - n) * v + float(low) + float(n)), int64_t(low)));
    }
}

} // namespace

// UValueLayoutView is abstract and declares no metaclass, so both views name UControl as their
// parent here, matching their class declarations.
MetaClass UStretchView::metaClass("UStretchView", createStretchView, nullptr, &UControl::metaClass);
MetaClass UOffsetView::metaClass("UOffsetView", createOffsetView, nullptr, &UControl::metaClass);

// ---- the shared part

UValueLayoutView::UValueLayoutView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style)
    : UControl(frame, ConstString(""), nullptr, style), xValue_(hold(xValue)), yValue_(hold(yValue))
{
    // A value serving both axes is registered twice and holds two references; the destructor walks
    // the same pair, so each registration and reference is undone once.
    for (UValue* value : {xValue_, yValue_})
        if (value)
            value->addDependent(static_cast<IDependent*>(this));
}

// The copy shares the values but takes its own references and registrations. It runs no layout, as
// layout() is still pure at this stage; the copy is first placed on attaching or on a change of
// value.
UValueLayoutView::UValueLayoutView(const UValueLayoutView& other)
    : UControl(other), xValue_(hold(other.xValue_)), yValue_(hold(other.yValue_))
{
    for (UValue* value : {xValue_, yValue_})
        if (value)
            value->addDependent(static_cast<IDependent*>(this));
}

UValueLayoutView::~UValueLayoutView()
{
    for (UValue* value : {xValue_, yValue_}) {
        if (!value)
            continue;
        // The registration goes before the reference, since the release may destroy the value, and
        // a value that lives on must not report to a view that is gone.
        FObject::removeDependent(static_cast<IDependent*>(value), this);
        value->release();
    }
}

// The value must not be null; both layouts test it before calling. The axis only selects which
// invert bit counts: 0.25 becomes 0.75 when that bit is set.
float UValueLayoutView::normalized(UValue* value, bool vertical) const
{
    float v = linearPosition(*value);
    if (style_ & (vertical ? kInvertY : kInvertX))
        v = 1.0f - v;
    return v;
}

void UValueLayoutView::onChanged(CmObject* changedObject, int32_t message)
{
    // The null test matters because an absent x or y value is null too, and a null sender would
    // match it. Other messages from the two values stop here and do not reach UControl.
    if (changedObject && (changedObject == xValue_ || changedObject == yValue_)) {
        if (message == kMsgChanged)
            layout();
        return;
    }
    UControl::onChanged(changedObject, message);
}

bool UValueLayoutView::attached(UView* parent)
{
    const bool done = UControl::attached(parent);
    // Children added after construction were not there for the constructor's layout, so attaching
    // places them.
    layout();
    return done;
}

bool UValueLayoutView::removed(UView* parent)
{
    const bool done = UControl::removed(parent);
    layout();
    return done;
}

// ---- the stretch view

UStretchView::UStretchView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style, float xMinimum,
                           float yMinimum)
    : UValueLayoutView(frame, xValue, yValue, style), xMinimum_(xMinimum), yMinimum_(yMinimum)
{
    // The call stands in each derived constructor because the shared base cannot make it: layout()
    // is pure there and the minimum fractions are not yet set.
    UStretchView::layout();
}

void UStretchView::layout()
{
    UView* child = getFirstSubView();
    if (!child)
        return;
    // A copy whose edges stretchAxis() changes in place. The moving edge is computed from the
    // fixed edge and the extent, not from where it was, so repeated layouts do not drift. An axis
    // without a value keeps its edges.
    URect frame = child->getFrameRect();
    if (xValue_) {
        // With the derived fraction the child's share equals value / maximum: a range of 20 to 100
        // at 60 has v 0.5, and 0.2 + 0.8 * 0.5 = 0.6.
        const float fraction = xMinimum_ != 0.0f ? xMinimum_ : rangeFraction(xValue_);
        stretchAxis(getWidth(), (style_ & kStretchLeft) != 0, (style_ & kStretchRight) != 0, fraction,
                    normalized(xValue_, false), frame.left, frame.right);
    }
    if (yValue_) {
        const float fraction = yMinimum_ != 0.0f ? yMinimum_ : rangeFraction(yValue_);
        stretchAxis(getHeight(), (style_ & kStretchTop) != 0, (style_ & kStretchBottom) != 0, fraction,
                    normalized(yValue_, true), frame.top, frame.bottom);
    }
    if (frame != child->getFrameRect())
        setChildFrame(child, frame, true);
}

// ---- the offset view

UOffsetView::UOffsetView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style)
    : UValueLayoutView(frame, xValue, yValue, style)
{
    UOffsetView::layout();
}

void UOffsetView::layout()
{
    URect content;
    bool any = false;
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child)) {
        const URect& frame = child->getFrameRect();
        // The first child starts the union; otherwise the default rectangle would count as content
        // and could pull the bounds away from the children.
        if (!any) {
            content = frame;
            any = true;
            continue;
        }
        content = URect(std::min(content.left, frame.left), std::min(content.top, frame.top),
                        std::max(content.right, frame.right), std::max(content.bottom, frame.bottom));
    }
    if (!any)
        return;
    int32_t dx = 0;
    int32_t dy = 0;
    // Subtracting content.left makes the result a distance from the present place, so shifts do
    // not add up. Width 200 and content from 10 to 60 at 0.5 give 150 * 0.5 - 10 = 65, which puts
    // the left edge at 75. Content of 300 in a view of 100 goes to -200 at 1, its right edge
    // meeting the view's.
    if (xValue_)
        dx = int32_t(float(getWidth() - content.getWidth()) * normalized(xValue_, false) - float(content.left));
    if (yValue_)
        dy = int32_t(float(getHeight() - content.getHeight()) * normalized(yValue_, true) - float(content.top));
    if (dx == 0 && dy == 0)
        return;
    // Every child gets the same shift, so their distances from one another are kept.
    for (UView* child = getFirstSubView(); child; child = getNextSubView(child)) {
        const URect& frame = child->getFrameRect();
        setChildFrame(child, URect(frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy), true);
    }
}

// ---- skin control classes

namespace {

// Words combine as bits: "stretch-left" with "stretch-right" gives 0x50, which makes the child
// grow about the centre. The entry without a name ends the table, which is passed on without a
// length.
const StyleEntry kStretchStyles[] = {
    {"invert-xvalue", int32_t(UValueLayoutView::kInvertX)},
    {"invert-yvalue", int32_t(UValueLayoutView::kInvertY)},
    {"stretch-left", int32_t(UStretchView::kStretchLeft)},
    {"stretch-top", int32_t(UStretchView::kStretchTop)},
    {"stretch-right", int32_t(UStretchView::kStretchRight)},
    {"stretch-bottom", int32_t(UStretchView::kStretchBottom)},
    {"stretch-all", int32_t(UStretchView::kStretchAll)},
    {nullptr, 0},
};
const StyleEntry kOffsetStyles[] = {
    {"invert-xvalue", int32_t(UValueLayoutView::kInvertX)},
    {"invert-yvalue", int32_t(UValueLayoutView::kInvertY)},
    {nullptr, 0},
};

// The control element's named values, style words and an integer percentage.
struct ControlAttributes
{
    ControlAttributes(FTagNode* element, IController* controller)
        : control(FControlNode::cast(element)), wizard(UIWizard::getGlobal())
    {
        // An element that is not a control node, or has no kept attributes, leaves both values
        // null and the style and percentages at 0.
        const CmArray* kept = control ? control->getKeptAttributes() : nullptr;
        if (wizard && kept) {
            xValue = wizard->findValue(getControlAttribute(kept, "xvalue"), controller);
            yValue = wizard->findValue(getControlAttribute(kept, "yvalue"), controller);
        }
    }
    // Drops the references that came with findValue(). The view has taken its own by then, as this
    // object outlives the constructor call in the create functions.
    ~ControlAttributes()
    {
        if (xValue)
            xValue->release();
        if (yValue)
            yValue->release();
    }
    // A copy would release the same references a second time.
    ControlAttributes(const ControlAttributes&) = delete;
    ControlAttributes& operator=(const ControlAttributes&) = delete;

    uint32_t style(const StyleEntry* table) const
    {
        const CmArray* kept = control ? control->getKeptAttributes() : nullptr;
        return kept ? uint32_t(parseFlags(getControlAttribute(kept, "style"), table)) : 0;
    }
    // A missing attribute and a written 0 look the same, and both make the stretch view derive the
    // fraction from the value's range. 25 gives 0.25; 150 gives 1.5, which stretchAxis() cuts to
    // 1.
    float percent(const char* name) const
    {
        int32_t value = 0;
        const CmArray* kept = control ? control->getKeptAttributes() : nullptr;
        if (!kept || !getControlAttributeInt(kept, name, value))
            return 0.0f;
        return float(value) / 100.0f;
    }

    FControlNode* control;
    UIWizard* wizard;
    UValue* xValue = nullptr;
    UValue* yValue = nullptr;
};

} // namespace

UView* createStretchViewClass(FTagNode* element, IController* controller)
{
    ControlAttributes attributes(element, controller);
    // The element must be a view node, as the cast does not test it.
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    // A failed allocation yields null instead of an exception, and the attributes still release
    // their values on return.
    return new (std::nothrow) UStretchView(frame, attributes.xValue, attributes.yValue, attributes.style(kStretchStyles),
                                           attributes.percent("xminpercent"), attributes.percent("yminpercent"));
}

UView* createOffsetViewClass(FTagNode* element, IController* controller)
{
    ControlAttributes attributes(element, controller);
    const URect frame(static_cast<FViewNode*>(element)->getRect());
    return new (std::nothrow) UOffsetView(frame, attributes.xValue, attributes.yValue, attributes.style(kOffsetStyles));
}

} // namespace vorn
