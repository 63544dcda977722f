// APluginSlot, an insert slot of a mixer channel: the plug-in operator it holds, its on switch, its
// widening switch and requested arrangements, and the patcher through which the channel links it.
#pragma once

#include "aoperator/aslot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/fattributes.h"

#include <cstdint>

namespace vorn {

class VstOpPatcher;
class VstOperator;

// The slot owns its patcher and holds a reference to its plug-in operator. Every change is
// announced to the dependents (the channel unit that links the slot) by message number, before
// and after where the channel must hold its unit across the change. GUI thread.
class APluginSlot : public ASlot
{
public:
    VORN_DECLARE_TYPE(APluginSlot, ASlot)

    static constexpr int32_t kMsgPluginSet = 1006;
    static constexpr int32_t kMsgPluginRemoving = 1007;
    static constexpr int32_t kMsgOnChanging = 1009;
    static constexpr int32_t kMsgOnChanged = 1010;
    static constexpr int32_t kMsgBusesChanging = 1012;
    static constexpr int32_t kMsgBusesChanged = 1013;
    static constexpr int32_t kMsgPluginChanged = 1014;
    // The slot value of the on switch (1 on, 0 off).
    static constexpr int32_t kOnTag = 4098;

    // On, no plug-in, no widening, no requested arrangements.
    APluginSlot();

    VstOpPatcher* getPatcher() const override { return patcher_; }

    // The plug-in's effect operator (not counted for the caller), or null.
    VstOperator* getPluginOperator() const { return operator_; }
    // Announces 1007 while the old operator is still held, then takes the new one and announces
    // 1006 when there is one. The kept record of a missing plug-in goes, also with null.
    void setPluginOperator(VstOperator* op);
    // Announces 1009, switches, then 1010; nothing when the state is the same.
    virtual void setOn(bool on);
    bool isOn() const { return on_; }
    bool isOnWithPlugin() const { return on_ && operator_; }
    // The slot value kOnTag: 1 on, 0 off; other tags answer -1.
    int32_t getValue(int32_t tag) const { return tag == kOnTag ? (on_ ? 1 : 0) : -1; }
    bool setValue(int32_t tag, int32_t value);

    // Nonzero: the patcher widens the chain to the plug-in's output speakers.
    int32_t getWidening() const { return widening_; }
    void setWidening(int32_t widening) { widening_ = widening; }
    void setRequestedArrangements(const ASpeakerArrangement& input, const ASpeakerArrangement& output);
    const ASpeakerArrangement& getRequestedInput() const { return requestedInput_; }
    const ASpeakerArrangement& getRequestedOutput() const { return requestedOutput_; }

    // Around a change of the plug-in's bus configuration: 1012 before, 1013 after.
    void announceBusChange(bool done) { changed(done ? kMsgBusesChanged : kMsgBusesChanging); }
    // Any other change of the plug-in (1014).
    void announcePluginChange() { changed(kMsgPluginChanged); }

    // The stored slot: "Plugin isA" (the class of the plug-in's controller) and "Plugin" (the
    // controller's own stored set) and "WasEnableBeforeFreeze" (0 or 1) while the slot hosts a
    // plug-in the host made from its component registry, "On" (0 or 1) and "State" (1 with such
    // a plug-in, 2 when it is frozen, else 0). A slot that kept the record of a plug-in the host
    // did not have writes that record again. True.
    bool store(FAttributes& attributes) const override;
    // What a restore found.
    enum RestoreResult : int32_t
    {
        kRestored = 0,
        kPluginMissing = 1, // the stored plug-in or its controller class cannot be made: the slot is empty and keeps the record
        kRefused = 2,       // no "State", or a plug-in record the host cannot read: nothing changed
    };
    // "State" 0 empties the slot; 1 to 3 make a controller of the "Plugin isA" class (a name or
    // a 32-digit class id) through the class registry, only when that class hosts plug-ins, and
    // the stored plug-in anew from the component registry, hand it its stored state while it is
    // not yet processed and put it in, frozen with 2 or 3 (2 and 3 both come back frozen with
    // the plug-in loaded); "On" switches the slot (on when absent) and
    // "WasEnableBeforeFreeze" (1 or more, or absent: on) is kept to be written back. Refuse
    // damage with isRestorable before.
    RestoreResult restoreState(const FAttributes& attributes);
    // Whether a stored slot can be restored: a "State" of 0 to 3 (none is refused), an "On" of 0
    // or 1 and, with a plug-in, a "Plugin isA" text and a "Plugin" set; for the host's own
    // controller class that set has a "Plugin UID" of 32 hex digits and a "Plugin Name" text.
    // A class the registry cannot make is no damage: its slot alone stays empty.
    static bool isRestorable(const FAttributes& attributes);
    // The "Plugin Name" of a stored slot; empty without one.
    static String getStoredPluginName(const FAttributes& attributes);
    // The name the missing-plug-in warning gives a stored slot: its "Plugin Name"; without one,
    // the "Plugin isA" class when the host makes no controller of it (such a record may carry no
    // name the host can read), else empty.
    static String getMissingPluginName(const FAttributes& attributes);
    // The record of a missing plug-in the slot keeps; null when none.
    const FAttributes* getKeptRecord() const { return kept_.get(); }
    // Restored from a frozen slot; a plug-in put in afterwards is not frozen.
    bool isFrozen() const { return frozen_; }

protected:
    ~APluginSlot() override;

    bool on_ = true;

private:
    VstOpPatcher* patcher_;
    VstOperator* operator_ = nullptr;
    ASpeakerArrangement requestedInput_;
    ASpeakerArrangement requestedOutput_;
    IPtr<FAttributes> kept_;
    int32_t widening_ = 0;
    bool frozen_ = false;
    bool onBeforeFreeze_ = true;
};

} // namespace vorn
