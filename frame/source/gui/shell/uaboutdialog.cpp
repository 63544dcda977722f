// UAboutDialog: the layout with or without a picture, the status line, centring, and the click
// that drags or closes the about box.
#include "gui/shell/uaboutdialog.h"

#include "base/classfactory.h"
#include "collect/cmdlinkedlist.h"
#include "collect/rawresourceref.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/ufont.h"
#include "gui/os/platforminfo.h"
#include "gui/skin/uimage.h"
#include "gui/view/ulabel.h"
#include "storage/applicationfolders.h"

namespace vorn {

namespace {

// Makes the plain about box for the class registry. The null picks the constructor that takes a
// bitmap, as it cannot convert to a resource number, and leads to the layout without a picture.
// The cast names the base through which the object becomes an FUnknown.
FUnknown* createAboutDialog()
{
    return static_cast<CmObject*>(new UAboutDialog(false, ConstString(""), nullptr, false));
}

// The distance of the status label from the left edge, and its top and bottom above the
// bottom edge, without a picture.
constexpr int32_t kStatusInset = 10;
constexpr int32_t kStatusTop = 50;

// The splash choice counts for framed windows alone; a frameless one gets the same style either
// way.
uint32_t styleFor(bool splash, bool framed)
{
    if (!framed)
        return UAboutDialog::kFramelessStyle;
    return splash ? UAboutDialog::kFramedSplashStyle : UAboutDialog::kFramedAboutStyle;
}

// Depth first, in tree order.
UImage* findImage(const UView* view)
{
    // A child is tested before its own children, so an outer image is found ahead of one nested in
    // it.
    const CmDLinkedList& views = view->getSubViews();
    for (int32_t i = 0; i < views.count(); ++i) {
        auto* child = static_cast<UView*>(views.at(i));
        if (child->isTypeOf("UImage"))
            return static_cast<UImage*>(child);
        if (UImage* inner = findImage(child))
            return inner;
    }
    return nullptr;
}

} // namespace

MetaClass UAboutDialog::metaClass("UAboutDialog", createAboutDialog, nullptr, &UModalDialog::metaClass);

UAboutDialog::UAboutDialog(bool splash, const ConstString& title, UBitmap* bitmap, bool framed)
    : UModalDialog(URect(), 0, title), splash_(splash)
{
    setStyleFlags(styleFor(splash, framed));
    UImage* image = nullptr;
    if (bitmap) {
        image = new UImage(URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), bitmap);
        const UBrush brush = getBackgroundBrush();
        setBackgroundBrush(brush);
    }
    layOut(image);
}

// The temporary pointer gives up the loaded reference once the delegated constructor is done, so
// from then on the picture lives by what the image holds. A failed load passes null and gives the
// plain layout.
UAboutDialog::UAboutDialog(bool splash, const ConstString& title, int32_t bitmapResource, bool framed)
    : UAboutDialog(splash, title, IPtr<UBitmap>::adopt(loadResourceBitmap(bitmapResource)).get(), framed)
{
}

UBitmap* UAboutDialog::loadResourceBitmap(int32_t bitmapResource)
{
    // Number 128, for example, gives the name "#128".
    String name;
    name.printf16(u"#%d", bitmapResource);
    IPtr<RawResourceRef> resource = IPtr<RawResourceRef>::adopt(new RawResourceRef(nullptr, ConstString(name)));
    if (resource->getSize() <= 0)
        return nullptr;
    auto* bitmap = new UDIBitmap(resource.get(), 0);
    if (bitmap->hasPixels())
        return bitmap;
    bitmap->release();
    return nullptr;
}

// Views first, then the size, then the position: centring reads the frame, so it has to follow
// setSize.
void UAboutDialog::layOut(UImage* image)
{
    URect layout;
    if (image) {
        addView(image);
        layout = image->getFrameRect();
    } else {
        // Takes back bits the constructor has just set, so it must run after that call. A dialog
        // without a picture therefore loses its frame bit even when framed was asked for.
        setStyleFlags(getStyleFlags() & ~(kNoEraseStyle | kFramed));
        layout = URect(0, 0, kPlainWidth, kPlainHeight);
        String title;
        if (UApplication* application = UApplication::getApplication())
            application->getFullTitle(title);
        else
            title = getApplicationName();
        addView(new ULabel(layout, ConstString(title), kVisible, ULabel::kKeepFrame));
        // In the 400 by 200 layout this is the rectangle from (10, 150) to (400, 190).
        auto* status = new ULabel(URect(layout.left + kStatusInset, layout.bottom - kStatusTop, layout.right,
                                        layout.bottom - kStatusInset),
                                  ConstString(""), kStatusLabelStyle, ULabel::kKeepFrame);
        addView(status);
        statusLabel_ = status;
    }
    setSize(UPoint(layout.getWidth(), layout.getHeight()));
    centreOnScreen();
}

