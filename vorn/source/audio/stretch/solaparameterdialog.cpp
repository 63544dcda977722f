// The "Custom Warp Settings" dialog: its layout by the scheme's metrics, the results written
// while the user edits, and the framework's run of it for the custom preset.
#include "audio/stretch/solaparameterdialog.h"

#include "audio/algorithms/audioalgorithmpresetregistry.h"
#include "audio/stretch/solapreset.h"
#include "collect/utranslatedstring.h"
#include "gui/controls/uvaluebox.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uframe.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

const UTranslatedString kTitle("Custom Warp Settings");
const UTranslatedString kGrainSize("Grain Size");
const UTranslatedString kOverlap("Overlap");
const UTranslatedString kVariance("Variance");

// Named apart from the dialog class's own style bits, which the constructor's scope would find first.
constexpr uint32_t kSettingsStyle = 0x400f0;
constexpr uint32_t kBoxStyle = 0x4c00000;
constexpr int32_t kLabelWidth = 50;

UIntValue* newValue(int32_t minimum, int32_t maximum, int32_t value, CmObject* controller, int32_t tag)
{
    auto* made = new UIntValue(minimum, maximum);
    made->setInt(value);
    made->setStepByUnit(true);
    made->setController(controller, tag, false);
    return made;
}

UValueBox* newBox(const URect& frame, UIntValue* value, const char16_t* title, const char16_t* unit)
{
    auto* box = new UValueBox(frame, kBoxStyle, value, ConstString(title), kLabelWidth);
    if (unit)
        box->setUnit(ConstString(unit));
    return box;
}

// The nearest whole percent of a fraction, so that the k x 0.01 the dialog writes shows as k
// again (29 x 0.01 x 100 lies just below 29); held to 0 ... 100 before it becomes an integer.
int32_t percentOf(double fraction)
{
    return fraction > 0.0 ? int32_t(std::lround(std::min(fraction, 1.0) * 100.0)) : 0;
}

} // namespace

SolaParameterDialog::SolaParameterDialog(int32_t* grainSize, double* overlap, double* variance)
    : UModalDialog(URect(0, 0, 800, 300), kSettingsStyle, ConstString(kTitle.text())), grainResult_(grainSize),
      overlapResult_(overlap), varianceResult_(variance)
{
    const UScheme* scheme = getScheme();
    const int32_t m0 = scheme ? scheme->getMetric(UScheme::kMargin) : 8;
    const int32_t m1 = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 22;
    const int32_t m3 = scheme ? scheme->getMetric(UScheme::kDataFieldHeight) : 20;
    const int32_t m4 = scheme ? scheme->getMetric(UScheme::kDataFieldWidth) : 60;
    setSize(UPoint(5 * m0 + 224, m1 + 6 * m0 + 2 * m3 + 14));
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    auto* frame = new UFrame(URect(m0, m0, width - 2 * m0, height - 3 * m0 - m1), 2, ConstString(""));
    addView(frame);

    grain_ = newValue(444, 15000, grainSize ? *grainSize : 3480, this, kGrainTag);
    grainBox_ = newBox(URect(m0, m0, m0 + m4, m3 + 5), grain_, kGrainSize.text(), nullptr);
    grainBox_->sizeToFit();
    frame->addView(grainBox_);

    overlapValue_ = newValue(5, 50, overlap ? percentOf(*overlap) : 20, this, kOverlapTag);
    const URect grainFrame = grainBox_->getFrameRect();
    const int32_t overlapLeft = grainFrame.right + m0;
    overlapBox_ = newBox(URect(overlapLeft, grainFrame.top, overlapLeft + m4, grainFrame.bottom), overlapValue_,
                         kOverlap.text(), u"%");
    frame->addView(overlapBox_);

    varianceValue_ = newValue(0, 100, variance ? percentOf(*variance) : 100, this, kVarianceTag);
    const URect overlapFrame = overlapBox_->getFrameRect();
    // One field's height and a margin below the overlap box, or more where the box is taller, so
    // that the two never overlap.
    const int32_t top = std::max(overlapFrame.top + m3 + m0 + 5, overlapFrame.bottom + m0);
    varianceBox_ = newBox(URect(overlapFrame.left, top, overlapFrame.right, top + overlapFrame.getHeight()),
                          varianceValue_, kVariance.text(), u"%");
    frame->addView(varianceBox_);

    frame->sizeToSubViews(m0, m0);
    makeStandardLayout(kActionTag, kCancelTag, nullptr);
    sizeToSubViews(m0, m0);
}

SolaParameterDialog::~SolaParameterDialog()
{
    grain_->release();
    overlapValue_->release();
    varianceValue_->release();
}

void SolaParameterDialog::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject->isTypeOf("UValue", true)) {
        auto* value = static_cast<UValue*>(changedObject);
        switch (value->getTag()) {
        case kGrainTag:
            if (grainResult_)
                *grainResult_ = value->getInt();
            break;
        case kOverlapTag:
            if (overlapResult_)
                *overlapResult_ = value->getInt() * 0.01;
            break;
        case kVarianceTag:
            if (varianceResult_)
                *varianceResult_ = value->getInt() * 0.01;
            break;
        default:
            break;
        }
    }
    // The action and cancel buttons close the dialog there.
    UModalDialog::onChanged(changedObject, message);
}

bool editCustomWarpSettings(AudioAlgorithmPreset* inUse)
{
    auto* custom = AudioAlgorithmPresetRegistry::instance().customPreset();
    if (!custom || !custom->isTypeOf("SolaPreset", true))
        return false;
    auto* target = static_cast<SolaPreset*>(custom);
    const SolaPreset* seed = inUse && inUse->isTypeOf("SolaPreset", true) ? static_cast<SolaPreset*>(inUse) : target;
    int32_t grainSize = seed->getGrainSize();
    double overlap = seed->getOverlap();
    double variance = seed->getVariance();
    // The run consumes the dialog's own reference; the holder keeps it readable until the end.
    IPtr<SolaParameterDialog> dialog(new SolaParameterDialog(&grainSize, &overlap, &variance));
    if (dialog->runModal() == UWindow::kModalRefused)
        return false;
    // Closing the dialog any other way than by its action button keeps the preset as it was.
    if (dialog->isCancelled())
        return false;
    target->setGrainSize(grainSize);
    target->setOverlap(overlap);
    target->setVariance(variance);
    return true;
}

} // namespace vorn
