// VstEngineLoadMeter, VstRootPerformanceAnalyser and VstUnitPerformanceAnalyser.
#include "vstprocessor/vstperformanceanalyser.h"

#include "vstprocessor/vstprocesstimer.h"

#include "gui/shell/umodaldialog.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

// Times audio blocks for two separate uses. The load meter sums the time between a block's begin
// and end and publishes the mean, over a group of blocks, as a share of the block's duration. The
// validation run is armed by a control thread, filled block by block by the measuring thread until
// the wanted count is stored, and then marked due; a later writePendingReport turns the stored
// times into a text file and disarms the run. The atomic count and the two flags carry that
// hand-over, and a new run can start only after the report attempt.
constexpr int32_t kBlocksPerLoad = 8;
// Tags of the settings dialog's values, clear of the dialog's own OK (1) and cancel (-1) tags.
constexpr int32_t kFileNameTag = 100;
constexpr int32_t kFramesCountTag = 101;
constexpr double kMaxLoad = 1.1;

// Succeeds only when the stream took every byte, so a partial write makes writeReport discard its
// file.
bool writeText(FStream& stream, const String& text)
{
    const char* bytes = text.text8();
    const int64_t size = static_cast<int64_t>(std::strlen(bytes));
    return stream.writeRaw(bytes, size) == size;
}

} // namespace

VstEngineLoadMeter& VstEngineLoadMeter::instance()
{
    static VstEngineLoadMeter meter;
    return meter;
}

int64_t VstEngineLoadMeter::beginBlock()
{
    return beginBlockAt(VstProcessTimer::nowNs());
}

int64_t VstEngineLoadMeter::beginBlockAt(int64_t now)
{
    // A plain field holds the start, so a block's end must follow its begin on the same thread
    // before the next begin.
    start_ = now;
    return now;
}

int64_t VstEngineLoadMeter::endBlock(int32_t blockFrames, double sampleRate)
{
    return endBlockAt(VstProcessTimer::nowNs(), blockFrames, sampleRate);
}

int64_t VstEngineLoadMeter::endBlockAt(int64_t now, int32_t blockFrames, double sampleRate)
{
    count_ += 1;
    total_ += now - start_;
    const int64_t blockNs = sampleRate > 0.0 ? static_cast<int64_t>(double(blockFrames) / sampleRate * 1e9) : 0;
    if (count_ >= kBlocksPerLoad && blockNs > 0) {
        count_ = 0;
        // Eight blocks totalling 40 ms average 5 ms; against a block of 480 frames at 48000 Hz,
        // which lasts 10 ms, the load is 0.5. The limit lies above 1.0, so an overrun still shows
        // as one.
        const double load = double(total_ / kBlocksPerLoad) / double(blockNs);
        load_.store(std::clamp(load, 0.0, kMaxLoad), std::memory_order_relaxed);
        total_ = 0;
    }
    return now;
}

void VstEngineLoadMeter::reset()
{
    // Of the four fields only the load is atomic; the others belong to the measuring thread, so a
    // reset must not overlap a block's measurement.
    load_.store(0.0);
    start_ = 0;
    total_ = 0;
    count_ = 0;
}

VstRootPerformanceAnalyser& VstRootPerformanceAnalyser::instance()
{
    static VstRootPerformanceAnalyser analyser;
    return analyser;
}

void VstUnitPerformanceRecord::setLabel(const char* name)
{
    if (!name || !*name) {
        std::strcpy(label, "NO LABEL");
        return;
    }
    // The label has one byte more than kLabelLength, for the terminator. A name of exactly 31
    // bytes has its own terminator at index 31, so the check below reads within the name and cuts
    // nothing.
    size_t length = std::min(std::strlen(name), static_cast<size_t>(kLabelLength));
    // A cut inside a UTF-8 sequence goes back to the sequence's first byte.
    if (length == static_cast<size_t>(kLabelLength))
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    // A name of 32 bytes ending in a two-byte character is cut to 30: index 31 holds the
    // continuation byte and index 30 the first byte, which is dropped too.
    std::memcpy(label, name, length);
    label[length] = 0;
}

