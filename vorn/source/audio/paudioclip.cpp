// The audio clip's file, sample rate, musical definition, waveform image and warp attributes.
#include "audio/paudioclip.h"

#include "audio/algorithms/audioalgorithmpreset.h"
#include "audio/paudioimage.h"
#include "audiofile/audiofile.h"
#include "audio/warp/pwarpscale.h"
#include "collect/fattributevalue.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Keeps an audio file with its tempo, signature and waveform image, and stores the warp settings
// as entries of the inherited attribute list, where the getters look them up by key. The clip's
// list holds a reference to the warp scale and the scale knows its clip, so the copy constructor,
// putWarpScale and the destructor keep the two in step. Changes of bypass, preset and grid end in
// announceChange with the timing flags.
constexpr const char* kWarpScaleKey = "Warpscale";
constexpr const char* kBypassKey = "BypassWarping";
constexpr const char* kPresetKey = "StretchPreset";
constexpr const char* kGridKey = "Quantization Grid";
constexpr const char* kSwingKey = "Quantization Swing";
constexpr const char* kSlicesKey = "RexAttribute";

// Null for a missing key, an entry without an object or an object of another type, which is what
// permits the static casts in the getters.
CmObject* objectNamed(const FAttributeList& list, const char* key, const char* className)
{
    const FStringIDAttribute* entry = list.find(key);
    CmObject* object = entry ? entry->getObject() : nullptr;
    return object && object->isTypeOf(className, true) ? object : nullptr;
}

} // namespace

PAudioClip::PAudioClip(const FNPath& path) : path(path)
{
    // The clip takes over the reference the new file starts with; an invalid file is let go at
    // once and audioFile stays null.
    auto* file = new AudioFile(path);
    if (file->isValid()) {
        audioFile = file;
        setSampleRate(file->getSampleRate());
    } else {
        file->release();
    }
}

PAudioClip::PAudioClip(const PAudioClip& other)
    : PMediaDescriptor(other), sampleRate(other.sampleRate), path(other.path), audioFile(other.audioFile),
      image(other.image), tempo(other.tempo), numerator(other.numerator), denominator(other.denominator)
{
    if (audioFile)
        audioFile->addRef();
    if (image)
        image->addRef();
    // The attribute copy may share the other clip's scale, which knows only that clip.
    if (PFlexornScale* shared = getWarpScale()) {
        // The clone is bound to this clip before it replaces the shared scale. The list adds a
        // reference of its own, so the one held here can end with the block.
        auto own = IPtr<PFlexornScale>::adopt(static_cast<PFlexornScale*>(shared->clone()));
        own->setClip(this);
        attributes().setObject(kWarpScaleKey, own.get(), FAttributeList::kAddReference);
    }
}

PAudioClip::~PAudioClip()
{
    // The scale may outlive the clip in a command's undo state or a warp context.
    PFlexornScale* scale = getWarpScale();
    if (scale && scale->getClip() == this)
        scale->setClip(nullptr);
    // If this is the last reference, the image's destructor stops its worker and waits for it, so
    // the release may block for the rest of a read.
    if (image)
        image->release();
    if (audioFile)
        audioFile->release();
}

int64_t PAudioClip::getFrameCount() const
{
    return audioFile ? audioFile->getFrameCount() : 0;
}

bool PAudioClip::getSignature(int32_t& numeratorOut, int32_t& denominatorOut) const
{
    if (numerator < 1 || denominator < 1)
        return false;
    numeratorOut = numerator;
    denominatorOut = denominator;
    return true;
}

void PAudioClip::setSignature(int32_t numeratorIn, int32_t denominatorIn)
{
    const bool valid = numeratorIn > 0 && denominatorIn > 0;
    numerator = valid ? numeratorIn : 0;
    denominator = valid ? denominatorIn : 0;
    changed(kMsgChanged);
}

void PAudioClip::setTempo(double quarterNotesPerMinute)
{
    tempo = std::isfinite(quarterNotesPerMinute) && quarterNotesPerMinute > 0.0 ? quarterNotesPerMinute : 0.0;
    changed(kMsgChanged);
}

PAudioImage* PAudioClip::getImage()
{
    // A failed attempt leaves the image null, so the next request tries again.
    if (!image && audioFile)
        image = PAudioImage::createInBackground(audioFile);
    return image;
}

void PAudioClip::setSampleRate(double rate)
{
    sampleRate = std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
}

PFlexornScale* PAudioClip::getWarpScale() const
{
    return static_cast<PFlexornScale*>(objectNamed(attributes(), kWarpScaleKey, "PFlexornScale"));
}

bool PAudioClip::putWarpScale(PFlexornScale* scale)
{
    PFlexornScale* previous = getWarpScale();
    if (previous == scale)
        return true;
    // Refused only while the other clip still holds the scale; one which that clip has since
    // replaced may move here.
    if (scale && scale->getClip() && scale->getClip() != this && scale->getClip()->getWarpScale() == scale)
        return false;
    // Unbound while the list still holds it, because replacing the entry below may end its life.
    if (previous)
        previous->setClip(nullptr);
    if (scale)
        scale->setClip(this);
    attributes().setObject(kWarpScaleKey, scale, FAttributeList::kAddReference);
    return true;
}

bool PAudioClip::isWarpBypassed() const
{
    return attributes().find(kBypassKey) != nullptr;
}

void PAudioClip::setWarpBypassed(bool on)
{
    if (on == isWarpBypassed())
        return;
    // The presence of the entry is the flag, whatever its value, so switching off removes it
    // instead of storing 0.
    if (on)
        attributes().setInt(kBypassKey, 1);
    else
        attributes().remove(kBypassKey);
    announceChange(kTimingChanged);
}

AudioAlgorithmPreset* PAudioClip::getStretchPreset() const
{
    return static_cast<AudioAlgorithmPreset*>(
        objectNamed(attributes(), kPresetKey, "AudioAlgorithmPreset"));
}

void PAudioClip::setStretchPreset(AudioAlgorithmPreset* preset)
{
    attributes().setObject(kPresetKey, preset, FAttributeList::kAddReference);
    announceChange(kTimingChanged);
}

int32_t PAudioClip::getQuantizeGrid() const
{
    FStringIDAttribute* entry = attributes().find(kGridKey);
    // Limited in 64 bits before the narrowing: a stored 4294967296 gives 7, where narrowing first
    // would give 0.
    return entry ? int32_t(std::clamp<int64_t>(entry->getInt(), 0, 7)) : kDefaultQuantizeGrid;
}

double PAudioClip::getQuantizeSwing() const
{
    const FStringIDAttribute* entry = attributes().find(kSwingKey);
    return entry ? entry->getFloat() : 0.0;
}

void PAudioClip::setQuantize(int32_t grid, double swing)
{
    attributes().setInt(kGridKey, std::clamp(grid, 0, 7));
    attributes().setFloat(kSwingKey, swing);
    announceChange(kTimingChanged);
}

bool PAudioClip::isSliced() const
{
    const FStringIDAttribute* entry = attributes().find(kSlicesKey);
    return entry && entry->getObject();
}

void PAudioClip::announceChange(uint32_t flags)
{
    // Flags and dirty mark are set before the dependents are told, so that they are in place when
    // the message arrives.
    setChangeFlags(flags);
    addDirtyFlags(kChanged);
    changed(kMsgChanged);
}

} // namespace vorn
