// The scroll display: layout of its two text items, the timer ticks that move the line, clicks
// and drags, and the item factories of plain and bitmap-font text items.
#include "gui/controls/uscrolldisplay.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/utimer.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/controls/ubitmaptextdisplay.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uhoverpad.h"
#include "gui/view/uscrollview.h"

#include <algorithm>
#include <climits>
#include <new>

namespace vorn {

namespace {

// The scroller is transparent and repaints on every move; it leaves the position's range to
// the display, whose line runs past the end of the content's visible part before it wraps.
constexpr int32_t kScrollerBits = int32_t(UScrollView::kNoClientBackground | UScrollView::kRepaintOnScroll
                                          | UScrollView::kHorizontalRangeOutside);
// How long the mouse rests over a "scroll-on-hover" display before the line runs.
constexpr int32_t kHoverShowDelay = 300;

FUnknown* createScrollDisplayDef() { return static_cast<CmObject*>(new UScrollDisplayDef()); }
FUnknown* createBitmapScrollDisplayDef() { return static_cast<CmObject*>(new UBitmapScrollDisplayDef()); }
FUnknown* createScrollDisplay()
{
    return static_cast<CmObject*>(new UScrollDisplay(URect(), nullptr, 0, nullptr, nullptr, ConstString(""), 0));
}

// The given text value with a reference for the control, else a new empty one.
UValue* textValue(UValue* value)
{
    // Both branches hand over one reference, so the constructor can release the result without
    // asking where it came from.
    if (value) {
        value->addRef();
        return value;
    }
    return new UStringValue(u"");
}

} // namespace

MetaClass UScrollDisplayDef::metaClass("UScrollDisplayDef", createScrollDisplayDef, nullptr, &CmObject::metaClass);
MetaClass UBitmapScrollDisplayDef::metaClass("UBitmapScrollDisplayDef", createBitmapScrollDisplayDef, nullptr,
                                             &UScrollDisplayDef::metaClass);
MetaClass UScrollDisplay::metaClass("UScrollDisplay", createScrollDisplay, nullptr, &UControl::metaClass);

UView* UScrollDisplayDef::createItem(const URect& frame, UValue* value)
{
    // A failed allocation gives null instead of throwing; build and layout accept a missing item.
    return new (std::nothrow) UTextDisplay(frame, UTextDisplay::kTransparent, value, ConstString(""), -1);
}

int32_t UScrollDisplayDef::measureItem(UView* item)
{
    if (!item || !item->isTypeOf("UTextDisplay"))
        return 0;
    return static_cast<UTextDisplay*>(item)->getDisplayTextWidth();
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(UBitmapFont* font) : font_(font)
{
    if (font_)
        font_->addRef();
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other)
    : UScrollDisplayDef(other), font_(other.font_)
{
    if (font_)
        font_->addRef();
}

UBitmapScrollDisplayDef::~UBitmapScrollDisplayDef()
{
    if (font_)
        font_->release();
}

UView* UBitmapScrollDisplayDef::createItem(const URect& frame, UValue* value)
{
    return new (std::nothrow) UBitmapTextDisplay(frame, UTextDisplay::kTransparent, value, font_, ConstString(""), -1);
}

int32_t UBitmapScrollDisplayDef::measureItem(UView* item)
{
    // The text is measured in the factory's font, not in one asked of the item, so without a font
    // the width is 0.
    if (!font_ || !item || !item->isTypeOf("UBitmapTextDisplay"))
        return 0;
    String text;
    static_cast<UBitmapTextDisplay*>(item)->getDisplayText(text);
    text.toWideString();
    return font_->getTextWidth(text.text16() ? text.text16() : u"");
}

// Sets up the text value, style, factory and mode value before build, which uses all four. From
// then on the timer moves position_, the scroller follows that value, and changes of the text or
// mode value come in through onChanged.
UScrollDisplay::UScrollDisplay(const URect& frame, UValue* value, int32_t scrollerFlags, UScrollDisplayDef* factory,
                               UValue* modeValue, const ConstString& title, uint32_t style)
    : UControl(frame, title, nullptr, style), scrollerFlags_(scrollerFlags)
{
    UValue* text = textValue(value);
    UControl::setValue(text);
    text->release();
    // The hover pad works by writing the mode value, so hovering needs the style that lets this
    // value start and stop the line. It is set before build and getMode read the style.
    if (style_ & kScrollOnHover)
        style_ |= kScrollViaModeValue;
    factory_ = factory ? factory : new UScrollDisplayDef();
    if (factory)
        factory->addRef();
    modeValue_ = modeValue ? modeValue : new UIntValue(0, 1);
    if (modeValue)
        modeValue->addRef();
    modeValue_->addDependent(static_cast<IDependent*>(this));
    build(scrollerFlags);
    if (!(style_ & kScrollViaModeValue))
        setRunning(true);
    if (getMode() == kFast)
        moveToFastStart();
}

// Running state, timer and position are not copied: the copy starts at 0 with no timer. The shared
// factory and mode value each get a reference, and the copy registers as a dependent of its own,
// as the destructor undoes all three.
UScrollDisplay::UScrollDisplay(const UScrollDisplay& other)
    : UControl(other), distance_(other.distance_), step_(other.step_), rate_(other.rate_),
      scrollerFlags_(other.scrollerFlags_), modeValue_(other.modeValue_), factory_(other.factory_)
{
    factory_->addRef();
    modeValue_->addRef();
    modeValue_->addDependent(static_cast<IDependent*>(this));
    build(scrollerFlags_);
}

UScrollDisplay::~UScrollDisplay()
{
    // The timer goes first, so that no tick can reach a display whose values are being released.
    // The dependent is likewise removed before the release that may end the mode value.
    deleteTimer();
    FObject::removeDependent(static_cast<IDependent*>(modeValue_), this);
    modeValue_->release();
    factory_->release();
    if (position_)
        position_->release();
}

// Both items show the same value, so one text change reaches both. An item, scroller or pad that
// cannot be added is released here, because no parent has taken over its reference.
void UScrollDisplay::build(int32_t scrollerFlags)
{
    position_ = new UIntValue(0, INT32_MAX);
    const URect box(0, 0, getWidth(), getHeight());
    auto* container = new UView(box, ConstString(""));
    item1_ = factory_->createItem(box, value_);
    item2_ = factory_->createItem(box, value_);
    if (item1_ && !container->addView(item1_)) {
        item1_->release();
        item1_ = nullptr;
    }
    if (item2_ && !container->addView(item2_)) {
        item2_->release();
        item2_ = nullptr;
    }
    scroller_ = new UScrollView(box, scrollerFlags | kScrollerBits, container, 0);
    scroller_->setAttachment(kAttachAll);
    // Binding the scroller to position_ is what makes the line move: ticks and drags only set this
    // value.
    scroller_->setHorizontalValue(position_);
    if (!addView(scroller_)) {
        scroller_->release();
        scroller_ = nullptr;
    }
    if (style_ & kScrollOnHover) {
        // Holds the mode value at 1 while the mouse rests over the display.
        auto* pad = new UHoverPad(box, modeValue_, UHoverPad::kHesitate, kHoverShowDelay, 0, 1);
        pad->setAttachment(kAttachAll);
        if (!addView(pad))
            pad->release();
    }
    layout();
}

// The same mode value is read in two ways. A value of 1 means normal speed with
// kScrollViaModeValue and fast without it; 0 means stopped with the style and normal without it.
// So fast and stopped cannot occur under the same style.
int32_t UScrollDisplay::getMode() const
{
    const bool on = modeValue_->getInt() != 0;
    if (style_ & kScrollViaModeValue)
        return on ? kNormal : kStopped;
    return on ? kFast : kNormal;
}

int32_t UScrollDisplay::getPosition() const
{
    return position_->getInt();
}

int32_t UScrollDisplay::wrapEdge() const
{
    // Without a second item the edge is 0, so a tick with a positive step just returns the line to
    // 0.
    return item2_ ? item2_->getFrameRect().left : 0;
}

// Places the second item one distance behind the first, but at least one view width away, so that
// the two are not both visible at position 0. With a distance of 10 in an 80 wide view, a 100 wide
// text puts item 2 at 110 and the content's end at 210; a 30 wide text puts them at 80 and 110.
void UScrollDisplay::layout()
{
    if (!item1_ || !item2_)
        return;
    const int32_t width = std::max(factory_->measureItem(item1_), 0);
    const int32_t height = getHeight();
    // A text exactly as wide as the view fits and needs no scrolling.
    if (style_ & kOnlyIfHidden)
        needsScrolling_ = getWidth() < width;
    item1_->setFrame(URect(0, 0, width, height), false);
    const int32_t second = int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(width) + distance_, getWidth()),
                                                     INT32_MAX / 2));
    item2_->setFrame(URect(second, 0, second + width, height), false);
    const int32_t end = int32_t(std::min<int64_t>(int64_t(second) + width, INT32_MAX));
    if (UView* content = scroller_ ? scroller_->getContent() : nullptr) {
        // The content keeps its scrolled place; only its extent follows the items.
        const int32_t left = content->getFrameRect().left;
        content->setFrame(URect(left, 0, left + end, height), false);
    }
    // The range reaches past the wrap edge to the end of item 2, so each position up to the edge
    // is valid.
    position_->setMax(end);
}

