// IAudioExportProcessor, the sink of an export run that stores the rendered blocks, and
// IAudioExportProgress, the progress display a sink may offer in place of the run's own.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class VstOpExportBus;

// The progress display of an export run; GUI thread.
class IAudioExportProgress
{
public:
    virtual void begin() = 0;
    virtual void end() = 0;
    // The run's cancel flag, which the display sets when the user cancels; owned by the run and
    // alive until end.
    virtual void setCancelFlag(bool* cancelled) = 0;
    // Seconds of the export range and of the rendered position.
    virtual void setRangeStart(int32_t seconds) = 0;
    virtual void setRangeEnd(int32_t seconds) = 0;
    virtual void setPosition(int32_t seconds) = 0;

protected:
    ~IAudioExportProgress() = default;
};

// Export busses hand their blocks to the sink in order; the sink outlives the run that uses it.
class IAudioExportProcessor
{
public:
    // Stores frames frames of the bus's channels (one buffer per output channel of the bus),
    // belonging to the samples [start, end). False when they could not be stored: the bus then
    // fails. Export thread.
    virtual bool writeBlock(int64_t start, int64_t end, float* const* channels, int32_t frames,
                            VstOpExportBus* bus) = 0;
    // The run is over; failed when it was cancelled or did not render the whole range. True when
    // what the run stored is kept. GUI thread.
    virtual bool finishExport(bool failed) { return !failed; }
    // The texts of the run's progress display. GUI thread.
    virtual void getTitles(String& title, String& text) = 0;
    // The sink's own progress display, or null for the run's dialog; not counted. GUI thread.
    virtual IAudioExportProgress* getProgress() { return nullptr; }

protected:
    ~IAudioExportProcessor() = default;
};

} // namespace vorn
