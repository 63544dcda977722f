// IColorProvider, the process-wide source of the colours the editors show for events, which the
// events' outside face answers when one is installed.
#pragma once

#include <cstdint>

namespace vorn {

class MEditContext;
class MEvent;

class IColorProvider
{
public:
    virtual ~IColorProvider() = default;
    // Writes the event's colour in the context (null allowed) as 0xRRGGBB; false when it has
    // none. GUI thread.
    virtual bool getColor(int32_t& color, MEvent* event, MEditContext* context) = 0;
};

// The installed provider, or null (the start); the provider is not owned and must stay until it
// is replaced or removed with null. GUI thread.
void setColorProvider(IColorProvider* provider);
IColorProvider* getColorProvider();

} // namespace vorn
