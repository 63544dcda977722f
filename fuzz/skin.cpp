// Fuzz harness of skin descriptions: the description parsed and resolved, checked as a loaded skin
// is (unknown elements, dangling bitmaps, template cycles), written back as XML, and the view tree
// of every template built headless.
#include "fuzzinput.h"
#include "skinviews.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uskinvalidator.h"
#include "storage/fxmlwriter.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UIDescriptionParser parser(data, int32_t(size));
    parser.parseDescription();
    auto description = IPtr<UIDescription>::adopt(parser.takeDescription(true));
    if (!description)
        return 0;
    UIDescription::LoadFailure failure;
    USkinValidator::check(*description, failure);
    {
        auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        auto writer = IPtr<FXmlWriter>::adopt(new FXmlWriter(out));
        description->writeXml(*writer, nullptr);
    }
    fuzz::buildTemplateViews(*description);
    return 0;
}
