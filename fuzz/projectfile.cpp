// Fuzz harness of the binary project file: the RIFF archive "PRVK" with the writer's version
// record, the project document and its window layout, read as the program opens a project and,
// when read, written back.
#include "fuzzinput.h"
#include "project/pprojectfile.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    PProjectFileContents contents;
    String error;
    if (!PProjectFile::read(*stream, ConstString("Vorn"), contents, error))
        return 0;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    PProjectFile::write(*out, *contents.version, *contents.document, error);
    return 0;
}
