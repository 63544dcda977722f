// Fuzz harness of skin descriptions: the description parsed and resolved, written back as XML,
// and the view tree of every template built headless.
#include "fuzzinput.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/uview.h"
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
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    wizard->setDescription(description);
    FTagNode* templates = description->getRootSection(kTagTemplates);
    for (int32_t i = 0; templates && i < templates->countChildren() && i < 32; ++i) {
        const FString& name = templates->getChild(i)->getName();
        if (name.text8() && *name.text8())
            IPtr<UView>::adopt(wizard->createView(name.text8(), nullptr));
    }
    wizard->setDescription(nullptr);
    return 0;
}
