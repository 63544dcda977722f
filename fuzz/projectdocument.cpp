// Fuzz harness of project documents: a project read from its attribute document, written back
// when it could be read.
#include "fuzzinput.h"
#include "engine/mroot.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    String error;
    auto project = IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
    if (!project)
        return 0;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    project->writeDocument(*out);
    return 0;
}
