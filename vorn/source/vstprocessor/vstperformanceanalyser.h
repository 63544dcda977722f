// The engine's load meter and the performance validation: the root's analyser that measures a
// run of blocks and writes a text report, and the per-unit analyser that does nothing.
#pragma once

#include "base/fstring.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vorn {

// The engine's load, 1.0 being the whole duration of a block, computed from the mean processing
// time of every 8 blocks. The driver thread measures; any thread reads the load.
class VstEngineLoadMeter
{
public:
    static VstEngineLoadMeter& instance();

    // Starts a block's measurement at now (engine-clock nanoseconds); answers now.
    int64_t beginBlock();
    int64_t beginBlockAt(int64_t now);
    // Ends it; every 8th block the load becomes the mean time over the block's duration,
    // limited to 0.0 .. 1.1, while the duration is positive. Answers now.
    int64_t endBlock(int32_t blockFrames, double sampleRate);
    int64_t endBlockAt(int64_t now, int32_t blockFrames, double sampleRate);

    double getLoad() const { return load_.load(std::memory_order_relaxed); }
    void reset();

private:
    std::atomic<double> load_{0.0};
    int64_t start_ = 0;
    int64_t total_ = 0;
    int32_t count_ = 0;
};

// What the report says of the program and the engine besides the measurements.
struct VstPerformanceReportInfo
{
    // The version line is left out without an application.
    bool hasApplication = false;
    String versionText;
    String buildText;
    // Empty without an active audio device.
    String driverName;
    bool boostedPriority = false;
    bool energySavingDisabled = false;
    int32_t threadCount = 1;
    int32_t blockFrames = 0;
    double sampleRate = 0.0;
};

// Measures framesCount consecutive blocks once armed. The driver thread only stores the times;
// the report is written by a control thread once the run is complete (writePendingReport), so
// that no file is opened on the real-time thread.
class VstRootPerformanceAnalyser
{
public:
    static constexpr int32_t kMaxMeasurements = 1024;

    VstRootPerformanceAnalyser() : fileName_("performance") {}
    virtual ~VstRootPerformanceAnalyser() = default;

    static VstRootPerformanceAnalyser& instance();

    // Stores a block's start and end while armed and the run is not complete. Driver thread.
    virtual void addMeasurement(int64_t start, int64_t end);
    // Runs the modal dialog "PerformanceValidationDialog" of the global skin with the values
    // "fileName" (preset with the file name) and "framesCount" (0 .. 1024, preset with the frames
    // count). On OK a non-empty name replaces the file name and the count becomes the frames
    // count: true. Cancelled, or without the dialog's template: false, nothing changed. GUI
    // thread.
    virtual bool editSettings();
    // Control thread. False, nothing written, when the file cannot be made; the measurement is
    // over in either case.
    virtual bool writeReport(const VstPerformanceReportInfo& info);

    // Starts a run; false while one runs, and with framesCount 0 (such a run would never end).
    // Control thread.
    bool arm();
    bool isArmed() const { return armed_.load(); }
    // True once framesCount blocks are stored.
    bool isReportDue() const { return reportDue_.load(); }
    // Writes the report when the run is complete; false when it is not, or when writing failed.
    bool writePendingReport(const VstPerformanceReportInfo& info);
    // The application's commands of the category "PerformanceValidation": "TriggerExport" arms
    // the analyser and "ExportSettings" runs editSettings (1; 0, not handled, when the analyser
    // cannot arm or the dialog is cancelled); without perform they only answer whether they
    // would run. Every other command answers 0. GUI thread.
    int32_t interpretCommand(const ConstString& category, const ConstString& name, bool perform);

    // The report goes to the name followed by ".txt"; an empty name is ignored.
    void setFileName(const ConstString& name);
    const String& getFileName() const { return fileName_; }
    // Limited to 0 .. 1024.
    void setFramesCount(int32_t count);
    int32_t getFramesCount() const { return framesCount_.load(std::memory_order_relaxed); }
    int32_t getCount() const { return count_.load(); }

protected:
    struct Measurement
    {
        int64_t start = 0;
        int64_t end = 0;
    };

    String fileName_;
    std::array<Measurement, kMaxMeasurements> measurements_{};
    std::atomic<int32_t> count_{0};
    // Set in the GUI thread, read by the driver thread's addMeasurement.
    std::atomic<int32_t> framesCount_{1000};
    std::atomic<bool> armed_{false};
    std::atomic<bool> reportDue_{false};
};

// What a processing unit keeps for the per-unit analyser: its label.
struct VstUnitPerformanceRecord
{
    static constexpr int32_t kLabelLength = 31;

    // The name cut to kLabelLength bytes at a character border; "NO LABEL" for null or "".
    void setLabel(const char* name);

    char label[kLabelLength + 1] = "NO LABEL";
};

// The per-unit analyser: the same interface, doing nothing; units register their records with
// it as they are made and unregister them as they go.
class VstUnitPerformanceAnalyser : public VstRootPerformanceAnalyser
{
public:
    VstUnitPerformanceAnalyser() { fileName_ = "PerformanceAnalyserExport"; }

    static VstUnitPerformanceAnalyser& instance();

    void addMeasurement(int64_t start, int64_t end) override {}
    bool editSettings() override { return false; }
    bool writeReport(const VstPerformanceReportInfo& info) override { return false; }
    // The handle the unit keeps for its record; this analyser keeps no records and answers 0.
    int64_t registerRecord(VstUnitPerformanceRecord* record) { return 0; }
    void unregisterRecord(int64_t handle) {}
};

} // namespace vorn
