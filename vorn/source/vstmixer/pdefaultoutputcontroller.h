// PDefaultOutputController, the controller through which views bind to the output without
// knowing which output-bus channel that is: it follows the mixer's first output-bus channel.
#pragma once

#include "gui/values/fcontroller.h"

namespace vorn {

class UValue;
class UValueContainer;
class VSTChannel;
class VSTMixerDevice;

// Made by the mixer on first request and held by it. Its values are proxies, one per name asked
// for, pointed at the value of that name of the mixer's first output-bus channel (the channel's
// values by name: its meter values and routing choices); when the output busses or
// the default output change, every proxy is pointed at the (new) first output-bus channel's
// value again. Without output-bus channels the proxies keep their last target, bound no longer to
// the channel that went. GUI thread.
class PDefaultOutputController : public FController
{
public:
    VORN_DECLARE_CMCLASS(PDefaultOutputController, FController)

    // Follows the mixer as its dependent (the mixer is not counted).
    explicit PDefaultOutputController(VSTMixerDevice* mixer);
    // The copy follows the same mixer and holds copies of the proxies.
    PDefaultOutputController(const PDefaultOutputController& other);

    CmObject* clone() const override { return new PDefaultOutputController(*this); }

    // A proxy of that name already held; else, when the first output-bus channel has a value of
    // the name, a new proxy pointed at it; else null. Owned by the controller.
    UValue* getValue(const char* name) override;
    int32_t countValues() const;
    // The mixer's messages: 2 and 3 end the following, 108 and 9999 re-point the proxies.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Points every proxy at the first output-bus channel's value again, or, without one, lets it
    // take its own target's binding again.
    void retarget();

protected:
    ~PDefaultOutputController() override;

private:
    VSTChannel* firstOutputChannel() const;
    void leaveMixer();

    VSTMixerDevice* mixer_;
    UValueContainer* values_;
};

} // namespace vorn
