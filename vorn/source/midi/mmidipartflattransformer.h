// MMidiPartFlatTransformer, the flat transformer of MIDI parts: for each stretch of time the
// part with the highest priority key.
#pragma once

#include "engine/pflattransformer.h"

namespace vorn {

class MMidiPartFlatTransformer : public PFlatTransformer
{
public:
    using PFlatTransformer::PFlatTransformer;

    // A copy of the given event; an empty event when none is given.
    PEvent* createOutput(PEvent* from, double end) override
    {
        return from ? static_cast<PEvent*>(from->clone()) : new PEvent;
    }
};

} // namespace vorn
