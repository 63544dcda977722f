// The data converter: the source's forms passed on, the missing ones made by the registry.
#include "gui/os/win/udataconverter.h"

#include "collect/cmstring.h"
#include "gui/dialogs/converter.h"
#include "gui/graphics/ubitmap.h"
#include "storage/fpath.h"

#include <new>

namespace vorn {

namespace {

// The registry's new object of class "CmObject" made from the object, else the object itself;
// either way one reference for the caller.
IPtr<CmObject> convertedOrSelf(Converter& registry, CmObject* object)
{
    // The registry's result comes with a reference. It is adopted when it is a CmObject and
    // released when not, and the original object is used instead.
    if (FUnknown* made = registry.convert(object, "CmObject")) {
        if (CmObject* result = toCmObject(made))
            return IPtr<CmObject>::adopt(result);
        made->release();
    }
    // Built without adopt, so this adds a reference and the caller's own stays untouched.
    return IPtr<CmObject>(object);
}

} // namespace

// The source may be null; each query then answers false, 0 or null. A nonzero sourceObjectsOnly
// stops files, text and bitmap from being turned into objects.
UDataConverter::UDataConverter(IDataSource* source, int32_t sourceObjectsOnly)
    : source_(source), sourceObjectsOnly_(sourceObjectsOnly)
{
}

// The copy shares the source and the converted objects and takes the flags along, so a form
// already converted is not converted again.
UDataConverter::UDataConverter(const UDataConverter& other)
    : CmObject(other),
      IDataSource(),
      source_(other.source_),
      sourceObjectsOnly_(other.sourceObjectsOnly_),
      convertedObjects_(other.convertedObjects_),
      convertedPaths_(other.convertedPaths_),
      convertedText_(other.convertedText_),
      convertedBitmap_(other.convertedBitmap_),
      objectsConverted_(other.objectsConverted_),
      pathsConverted_(other.pathsConverted_),
      textConverted_(other.textConverted_),
      bitmapConverted_(other.bitmapConverted_)
{
}

UDataConverter::~UDataConverter() = default;

tresult UDataConverter::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IDataSource>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool UDataConverter::hasObjects()
{
    if (!source_)
        return false;
    if (source_->hasObjects())
        return true;
    // Before the conversion this is a forecast from the forms the source has; afterwards the list
    // decides. With sourceObjectsOnly set the conversion never runs, so the answer stays false.
    if (!objectsConverted_)
        return sourceObjectsOnly_ == 0 && (source_->hasFiles() || source_->hasText() || source_->hasBitmap());
    return !convertedObjects_.empty();
}

int32_t UDataConverter::countObjects()
{
    if (!source_)
        return 0;
    if (source_->hasObjects())
        return source_->countObjects();
    // Converts on the first call only. Without a registry the flag stays unset, so a later call
    // tries again.
    if (Converter* registry = Converter::instance(); registry && !objectsConverted_)
        convertObjects(*registry);
    return static_cast<int32_t>(convertedObjects_.size());
}

CmObject* UDataConverter::getObject(int32_t index)
{
    if (!source_)
        return nullptr;
    if (source_->hasObjects())
        return source_->getObject(index);
    // countObjects runs first because it fills the list that is indexed next. With two converted
    // objects, 0 and 1 are valid, while -1 and 2 give null. The converter keeps the reference.
    const int32_t count = countObjects();
    return index >= 0 && index < count ? convertedObjects_[size_t(index)].get() : nullptr;
}

bool UDataConverter::hasText()
{
    if (!source_)
        return false;
    if (source_->hasText())
        return true;
    if (textConverted_)
        return convertedText_ != nullptr;
    Converter* registry = Converter::instance();
    if (!registry)
        return false;
    // Only asks whether a conversion is possible and makes nothing. If getText then fails to
    // convert, the answer changes from true to false.
    if (registry->canGetString(source_.get()))
        return true;
    const int32_t count = source_->countObjects();
    for (int32_t i = 0; i < count; ++i) {
        if (registry->canGetString(source_->getObject(i)))
            return true;
    }
    return false;
}

bool UDataConverter::getText(String& text)
{
    if (!source_)
        return false;
    if (source_->hasText())
        return source_->getText(text);
    if (Converter* registry = Converter::instance(); registry && !textConverted_)
        convertText(*registry);
    if (!convertedText_)
        return false;
    // Appends as the source's own getText does; what the caller already has in text stays, also
    // when the method returns false above.
    text.append(*convertedText_);
    return true;
}

bool UDataConverter::hasFiles()
{
    if (!source_)
        return false;
    if (source_->hasFiles())
        return true;
    // Once the conversion ran, its result counts, even if the registry still calls an object
    // convertible.
    if (pathsConverted_)
        return !convertedPaths_.empty();
    Converter* registry = Converter::instance();
    if (!registry)
        return false;
    const int32_t count = source_->countObjects();
    for (int32_t i = 0; i < count; ++i) {
        if (registry->canGetPath(source_->getObject(i)))
            return true;
    }
    return false;
}

int32_t UDataConverter::countFiles()
{
    if (!source_)
        return 0;
    if (source_->hasFiles())
        return source_->countFiles();
    if (Converter* registry = Converter::instance(); registry && !pathsConverted_)
        convertFiles(*registry);
    return static_cast<int32_t>(convertedPaths_.size());
}

FPath* UDataConverter::getFile(int32_t index)
{
    if (!source_)
        return nullptr;
    if (source_->hasFiles())
        return source_->getFile(index);
    const int32_t count = countFiles();
    FPath* path = index >= 0 && index < count ? convertedPaths_[size_t(index)].get() : nullptr;
    // The entry is checked again for its type, so null is possible even for an index below
    // countFiles.
    return path && path->isTypeOf("FPath", true) ? path : nullptr;
}

bool UDataConverter::hasBitmap()
{
    if (!source_)
        return false;
    if (source_->hasBitmap())
        return true;
    if (bitmapConverted_)
        return convertedBitmap_ != nullptr;
    Converter* registry = Converter::instance();
    if (!registry)
        return false;
    // Looks at objects and then files, the order in which convertBitmap tries them.
    const int32_t objects = source_->countObjects();
    for (int32_t i = 0; i < objects; ++i) {
        if (registry->canGetBitmap(source_->getObject(i)))
            return true;
    }
    const int32_t files = source_->countFiles();
    for (int32_t i = 0; i < files; ++i) {
        if (registry->canGetBitmap(static_cast<CmObject*>(source_->getFile(i))))
            return true;
    }
    return false;
}

UBitmap* UDataConverter::getBitmap()
{
    if (!source_)
        return nullptr;
    if (source_->hasBitmap())
        return source_->getBitmap();
    if (Converter* registry = Converter::instance(); registry && !bitmapConverted_)
        convertBitmap(*registry);
    return convertedBitmap_.get();
}

void UDataConverter::convertText(Converter& registry)
{
    // Set before the attempt, so a failed conversion is remembered and not repeated at each call.
    textConverted_ = true;
    // The source as a whole comes first. If the registry accepts it but returns nothing, the
    // single objects still get their turn.
    if (registry.canGetString(source_.get())) {
        convertedText_ = IPtr<CmString>::adopt(registry.getString(source_.get()));
        if (convertedText_)
            return;
    }
    const int32_t count = source_->countObjects();
    // Ends at the first object that yields a text; the texts of several objects are not joined.
    for (int32_t i = 0; i < count && !convertedText_; ++i) {
        CmObject* object = source_->getObject(i);
        if (registry.canGetString(object))
            convertedText_ = IPtr<CmString>::adopt(registry.getString(object));
    }
}

void UDataConverter::convertFiles(Converter& registry)
{
    pathsConverted_ = true;
    const int32_t count = source_->countObjects();
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = source_->getObject(i);
        // Objects without a path are skipped, so a file index need not match the object's index:
        // with only objects 0 and 2 convertible, file 1 comes from object 2.
        if (!registry.canGetPath(object))
            continue;
        IPtr<FPath> path = IPtr<FPath>::adopt(registry.getPath(object));
        // Growing the list may throw. The paths gathered so far then stay, and the one at hand is
        // released by its IPtr.
        try {
            if (path)
                convertedPaths_.push_back(std::move(path));
        } catch (...) {
            return;
        }
    }
}

