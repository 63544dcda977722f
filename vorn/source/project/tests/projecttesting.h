// Helpers of the project document's tests: a project list of their own, a track added as a
// user adds one, archive bytes, and an object record rewritten as an older class version.
#pragma once

#include "base/fstreamer.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "engine/minsertcommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtracklist.h"
#include "midi/mmidievents.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

// The project list of one test, installed for its duration.
class ProjectListScope
{
public:
    ProjectListScope() : list_(IPtr<MProject>::adopt(new MProject)) { MProject::setInstance(list_.get()); }
    ~ProjectListScope() { MProject::setInstance(nullptr); }
    ProjectListScope(const ProjectListScope&) = delete;
    ProjectListScope& operator=(const ProjectListScope&) = delete;
    MProject* get() const { return list_.get(); }

private:
    IPtr<MProject> list_;
};

// Audio hardware that runs at 48000 Hz, supports 44100 and 48000 Hz only and records 24 bits.
class TwoRateDevice : public PAudioDevice
{
public:
    TwoRateDevice() : PAudioDevice("Two Rates") {}
    bool isClockedExternally() const override { return false; }
    bool isPullFactorSupported(double pull) const override { return pull == 1.0; }
    double getPullFactor() const override { return 1.0; }
    bool isSampleRateSupported(double rate) const override { return rate == 44100.0 || rate == 48000.0; }
    double getSampleRate() const override { return 48000.0; }
    void setSampleRate(double, double, bool) override {}
    double getHardwarePullFactor() const override { return 1.0; }
    double getHardwareSampleRate() const override { return 48000.0; }
    bool checkSampleRate(double rate, bool, std::string* text) const override
    {
        const bool problem = rate != 48000.0;
        if (problem && text)
            *text = "differs from the hardware";
        return problem;
    }
    bool checkPullFactor(double, bool, std::string*) const override { return false; }
    bool setRecordBitDepth(int32_t) override { return true; }
    int32_t getRecordBitDepth() const override { return 24; }
    int32_t suspendEngine(bool) override { return 0; }
    int32_t resumeEngine() override { return 0; }
};

// A MIDI track inserted into the root's track list through its undo history, as an edit does.
inline bool addTrack(MRoot* root, const char* name)
{
    // The command takes over the new track's reference.
    IPtr<MInsertCommand> insert =
        IPtr<MInsertCommand>::adopt(new MInsertCommand(new MMidiTrackEvent(ConstString(name)), root->getListNode()));
    return insert->executeAsAction(u"Add Track", root);
}

inline std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// The bytes of a text in the archive's string form.
inline size_t archivedSize(const ConstString& text)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    EXPECT_TRUE(writeArchivedString(*stream, text));
    return size_t(stream->getSize());
}

} // namespace vorn::test
