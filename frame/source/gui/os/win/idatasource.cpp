// The identifiers of IDataSource and IClipboard.
#include "gui/os/win/idatasource.h"

namespace vorn {

const FUID& IDataSource::iid()
{
    static const FUID id = [] {
        FUID generated;
        generated.generate();
        return generated;
    }();
    return id;
}

const FUID& IClipboard::iid()
{
    static const FUID id = FUID::fromInts(0xB02CEF0B, 0x81D14D14, 0x8A4E7B5A, 0x5D0B3A3F);
    return id;
}

} // namespace vorn
