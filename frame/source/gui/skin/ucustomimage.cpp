// The custom image with its remembered picture file, and the image scaler it draws through.
#include "gui/skin/ucustomimage.h"

#include "gui/graphics/udibitmap.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/udatapackage.h"
#include "gui/view/udragpack.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"

#include <new>

namespace vorn {

namespace {

constexpr const char* kPathKey = "Path";
// Style bit that draws the picture stretched to the view's size; without it the picture keeps its
// own size.
constexpr int32_t kScaleBit = 0x1;
// The depth the dropped picture is read for.
constexpr int32_t kPictureDepth = 24;

// Works on a copy, because the conversion to wide text changes the string. An empty part adds
// nothing, not even the backslash.
void appendPart(std::u16string& key, const String& part)
{
    String wide(part);
    wide.toWideString();
    if (wide.isEmpty() || !wide.text16())
        return;
    key += u'\\';
    key += wide.text16();
}

} // namespace

// ---- UImageScaler

UImageScaler::UImageScaler(UBitmap* source) : source_(source)
{
    if (source_) {
        source_->addRef();
        size_ = UPoint(source_->getWidth(), source_->getHeight());
    }
}

UImageScaler::~UImageScaler()
{
    // scaled_ may be the source itself. It then holds a reference of its own, so both releases are
    // needed.
    if (scaled_)
        scaled_->release();
    if (source_)
        source_->release();
}

void UImageScaler::setSize(const UPoint& size)
{
    // Remembered even when no scaled bitmap can be made, because setSource builds the next one for
    // this size.
    size_ = size;
    // Makes repeated calls from drawing cheap. The test looks at the size only, so whoever changes
    // the source must drop scaled_ first, as setSource does.
    if (scaled_ && scaled_->getWidth() == size.x && scaled_->getHeight() == size.y)
        return;
    if (scaled_) {
        scaled_->release();
        scaled_ = nullptr;
    }
    if (!source_ || size.x <= 0 || size.y <= 0)
        return;
    // At the source's own size no copy is made; scaled_ shares the source with a second reference.
    if (source_->getWidth() == size.x && source_->getHeight() == size.y) {
        scaled_ = source_;
        scaled_->addRef();
        return;
    }
    // 32 bits: the drawing layer draws into 32-bit bitmaps only (ARGB surfaces).
    auto* copy = new (std::nothrow) UDIBitmap(Point(size.x, size.y), 32);
    // Without memory scaled_ stays null and the source is kept, so a later call can try again.
    if (!copy)
        return;
    copy->copyFromBitmap(source_, Rect(0, 0, source_->getWidth(), source_->getHeight()), Rect(0, 0, size.x, size.y),
                         UDrawDevice::kTransferCopy);
    scaled_ = copy;
}

void UImageScaler::setSource(UBitmap* source)
{
    if (scaled_) {
        scaled_->release();
        scaled_ = nullptr;
    }
    // The new reference is taken before the old one is released, so passing the current source
    // again does not destroy it in between.
    if (source)
        source->addRef();
    if (source_)
        source_->release();
    source_ = source;
    setSize(size_);
}

// ---- UCustomImage

UCustomImage::UCustomImage(const URect& frame, UBitmap* bitmap, int32_t style, const char16_t* key)
    : UImage(frame, bitmap), key_(key ? key : u""), style_(style), scaler_(new UImageScaler(bitmap))
{
}

UCustomImage::UCustomImage(const UCustomImage& other)
    : UImage(other), key_(other.key_), style_(other.style_), customPath_(other.customPath_), scaler_(other.scaler_)
{
    // The copy shares the path and the scaler with the original, each with one more reference. A
    // picture loaded through one is therefore drawn by both, while customPath_ changes only in the
    // one that loaded it.
    if (customPath_)
        customPath_->addRef();
    scaler_->addRef();
}

UCustomImage::~UCustomImage()
{
    scaler_->release();
    if (customPath_)
        customPath_->release();
}

// In a skin named "Dark" and a base view named "Main" the key becomes UCustomImage\Dark\Main. A
// name that cannot be found is left out, and the fixed first part keeps the key from being empty.
void UCustomImage::buildKey()
{
    std::u16string key = u"UCustomImage";
    UIWizard* wizard = UIWizard::getGlobal();
    if (UIDescription* description = wizard ? wizard->getDescription() : nullptr) {
        String skinName;
        if (description->getInfo("Skin-Name", skinName))
            appendPart(key, skinName);
    }
    if (UView* base = findAncestorOfClass("UBaseView"))
        appendPart(key, String(base->getName()));
    key_ = String(key.c_str());
}

bool UCustomImage::loadCustomImage(FPath& path)
{
    // The new picture is read completely before anything is changed, so a file that cannot be read
    // leaves the old picture and path in place.
    IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(&path, kPictureDepth));
    if (!picture || !picture->hasPixels())
        return false;
    scaler_->setSource(picture.get());
    // Taken before the old path is released, since both may be the same object.
    path.addRef();
    if (customPath_)
        customPath_->release();
    customPath_ = &path;
    return true;
}

