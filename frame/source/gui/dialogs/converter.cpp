// The object-converter registry.
#include "gui/dialogs/converter.h"

#include "base/onetimeprocedure.h"
#include "collect/cmstring.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "storage/fpath.h"

#include <new>

namespace vorn {

namespace {

// Keeps one process-wide list of converters and uses it to turn an object into one of a wanted
// class. The canGet methods and the getters for strings, paths and bitmaps ask the list first and
// then consider the object itself. Two start procedures at the end fill the registry with its
// first converters. The registry lives in a plain pointer whose address goes to the singleton
// list, so that it can be released at exit.
CmObject* gConverter = nullptr;
bool gConverterRegistered = false;

// The object's framework object when its class or one of its bases is the name, else null.
CmObject* asClass(FUnknown* object, const char* className)
{
    CmObject* cm = toCmObject(object);
    return cm && cm->isTypeOf(className, true) ? cm : nullptr;
}

} // namespace

Converter* Converter::instance()
{
    // No registry is made during shutdown, so callers must be ready for null. The separate flag
    // keeps the pointer's address from being listed twice if the registry is ever made again.
    if (!gConverter && !isShuttingDown()) {
        gConverter = new (std::nothrow) Converter;
        if (gConverter && !gConverterRegistered) {
            gConverterRegistered = true;
            addSingleton(&gConverter);
        }
    }
    return static_cast<Converter*>(gConverter);
}

Converter::Converter(const Converter& other) : CmObject(other), converters_(other.converters_) {}

void Converter::addConverter(IObjectConverter* converter)
{
    if (!converter)
        return;
    try {
        // Room grows in steps of at least ten: the first converter reserves 10 entries, the
        // eleventh 20. Both the reservation and the append can throw, so both stand inside the try
        // block.
        if (converters_.size() == converters_.capacity())
            converters_.reserve(converters_.size() + 10);
        converters_.emplace_back(converter);
    } catch (...) {
        // Out of memory: the converter stays unregistered, as if never offered.
    }
}

bool Converter::canConvert(FUnknown* object, const char* className) const
{
    for (const IPtr<IObjectConverter>& converter : converters_) {
        const tresult answer = converter->canConvert(object, className);
        if (answer == kResultOk)
            return true;
        if (answer == kStopAsking)
            return false;
    }
    return false;
}

FUnknown* Converter::convert(FUnknown* object, const char* className) const
{
    for (const IPtr<IObjectConverter>& converter : converters_) {
        // If the first converter declines, the second answers kStopAsking and the third answers 0,
        // canConvert says false while this loop still uses the third. The first converter that
        // accepts settles the matter: a null from its convert is returned, and later ones are not
        // asked.
        if (converter->canConvert(object, className) == kResultOk)
            return converter->convert(object, className);
    }
    return nullptr;
}

bool Converter::canGetString(FUnknown* object) const
{
    // The class test also runs after kStopAsking, so an object that already is a CmString passes
    // even when a converter ended the search.
    return canConvert(object, "CmString") || asClass(object, "CmString");
}

bool Converter::canGetPath(FUnknown* object) const
{
    return canConvert(object, "FPath") || asClass(object, "FPath");
}

bool Converter::canGetBitmap(FUnknown* object) const
{
    return canConvert(object, "UBitmap") || asClass(object, "UBitmap");
}

CmString* Converter::getString(FUnknown* object) const
{
    // The static cast relies on convertOrSelf returning only null or an object that passed the
    // test for this very class name.
    return static_cast<CmString*>(convertOrSelf(object, "CmString"));
}

FPath* Converter::getPath(FUnknown* object) const
{
    return static_cast<FPath*>(convertOrSelf(object, "FPath"));
}

UBitmap* Converter::getBitmap(FUnknown* object) const
{
    return static_cast<UBitmap*>(convertOrSelf(object, "UBitmap"));
}

CmObject* Converter::convertOrSelf(FUnknown* object, const char* className) const
{
    // convert returns an owned reference, which passes to the caller on success. After an unfit
    // result the original object still gets its chance below.
    if (FUnknown* made = convert(object, className)) {
        if (CmObject* result = asClass(made, className))
            return result;
        // A converter that answered another class must not hand the caller a wrong type.
        made->release();
    }
    CmObject* self = asClass(object, className);
    // The added reference makes both outcomes alike: the caller releases the result without
    // knowing whether it is new or the original.
    if (self)
        self->addRef();
    return self;
}

bool registerPathToBitmapConverter()
{
    Converter* registry = Converter::instance();
    // The smart pointer takes over the reference from new, and the registry adds its own. When the
    // local pointer goes, the registry's reference keeps the converter alive.
    IPtr<PPathToUDIBitmapFilter> converter =
        IPtr<PPathToUDIBitmapFilter>::adopt(new (std::nothrow) PPathToUDIBitmapFilter);
    if (registry && converter)
        registry->addConverter(converter.get());
    return true;
}

void registerUrlPathConverter()
{
    static bool registered = false;
    // Once registered, the registry is not even asked for, so a late call cannot create it.
    Converter* registry = registered ? nullptr : Converter::instance();
    if (!registry)
        return;
    IPtr<UrlPathConverter> converter = IPtr<UrlPathConverter>::adopt(new (std::nothrow) UrlPathConverter);
    if (!converter)
        return;
    // The flag is set only after the registry and the converter both exist, so a call that failed
    // earlier can be repeated.
    registered = true;
    registry->addConverter(converter.get());
}

namespace {

// Start-up registers the URL converter once the registry can be made; start-up goes on either
// way.
bool registerUrlPathConverterAtStartUp()
{
    registerUrlPathConverter();
    return true;
}

// Neither procedure needs the other to run first: each adds its own converter, and whichever comes
// first creates the registry.
const OneTimeProcedure gInitPathToBitmap(true, &registerPathToBitmapConverter, "PPathToUDIBitmapFilter", 50);
const OneTimeProcedure gInitUrlPathConverter(true, &registerUrlPathConverterAtStartUp, "UrlPathConverter", 50);

} // namespace

} // namespace vorn
