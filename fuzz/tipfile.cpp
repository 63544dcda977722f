// Fuzz harness of the extended tool-tip file ("tipex.xml"): its entries read into a handler of
// their own, and a few looked up by id.
#include "fuzzinput.h"
#include "gui/app/utooltiphandler.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    auto handler = IPtr<UToolTipHandler>::adopt(new UToolTipHandler);
    String error;
    if (handler->readItems(data, int32_t(size), error))
        for (const char* id : {"Transport/Start", "a", ""})
            handler->findItem(ConstString(id));
    return 0;
}
