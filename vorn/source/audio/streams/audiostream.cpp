// AudioStream: the base's answers, its class record and the layouts by channel count.
#include "audio/streams/audiostream.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/fuid.h"
#include "collect/cmstreamcontext.h"

namespace vorn {

// Supplies the answers a stream class inherits until it overrides them. Sample size and speaker
// layout are worked out from the virtual channel count and frame size, so a subclass that
// overrides those two gets matching results. The marked state is one bit of flags_.
const FUID& IAudioStream::iid()
{
    static const FUID id = FUID::fromInts(0x0251DA1B, 0x82F743B1, 0x9017504B, 0x587B0623);
    return id;
}

MetaClass AudioStream::metaClass("AudioStream", nullptr, nullptr, &CmObject::metaClass);

tresult AudioStream::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioStream>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

int32_t AudioStream::getSampleSize()
{
    const int32_t channels = getChannelCount();
    // A 4-byte stereo frame gives 4 / 2 * 8 = 16 bits; a channel count of 0 or less gives 0
    // instead of a division by zero.
    return channels > 0 ? getFrameSize() / channels * 8 : 0;
}

void AudioStream::setMarked(bool marked)
{
    flags_ = marked ? (flags_ | kMarked) : (flags_ & ~kMarked);
}

bool AudioStream::getSpeakerArrangement(ASpeakerArrangement& arrangement)
{
    switch (getChannelCount()) {
    case 1:
        arrangement.setArrangementType(ASpeakerArrangement::kMono);
        break;
    case 2:
        arrangement.setArrangementType(ASpeakerArrangement::kStereo);
        break;
    case 4:
        arrangement.setArrangementType(ASpeakerArrangement::kQuadro);
        break;
    case 5:
        arrangement.setArrangementType(ASpeakerArrangement::k50);
        break;
    case 6:
        arrangement.setArrangementType(ASpeakerArrangement::k51);
        break;
    case 8:
        arrangement.setArrangementType(ASpeakerArrangement::k71Cine);
        break;
    default:
        // Counts without a case, such as 3 or 7, end here.
        arrangement.setGenericSpeakers(getChannelCount());
        break;
    }
    return true;
}

bool AudioStream::readBinary(CmStreamContext& archive)
{
    // Nothing is read; an error the archive already carries makes this fail.
    return archive.getResult() == 0;
}

} // namespace vorn
