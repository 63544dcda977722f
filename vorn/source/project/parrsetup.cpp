// PArrangeSetup: the project setup's defaults, seeding from the user defaults and stored forms.
#include "project/parrsetup.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "storage/fdefaultpool.h"
#include "vstprocessor/vstdeck.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Holds a project's setup values and moves them between the user defaults, a versioned binary
// record and named attributes. Helpers replace unusable lengths, rates, sizes and offsets on the
// way in, while the writers put the members out unchecked. Both readers end in the same repair
// step, so what they leave behind can be used even after a damaged source. Frame type, time type
// and pan law are not range-checked here; code that applies a setup has to test them.
FUnknown* createArrangeSetup() { return new PArrangeSetup; }

constexpr double kPlainLength = 600.0;
constexpr float kPlainSampleRate = 44100.0f;
constexpr float kLowestSampleRate = 10000.0f;
constexpr float kHighestSampleRate = 1024000.0f;

// An out-of-range rate is replaced, not clamped: 9999 gives 44100, not 10000. NaN fails both
// comparisons and so gives 44100 too.
float usableSampleRate(float rate)
{
    return rate >= kLowestSampleRate && rate <= kHighestSampleRate ? rate : kPlainSampleRate;
}
// A size outside the three becomes 24 whichever is nearest, so 8 and 20 both give 24.
int32_t usableSampleSize(int32_t bits) { return bits == 16 || bits == 24 || bits == 32 ? bits : 24; }
// The range the setup dialog offers; bar numbers shown with an offset beyond it would overflow.
int32_t usableBarOffset(int32_t bars) { return std::clamp(bars, -5000, 5000); }
// A factor read from a file that is not finite and above 0 would make every rate of the engine
// unusable: it counts as none.
double usablePullFactor(double factor) { return std::isfinite(factor) && factor > 0.0 ? factor : 1.0; }
// A time read from a file or the defaults that is not finite would carry into every position it
// is added to.
void keepFinite(TTime& time, double plain)
{
    if (!std::isfinite(time.getValue()))
        time.assignConverted(TTime(TTimeDomain::secondsDomain(), plain));
}

// Reading and saving the defaults both come through here, so they share one section; both callers
// give up quietly on null.
FDefaults* defaultsSection() { return FDefaultPool::instance().getSection(PArrangeSetup::kDefaultsSection, 0, true); }
} // namespace

// The last argument matches the highest version readBinary tests for. A field appended to the
// record needs a higher number here and a test of its own there.
MetaClass PArrangeSetup::metaClass("PArrangeSetup", &createArrangeSetup, nullptr, &CmObject::metaClass, 3);

// The first match in the studio's order wins. Null means no studio or no audio device, and callers
// must test for it.
PAudioDevice* findStudioAudioDevice()
{
    PStudio* studio = PStudio::instance();
    if (!studio)
        return nullptr;
    for (int32_t i = 0; i < studio->countDevices(); ++i)
        if (PDeviceNode* node = studio->getDevice(i); node && node->isTypeOf("PAudioDevice", true))
            return static_cast<PAudioDevice*>(node);
    return nullptr;
}

// Without the defaults the length is still 600 seconds. With them, a missing section leaves the
// plain values in place.
PArrangeSetup::PArrangeSetup(bool fromDefaults) : length_(TTimeDomain::secondsDomain(), kPlainLength)
{
    if (!fromDefaults)
        return;
    FDefaults* section = defaultsSection();
    if (!section)
        return;
    // Rate and pull factor follow the present device and not the defaults, which is why
    // saveAsDefaults does not write them.
    if (PAudioDevice* device = findStudioAudioDevice()) {
        sampleRate_ = float(device->getSampleRate());
        pullFactor_ = device->getPullFactor();
    }
    section->getIntChecked("Frame Type", frameType_);
    // One scratch variable serves three reads, so each assignment depends on its own read
    // succeeding. Otherwise a missing length after a start time of 5 would become 5.
    double seconds = 0.0;
    if (section->getFloatChecked("Start Time", seconds))
        start_.setValue(seconds);
    if (section->getFloatChecked("Length", seconds))
        length_.setValue(seconds);
    if (section->getFloatChecked("Display Offset", seconds))
        displayOffset_.setValue(seconds);
    keepFinite(start_, 0.0);
    keepFinite(length_, kPlainLength);
    keepFinite(displayOffset_, 0.0);
    section->getIntChecked("Bar Offset", barOffset_);
    barOffset_ = usableBarOffset(barOffset_);
    section->getIntChecked("Sample Size", sampleSize_);
    sampleSize_ = usableSampleSize(sampleSize_);
    section->getIntChecked("Record Filetype", recordFileType_);
    section->getIntChecked("Panlaw", panLaw_);
}

// The base is built fresh and not copied. A new member must be added to this list, or copies
// silently get its initial value.
PArrangeSetup::PArrangeSetup(const PArrangeSetup& other)
    : CmObject(), start_(other.start_), length_(other.length_), frameType_(other.frameType_),
      timeType_(other.timeType_), displayOffset_(other.displayOffset_), barOffset_(other.barOffset_),
      sampleRate_(other.sampleRate_), pullFactor_(other.pullFactor_), filmPullFactor_(other.filmPullFactor_),
      sampleSize_(other.sampleSize_), panLaw_(other.panLaw_), recordFileType_(other.recordFileType_)
{
}

// The name is appended, so text already in the string stays. Codes without a case, 4 among them,
// read 0dB.
void PArrangeSetup::getPanLawName(String& text) const
{
    switch (panLaw_) {
    case 1:
        text.append8("-6dB");
        return;
    case 2:
    case 3:
        text.append8("-3dB");
        return;
    case 5:
        text.append8("-4.5dB");
        return;
    case 6:
        text.append(ConstString(UTranslator::translateText(u"Equal Power")));
        return;
    default:
        text.append8("0dB");
    }
}

