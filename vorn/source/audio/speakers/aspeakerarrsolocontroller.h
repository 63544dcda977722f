// ASpeakerArrSoloController, the controller of a surround output's speaker-solo buttons: one
// value per speaker, the front, rear and left/right group buttons and the cancel button.
#pragma once

#include "gui/values/fcontroller.h"

#include <cstdint>

namespace vorn {

class ASpeakerArrangement;
class UValue;
class UValueContainer;

// Follows an arrangement (holding a reference and listening to its changes), enables only the
// buttons whose speakers exist, and keeps the soloed speakers as a mask (bit t: speaker type t).
// GUI thread.
class ASpeakerArrSoloController : public FController
{
public:
    VORN_DECLARE_TYPE(ASpeakerArrSoloController, FController)

    static constexpr int32_t kCancel = -2000;
    static constexpr int32_t kFront = -1999;
    static constexpr int32_t kRear = -1998;
    static constexpr int32_t kLeftRight = -1997;

    explicit ASpeakerArrSoloController(ASpeakerArrangement* arrangement = nullptr);
    ASpeakerArrSoloController(const ASpeakerArrSoloController& other);

    CmObject* clone() const override { return new ASpeakerArrSoloController(*this); }

    // Follows the arrangement (none: stops following) and cancels every solo.
    void setArrangement(ASpeakerArrangement* arrangement);
    ASpeakerArrangement* getArrangement() const { return arrangement_; }
    // Recomputes the mask and the group buttons; true when any speaker is soloed.
    bool updateSoloState();
    int32_t getSoloMask() const { return soloMask_; }

    // Null for an unknown tag or name; no reference added.
    UValue* findValue(int32_t tag) const;
    UValue* getValue(const char* name) override;
    // "hasOnlyOneChannel", "hasFrontLeftRight", "hasFrontMidLeftRight", "hasFrontCenter",
    // "hasSideLeftRight", "hasRearLeftRight", "hasRearCenter", "hasLowFreqEffects".
    bool testCondition(const char* name) override;

    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~ASpeakerArrSoloController() override;

private:
    void createValues();
    void arrangementChanged();
    void valueChanged(UValue* value);
    void pressCancel();
    void soloGroup(UValue* value, bool front);
    void clickSpeaker(UValue* value);
    // Edits every speaker value of the arrangement to on when chosen answers true, else off.
    template <class Chooser>
    void editSpeakers(Chooser chosen);
    const char* nameOf(const UValue* value) const;

    UValueContainer* values_;
    ASpeakerArrangement* arrangement_ = nullptr;
    int32_t soloMask_ = 0;
};

} // namespace vorn
