// Fuzz harness of the binary forms that objects read from archives by themselves: the first
// byte chooses a window layout, a window state, a polygon or a key assignment, which reads the
// rest through an object archive and, when it could, writes itself back.
#include "fuzzinput.h"
#include "gui/graphics/upolygon.h"
#include "gui/menus/gkeycommand.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowlayout.h"
#include "storage/cmobjectarchive.h"

using namespace vorn;

namespace {

IPtr<CmObject> objectOfForm(uint8_t form)
{
    switch (form % 4) {
    case 0: return IPtr<CmObject>::adopt(new UWindowLayout);
    case 1: return IPtr<CmObject>::adopt(new UWindowState);
    case 2: return IPtr<CmObject>::adopt(new UPolygon);
    default: return IPtr<CmObject>::adopt(new GKeyCommand);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    IPtr<CmObject> object = objectOfForm(data[0]);
    IPtr<FMemoryStream> stream = fuzz::streamOf(data + 1, size - 1);
    CmObjectArchive reader(*stream, false);
    if (!object->readBinary(reader))
        return 0;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    object->writeBinary(writer);
    return 0;
}
