// QvMedia::IMedium, what the media browser asks of a medium: its attribute set.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class IAttributes;

namespace QvMedia {

// GUI thread.
class IMedium : public FUnknown
{
public:
    static const FUID& iid();

    // The medium's attributes, no reference added; null when it has none.
    virtual IAttributes* getAttributes() = 0;
    // Writes attribute changes back into the medium's file; false when it cannot.
    virtual bool storeAttributes() = 0;
    virtual bool testAttribute(const char* text, int32_t value) = 0;
    // The medium's file exists.
    virtual bool isAvailable() = 0;
};

} // namespace QvMedia
} // namespace vorn
