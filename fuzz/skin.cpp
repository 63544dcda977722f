// Fuzz harness of skin descriptions: the description parsed and resolved, written back as XML,
// and the view tree of every template built headless.
#include "fuzzinput.h"
#include "skinviews.h"
#include "gui/skin/uidescriptionparser.h"
#include "storage/fxmlwriter.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UIDescriptionParser parser(data, int32_t(size));
    parser.parseDescription();
    auto description = IPtr<UIDescription>::adopt(parser.takeDescription(true));
    if (!description)
        return 0;
    {
        auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(out));
        description->writeXml(*writer, nullptr);
    }
    fuzz::buildTemplateViews(*description);
    return 0;
}
