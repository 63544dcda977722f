// PColorProvider, the colour provider of the time editors, which the project's events answer
// their colour through, and resolveEventColor, the look-up the editors draw events with.
#pragma once

#include "engine/icolorprovider.h"

namespace vorn {

class UColor;

// The event's own colour ("Colr"); else, in a context, its entry of the project's event colour
// set ("Farb"; white for an entry outside the set); else the colour of the container being
// edited in the parent context, and so on outward. False when none is found. GUI thread.
bool resolveEventColor(UColor& out, MEvent* event, MEditContext* context);

// One instance, made with the program, installs itself as the process-wide colour provider and
// removes itself when it goes. GUI thread.
class PColorProvider : public IColorProvider
{
public:
    PColorProvider();
    ~PColorProvider() override;
    PColorProvider(const PColorProvider&) = delete;
    PColorProvider& operator=(const PColorProvider&) = delete;

    // resolveEventColor, packed 0xRRGGBB.
    bool getColor(int32_t& color, MEvent* event, MEditContext* context) override;
};

} // namespace vorn
