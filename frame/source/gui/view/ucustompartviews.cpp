// The row of custom part views with its live reordering by drag and drop, and the palette of
// template images to drag from.
#include "gui/view/ucustompartviews.h"

#include "collect/fattributevalue.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/upen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uscheme.h"
#include "gui/view/ucustompart.h"
#include "gui/view/udragpack.h"

#include <algorithm>
#include <vector>

namespace vorn {

CustomPart* customPartOf(const UView* view)
{
    FStringIDAttribute* attribute = view ? view->find(ConstString(kCustomPartAttribute)) : nullptr;
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    return object && object->isTypeOf("CustomPart", true) ? static_cast<CustomPart*>(object) : nullptr;
}

namespace {

// The topmost shown child under the client point that carries a part.
UView* partChildAt(const UView& parent, const UPoint& point)
{
    for (UView* child = parent.getLastSubView(); child; child = parent.getPreviousSubView(child)) {
        if (child->isVisible() && child->getFrameRect().pointInside(point) && customPartOf(child))
            return child;
    }
    return nullptr;
}

bool dragMayStart()
{
    UController* controller = UController::instance();
    return controller && controller->isDragStarted();
}

} // namespace

// ---- UCustomPartListView ----

UCustomPartListView::UCustomPartListView(const URect& frame, UCustomPartController* controller)
    : UView(frame, ConstString("CustomPartCollection")), controller_(controller)
{
}

UView* UCustomPartListView::findPartViewAt(const UPoint& point) const { return partChildAt(*this, point); }

UView* UCustomPartListView::findPartView(const CustomPart* part) const
{
    for (UView* child = getFirstSubView(); part && child; child = getNextSubView(child)) {
        if (customPartOf(child) == part)
            return child;
    }
    return nullptr;
}

bool UCustomPartListView::isOwnDrag(UDragPack* pack) const
{
    return pack && pack->isSource(const_cast<UCustomPartListView*>(this)) && dragged_;
}

void UCustomPartListView::tellController()
{
    controller_->onChanged(controller_->getCollection(), kMsgChanged);
}

bool UCustomPartListView::mouseDown(const UPoint& point)
{
    UView* partView = findPartViewAt(point);
    CustomPart* part = customPartOf(partView);
    if (!part || !dragMayStart())
        return UView::mouseDown(point);
    IPtr<UCustomPartListView> self(this);
    IPtr<CustomPart> keep(part);
    IPtr<UBitmap> image = IPtr<UBitmap>::adopt(partView->createSnapshot(true, 1, 1));
    const UPoint hotSpot(point.x - partView->getFrameRect().left, point.y - partView->getFrameRect().top);
    dragged_ = part;
    invalidate();
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(part, this, 0));
    UPoint now;
    if (getMousePosition(now) && !URect(0, 0, getWidth(), getHeight()).pointInside(now))
        controller_->removePart(part);
    pack->startDrag(image, &hotSpot);
    dragged_ = nullptr;
    invalidate();
    return true;
}

bool UCustomPartListView::dragEnter(const UPoint& point, UDragPack* pack)
{
    if (!isOwnDrag(pack))
        return false;
    CustomPartCollection* collection = controller_->getCollection();
    if (collection->indexOfPart(dragged_) < 0) {
        CustomPart* under = customPartOf(findPartViewAt(point));
        if (under && under != dragged_) {
            collection->insertPart(dragged_, collection->indexOfPart(under));
            tellController();
        }
    }
    return true;
}

bool UCustomPartListView::dragOver(const UPoint& point, UDragPack* pack)
{
    if (!isOwnDrag(pack))
        return false;
    CustomPart* under = customPartOf(findPartViewAt(point));
    CustomPartCollection* collection = controller_->getCollection();
    if (under && under != dragged_ && collection->movePart(dragged_, collection->indexOfPart(under)))
        tellController();
    return true;
}