VstUnitPerformanceAnalyser& VstUnitPerformanceAnalyser::instance()
{
    static VstUnitPerformanceAnalyser analyser;
    return analyser;
}

void VstRootPerformanceAnalyser::addMeasurement(int64_t start, int64_t end)
{
    // The acquire pairs with the release in arm, so a block that sees the run armed also sees the
    // count reset. Once the report is due nothing more is stored, which keeps the array still
    // while writeReport reads it.
    if (!armed_.load(std::memory_order_acquire) || reportDue_.load(std::memory_order_relaxed))
        return;
    int32_t count = count_.load(std::memory_order_relaxed);
    if (count < kMaxMeasurements) {
        measurements_[static_cast<size_t>(count)] = {start, end};
        // The entry is written before the count is released, so a reader that acquires the count
        // finds complete entries below it.
        count_.store(++count, std::memory_order_release);
    }
    const int32_t framesCount = framesCount_.load(std::memory_order_relaxed);
    // Testing for at least the target also ends a run whose target was lowered below the number
    // already stored.
    if (framesCount > 0 && count >= framesCount)
        reportDue_.store(true, std::memory_order_release);
}

bool VstRootPerformanceAnalyser::arm()
{
    if (armed_.load() || framesCount_ <= 0)
        return false;
    count_.store(0);
    reportDue_.store(false);
    // Arming comes last: set earlier, it would let a block append to the old run's count or be
    // turned away by its due flag.
    armed_.store(true, std::memory_order_release);
    return true;
}

int32_t VstRootPerformanceAnalyser::interpretCommand(const ConstString& category, const ConstString& name,
                                                     bool perform)
{
    auto same = [](const ConstString& text, const char* literal) {
        const ConstString other(literal);
        return text.length() == other.length() && text.compare(other) == 0;
    };
    if (!same(category, "PerformanceValidation"))
        return 0;
    if (same(name, "ExportSettings"))
        return !perform || editSettings() ? 1 : 0;
    if (!same(name, "TriggerExport"))
        return 0;
    // Tests the same conditions as arm, but changes nothing.
    if (!perform)
        return !armed_.load() && framesCount_ > 0 ? 1 : 0;
    return arm() ? 1 : 0;
}

bool VstRootPerformanceAnalyser::editSettings()
{
    // This reference keeps the container alive through the modal dialog and the reads of its
    // values afterwards.
    IPtr<UValueContainer> values = IPtr<UValueContainer>::adopt(new UValueContainer());
    UStringValue* name = values->newStringValue(nullptr, kFileNameTag, "fileName");
    UValue* frames = values->newIntValue(0, kMaxMeasurements, nullptr, kFramesCountTag, "framesCount");
    if (!name || !frames)
        return false;
    if (!fileName_.isEmpty())
        name->setString(fileName_);
    frames->setInt(framesCount_.load());
    if (!UModalDialog::runTemplate("PerformanceValidationDialog", static_cast<IController*>(values.get()), 0, nullptr,
                                   nullptr, nullptr, 0))
        return false;
    setFileName(name->getString());
    setFramesCount(frames->getInt());
    return true;
}

bool VstRootPerformanceAnalyser::writePendingReport(const VstPerformanceReportInfo& info)
{
    if (!reportDue_.load(std::memory_order_acquire))
        return false;
    return writeReport(info);
}

void VstRootPerformanceAnalyser::setFileName(const ConstString& name)
{
    if (!name.isEmpty())
        fileName_ = name;
}

void VstRootPerformanceAnalyser::setFramesCount(int32_t count)
{
    // Storing stops when the array is full, so a target above its size would never be reached and
    // the run would never become due.
    framesCount_ = std::clamp(count, 0, kMaxMeasurements);
}

