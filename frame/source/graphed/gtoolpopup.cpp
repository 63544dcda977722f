// The tool button and the toolbox: buttons laid out in the rows the user chose, and the tool
// chosen by a click or by releasing the right mouse button over it.
#include "graphed/gtoolpopup.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "graphed/geditor.h"
#include "graphed/gtool.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/utimer.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/menus/umenu.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"
#include "gui/view/usizehandle.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

// Turns button presses into tool choices. The toolbox makes itself the controller of its buttons'
// values, so a button switched on comes back through onChanged and leaves as a posted "Select
// Tool" message. Its constructor collects the tools, builds the buttons and sets the frame, where
// setFrame fits rows and columns and updateSizeFromFrame places the buttons. A button holds a
// reference to its tool, while the toolbox borrows its controller, so closeAllOf has to run before
// that controller goes. The row count is read from the user defaults on opening and written back
// at the end.
constexpr uint32_t kButtonStyle = 0x102;
constexpr uint32_t kPopupWindowStyle = 512;
constexpr int32_t kDefaultSwitchSide = 25;
constexpr int32_t kFrameMargin = 10;

// Gives null when there is no wizard; the toolbox then uses switches of kDefaultSwitchSide and
// leaves out its frame picture.
UBitmap* skinBitmap(const char* name)
{
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard ? wizard->findBitmap(name) : nullptr;
}

FDefaults* defaultsSection() { return FDefaultPool::instance().getSection(GToolPopup::kDefaultsSection, 0, true); }

} // namespace

// A null tool is allowed: the switch gets no icon, and the constructor ends before it takes a
// reference, a title or a dependency.
GToolButton::GToolButton(const URect& frame, UBitmap* strip, GTool* tool, uint32_t style, UValue* value)
    : UIconSwitch(frame, strip, tool ? tool->getIcon() : nullptr, nullptr, style | kButtonStyle, value), tool_(tool)
{
    // Taller by the strip after the switch took its size from its picture.
    if (!(style & kPopupStyle)) {
        // A frame 25 high becomes 35 high, and updateSizeFromFrame takes the 10 off the size area
        // again. It is called here because the base constructor could not reach this class's
        // override.
        const URect& switchFrame = getFrameRect();
        setFrame(URect(switchFrame.left, switchFrame.top, switchFrame.right, switchFrame.bottom + kStripHeight), false);
        updateSizeFromFrame();
    }
    if (!tool_)
        return;
    // Paired with the release in the destructor. The dependency added below is what brings the
    // tool's changes to onChanged.
    tool_->addRef();
    setTooltip(tool_->getTitle());
    setName(tool_->getTitle());
    FObject::addDependent(tool_, this);
    refreshIcon();
}

// The base copies the switch and tool_ just the pointer, so the copy takes a reference and a
// dependency of its own: its destructor gives back both.
GToolButton::GToolButton(const GToolButton& other) : UIconSwitch(other), tool_(other.tool_)
{
    if (!tool_)
        return;
    tool_->addRef();
    FObject::addDependent(tool_, this);
}

GToolButton::~GToolButton()
{
    if (!tool_)
        return;
    // Done while the reference still keeps the tool alive; the release below may free it.
    FObject::removeDependent(tool_, this);
    tool_->release();
}

void GToolButton::refreshIcon()
{
    // The current option's icon, else the tool's own.
    UBitmap* icon = tool_ ? tool_->getOptionIcon(tool_->getOptionIndex()) : nullptr;
    if (!icon && tool_)
        icon = tool_->getIcon();
    // Compared first, so that a change of the tool which leaves the icon alone sets nothing.
    if (icon != getIcon())
        setIcon(icon);
}

void GToolButton::onChanged(CmObject* changedObject, int32_t message)
{
    // A change of the tool ends here and does not reach the switch; a change of the value updates
    // the palette and then goes on to it.
    if (tool_ && changedObject == tool_) {
        refreshIcon();
        return;
    }
    // The palette marks the current option only while this tool is the selected one.
    if (tool_ && changedObject && changedObject == getValue())
        tool_->updatePalette(getValue()->getInt() != 0);
    UIconSwitch::onChanged(changedObject, message);
}

void GToolButton::updateSizeFromFrame()
{
    UIconSwitch::updateSizeFromFrame();
    // The max keeps the area from turning inside out: a frame 6 high gives an empty size area, not
    // one of minus 4.
    if (!(getStyle() & kPopupStyle))
        sizeRect_.bottom = std::max(sizeRect_.top, sizeRect_.bottom - kStripHeight);
}