bool UCustomPartListView::dragLeave(const UPoint& point, UDragPack* pack)
{
    if (!isOwnDrag(pack))
        return false;
    // A drop here ends the drag with a leave as well: the part stays then.
    if (pack->getDropResult() == 0 && controller_->removePart(dragged_))
        tellController();
    return true;
}

int32_t UCustomPartListView::drop(const UPoint& point, UDragPack* pack) { return isOwnDrag(pack) ? 1 : 0; }

bool UCustomPartListView::draw(const URect& updateRect)
{
    UView::draw(updateRect);
    UView* partView = findPartView(dragged_);
    UScheme* scheme = getScheme();
    if (!partView || !scheme)
        return true;
    UDrawPort port(this);
    port.setPen(UPen(scheme->getColor(UScheme::kSelect)));
    URect frame = partView->getFrameRect();
    for (int32_t ring = 1; ring <= 3; ++ring) {
        frame.insetUniform(1);
        if (frame.isEmpty())
            break;
        port.frameRect(frame);
    }
    return true;
}

// ---- UCustomPartPalette ----

UCustomPartPalette::UCustomPartPalette(const URect& frame, UCustomPartController* controller)
    : UView(frame, ConstString("CustomPartCollection"))
{
    ICustomPartTemplates* templates = controller->getTemplates();
    std::vector<UImage*> pending;
    for (int32_t i = 0; i < templates->countTemplates(); ++i) {
        IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates->createPart(i));
        IPtr<UBitmap> bitmap = IPtr<UBitmap>::adopt(templates->renderName(part));
        if (!part || !bitmap)
            continue;
        auto* image = new UImage(URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), bitmap);
        image->setObject(ConstString(kCustomPartAttribute), part, kAddReference);
        pending.push_back(image);
    }
    UScheme* scheme = getScheme();
    const int32_t gap = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
    const int32_t width = getWidth();
    int32_t y = 0;
    size_t next = 0;
    while (next < pending.size()) {
        int32_t x = 0;
        int32_t rowHeight = 0;
        const size_t first = next;
        while (next < pending.size()) {
            UImage* image = pending[next];
            const int32_t w = image->getWidth();
            if (x + w > width && next > first)
                break;
            image->setFrame(URect(x, y, x + w, y + image->getHeight()), false);
            x += w + gap;
            rowHeight = std::max(rowHeight, image->getHeight());
            ++next;
        }
        const int32_t shift = (width + gap - x) / 2;
        for (size_t i = first; i < next; ++i) {
            UImage* image = pending[i];
            const URect& at = image->getFrameRect();
            const int32_t down = image->getHeight() < rowHeight ? (rowHeight - image->getHeight()) / 2 : 0;
            image->setFrame(URect(at.left + shift, at.top + down, at.right + shift, at.bottom + down), false);
            addView(image);
        }
        y += gap + rowHeight;
    }
    const URect& own = getFrameRect();
    setFrame(URect(own.left, own.top, own.right, own.top + y), false);
}

bool UCustomPartPalette::mouseDown(const UPoint& point)
{
    UView* child = partChildAt(*this, point);
    CustomPart* part = customPartOf(child);
    if (!part || !dragMayStart())
        return false;
    IPtr<UCustomPartPalette> self(this);
    IPtr<CustomPart> keep(part);
    IPtr<UBitmap> image;
    if (child->isTypeOf("UImage", true) && static_cast<UImage*>(child)->getCurrentBitmap())
        image = static_cast<UImage*>(child)->getCurrentBitmap();
    else
        image = IPtr<UBitmap>::adopt(child->createSnapshot(true, 1, 1));
    const UPoint hotSpot(point.x - child->getFrameRect().left, point.y - child->getFrameRect().top);
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(part, this, 0));
    pack->startDrag(image, &hotSpot);
    invalidate();
    return true;
}

bool UCustomPartPalette::drawContent(const URect& rect)
{
    UDrawPort port(this);
    port.setPen(UPen(UColor(0)));
    port.frameRect(URect(0, 0, getWidth(), getHeight()));
    return true;
}

} // namespace vorn
