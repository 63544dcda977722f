// Fuzz harness of compiled skins, the cache files of loaded descriptions: the records read
// through the block reader the cache file is read with (element by element, with their
// pictures), written back, and the views of every template built headless.
#include "fuzzinput.h"
#include "skinviews.h"
#include "gui/skin/ucompiledskin.h"
#include "storage/fpath.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    FPath where(ConstString("fuzz.xml"), kFile);
    auto description = IPtr<UIDescription>::adopt(readCompiledSkinFrom(*stream, false, where, nullptr));
    if (!description)
        return 0;
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    writeCompiledSkin(*out, *description);
    fuzz::buildTemplateViews(*description);
    return 0;
}