bool GToolButton::mouseDownInFrame(const UPoint& point)
{
    // The size area starts at the frame's corner: the strip's own coordinates are the button's.
    return mouseDown(point);
}

bool GToolButton::drawContent(const URect& rect)
{
    UIconSwitch::drawContent(rect);
    UValue* value = getValue();
    UScheme* scheme = getScheme();
    // The value at its maximum means switched on. A button that fails one of these tests is
    // complete with the switch's own drawing.
    if (!tool_ || tool_->countOptions() == 0 || (getStyle() & kPopupStyle) || !value ||
        value->getInt() < value->getMax() || !scheme)
        return true;
    UColor mark;
    if (!scheme->getSkinColor("datafieldfore", mark))
        mark = scheme->getColor(13);
    // The symbol straddles the bottom edge of the size area, reaching into the strip below it.
    const int32_t bottom = getHeight();
    UDrawPort port(this);
    port.endDraw();
    port.setPen(UPen(mark));
    port.setBrush(UBrush(mark));
    // With a size area 25 high the arrow's rectangle runs from 20 to 30, five pixels to each side
    // of the edge.
    scheme->drawArrow(port, URect(0, bottom - 5, getWidth(), bottom + 5), UScheme::kArrowDown);
    return true;
}

bool GToolButton::mouseDown(const UPoint& point)
{
    UValue* value = getValue();
    // A press on a button that is still off goes to the switch and selects the tool, so the menu
    // takes a press on the tool already selected.
    if (!tool_ || tool_->countOptions() == 0 || !value || value->getInt() < value->getMax())
        return UIconSwitch::mouseDown(point);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu);
    // Tags start at 1 because 0 stands for no choice: three options get 1 to 3, and the palette
    // item gets 4.
    for (int32_t i = 0; i < tool_->countOptions(); ++i)
        menu->appendItem(FString(tool_->getOptionTitle(i)).text16(), i + 1, nullptr, tool_->getOptionIcon(i));
    const int32_t paletteTag = tool_->countOptions() + 1;
    if (tool_->getFlags() & GTool::kOffersPalette) {
        menu->appendSeparator();
        menu->appendItem(UTranslator::translateText(u"Open as Palette"), paletteTag, nullptr);
    }
    // The value's own controller comes first; without one, that of the parent control's value is
    // told, and without either nobody is.
    FUnknown* told = value->getController();
    if (!told)
        if (UView* parent = getParent(); parent && parent->isTypeOf("UControl", true))
            if (UValue* parentValue = static_cast<UControl*>(parent)->getValue())
                told = parentValue->getController();
    UPoint corner(0, getHeight());
    localToScreen(corner);
    const int32_t current = tool_->getOptionIndex();
    int32_t tag = 0;
    // Ends here when the menu closes without a choice or the current option is chosen again, so
    // the controller hears of real changes alone.
    if (menu->popup(corner, current, &tag) < 0 || tag <= 0 || tag - 1 == current)
        return true;
    // The tool may go with the controller's answer.
    IPtr<GTool> tool(tool_);
    if (tag == paletteTag) {
        CmObject* controller = toCmObject(told);
        tool->openPalette(controller && controller->isTypeOf("GEditController", true)
                              ? static_cast<GEditController*>(controller)
                              : nullptr);
        return true;
    }
    // The option is set before the controller is told, so that the controller finds the new option
    // in the tool.
    tool->setOptionByIndex(tag - 1);
    if (CmObject* controller = toCmObject(told))
        controller->onChanged(tool, kMsgChanged);
    return true;
}