namespace {

// The first dragged file that an image filter reads; no reference for the caller.
FPath* firstImageFile(UDragPack* pack)
{
    IDataPackage* objects = pack ? pack->getObjects() : nullptr;
    if (!objects || !objects->hasFiles())
        return nullptr;
    // Files that no filter accepts are skipped, so a mixed selection still works when it holds one
    // image.
    for (int32_t i = 0; i < objects->countFiles(); ++i)
        if (FPath* path = objects->getFile(i); path && canImportImage(*path))
            return path;
    return nullptr;
}

} // namespace

bool UCustomImage::isDropBlocked(const UPoint& point) const
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    // The point is converted in a copy, because findViewAt is asked in the window's coordinates.
    UPoint at = point;
    localToWindow(at);
    UView* top = window->findViewAt(at, true, nullptr);
    // Another view lying on top at this point blocks the drop, unless it is an image or a frame.
    // Without a window nothing is blocked.
    return top && top != this && !top->isTypeOf("UImage", true) && !top->isTypeOf("UFrame", true);
}

bool UCustomImage::dragEnter(const UPoint& point, UDragPack* pack)
{
    return !isDropBlocked(point) && firstImageFile(pack);
}

// Only the position is judged again while dragging; the files were looked at in dragEnter.
bool UCustomImage::dragOver(const UPoint& point, UDragPack*) { return !isDropBlocked(point); }

int32_t UCustomImage::drop(const UPoint&, UDragPack* pack)
{
    FPath* path = firstImageFile(pack);
    if (!path)
        return 0;
    if (loadCustomImage(*path))
        invalidate();
    return 2;
}

bool UCustomImage::attached(UView* parent)
{
    // The base class goes first, because buildKey searches the ancestors for the base view. A key
    // given to the constructor is kept as it is.
    const bool done = UImage::attached(parent);
    if (key_.isEmpty())
        buildKey();
    String section(key_);
    // Converted to UTF-8 (65001) here and in removed; both must agree, or the stored path would
    // not be found again.
    section.toMultiByte(65001);
    CmObject* stored = section.text8()
                           ? FDefaultPool::instance().getObject(section.text8(), kPathKey, "FNPath", 0)
                           : nullptr;
    if (stored)
        loadCustomImage(*static_cast<FNPath*>(stored));
    return done;
}

bool UCustomImage::removed(UView* parent)
{
    // Only an FNPath is stored, since it is copied as one here and asked for as one in attached.
    // Without a custom picture the pool is left untouched.
    if (customPath_ && !key_.isEmpty() && customPath_->isTypeOf("FNPath", true)) {
        String section(key_);
        section.toMultiByte(65001);
        if (section.text8())
            FDefaultPool::instance().setObject(section.text8(), kPathKey,
                                               new FNPath(*static_cast<FNPath*>(customPath_)), 0);
    }
    return UImage::removed(parent);
}

void UCustomImage::drawBitmap(UDrawPort& port, const Rect& area, const Rect& update)
{
    if (style_ & kScaleBit) {
        // Runs at every draw, so the picture follows a resized view; an unchanged size returns at
        // once with the bitmap already made.
        scaler_->setSize(UPoint(getWidth(), getHeight()));
        drawBitmapClipped(port, scaler_->getScaled(), update);
        return;
    }
    drawBitmapClipped(port, scaler_->getSource(), update);
}

} // namespace vorn
