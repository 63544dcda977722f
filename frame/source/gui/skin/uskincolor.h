// USkinColor, a colour that stands for a named colour of the current skin and follows it.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/uiwizard.h"

#include <cstdint>

namespace vorn {

// Registered with the global wizard while it lives and re-read on every skin change. It answers
// the class name "UColor". GUI thread only.
class USkinColor : public UColor, public ISkinDependent
{
public:
    // The fallback is standard colour standardIndex (0 to 32, not checked).
    USkinColor(const char* name, int32_t standardIndex);
    USkinColor(const char* name, const UColor& fallbackColour);
    USkinColor(const USkinColor& other);
    ~USkinColor() override = default;

    CmObject* clone() const override { return new USkinColor(*this); }

    // The skin's colour of the name, else the name read as a colour text, else the fallback.
    void reload();
    void skinChanged() override { reload(); }

    const FString& getColorName() const { return colorName; }
    uint32_t getFallback() const { return fallback; }

private:
    FString colorName;
    uint32_t fallback = 0; // 0x00RRGGBB
};

} // namespace vorn
