// The controller of one colour transform's three shifts and its kept or cancelled edit.
#include "gui/skin/ucolortransformcontroller.h"

#include "collect/fattributes.h"
#include "gui/skin/ucolortransform.h"
#include "gui/values/unumericvalue.h"

#include <string_view>

namespace vorn {

// Connects three integer values, meant for controls, with the shifts of one colour transform. A
// changed value reaches onChanged, which writes it to the transform and defers an update to
// dependents; syncFromTransform carries ranges, defaults and shifts the other way. An edit runs
// from beginEdit, which remembers the shifts, to endEdit, which puts them back unless the edit is
// kept. The controller owns the values and holds a reference to the transform. Here the transform
// is set before the values get their controller, so the first filling is not reported back.
UColorTransformController::UColorTransformController(UColorTransform* transform)
    : hue_(new UIntDefValue(0, 1, 0)), saturation_(new UIntDefValue(0, 1, 0)), lightness_(new UIntDefValue(0, 1, 0))
{
    setTransform(transform);
    hue_->setController(this, 0, false);
    saturation_->setController(this, 0, false);
    lightness_->setController(this, 0, false);
}

// The transform is shared but the values are cloned, so edits in either controller reach the same
// transform while each keeps its own numbers.
UColorTransformController::UColorTransformController(const UColorTransformController& other)
    : FController(other), transform_(other.transform_),
      hue_(static_cast<UIntDefValue*>(other.hue_->clone())),
      saturation_(static_cast<UIntDefValue*>(other.saturation_->clone())),
      lightness_(static_cast<UIntDefValue*>(other.lightness_->clone())), rememberedHue_(other.rememberedHue_),
      rememberedSat_(other.rememberedSat_), rememberedLum_(other.rememberedLum_), keep_(other.keep_)
{
    if (transform_)
        transform_->addRef();
    // The copies would still report to the controller copied from.
    hue_->setController(this, 0, false);
    saturation_->setController(this, 0, false);
    lightness_->setController(this, 0, false);
}

UColorTransformController::~UColorTransformController()
{
    for (UIntDefValue* value : {hue_, saturation_, lightness_}) {
        // Detached before the release, because a value that someone else still holds would
        // otherwise report to a destroyed controller.
        value->setController(nullptr, 0, false);
        value->release();
    }
    if (transform_)
        transform_->release();
}

UValue* UColorTransformController::getValue(const char* name)
{
    // A null name becomes an empty one, since a string_view must not be built from null; it then
    // matches nothing. The value is returned without a reference added.
    const std::string_view asked(name ? name : "");
    if (asked == "deltaH")
        return hue_;
    if (asked == "deltaS")
        return saturation_;
    if (asked == "deltaL")
        return lightness_;
    return nullptr;
}

void UColorTransformController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!transform_)
        return;
    // The sender is told by identity. An object that is none of the three changes no shift but
    // still causes the deferred update.
    if (changedObject == hue_)
        transform_->setDeltaHue(hue_->getInt());
    else if (changedObject == saturation_)
        transform_->setDeltaSat(saturation_->getInt());
    else if (changedObject == lightness_)
        transform_->setDeltaLum(lightness_->getInt());
    deferUpdate(kMsgChanged);
}

bool UColorTransformController::store(FAttributes& attributes) const
{
    attributes.setInt("dH", hue_->getInt());
    attributes.setInt("dS", saturation_->getInt());
    attributes.setInt("dL", lightness_->getInt());
    return true;
}

bool UColorTransformController::restore(const FAttributes& attributes)
{
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    // The shifts are applied together or not at all; a set without one of the three names leaves
    // everything as it was and still answers true.
    if (attributes.getInt32("dH", hue) && attributes.getInt32("dS", saturation) && attributes.getInt32("dL", lightness))
        setDeltas(hue, saturation, lightness);
    return true;
}

void UColorTransformController::setTransform(UColorTransform* transform)
{
    if (transform == transform_)
        return;
    // The new transform is retained before the old one is released, so it survives even if the old
    // one held the last other reference to it.
    if (transform)
        transform->addRef();
    if (transform_)
        transform_->release();
    transform_ = transform;
    if (transform_)
        syncFromTransform();
}