// The frame given to the base is provisional; the real one follows once the tools are known.
// Without a controller the constructor stops early, with no buttons, pad or timer.
GToolPopup::GToolPopup(GEditController* controller, int32_t mode)
    : UPopupWindow(URect(0, 0, 1000, 100), kPopupWindowStyle, ConstString("")), controller_(controller), mode_(mode)
{
    setStateBits(kCloseOnDeactivate, true);
    if (!controller_)
        return;
    controller_->collectTools(tools_, false);
    const int32_t count = countTools();
    int32_t stored = 0;
    // A damaged file's number of rows is held to one row up to a single column's mark: more
    // would overflow the columns' count below and lay out no differently.
    if (FDefaults* section = defaultsSection(); section && section->getIntChecked(rowsKey(count).text8(), stored))
        rows_ = std::clamp(stored, 1, kOneColumn);
    UBitmap* strip = skinBitmap("bmToolPopupSwitch");
    // A quarter of the strip's height makes one switch: a bitmap of 25 by 100 gives 25 by 25.
    switchSize_ = strip ? UPoint(strip->getWidth(), strip->getHeight() / 4) : UPoint(kDefaultSwitchSide, kDefaultSwitchSide);
    for (int32_t i = 0; i < count; ++i) {
        auto* button = new GToolButton(URect(0, 0, switchSize_.x, switchSize_.y), strip, tools_[size_t(i)],
                                       GToolButton::kPopupStyle, nullptr);
        // The tag is the tool's index in tools_; onChanged uses it to find the tool again.
        button->getValue()->setController(this, i, false);
        addView(button);
    }
    // Ten tools with four stored rows give 3 columns and, rounded down, 3 rows; setFrame finds 9
    // places too few and adds the fourth row. The mark kOneColumn gives one column here.
    const int32_t columns = std::max(1, (count + rows_ - 1) / rows_);
    const int32_t rows = std::max(1, count / columns);
    // The first button lies under the mouse, the whole toolbox on the screen.
    Point mouse = UEventLoop::instance().getMousePosition();
    URect place(mouse.x - switchSize_.x / 2, mouse.y - switchSize_.y / 2, 0, 0);
    place.right = place.left + columns * switchSize_.x;
    place.bottom = place.top + rows * switchSize_.y;
    place.moveInto(UDesktop::instance()->getMainScreenRect());
    setFrame(place, false);
    // Read back after setFrame, which may have fitted another size than the one asked for.
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    // The skin's frame picture lies behind the buttons, its borders 10 pixels wide.
    if (UBitmap* picture = skinBitmap("bmToolPopupFrame"))
        if (UImage* frame = UImage::createForStyle(URect(0, 0, width, height), picture, UImage::kTiledBorder,
                                                   Rect(kFrameMargin, kFrameMargin, kFrameMargin, kFrameMargin))) {
            frame->setAttachment(UView::kAttachAll);
            insertView(0, frame);
        }
    pad_ = new USizeHandle(URect(width - kPadSide, height - kPadSide, width, height), 1, 1);
    pad_->setAttachment(UView::kAttachRight | UView::kAttachBottom);
    addView(pad_);
    // The timer is made only for a toolbox that did open.
    if (open()) {
        resetCursor();
        show();
        setActive(true);
        timer_ = new UTimer(this, 0, kPadDelay);
    }
}

GToolPopup::~GToolPopup()
{
    dropTimer();
    storeRows();
}

void GToolPopup::storeRows() const
{
    // After closeAllOf the controller is null and the rows are already stored, so the destructor's
    // call does nothing more.
    if (controller_)
        if (FDefaults* section = defaultsSection())
            section->setInt(rowsKey(countTools()).text8(), rows_);
}

void GToolPopup::closeAllOf(const GEditController* controller)
{
    UDesktop* desktop = UDesktop::peek();
    if (!controller || !desktop)
        return;
    // Closing takes the window out of the desktop's list.
    const std::vector<UWindow*> windows(desktop->getWindows());
    for (UWindow* window : windows) {
        if (!window->isTypeOf("GToolPopup", true) || !desktop->containsWindow(window))
            continue;
        auto* toolbox = static_cast<GToolPopup*>(window);
        if (toolbox->controller_ != controller)
            continue;
        // The order matters: storeRows does nothing once the controller is null, and the
        // controller must be forgotten before cancel, so that onChanged ignores whatever still
        // arrives.
        toolbox->storeRows();
        toolbox->controller_ = nullptr;
        toolbox->cancel();
    }
}

// Twelve tools give "requiredRowsFor_12_Tools". The longest int32_t makes 33 characters, well
// within the buffer.
FString GToolPopup::rowsKey(int32_t toolCount)
{
    char key[64];
    std::snprintf(key, sizeof key, "requiredRowsFor_%d_Tools", toolCount);
    return FString(key);
}

// Counts the buttons alone, since the frame picture and the pad are sub-views too. Buttons were
// added in the order of tools_, so both share one index.
GToolButton* GToolPopup::getButton(int32_t index) const
{
    int32_t i = 0;
    for (int32_t n = 0; n < getSubViews().count(); ++n) {
        auto* view = static_cast<UView*>(getSubViews().at(n));
        if (!view || !view->isA("GToolButton"))
            continue;
        if (i++ == index)
            return static_cast<GToolButton*>(view);
    }
    return nullptr;
}

