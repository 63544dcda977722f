// VstFreezeExporter, the exporter that is its own sink and renders past the end until the sound
// has died away, and VstOpFreezeExporter, the export bus that sits at the point being frozen.
#pragma once

#include "vstprocessor/iaudioexportprocessor.h"
#include "vstprocessor/vstexport.h"
#include "vstprocessor/vstexportfilewriter.h"
#include "vstprocessor/vstopexportbus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class ASynthSlot;
class VSTChannel;
class VstProcessSynth;

// Passes its input on, captures it like an export bus and then silences its outputs, so that
// nothing behind the freeze point sounds while freezing. It takes no part in delay
// compensation.
class VstOpFreezeExporter : public VstOpExportBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpFreezeExporter, VstOpExportBus)

    explicit VstOpFreezeExporter(const char* name = "", IAudioExportProcessor* sink = nullptr)
        : VstOpExportBus(name, kVstBusDefault, sink)
    {
    }

    CmObject* clone() const override { return new VstOpFreezeExporter(*this); }

    // The operator's own buffer assignment (not the bus's), then the ring. True.
    bool prepareBuffers(ABufferPool* pool) override;
    // Copies each active input to its output (zeros for an inactive input), captures the block
    // and silences the outputs. True. Thread of the frozen unit.
    bool process() override;
    void compensateDelay(VstLatencyPassContext& context) override {}
    void resetDelayCompensation() override {}
    int32_t getInputLatency() override { return 0; }

protected:
    VstOpFreezeExporter(const VstOpFreezeExporter& other) = default;
    ~VstOpFreezeExporter() override = default;
};

// The exporter of a freeze: its export busses hand their blocks to its own sink side, which
// writes one 32-bit float WAV file per bus (through VstExportFileWriter, whole or not at all)
// and keeps, per freeze export bus, the silence written behind the end and the tail limit. The
// freeze ends when every bus has written ten seconds of silence behind the end, or one has
// passed the tail limit. Kinds of freeze (instrument, channels) derive from it.
class VstFreezeExporter : public VstExporter, public IAudioExportProcessor
{
public:
    // The folder (the native path's bytes) under which the freeze files are made.
    explicit VstFreezeExporter(const char* folder);

    // Renders and freezes; the base answers false.
    virtual bool freeze(double startSeconds, double lengthSeconds, double tailEndSeconds, bool realTime)
    {
        return false;
    }
    // A bus that has finished ends the check with true, a bus with less silence than the limit
    // with false; true when every bus was checked.
    bool isFinished() override;

    // Writes the block (silence when no sample reaches 6e-8) into the bus's file, then keeps the
    // bookkeeping of a freeze export bus behind the end. False for a bus without file or fewer
    // frames written. Export thread.
    bool writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                    VstOpExportBus* bus) override;
    void getTitles(String& title, String& text) override {}

    const std::string& getFolder() const { return folder_; }
    int64_t getEndSample() const { return endSample_; }
    int32_t getSilenceLimit() const { return silenceLimit_; }
    int64_t getTailLimit() const { return tailLimit_; }

protected:
    ~VstFreezeExporter() override = default;

    // endSample := start + length in samples, silenceLimit := 10 s, and, when start lies before
    // the tail end, tailLimit := the tail end in samples − endSample (all truncated).
    void setLimits(double startSeconds, double lengthSeconds, double tailEndSeconds, double sampleRate);
    // Opens the file of a freeze bus, first writing leadingSilence frames of silence so that the
    // file is aligned with the project start. False, with no file left, when it cannot be made.
    bool openFile(VstOpExportBus* bus, const std::string& path, int32_t channels, double sampleRate,
                  int64_t leadingSilence);
    // Puts every file in place (keep) or deletes them; true when every file is in place.
    bool closeFiles(bool keep) { return files_.finishExport(!keep); }
    const VstExportFileWriter& getFiles() const { return files_; }

    std::string folder_;
    VstExportFileWriter files_;
    int64_t endSample_ = 0;
    int32_t silenceLimit_ = 0;
    int64_t tailLimit_ = -1;
};

// Freezes the outputs of an instrument slot's unit: one freeze export bus and one file per output
// that has a destination (numbered when another output's file has its name), in the folder
// "Freeze" of the exporter's folder; on success each file
// becomes its output's frozen stream, on failure every file is deleted. GUI thread.
class VstInstrumentFreezeExporter : public VstFreezeExporter
{
public:
    // The slot is not counted; it must outlive the freeze.
    VstInstrumentFreezeExporter(const char* folder, ASynthSlot* slot) : VstFreezeExporter(folder), slot_(slot) {}

    // False without mixer device, for a length of 0 or less, without slot, unit or connected
    // output, when the external-effect question is declined, when the folder cannot be made, on
    // too little disk space (with its alert), or when a file cannot be opened or the run fails.
    bool freeze(double startSeconds, double lengthSeconds, double tailEndSeconds, bool realTime) override;
    // "Freeze Instrument" and the instrument's name.
    void getTitles(String& title, String& text) override;

protected:
    ~VstInstrumentFreezeExporter() override = default;

    // Attaches a freeze export bus to every connected output; false without one or on too little
    // space.
    bool attachExporters(VstProcessSynth* unit, int64_t startSample, int64_t lastSample,
                         const std::string& freezeFolder);
    void detachExporters(VstProcessSynth* unit);

    ASynthSlot* slot_;
    std::vector<int32_t> frozenOutputs_;
    std::vector<std::string> paths_;
};

// Freezes mixer channels at their freeze points: one freeze export bus and one file (named after
// the channel, numbered when another channel's file has that name) per channel; the inserts
// behind the freeze point are off during the render. On success an audio channel takes its file
// as its frozen stream. GUI thread.
class VstChannelFreezeExporter : public VstFreezeExporter
{
public:
    // The channels are not counted; they must outlive the freeze.
    VstChannelFreezeExporter(const char* folder, const std::vector<VSTChannel*>& channels)
        : VstFreezeExporter(folder), channels_(channels)
    {
    }

    // False without mixer device, for a length of 0 or less, without channels or when the first
    // has no channel graph, with a channel frozen already (which keeps its file and plays it),
    // when the external-effect question is declined, when the folder cannot be made, on too
    // little disk space, or when a file cannot be opened or the run fails.
    bool freeze(double startSeconds, double lengthSeconds, double tailEndSeconds, bool realTime) override;
    // "Freeze Channel" and the channels' names joined by ", " (at most 1023 characters).
    void getTitles(String& title, String& text) override;

protected:
    ~VstChannelFreezeExporter() override = default;

    bool run(double startSeconds, double lengthSeconds, bool realTime, const std::vector<VstProcessUnit*>& keep);
    void detachExporters();

    std::vector<VSTChannel*> channels_;
    std::vector<std::string> paths_;
};

} // namespace vorn