void UColorTransformController::syncFromTransform()
{
    if (!transform_) {
        for (UIntDefValue* value : {hue_, saturation_, lightness_}) {
            value->setInt(0, false);
            value->enable(false);
        }
        return;
    }
    const struct
    {
        UIntDefValue* value;
        int32_t defaultShift;
        int32_t range;
        int32_t current;
    } parts[] = {
        {hue_, transform_->getDefaultHue(), transform_->getRangeHue(), transform_->getDeltaHue()},
        {saturation_, transform_->getDefaultSat(), transform_->getRangeSat(), transform_->getDeltaSat()},
        {lightness_, transform_->getDefaultLum(), transform_->getRangeLum(), transform_->getDeltaLum()},
    };
    for (const auto& part : parts) {
        // The range lies around the skin's default, not around zero: a default of 10 with a range
        // of 100 gives -90 to 110.
        part.value->setMin(part.defaultShift - part.range);
        part.value->setMax(part.defaultShift + part.range);
        part.value->setDefault(part.defaultShift);
        part.value->setInt(part.current);
    }
    // What was just loaded becomes the state that hasChanged compares with and endEdit returns to.
    rememberValues();
    for (UIntDefValue* value : {hue_, saturation_, lightness_})
        value->enable(true);
}

void UColorTransformController::rememberValues()
{
    rememberedHue_ = hue_->getInt();
    rememberedSat_ = saturation_->getInt();
    rememberedLum_ = lightness_->getInt();
}

void UColorTransformController::setDeltas(int32_t hue, int32_t saturation, int32_t lightness)
{
    if (!transform_)
        return;
    // Remembered along with the change, so shifts set this way count as the starting point and
    // endEdit does not undo them.
    rememberedHue_ = hue;
    rememberedSat_ = saturation;
    rememberedLum_ = lightness;
    transform_->setDeltaHue(hue);
    transform_->setDeltaSat(saturation);
    transform_->setDeltaLum(lightness);
    changed(kMsgChanged);
}

void UColorTransformController::beginEdit()
{
    deferUpdate(kMsgChanged);
    if (transform_)
        rememberValues();
    // An edit counts as cancelled until keep_ is set before endEdit.
    keep_ = false;
}

bool UColorTransformController::hasChanged() const
{
    return transform_ && (transform_->getDeltaHue() != rememberedHue_ || transform_->getDeltaSat() != rememberedSat_ ||
                          transform_->getDeltaLum() != rememberedLum_);
}

void UColorTransformController::endEdit()
{
    if (!hasChanged() || keep_)
        return;
    // The transform is not written here; it gets the old shifts when the values report to
    // onChanged. With a remembered hue of 0 moved to 30 and not kept, hue_ goes back to 0 and the
    // transform follows.
    hue_->setInt(rememberedHue_, true);
    saturation_->setInt(rememberedSat_, true);
    lightness_->setInt(rememberedLum_, true);
}

void UColorTransformController::revertToSkinDefaults()
{
    FDefaults* section = transform_ ? getColorGroupSettings() : nullptr;
    if (transform_ && section) {
        transform_->setDeltaHue(transform_->getDefaultHue());
        transform_->setDeltaSat(transform_->getDefaultSat());
        transform_->setDeltaLum(transform_->getDefaultLum());
        transform_->registerSettings(*section);
    }
    // Brings the values in line with the transform before dependents are told; without a transform
    // it zeroes and disables them.
    syncFromTransform();
    changed(kMsgChanged);
}

void UColorTransformController::saveSettings()
{
    if (FDefaults* section = transform_ ? getColorGroupSettings() : nullptr)
        transform_->saveSettings(*section);
}

void UColorTransformController::loadSettings()
{
    // When a key is missing the transform keeps its shifts, and the false answer is dropped.
    if (FDefaults* section = transform_ ? getColorGroupSettings() : nullptr)
        transform_->loadSettings(*section);
}

} // namespace vorn
