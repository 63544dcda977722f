// UColorTransformController, which offers the three shifts of one colour transform as values
// named "deltaH", "deltaS" and "deltaL" and runs an edit of them that is kept or cancelled.
#pragma once

#include "gui/values/fcontroller.h"

#include <cstdint>

namespace vorn {

class UColorTransform;
class UIntDefValue;

// GUI thread only. Every change of one of its values reaches the transform and is announced to
// the controller's dependents as a deferred change (message 1).
class UColorTransformController : public FController
{
public:
    VORN_DECLARE_TYPE(UColorTransformController, FController)

    // transform may be null; it is kept with a reference.
    explicit UColorTransformController(UColorTransform* transform);
    UColorTransformController(const UColorTransformController& other);
    UColorTransformController& operator=(const UColorTransformController&) = delete;
    CmObject* clone() const override { return new UColorTransformController(*this); }

    // "deltaH", "deltaS" or "deltaL"; null for any other name.
    UValue* getValue(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "dH", "dS" and "dL" from the three values.
    bool store(FAttributes& attributes) const override;
    // setDeltas with the three attributes when all are there; true in every case.
    bool restore(const FAttributes& attributes) override;

    // The same transform again changes nothing; a new one is kept and the values follow it.
    void setTransform(UColorTransform* transform);
    UColorTransform* getTransform() const { return transform_; }
    // The values' ranges (default +- range), defaults and numbers from the transform; without one
    // the values are 0 and disabled. The numbers are remembered.
    void syncFromTransform();
    // Only with a transform: remembered, given to the transform and announced at once.
    void setDeltas(int32_t hue, int32_t saturation, int32_t lightness);

    // Remembers the values' numbers and clears the keep flag.
    void beginEdit();
    // Whether the transform's shifts differ from the remembered numbers.
    bool hasChanged() const;
    void keepEdits() { keep_ = true; }
    // Without keepEdits a changed transform gets the remembered numbers back through the values.
    void endEdit();
    // The transform's shifts become its skin defaults, registered in the settings (stored keys
    // keep their numbers); then the values follow.
    void revertToSkinDefaults();
    void saveSettings();
    void loadSettings();

protected:
    ~UColorTransformController() override;

private:
    void rememberValues();

    UColorTransform* transform_ = nullptr;
    UIntDefValue* hue_;
    UIntDefValue* saturation_;
    UIntDefValue* lightness_;
    int32_t rememberedHue_ = 0;
    int32_t rememberedSat_ = 0;
    int32_t rememberedLum_ = 0;
    bool keep_ = false;
};

} // namespace vorn
