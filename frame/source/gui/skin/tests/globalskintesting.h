// A test helper that puts a skin description parsed from text on the global wizard for its
// lifetime and gives the wizard its previous description back afterwards.
#pragma once

#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {

class GlobalSkin
{
public:
    // Parses the description; installed() tells whether it took the wizard's place.
    explicit GlobalSkin(const char* xml)
    {
        UIWizard* wizard = UIWizard::getGlobal();
        if (!wizard)
            return;
        previous_ = wizard->getDescription();
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(xml, int32_t(std::strlen(xml)));
        if (!parser.parseDescription())
            return;
        UIDescription* description = parser.takeDescription(true);
        if (!description)
            return;
        wizard->setDescription(description);
        description->release();
        installed_ = true;
    }
    ~GlobalSkin()
    {
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(previous_);
        if (previous_)
            previous_->release();
    }
    GlobalSkin(const GlobalSkin&) = delete;
    GlobalSkin& operator=(const GlobalSkin&) = delete;

    bool installed() const { return installed_; }

private:
    UIDescription* previous_ = nullptr;
    bool installed_ = false;
};

} // namespace vorn
