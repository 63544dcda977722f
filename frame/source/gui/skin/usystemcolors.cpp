// The system colour and metric table of the desktop look.
#include "gui/skin/usystemcolors.h"

namespace vorn {

namespace {

constexpr uint32_t bgr(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

struct SystemColorEntry
{
    int32_t index;
    uint32_t value;
};

constexpr SystemColorEntry kColors[] = {
    {kSysColorMenu, bgr(240, 240, 240)},
    {kSysColorWindow, bgr(255, 255, 255)},
    {kSysColorWindowFrame, bgr(100, 100, 100)},
    {kSysColorWindowText, bgr(0, 0, 0)},
    {kSysColorHighlight, bgr(0, 120, 215)},
    {kSysColorHighlightText, bgr(255, 255, 255)},
    {kSysColorButtonFace, bgr(240, 240, 240)},
    {kSysColorButtonShadow, bgr(160, 160, 160)},
    {kSysColorGrayText, bgr(109, 109, 109)},
    {kSysColorButtonText, bgr(0, 0, 0)},
    {kSysColorButtonHighlight, bgr(255, 255, 255)},
    {kSysColor3DDarkShadow, bgr(105, 105, 105)},
    {kSysColor3DLight, bgr(227, 227, 227)},
    {kSysColorInfoText, bgr(0, 0, 0)},
    {kSysColorInfoBack, bgr(255, 255, 225)},
};

} // namespace

uint32_t getSystemColorValue(int32_t index)
{
    for (const SystemColorEntry& entry : kColors) {
        if (entry.index == index)
            return entry.value;
    }
    return 0;
}

UColor getSystemColor(int32_t index)
{
    uint32_t value = getSystemColorValue(index);
    return UColor(uint16_t((value & 0xFF) << 8), uint16_t(((value >> 8) & 0xFF) << 8),
                  uint16_t(((value >> 16) & 0xFF) << 8));
}

int32_t getSystemMetric(int32_t index)
{
    return index == kSysMetricHScrollArrowWidth ? 17 : 0;
}

} // namespace vorn
