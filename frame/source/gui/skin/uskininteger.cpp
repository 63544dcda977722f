// USkinInteger: reading the metric from the global wizard's skin description.
#include "gui/skin/uskininteger.h"

#include "gui/skin/uidescription.h"

namespace vorn {

USkinInteger::USkinInteger(const char* name, int32_t defaultValue)
    : name_(name ? name : ""), value_(defaultValue), defaultValue_(defaultValue)
{
    skinChanged();
}

void USkinInteger::skinChanged()
{
    value_ = defaultValue_;
    UIWizard* wizard = UIWizard::getGlobal();
    if (UIDescription* description = wizard ? wizard->getDescription() : nullptr)
        description->getInteger(name_.text8(), value_);
}

} // namespace vorn
