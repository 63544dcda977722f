// Fuzz harness of the binary object archive: objects of any registered class read and written
// back.
#include "archivereplay.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive reader(*stream, false);
    CmObjectArchive writer(*out, true);
    fuzz::replayObjects(reader, *stream, writer);
    return 0;
}
