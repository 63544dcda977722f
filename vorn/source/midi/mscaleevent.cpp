// MScaleEvent: the masks of the known scales, its class record and stored forms.
#include "midi/mscaleevent.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "storage/cmobjectarchive.h"
#include "collect/fattributes.h"

namespace vorn {

namespace {
FUnknown* createScale() { return static_cast<MEvent*>(new MScaleEvent); }

// Bit i set: the note i semitones above the root belongs to the scale; the 12-bit pattern
// repeats upward as the masks are stored.
constexpr uint32_t kScaleMasks[MScaleEvent::kScaleCount] = {
    0xB5AB5AB5, 0xAD9AD9AD, 0xADAADAAD, 0xED6ED6ED, 0x95295295, 0xD36D36D3, 0xCDACDACD,
    0x9D29D29D, 0x99999999, 0x75575575, 0x8D18D18D, 0xCD9CD9CD, 0x73573573, 0xCB5CB5CB,
    0xD18D18D1, 0xD96D96D9, 0xA31A31A3, 0xA51A51A5, 0x73973973, 0x6DB6DB6D, 0x55555555,
    0xED6AD6AD, 0xFB5AB5AB, 0xFDAD5AD5, 0xFF6B56B5, 0xFFDAD5AD, 0xFFF6B56B, 0xFFFFFFFF,
};
} // namespace

MetaClass MScaleEvent::metaClass("MScaleEvent", &createScale, nullptr, &MMidiNote::metaClass, 0);

MScaleEvent::MScaleEvent(int32_t root, int32_t scaleIndex) : MMidiNote(0, 0), root_(root), mask_(maskOfScale(scaleIndex))
{
}

int32_t MScaleEvent::maskOfScale(int32_t scaleIndex)
{
    const bool known = scaleIndex >= 0 && scaleIndex < kScaleCount;
    return int32_t(kScaleMasks[known ? scaleIndex : kScaleCount - 1]);
}

bool MScaleEvent::store(FAttributes& attributes) const
{
    if (!MMidiNote::store(attributes))
        return false;
    attributes.setInt("ScaleRoot", root_);
    attributes.setInt("ScaleMask", mask_);
    return true;
}

bool MScaleEvent::restore(const FAttributes& attributes)
{
    if (!MMidiNote::restore(attributes))
        return false;
    attributes.getInt32("ScaleRoot", root_);
    attributes.getInt32("ScaleMask", mask_);
    return true;
}

bool MScaleEvent::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    return MMidiEvent::writeBinary(archive) && s.writeInt32(root_) && s.writeInt32(mask_) && archive.getResult() == 0;
}

bool MScaleEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    return MMidiEvent::readBinary(archive) && s.readInt32(root_) && s.readInt32(mask_) && archive.getResult() == 0;
}

} // namespace vorn
