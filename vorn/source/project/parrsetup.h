// PArrangeSetup, the setup of one project: time frame, frame rate and display format, the audio
// format of recordings, pull factors and pan law, with its stored forms and the user defaults
// "Arrangement Setup" that seed new projects.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

class PAudioDevice;
class String;

// The studio's first top-level device of class "PAudioDevice"; null without studio or one.
// No reference added.
PAudioDevice* findStudioAudioDevice();

// A value object without change announcements; the project document and the setup dialog
// read and write its fields. GUI thread.
class PArrangeSetup : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PArrangeSetup, CmObject)

    // The defaults section the last applied setup is kept in.
    static constexpr const char* kDefaultsSection = "Arrangement Setup";

    // The plain defaults: start 0 s, length 600 s, 30 fps frame rate and display, offsets 0,
    // 44100 Hz, pull factors 1, 16 bits, pan law 6 (equal power), record file type 0. With
    // fromDefaults the setup of a new project is seeded: the audio device's sample rate and
    // pull factor, then the keys present in "Arrangement Setup" (an unusable sample size
    // becomes 24, a bar offset beyond -5000 to 5000 the nearest end, a time that is not finite
    // its plain default). A closed defaults pool leaves the plain defaults.
    explicit PArrangeSetup(bool fromDefaults = false);
    PArrangeSetup(const PArrangeSetup& other);
    PArrangeSetup& operator=(const PArrangeSetup&) = delete;

    CmObject* clone() const override { return new PArrangeSetup(*this); }

    // Start, length and display offset, in seconds unless set otherwise.
    TTime& getStart() { return start_; }
    TTime& getLength() { return length_; }
    TTime& getDisplayOffset() { return displayOffset_; }
    const TTime& getStart() const { return start_; }
    const TTime& getLength() const { return length_; }
    const TTime& getDisplayOffset() const { return displayOffset_; }
    int32_t getFrameType() const { return frameType_; }
    void setFrameType(int32_t kind) { frameType_ = kind; }
    int32_t getTimeType() const { return timeType_; }
    void setTimeType(int32_t kind) { timeType_ = kind; }
    int32_t getBarOffset() const { return barOffset_; }
    void setBarOffset(int32_t bars) { barOffset_ = bars; }
    float getSampleRate() const { return sampleRate_; }
    void setSampleRate(float rate) { sampleRate_ = rate; }
    double getPullFactor() const { return pullFactor_; }
    void setPullFactor(double factor) { pullFactor_ = factor; }
    double getFilmPullFactor() const { return filmPullFactor_; }
    void setFilmPullFactor(double factor) { filmPullFactor_ = factor; }
    int32_t getSampleSize() const { return sampleSize_; }
    void setSampleSize(int32_t bits) { sampleSize_ = bits; }
    int32_t getPanLaw() const { return panLaw_; }
    void setPanLaw(int32_t code) { panLaw_ = code; }
    int32_t getRecordFileType() const { return recordFileType_; }
    void setRecordFileType(int32_t index) { recordFileType_ = index; }

    // Appends the pan law's name: "-6dB", "-3dB" (codes 2 and 3), "-4.5dB", the translated
    // "Equal Power" (6), "0dB" for every other code.
    void getPanLawName(String& text) const;
    // Writes the eight keys of "Arrangement Setup" (times in seconds); nothing while the pool
    // is closed.
    void saveAsDefaults() const;

    // Class version 3: start, length, frame type, time type, float sample rate, sample size;
    // from version 1 display offset, pan law, record file type, bar offset and a reserved 0;
    // from 2 the pull factor, from 3 the film pull factor. Reading puts a sample rate outside
    // 10000 to 1024000 Hz back to 44100, an unusable sample size to 24 and a bar offset beyond
    // -5000 to 5000 to the nearest end of that range; pull factors that
    // the stored version lacks, or that are not finite and above 0, are 1; a time that is not
    // finite takes its plain default. True while the archive reports no error.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The attribute form (no film pull factor; "Start", "DisplayOffset", "PullFactor" and
    // "RecordFile" only when not at their defaults). Restoring always answers true; it puts
    // the sample rate and size, pull factors, times and the bar offset back as reading does.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

private:
    // What both readers put back: a sample rate, sample size, bar offset or pull factor that is
    // of no use, and times that are not finite.
    void putBackUnusable();

    TTime start_;
    TTime length_;
    int32_t frameType_ = kTime30;
    int32_t timeType_ = kTime30;
    TTime displayOffset_;
    int32_t barOffset_ = 0;
    float sampleRate_ = 44100.0f;
    double pullFactor_ = 1.0;
    double filmPullFactor_ = 1.0;
    int32_t sampleSize_ = 16;
    int32_t panLaw_ = 6;
    int32_t recordFileType_ = 0;
};

} // namespace vorn
