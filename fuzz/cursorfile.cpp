// Fuzz harness of the Windows cursor file reader.
#include "fuzzinput.h"
#include "gui/app/ucursor.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    stream->setFileType(UCursor::cursorFileType());
    auto cursor = IPtr<UCursor>::adopt(UCursor::readCursorFile(*stream));
    return 0;
}