// With several monitors the primary one is used, else the whole desktop. When there is no platform
// information, the query fails or the area is empty, the inherited centring takes over.
void UAboutDialog::centreOnScreen()
{
    IPlatformInfo* info = PlatformInfo::instance();
    Rect area;
    bool known = false;
    if (info && info->countMonitors() <= 1)
        known = info->getDesktopRect(area);
    else if (info)
        known = info->getMonitorRect(info->getPrimaryMonitorIndex(), true, area);
    if (!known || area.getWidth() <= 0 || area.getHeight() <= 0) {
        center();
        return;
    }
    const URect& frame = getFrameRect();
    // A 400 by 200 dialog in an area of 1920 by 1040 at the origin goes to (760, 420). The area's
    // own left and top are added because it need not start at zero. A dialog larger than the area
    // sticks out evenly on both sides.
    setPosition(UPoint(area.left + (area.getWidth() - frame.getWidth()) / 2,
                       area.top + (area.getHeight() - frame.getHeight()) / 2));
}

ULabel* UAboutDialog::addLabel(const URect& rect, const ConstString& text, const UFont& font, uint32_t style)
{
    auto* label = new ULabel(rect, text, style, ULabel::kAutoBoth);
    label->setFont(font);
    addView(label);
    return label;
}

void UAboutDialog::setStatusText(const ConstString& text)
{
    if (!statusLabel_)
        return;
    // Collecting joins both invalidations into one update. The former state is put back before the
    // redraw, and a caller that was already collecting keeps its update pending.
    const bool wasCollecting = collectUpdates(true);
    invalidate();
    statusLabel_->setName(text);
    statusLabel_->invalidate();
    collectUpdates(wasCollecting);
    if (!wasCollecting)
        redraw();
}

bool UAboutDialog::setImage(UBitmap* bitmap)
{
    UImage* image = findImage(this);
    if (!image || !bitmap)
        return false;
    // The sizes are compared before setBitmap, because the old bitmap is not retained here and may
    // be gone afterwards. An image that had no bitmap counts as a change of size.
    UBitmap* old = image->getCurrentBitmap();
    const bool sameSize = old && old->getWidth() == bitmap->getWidth() && old->getHeight() == bitmap->getHeight();
    image->setBitmap(bitmap);
    if (!sameSize) {
        image->setFrame(URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), true);
        setSize(UPoint(bitmap->getWidth(), bitmap->getHeight()));
        centreOnScreen();
    }
    return true;
}

bool UAboutDialog::openDialog()
{
    if (splash_) {
        // The flag has to be set before open to have an effect on how the window appears.
        setStyleFlags(getStyleFlags() | kAnimated);
        if (!open())
            return false;
        redraw();
        return true;
    }
    // The run releases the creator's reference, refused or not.
    return runModal() != kModalRefused;
}

bool UAboutDialog::mouseDown(const UPoint& point)
{
    // The inherited handling goes first, so a view that takes the click neither drags nor closes
    // the box.
    if (UModalDialog::mouseDown(point) || splash_)
        return true;
    UController* controller = UController::instance();
    if (controller && controller->isDragStarted())
        followMouse(clientToScreen(point));
    else
        cancel();
    return true;
}

// Moves the window by the mouse's travel from the press (screen coordinates) until the button
// comes up.
void UAboutDialog::followMouse(const Point& start)
{
    UController* controller = UController::instance();
    UEventLoop& loop = UEventLoop::instance();
    // Each position is worked out from this first frame and the press point, not from the previous
    // step, so errors do not add up. A window at (100, 100) pressed at (150, 120) stands at (130,
    // 90) when the mouse is at (180, 110).
    const URect origin = getFrameRect();
    while (loop.getMouseButtons() != 0) {
        const Point now = loop.getMousePosition();
        setPosition(UPoint(origin.left + (now.x - start.x), origin.top + (now.y - start.y)));
        // Used without a null test, as mouseDown calls this method with a controller present.
        controller->yieldStep();
        // The pause keeps the loop from spinning while the button is held.
        loop.sleep(1);
    }
}

} // namespace vorn
