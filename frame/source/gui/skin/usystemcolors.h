// The platform's system colours and system metrics as the look reads them: Windows' colour and
// metric numbers, answered with the standard light desktop look.
#pragma once

#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

// The Windows numbers of the system colours the look uses.
enum SystemColor : int32_t
{
    kSysColorWindow = 5,
    kSysColorWindowFrame = 6,
    kSysColorMenu = 4,
    kSysColorWindowText = 8,
    kSysColorHighlight = 13,
    kSysColorHighlightText = 14,
    kSysColorButtonFace = 15,
    kSysColorButtonShadow = 16,
    kSysColorGrayText = 17,
    kSysColorButtonText = 18,
    kSysColorButtonHighlight = 20,
    kSysColor3DDarkShadow = 21,
    kSysColor3DLight = 22,
    kSysColorInfoText = 23,
    kSysColorInfoBack = 24,
};

// The Windows numbers of the system metrics the look uses.
enum SystemMetric : int32_t
{
    kSysMetricHScrollArrowWidth = 21,
};

// The colour of that number as a 0x00BBGGRR platform colour value; 0 (black) for numbers the
// platform does not have. Any thread.
uint32_t getSystemColorValue(int32_t index);
// The platform colour value turned into a UColor.
UColor getSystemColor(int32_t index);
// The metric in pixels; 0 for numbers the platform does not have. Any thread.
int32_t getSystemMetric(int32_t index);

} // namespace vorn