void UScrollDisplay::setPosition(int32_t position)
{
    // Setting an equal position is skipped, which spares a needless change report.
    if (position != position_->getInt())
        position_->setInt(position);
}

void UScrollDisplay::moveToFastStart()
{
    // With a distance of 10, a 100 wide text and an 80 wide view the start is 30: the view then
    // covers 30 to 110 and ends just where item 2 begins. A short text gives a negative start,
    // which becomes 0. It reads item 1's width, so layout must have run.
    const int64_t start = int64_t(distance_) + (item1_ ? item1_->getWidth() : 0) - getWidth();
    setPosition(int32_t(std::clamp<int64_t>(start, 0, INT32_MAX)));
}

void UScrollDisplay::tick()
{
    const int64_t step = step_;
    int64_t next = int64_t(getPosition()) + step;
    // Fast mode takes three steps per tick on top of its shorter interval. With the defaults that
    // is 3 units every 4 ms instead of 1 unit every 40 ms.
    if (getMode() == kFast)
        next += 2 * step;
    if (next < wrapEdge()) {
        // The lower bound matters for a negative step, which would otherwise lead below 0.
        setPosition(int32_t(std::max<int64_t>(next, 0)));
        return;
    }
    // Item 2 now stands where item 1 starts: going back to 0 shows the same picture.
    setPosition(0);
    // A single pass ends at the wrap. In fast mode, or with kScrollViaModeValue, the line goes on
    // from 0.
    if (!(style_ & kScrollViaModeValue) && modeValue_->getInt() == 0)
        setRunning(false);
}

