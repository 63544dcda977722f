// VstOpFreezeExporter and VstFreezeExporter: the freeze point's pass-through and capture, and the
// freeze sink's silence and tail bookkeeping.
#include "vstprocessor/vstfreezeexporter.h"

#include "vstprocessor/vstprocessroot.h"

#include "base/classfactory.h"

#include <cmath>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createFreezeExporter()
{
    return new VstOpFreezeExporter();
}

constexpr float kSilence = 6e-8f;
constexpr double kSilenceSeconds = 10.0;

} // namespace

MetaClass VstOpFreezeExporter::metaClass("VstOpFreezeExporter", &createFreezeExporter, nullptr,
                                         &VstOpExportBus::metaClass);

// VstOpFreezeExporter

bool VstOpFreezeExporter::prepareBuffers(ABufferPool* pool)
{
    VstOperator::prepareBuffers(pool);
    prepareRing(pool);
    return true;
}

bool VstOpFreezeExporter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inputActive = getInputActivity(0);
    const uint8_t* outputActive = getOutputActivity(0);
    const int32_t channels = std::min(getInputChannels(), getOutputChannels());
    const auto bytes = sizeof(float) * static_cast<size_t>(blockFrames_);
    for (int32_t i = 0; i < channels && inputs && outputs; ++i) {
        if (outputs[i] == inputs[i] || !outputActive || !outputActive[i])
            continue;
        if (inputActive && inputActive[i])
            std::memcpy(outputs[i], inputs[i], bytes);
        else
            std::memset(outputs[i], 0, bytes);
    }
    VstProcessRoot* root = getProcessRoot();
    blockStart_ = (root ? root->getProjectSamplePosition(false) : 0) + getTimeOffsetSamples();
    captureBlock();
    clearOutputs();
    return true;
}

// VstFreezeExporter

VstFreezeExporter::VstFreezeExporter(const char* folder) : folder_(folder ? folder : "") {}

void VstFreezeExporter::setLimits(double startSeconds, double lengthSeconds, double tailEndSeconds, double sampleRate)
{
    endSample_ = static_cast<int64_t>((startSeconds + lengthSeconds) * sampleRate);
    silenceLimit_ = static_cast<int32_t>(kSilenceSeconds * sampleRate);
    tailLimit_ = startSeconds < tailEndSeconds ? static_cast<int64_t>(tailEndSeconds * sampleRate) - endSample_ : -1;
}

bool VstFreezeExporter::openFile(VstOpExportBus* bus, const std::string& path, int32_t channels, double sampleRate,
                                 int64_t leadingSilence)
{
    const char* name = bus ? bus->getName().text8() : nullptr;
    if (!files_.addFile(name, path.c_str(), channels, sampleRate))
        return false;
    return leadingSilence <= 0 || files_.writeSilence(name, leadingSilence);
}

bool VstFreezeExporter::isFinished()
{
    for (VstOpExportBus* bus : busses_) {
        if (bus->isFinished())
            return true;
        if (bus->getSilentFrames() < silenceLimit_)
            return false;
    }
    return true;
}

bool VstFreezeExporter::writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                                   VstOpExportBus* bus)
{
    if (!bus)
        return false;
    const char* name = bus->getName().text8();
    bool loud = false;
    for (int32_t c = 0; c < bus->getOutputChannels() && !loud; ++c) {
        for (int32_t f = 0; f < frames && !loud; ++f)
            loud = std::fabs(channels[c][f]) >= kSilence;
    }
    if (!(loud ? files_.writeBlock(start, end, channels, frames, bus) : files_.writeSilence(name, frames)))
        return false;
    if (!bus->isTypeOf("VstOpFreezeExporter"))
        return true;
    const int64_t position = files_.getFramesWritten(name);
    if (position > endSample_) {
        if (tailLimit_ >= 0 && position - endSample_ > tailLimit_)
            bus->setFinished(true);
        bus->setSilentFrames(loud ? 0 : bus->getSilentFrames() + frames);
    }
    return true;
}

} // namespace vorn
