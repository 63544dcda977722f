// Fuzz harness of the binary record of a project root in binary project files: the root with its
// tracks, virtual groups, working folder, pool, marker, tempo and signature tracks, automatic
// fades and identifier table, read as the root object of an object archive and, when read,
// written back.
#include "engine/mroot.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    CmObject* object = nullptr;
    {
        CmObjectArchive reader(*stream, false);
        object = reader.readObject("MRoot");
    }
    if (!object)
        return 0;
    auto root = IPtr<MRoot>::adopt(static_cast<MRoot*>(static_cast<MGroupEvent*>(object)));
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    writer.writeObject(static_cast<MGroupEvent*>(root.get()));
    return 0;
}