void UScrollDisplay::deleteTimer()
{
    if (timer_) {
        timer_->dispose();
        // Cleared so that setRunning, removed and the destructor can each call this whether or not
        // a timer exists.
        timer_ = nullptr;
    }
}

namespace {

int32_t intervalFor(int32_t rate, int32_t mode)
{
    // A rate of 40 gives 4 in fast mode. A rate below 10 would divide down to 0, so the result is
    // held at 1 or more.
    return std::max(mode == UScrollDisplay::kFast ? rate / 10 : rate, 1);
}

} // namespace

void UScrollDisplay::setRunning(bool on)
{
    // Ignores stops as well as starts while the display is not shown, which is why removed resets
    // the state itself.
    if (!isShown() || on == running_)
        return;
    running_ = on;
    deleteTimer();
    if (!on)
        return;
    if ((style_ & kOnlyIfHidden) && !needsScrolling_) {
        // Taken back so that a later start, once the text has become too wide, is not mistaken for
        // no change.
        running_ = false;
        return;
    }
    timer_ = new UTimer(this, 0, intervalFor(rate_, getMode()));
}

void UScrollDisplay::followModeValue()
{
    const bool on = modeValue_->getInt() != 0;
    if (style_ & kScrollViaModeValue) {
        if (!on) {
            // Stopping by the mode value also returns the line to its beginning, unlike a click,
            // which leaves it where it stands.
            setPosition(0);
            setRunning(false);
            return;
        }
    } else if (on) {
        // Switching to fast skips the part of the text that is already in view.
        moveToFastStart();
    }
    // A line that runs already takes the interval of its new mode.
    if (timer_ && timer_->getInterval() != intervalFor(rate_, getMode()))
        timer_->start(intervalFor(rate_, getMode()));
    // Does nothing for a line that already runs, so the interval had to be changed separately
    // above.
    setRunning(true);
}