void UDataConverter::convertBitmap(Converter& registry)
{
    bitmapConverted_ = true;
    const int32_t objects = source_->countObjects();
    for (int32_t i = 0; i < objects && !convertedBitmap_; ++i) {
        CmObject* object = source_->getObject(i);
        if (registry.canGetBitmap(object))
            convertedBitmap_ = IPtr<UBitmap>::adopt(registry.getBitmap(object));
    }
    const int32_t files = source_->countFiles();
    // Files are tried only while no object has given a bitmap; the first success ends either loop.
    for (int32_t i = 0; i < files && !convertedBitmap_; ++i) {
        CmObject* path = source_->getFile(i);
        if (registry.canGetBitmap(path))
            convertedBitmap_ = IPtr<UBitmap>::adopt(registry.getBitmap(path));
    }
}

void UDataConverter::convertObjects(Converter& registry)
{
    // Returns before the flag is set, so hasObjects keeps taking its unconverted branch, which is
    // false in this mode.
    if (sourceObjectsOnly_ != 0)
        return;
    objectsConverted_ = true;
    try {
        // The order fixes the indexes getObject uses: files, then text, then bitmap. Two files
        // with a text and a bitmap become objects 0, 1, 2 and 3.
        const int32_t files = source_->countFiles();
        for (int32_t i = 0; i < files; ++i) {
            if (FPath* path = source_->getFile(i))
                convertedObjects_.push_back(convertedOrSelf(registry, path));
        }
        String text;
        if (source_->getText(text)) {
            // The list gets its own reference from convertedOrSelf, so this string goes at the end
            // of the block unless it was itself put in the list.
            IPtr<CmString> string = IPtr<CmString>::adopt(new CmString(text));
            convertedObjects_.push_back(convertedOrSelf(registry, string.get()));
        }
        // The bitmap enters as it is, without the registry. The IPtr adds a reference, as the
        // source keeps its own.
        if (UBitmap* bitmap = source_->getBitmap())
            convertedObjects_.push_back(IPtr<CmObject>(bitmap));
    } catch (...) {
        // Out of memory: what was converted so far stays.
    }
}

} // namespace vorn
