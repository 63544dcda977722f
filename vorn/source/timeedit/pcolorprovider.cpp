// PColorProvider: the colour look-up of the time editors, installed for the project's events.
#include "timeedit/pcolorprovider.h"

#include "engine/meditcontext.h"
#include "engine/mevent.h"
#include "engine/mroot.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "graphed/ucolorset.h"
#include "gui/graphics/ucolor.h"

namespace vorn {

namespace {

// The program's one provider: installed before anything asks an event for its colour.
PColorProvider gProgramProvider;

} // namespace

bool resolveEventColor(UColor& out, MEvent* event, MEditContext* context)
{
    // Each level up is a container of the level below: the walk ends at the root's context.
    while (event) {
        int32_t value = 0;
        if (event->getColorValue(value)) {
            out = UColor(uint32_t(value));
            return true;
        }
        if (!context)
            return false;
        if (event->getColorIndex(value)) {
            MEvent* root = context->getRoot();
            UColorSet* set = MTrackEventColorController::getColorSet(
                root && root->isTypeOf("MRoot", true) ? static_cast<MRoot*>(root) : nullptr);
            out = UColor(set ? set->getColor(value) : UColorSet::kWhite);
            return true;
        }
        MEditContext* parent = context->getParentContext();
        MEvent* container = context->getContainer();
        if (!parent || !container || container == event)
            return false;
        event = container;
        context = parent;
    }
    return false;
}

PColorProvider::PColorProvider()
{
    setColorProvider(this);
}

PColorProvider::~PColorProvider()
{
    if (getColorProvider() == this)
        setColorProvider(nullptr);
}

bool PColorProvider::getColor(int32_t& color, MEvent* event, MEditContext* context)
{
    UColor found;
    if (!resolveEventColor(found, event, context))
        return false;
    color = int32_t(found.getRGB());
    return true;
}

} // namespace vorn