void UScrollDisplay::onChanged(CmObject* changedObject, int32_t message)
{
    // Rebinding the text value in the constructor reports before the parts exist.
    if (!position_) {
        UControl::onChanged(changedObject, message);
        return;
    }
    // If one object serves as both text and mode value, its changes take the text path below,
    // which ends in followModeValue as well.
    if (changedObject == modeValue_ && changedObject != value_) {
        if (message == kMsgChanged)
            followModeValue();
        return;
    }
    UControl::onChanged(changedObject, message);
    if (changedObject == value_ && message == kMsgChanged) {
        // The layout comes first because followModeValue depends on its results: the item width
        // for the fast start and needsScrolling_ for starting at all. The position is reset before
        // it, so that a fast start is not undone.
        layout();
        setPosition(0);
        followModeValue();
    }
}

int64_t UScrollDisplay::notify(FMessage* message)
{
    if (message && message->isId("Timer")) {
        tick();
        return 1;
    }
    return UControl::notify(message);
}

void UScrollDisplay::setRate(int32_t rate)
{
    if (rate < 1)
        return;
    rate_ = rate;
    if (timer_)
        timer_->start(intervalFor(rate_, getMode()));
}

void UScrollDisplay::setStepping(int32_t step, int32_t distance)
{
    step_ = step;
    distance_ = distance;
    // The distance decides where item 2 stands and thus where the line wraps, so the items are
    // placed anew.
    layout();
}

void UScrollDisplay::setItemColor(const UColor& colour)
{
    if (scroller_)
        scroller_->setClientBackground(UBrush(colour));
    for (UView* item : {item1_, item2_}) {
        if (item && item->isTypeOf("UTextDisplay")) {
            auto* display = static_cast<UTextDisplay*>(item);
            // Changes a copy of each item's own font, so that everything but the colour is kept.
            // The text width stays the same, so no layout follows.
            UFont font(display->getTextFont());
            font.setColor(colour);
            display->setTextFont(font);
        }
    }
}

void UScrollDisplay::setItemFont(const UFont& font)
{
    for (UView* item : {item1_, item2_})
        if (item && item->isTypeOf("UTextDisplay"))
            static_cast<UTextDisplay*>(item)->setTextFont(font);
    // Another font changes the text width, and with it the wrap edge and the need to scroll.
    layout();
}

bool UScrollDisplay::sizeChanged(const URect& previousSize)
{
    // The view width enters both the place of item 2 and the test for hidden text.
    layout();
    return UControl::sizeChanged(previousSize);
}

bool UScrollDisplay::attached(UView* parent)
{
    // The base's attach must come first, since setRunning refuses a display that is not shown.
    const bool done = UControl::attached(parent);
    if (getMode() != kStopped)
        setRunning(true);
    return done;
}

bool UScrollDisplay::removed(UView* parent)
{
    deleteTimer();
    // Set directly because setRunning may ignore a display on its way out. If it stayed true, the
    // next attach would take the line for running and make no timer.
    running_ = false;
    return UControl::removed(parent);
}

bool UScrollDisplay::mouseDown(const UPoint& point)
{
    if (style_ & kClickThrough)
        return false;
    // Keeps the display alive through the drag loop, which processes events that could remove it.
    IPtr<UView> hold(this);
    if (style_ & kNoDrag)
        setRunning(!running_);
    else
        trackDrag(point);
    return true;
}

// Follows the mouse until the buttons are released. Each position is computed from where the press
// began, not from the last pass, so wrapping adds up no error. A press without sideways movement
// counts as a click.
void UScrollDisplay::trackDrag(const UPoint& start)
{
    UController* controller = UController::instance();
    const bool wasRunning = running_;
    const int64_t startPosition = getPosition();
    bool dragged = false;
    while (controller && getMouseButtons() != 0) {
        UPoint mouse;
        // Once a drag has begun, returning to the starting x still moves the line, so it can be
        // put back exactly.
        if (getMousePosition(mouse) && (dragged || mouse.x != start.x)) {
            if (!dragged) {
                dragged = true;
                // Stops the timer so that ticks do not move the line against the hand.
                setRunning(false);
                position_->beginEdit();
            }
            // Read on each pass, since events handled by yieldStep may change the text and its
            // layout.
            const int64_t edge = wrapEdge();
            int64_t next = startPosition + start.x - mouse.x;
            // Wrapped into 0 up to the second item's edge, however far the pointer went.
            next = edge > 0 ? ((next % edge) + edge) % edge : 0;
            setPosition(int32_t(next));
        }
        controller->yieldStep();
    }
    if (!dragged) {
        setRunning(!running_);
        return;
    }
    // Closes the edit opened at the first movement; a plain click has returned above without
    // opening one.
    position_->endEdit(true);
    setRunning(wasRunning);
}

} // namespace vorn
