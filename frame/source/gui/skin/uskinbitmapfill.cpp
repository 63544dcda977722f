// The skin fill and line bitmaps and the colourized bitmap cache.
#include "gui/skin/uskinbitmapfill.h"

#include "gui/skin/ftagattributes.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uskinbitmap.h"

#include <new>

namespace vorn {

// Resolves colours by name, keeps fill and line bitmaps painted in them and caches recoloured
// bitmap copies. findSkinColor() asks the skin's description first, so a skin entry wins over a
// name that also reads as a colour text, and an empty name goes straight to the default. The fill
// and line bitmaps call it from skinChanged(), which their constructors run as well. The cache
// holds one reference to each source and each variant until clear().
UColor findSkinColor(const ConstString& name, uint32_t defaultColor)
{
    String text(name);
    text.toMultiByte();
    UColor colour;
    UIWizard* wizard = UIWizard::peekGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!text.isEmpty() && description && description->getColor(text.text8(), colour))
        return colour;
    if (!text.isEmpty() && parseColor(text.text8(), colour))
        return colour;
    return UColor(defaultColor);
}

USkinBitmapFill::USkinBitmapFill(const Point& size, const char* colorName, uint32_t defaultColor, float opacity)
    : UBitmapFill(size, UColor(defaultColor), opacity), colorName_(colorName), defaultColor_(defaultColor)
{
    // The base was painted with the default colour; this puts the named one in its place.
    skinChanged();
}

void USkinBitmapFill::skinChanged()
{
    // Refilled even when the colour stays, as the pixels may have been drawn over.
    const UColor colour = findSkinColor(colorName_, defaultColor_);
    const UColor& current = getColor();
    if (colour.red == current.red && colour.green == current.green && colour.blue == current.blue)
        fill(colour);
    else
        setColor(colour);
}

// The int32_t casts select standard colours 0 and 1 by index. Their RGB values are kept as
// defaults, so a name that resolves to nothing gives the same two colours on each skin change.
USkinBitmapLine::USkinBitmapLine(const Point& size, uint64_t pattern, const char* onName, const char* offName,
                                 float onOpacity, float offOpacity)
    : UBitmapLine(size, pattern, UColor(int32_t(0)), UColor(int32_t(1)), onOpacity, offOpacity), onName_(onName),
      onDefault_(UColor(int32_t(0)).getRGB()), offName_(offName), offDefault_(UColor(int32_t(1)).getRGB())
{
    skinChanged();
}

void USkinBitmapLine::skinChanged()
{
    setColors(findSkinColor(onName_, onDefault_), findSkinColor(offName_, offDefault_));
}

UColorizedBitmapCache::~UColorizedBitmapCache()
{
    clear();
}

void UColorizedBitmapCache::clear()
{
    // Pointers handed out by getVariant() lose the cache's reference here, so callers must ask
    // again afterwards.
    for (Source& source : sources_) {
        for (Variant& variant : source.variants)
            variant.bitmap->release();
        source.bitmap->release();
    }
    sources_.clear();
}

UDIBitmap* UColorizedBitmapCache::getVariant(UBitmap* bitmap, const UColor& colour)
{
    if (!bitmap)
        return nullptr;
    Source* source = nullptr;
    for (Source& entry : sources_) {
        // An equal bitmap shares the entry of the first one seen, and so its variants.
        if (entry.bitmap == bitmap || entry.bitmap->isEqual(bitmap)) {
            source = &entry;
            break;
        }
    }
    if (source) {
        for (Variant& variant : source->variants) {
            // Alpha is not compared: two colours that differ only in alpha get the same variant.
            if (variant.key.red == colour.red && variant.key.green == colour.green && variant.key.blue == colour.blue)
                return variant.bitmap;
        }
    } else {
        // The reference keeps the source alive, so its address cannot pass to another bitmap and
        // match this entry by mistake.
        bitmap->addRef();
        sources_.push_back(Source{bitmap, {}});
        // Taken after push_back(), which may move the elements.
        source = &sources_.back();
    }
    UBitmap* resolved = bitmap->isTypeOf("USkinBitmap") ? static_cast<USkinBitmap*>(bitmap)->resolveBitmap() : bitmap;
    if (!resolved || !resolved->isTypeOf("UDIBitmap"))
        return nullptr;
    auto* copy = static_cast<UDIBitmap*>(static_cast<UDIBitmap*>(resolved)->clone());
    if (!copy)
        return nullptr;
    if (copy->getBitsPerPixel() == 32)
        copy->tint(colour);
    // The creation reference goes to the cache; the caller gets the pointer without one of its
    // own.
    source->variants.push_back(Variant{colour, copy});
    return copy;
}

} // namespace vorn