bool VstRootPerformanceAnalyser::writeReport(const VstPerformanceReportInfo& info)
{
    String name(fileName_);
    name.append8(".txt");
    FNFileSystem& files = FNFileSystem::instance();
    // The name is the one the user typed in the settings dialog, read as a native path.
    FNPath target(kFile);
    FNFileSystem::parseDisplayText(name, target);
    FStream* stream = files.createStream(&target, kStreamWrite, nullptr);
    if (!stream) {
        armed_.store(false);
        reportDue_.store(false);
        return false;
    }
    // The target can change after the run has ended: raised, only the stored entries count;
    // lowered, only the first ones do. With 0 the file is closed without any text.
    const int32_t n = std::min(framesCount_.load(), count_.load(std::memory_order_acquire));
    bool written = true;
    if (n > 0) {
        int64_t sum = 0;
        int64_t longest = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t d = measurements_[size_t(i)].end - measurements_[size_t(i)].start;
            sum += d;
            longest = std::max(longest, d);
        }
        const int64_t mean = sum / n;
        double squares = 0.0;
        for (int32_t i = 0; i < n && n >= 2; ++i) {
            const double deviation = double(measurements_[size_t(i)].end - measurements_[size_t(i)].start - mean);
            squares += deviation * deviation;
        }
        // The sum is divided by n - 1, so fewer than two entries give 0. Times of 2, 4 and 6 ms
        // have the mean 4, squares adding up to 8 and a deviation of 2 ms.
        const double sdMs = n >= 2 ? std::sqrt(squares / double(n - 1)) / 1e6 : 0.0;
        const double meanMs = double(mean) / 1e6;
        const double maxMs = double(longest) / 1e6;
        const double blockMs = info.sampleRate > 0.0 ? double(info.blockFrames) / info.sampleRate * 1000.0 : 0.0;
        auto percent = [blockMs](double ms) { return blockMs > 0.0 ? ms / blockMs * 100.0 : 0.0; };

        String text("Performance Validation Results:\n\n");
        String line;
        if (info.hasApplication) {
            line.printf8("Sequencer Version:         %s (Build %s)\n", info.versionText.text8(), info.buildText.text8());
            text.append(line);
        }
        text.append8("ASIO Driver:               ");
        text.append(info.driverName);
        text.append8("\n\nAudio Priority:            ");
        text.append8(info.boostedPriority ? "Boost\n" : "Normal\n");
        text.append8("CPU Energy Saving:         ");
        text.append8(info.energySavingDisabled ? "disabled\n" : "enabled (!)\n");
        text.append8("Control Room:              disabled\n");
        line.printf8("\nFrames measured:           %d\n\n", framesCount_.load());
        text.append(line);
        line.printf8("Audio Thread Count:        %d\n", info.threadCount);
        text.append(line);
        line.printf8("ASIO Block Size:           %d Samples (%.2f ms)\n\n", info.blockFrames, blockMs);
        text.append(line);
        line.printf8("Mean Processing Time:      %.2f ms (%.2f%%)\n", meanMs, percent(meanMs));
        text.append(line);
        line.printf8("Sample Standard Deviation: %.2f ms (%.2f%%)\n\n", sdMs, percent(sdMs));
        text.append(line);
        line.printf8("Maximum Processing Time:   %.2f ms (%.2f%%)\n", maxMs, percent(maxMs));
        text.append(line);
        // A single block that took longer than its duration is enough, such as 10.5 ms against 10
        // ms.
        if (maxMs > blockMs)
            text.append8("\nDROPOUTS DETECTED!\n");
        written = writeText(*stream, text);
    }
    // Discarding must come before the stream is closed. The cast is unchecked and relies on
    // createStream having made an FFileStream.
    if (!written)
        static_cast<FFileStream*>(stream)->discard();
    const bool closed = files.closeStream(stream);
    // Disarming comes first: with the due flag cleared while still armed, the next block would
    // find the count at its target and raise the flag again, and a second report would follow.
    armed_.store(false);
    reportDue_.store(false);
    return closed && written;
}

} // namespace vorn
