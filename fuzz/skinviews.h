// The shared end of the skin harnesses: the view tree of every template built headless.
#pragma once

#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/uview.h"

namespace vorn::fuzz {

// Builds the views of the description's first 32 named templates and lets them go.
inline void buildTemplateViews(UIDescription& description)
{
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    wizard->setDescription(&description);
    FTagNode* templates = description.getRootSection(kTagTemplates);
    for (int32_t i = 0; templates && i < templates->countChildren() && i < 32; ++i) {
        const FString& name = templates->getChild(i)->getName();
        if (name.text8() && *name.text8())
            IPtr<UView>::adopt(wizard->createView(name.text8(), nullptr));
    }
    wizard->setDescription(nullptr);
}

} // namespace vorn::fuzz
