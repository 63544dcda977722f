// Fuzz harness of the compact object archive: objects of any registered class read and written
// back.
#include "archivereplay.h"
#include "collect/cmcompactarchive.h"
#include "fuzzinput.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmCompactObjectArchive reader(*stream, CmStreamContext::kReading);
    CmCompactObjectArchive writer(*out, CmStreamContext::kWriting);
    fuzz::replayObjects(reader, *stream, writer);
    return 0;
}
