// USkinColor: registration and the look-up order of its colour.
#include "gui/skin/uskincolor.h"

#include "gui/skin/uidescription.h"

namespace vorn {

// Sets the inherited colour from a skin name at construction and on each reload(), so users read
// it as a plain UColor.
USkinColor::USkinColor(const char* name, int32_t standardIndex)
    : colorName(name ? name : ""), fallback(UColor(standardIndex).getRGB())
{
    reload();
}

USkinColor::USkinColor(const char* name, const UColor& fallbackColour)
    : colorName(name ? name : ""), fallback(fallbackColour.getRGB())
{
    reload();
}

// Takes the other's present colour as it is, without reading the skin again.
USkinColor::USkinColor(const USkinColor& other)
    : UColor(other), ISkinDependent(other), colorName(other.colorName), fallback(other.fallback)
{
}

void USkinColor::reload()
{
    const char* name = colorName.text8();
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    UColor found;
    // Assigning through the base changes the colour alone; the name and fallback stay for the next
    // reload.
    if ((description && description->getColor(name, found)) || UColor::fromString(name, found))
        *static_cast<UColor*>(this) = found;
    else
        setRGB(fallback);
}

} // namespace vorn
