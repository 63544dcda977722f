// Converter: the process-wide registry of object converters that turns dropped or pasted
// objects into texts, paths, bitmaps or objects of any other class.
#pragma once

#include "storage/urlpathconverter.h"

#include <vector>

namespace vorn {

class CmString;
class FPath;
class UBitmap;

// The answer of IObjectConverter::canConvert that ends Converter::canConvert's search.
constexpr tresult kStopAsking = int32_t(0x80004005u);

// Asks its converters in registration order; the first that can convert wins. Entries are never
// removed before the registry goes. GUI thread only; no lock.
class Converter : public CmObject
{
public:
    VORN_DECLARE_TYPE(Converter, CmObject)

    // The process-wide registry, created on first use and released at exit; null once the
    // process shuts down.
    static Converter* instance();

    Converter() = default;
    // Shares the other's converters, each retained again.
    Converter(const Converter& other);
    CmObject* clone() const override { return new Converter(*this); }

    // Retains the converter and appends it; null does nothing.
    void addConverter(IObjectConverter* converter);
    int32_t countConverters() const { return static_cast<int32_t>(converters_.size()); }

    // True at the first converter answering 0; a converter answering kStopAsking ends the search
    // with false.
    bool canConvert(FUnknown* object, const char* className) const;
    // The new object (one reference for the caller) of the first converter whose canConvert
    // answers 0; kStopAsking does not end this search. Null when none can.
    FUnknown* convert(FUnknown* object, const char* className) const;

    // As canConvert to "CmString", "FPath" or "UBitmap", then true when the object already is one.
    bool canGetString(FUnknown* object) const;
    bool canGetPath(FUnknown* object) const;
    bool canGetBitmap(FUnknown* object) const;
    // A converter's new object, else the object itself with a reference added when it is of the
    // class; either way the caller releases it. Null when neither holds.
    CmString* getString(FUnknown* object) const;
    FPath* getPath(FUnknown* object) const;
    UBitmap* getBitmap(FUnknown* object) const;

protected:
    // Releases every converter.
    ~Converter() override = default;

private:
    // The converted object (owned by the caller) when it is of the class, else null with the
    // unfit result released; falls back to the object itself, retained, when it is of the class.
    CmObject* convertOrSelf(FUnknown* object, const char* className) const;

    std::vector<IPtr<IObjectConverter>> converters_;
};

// The start procedure "PPathToUDIBitmapFilter" (priority 50): adds a PPathToUDIBitmapFilter to
// the process-wide converter registry. Always true, so that start-up goes on. Start-up thread.
bool registerPathToBitmapConverter();
// Adds one UrlPathConverter to the registry; later calls do nothing. The start procedure
// "UrlPathConverter" (priority 50) calls it. GUI (start-up) thread.
void registerUrlPathConverter();

} // namespace vorn