bool GToolPopup::setFrame(const URect& frame, bool redraw)
{
    const int32_t count = countTools();
    // Without tools or a switch size there is nothing to fit, and the divisions below would fail.
    if (count == 0 || switchSize_.x <= 0 || switchSize_.y <= 0)
        return UPopupWindow::setFrame(frame, redraw);
    // The frame's width plays no part. Seven tools in a height of two rows give 3 columns; 6
    // places are too few, so the frame grows to 3 rows. A height of twenty rows gives one column,
    // cut back to 7 rows.
    int32_t rows = std::max(1, frame.getHeight() / switchSize_.y);
    int32_t columns = std::max(1, count / rows);
    while (rows * columns < count)
        ++rows;
    rows = std::min(rows, count);
    columns = std::min(columns, count);
    URect fitted(frame.left, frame.top, frame.left + columns * switchSize_.x, frame.top + rows * switchSize_.y);
    rows_ = columns == 1 ? kOneColumn : rows;
    return UPopupWindow::setFrame(fitted, redraw);
}

void GToolPopup::updateSizeFromFrame()
{
    UPopupWindow::updateSizeFromFrame();
    int32_t x = 0;
    int32_t y = 0;
    const int32_t width = getWidth();
    for (int32_t i = 0; GToolButton* button = getButton(i); ++i) {
        // The test for x above 0 keeps a first button in its row even where the width is less than
        // one switch.
        if (x > 0 && x + switchSize_.x > width) {
            x = 0;
            y += switchSize_.y;
        }
        button->setFrame(URect(x, y, x + switchSize_.x, y + switchSize_.y), false);
        x += switchSize_.x;
    }
}

void GToolPopup::onChanged(CmObject* changedObject, int32_t message)
{
    if (!controller_ || message != kMsgChanged || !changedObject)
        return;
    if (changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        const int32_t shown = value->getTag();
        // Switching a value off arrives here as well and chooses nothing.
        if (shown < 0 || shown >= countTools() || value->getInt() == 0)
            return;
        std::vector<GTool*> all;
        controller_->collectTools(all, true);
        // The tag counts shown tools, the message counts hidden ones too: with the second of three
        // tools hidden, tag 1 becomes index 2. A tool the editor no longer lists is not posted.
        auto it = std::find(all.begin(), all.end(), tools_[size_t(shown)]);
        if (it == all.end())
            return;
        auto* select = new FMessage("Select Tool");
        select->setInt("Index", int64_t(it - all.begin()));
        FMessenger::instance()->postMessage(static_cast<CmObject*>(controller_), select);
        return;
    }
    // Comes from a button's option menu, which tells the value's controller, here the toolbox, of
    // the tool.
    if (changedObject->isTypeOf("GTool", true))
        controller_->onChanged(changedObject, kMsgChanged);
}

void GToolPopup::highlightAt(const UPoint* point)
{
    for (int32_t i = 0; GToolButton* button = getButton(i); ++i)
        button->setHighlight(point && button->getFrameRect().pointInside(*point));
}

bool GToolPopup::isTimerRunning() const { return timer_ && timer_->isRunning(); }

void GToolPopup::dropTimer()
{
    if (!timer_)
        return;
    timer_->dispose();
    timer_ = nullptr;
}

bool GToolPopup::mouseMoved(const UPoint& point)
{
    highlightAt(&point);
    // A moving mouse starts the wait anew; once the timer is dropped, moving does not bring it
    // back.
    if (isTimerRunning())
        timer_->start(kPadDelay);
    return true;
}

bool GToolPopup::mouseEntered(const UPoint& point)
{
    highlightAt(&point);
    return true;
}

bool GToolPopup::mouseExited(const UPoint&)
{
    highlightAt(nullptr);
    return true;
}

int64_t GToolPopup::notify(FMessage* message)
{
    if (!message || !message->isId("Timer") || !timer_ || message->getObject("Timer") != timer_)
        return UPopupWindow::notify(message);
    // Dropped first, so the pad is handed over once and a late message finds no timer to match.
    dropTimer();
    UController* controller = UController::instance();
    if (pad_ && !(controller && controller->isMenuTracking())) {
        const URect& frame = getFrameRect();
        OsDisplay::instance().warpPointer(Point(frame.right - 4, frame.bottom - 4));
        // The same spot as the pointer's, in the pad's coordinates: 6 of its 10 pixels, which is 4
        // from the corner.
        pad_->mouseDown(UPoint(kPadSide - 4, kPadSide - 4));
    }
    return 1;
}

bool GToolPopup::mouseUp(const UPoint& point)
{
    // The release is replayed as a mouse-down at the same point, which presses the button lying
    // there.
    if (mode_ == kByRightClick) {
        IPtr<GToolPopup> self(this);
        if (UController* controller = UController::instance())
            controller->setLastClick(point, 1);
        mouseDown(point);
    }
    if (!isCanceled())
        cancel();
    return true;
}

} // namespace vorn