void PArrangeSetup::saveAsDefaults() const
{
    FDefaults* section = defaultsSection();
    if (!section)
        return;
    section->setInt("Frame Type", frameType_);
    section->setFloat("Start Time", start_.getSeconds());
    section->setFloat("Length", length_.getSeconds());
    section->setFloat("Display Offset", displayOffset_.getSeconds());
    section->setInt("Bar Offset", barOffset_);
    section->setInt("Sample Size", sampleSize_);
    section->setInt("Record Filetype", recordFileType_);
    section->setInt("Panlaw", panLaw_);
}

bool PArrangeSetup::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // The order here is the record's format and readBinary must follow it. The chain stops at the
    // first failed write, and the literal 0 fills the place read back as reserved.
    const bool written = start_.writeBinary(archive) && length_.writeBinary(archive) && streamer.writeInt32(frameType_)
                         && streamer.writeInt32(timeType_) && streamer.writeFloat(sampleRate_)
                         && streamer.writeInt32(sampleSize_) && displayOffset_.writeBinary(archive)
                         && streamer.writeInt32(panLaw_) && streamer.writeInt32(recordFileType_)
                         && streamer.writeInt32(barOffset_) && streamer.writeInt32(0)
                         && streamer.writeDouble(pullFactor_) && streamer.writeDouble(filmPullFactor_);
    return written && archive.getResult() == 0;
}

bool PArrangeSetup::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    const int16_t version = archive.getVersion();
    // The times read their own records, which set the context's version: keep the setup's.
    bool read = start_.readBinary(archive) && length_.readBinary(archive) && streamer.readInt32(frameType_)
                && streamer.readInt32(timeType_) && streamer.readFloat(sampleRate_) && streamer.readInt32(sampleSize_);
    // A version 0 record ends after the sample size; the fields below then keep the values the
    // object already had.
    if (read && version >= 1) {
        int32_t reserved = 0;
        read = displayOffset_.readBinary(archive) && streamer.readInt32(panLaw_) && streamer.readInt32(recordFileType_)
               && streamer.readInt32(barOffset_) && streamer.readInt32(reserved);
    }
    // Both factors are reset first, so an older record cannot leave those of an earlier setup
    // behind: version 1 gives 1.0 for both, version 2 reads only the first.
    pullFactor_ = 1.0;
    filmPullFactor_ = 1.0;
    if (read && version >= 2)
        read = streamer.readDouble(pullFactor_);
    if (read && version >= 3)
        read = streamer.readDouble(filmPullFactor_);
    // Runs after a failed read too, since some members may have been overwritten by then.
    putBackUnusable();
    // The shared repair leaves the film factor out, because restore never sets it.
    filmPullFactor_ = usablePullFactor(filmPullFactor_);
    return read && archive.getResult() == 0;
}

bool PArrangeSetup::store(FAttributes& attributes) const
{
    // A zero start is left out, and restore turns the missing entry back into zero. The display
    // offset, the pull factor and the record file type work the same way with their own plain
    // values.
    if (start_.getValue() != 0.0)
        attributes.storeObject("Start", start_);
    attributes.storeObject("Length", length_);
    if (displayOffset_.getValue() != 0.0)
        attributes.storeObject("DisplayOffset", displayOffset_);
    attributes.setInt("BarOffset", barOffset_);
    attributes.setInt("FrameType", frameType_);
    attributes.setInt("TimeType", timeType_);
    attributes.setFloat("SampleRate", sampleRate_);
    if (pullFactor_ != 1.0)
        attributes.setFloat("PullFactor", pullFactor_);
    attributes.setInt("SampleSize", sampleSize_);
    attributes.setInt("PanLaw", panLaw_);
    if (recordFileType_ != 0)
        attributes.setInt("RecordFile", recordFileType_);
    return true;
}

// A missing entry has one of two effects: members reset beforehand take their plain value, while
// length, sample rate, sample size and pan law keep what the object held.
bool PArrangeSetup::restore(const FAttributes& attributes)
{
    if (!attributes.restoreObject("Start", start_))
        start_.setValue(0.0);
    attributes.restoreObject("Length", length_);
    if (!attributes.restoreObject("DisplayOffset", displayOffset_))
        displayOffset_.setValue(0.0);
    barOffset_ = 0;
    attributes.getInt32("BarOffset", barOffset_);
    frameType_ = 0;
    attributes.getInt32("FrameType", frameType_);
    timeType_ = 0;
    attributes.getInt32("TimeType", timeType_);
    attributes.getFloat("SampleRate", sampleRate_);
    pullFactor_ = 1.0;
    attributes.getDouble("PullFactor", pullFactor_);
    attributes.getInt32("SampleSize", sampleSize_);
    attributes.getInt32("PanLaw", panLaw_);
    recordFileType_ = 0;
    attributes.getInt32("RecordFile", recordFileType_);
    putBackUnusable();
    return true;
}

// Each replacement is itself a usable value, so a repeated call changes nothing. With a NaN
// length, a bar offset of 7000 and a pull factor of 0, it leaves 600 seconds, 5000 and 1.0.
void PArrangeSetup::putBackUnusable()
{
    sampleRate_ = usableSampleRate(sampleRate_);
    sampleSize_ = usableSampleSize(sampleSize_);
    barOffset_ = usableBarOffset(barOffset_);
    pullFactor_ = usablePullFactor(pullFactor_);
    keepFinite(start_, 0.0);
    keepFinite(length_, kPlainLength);
    keepFinite(displayOffset_, 0.0);
}

} // namespace vorn
