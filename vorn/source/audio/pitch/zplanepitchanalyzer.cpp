// The pitch-mark analyser.
#include "audio/pitch/zplanepitchanalyzer.h"

#include "audio/algorithms/iaudioalgorithm.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/pitch/psolaanalysis.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/stringtable.h"
#include "collect/fattributes.h"
#include "base/iattributes.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vorn {

// Runs a pitch-mark analysis over an audio input and turns the raw records into a PPitchMarkList.
// analyze feeds the input in fixed blocks to a PsolaAnalysis that works on the mark store;
// buildMarkList then reads the store, and the settings are written on the list so that
// isCompatible can compare them later. A copy of the records and one reference to the list stay in
// a process-wide static until the next success or shut-down. Both buildMarkList and
// rememberLastAnalysis read the store, so the working objects are released after them.
const FUID& IAudioAnalyzer::iid()
{
    static const FUID id = FUID::fromInts(0x440D4150, 0xBFC7474F, 0xA522C73D, 0x34A39B3A);
    return id;
}

namespace Tarvolund::AudioAlgorithm {

namespace {

FUnknown* createAnalyzer()
{
    // The class has two bases, so the casts name the path to FUnknown through CmObject and
    // FObject.
    return static_cast<FObject*>(static_cast<CmObject*>(new ZPlanePitchAnalyzer));
}

struct LastAnalysis
{
    // Holds a reference of its own, taken in rememberLastAnalysis and given up in
    // releaseLastAnalysis.
    PPitchMarkList* list = nullptr;
    // A copy, because analyze frees the mark store before it returns the list.
    std::vector<PitchMarkRecord> records;
};

LastAnalysis& last()
{
    static LastAnalysis kept;
    return kept;
}

const OneTimeProcedure lastAnalysisTerm(false, &ZPlanePitchAnalyzer::releaseLastAnalysis, "ZPlanePitchAnalyzer", 50);

// Compares contents, not pointers; a value without text counts as different.
bool sameText(const FVariant& value, const char16_t* expected)
{
    const char16_t* text = value.getString16();
    return text && std::u16string(text) == expected;
}

} // namespace

MetaClass ZPlanePitchAnalyzer::metaClass("ZPlanePitchAnalyzer", createAnalyzer, nullptr, &CmObject::metaClass);

ZPlanePitchAnalyzer::ZPlanePitchAnalyzer(int32_t pitchFollowerActive, int32_t initialGrainSize, int32_t efficientMode)
    : pitchFollowerActive(pitchFollowerActive), initialGrainSize(initialGrainSize), efficientMode(efficientMode)
{
}

// Only the three settings are copied, so a clone starts with no working objects and shares nothing
// with an analysis under way.
ZPlanePitchAnalyzer::ZPlanePitchAnalyzer(const ZPlanePitchAnalyzer& other)
    : CmObject(), pitchFollowerActive(other.pitchFollowerActive), initialGrainSize(other.initialGrainSize),
      efficientMode(other.efficientMode)
{
}

ZPlanePitchAnalyzer::~ZPlanePitchAnalyzer()
{
    releaseLibraryObjects();
}

tresult ZPlanePitchAnalyzer::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioAnalyzer>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

const char* ZPlanePitchAnalyzer::getDataType()
{
    return PPitchMarkList::kDataType;
}

PPitchMarkList* ZPlanePitchAnalyzer::lastAnalysis()
{
    return last().list;
}

bool ZPlanePitchAnalyzer::releaseLastAnalysis()
{
    LastAnalysis& kept = last();
    if (kept.list)
        kept.list->release();
    kept.list = nullptr;
    kept.records.clear();
    // clear alone keeps the capacity, so the memory is given back with a separate request.
    kept.records.shrink_to_fit();
    return true;
}

void ZPlanePitchAnalyzer::releaseLibraryObjects()
{
    // The analysis was created on a pointer to the store, so it goes before the store.
    analysis.reset();
    marks.reset();
    AudioBufferPool::giveBack(work);
    channels.reset();
}

IAnalysisData* ZPlanePitchAnalyzer::analyze(IAudioAlgorithmInput* input, AnalysisProgress* progress,
                                            const uint8_t* cancel)
{
    int64_t actual = -1;
    // Rewinds first, so the analysis starts at frame 0 wherever the input stood.
    if (!input || input->seek(0, actual) != 0 || initialGrainSize <= 0)
        return nullptr;
    // Drops what a failed or cancelled run left behind.
    releaseLibraryObjects();
    marks.reset(new (std::nothrow) PitchMarkStore);
    if (!marks || marks->setUp(8192) != 0)
        return nullptr;
    const int32_t channelCount = input->getChannelCount();
    PsolaAnalysis* made = nullptr;
    // The flags go in with opposite sense: a nonzero pitchFollowerActive becomes 1, while
    // efficientMode becomes 1 only when it is 0.
    if (PsolaAnalysis::create(&made, marks.get(), input->getSampleRate(), initialGrainSize, channelCount,
                              pitchFollowerActive ? 1 : 0, efficientMode == 0 ? 1 : 0) != 0)
        return nullptr;
    analysis.reset(made);

    // Four grains per block: a grain size of 1024 gives 4096 frames, and two channels then need
    // 32768 bytes.
    const int64_t block = int64_t(initialGrainSize) * 4;
    const int64_t bytes = block * channelCount * int64_t(sizeof(float));
    AudioBufferPool::obtain(work, bytes);
    if (work.capacity < bytes)
        return nullptr;
    std::memset(work.data, 0, size_t(bytes));
    channels.reset(new (std::nothrow) float*[size_t(channelCount)]);
    if (!channels)
        return nullptr;
    // Channels lie one after another in the buffer; with 4096-frame blocks, channel 1 starts at
    // float 4096.
    for (int32_t c = 0; c < channelCount; ++c)
        channels[c] = work.floats() + int64_t(c) * block;

    const int64_t length = input->getLength();
    if (progress) {
        progress->setText(StringTable::instance().getString("Analyzing Audio..."));
        progress->setStepCount(length / block);
    }
    int64_t done = 0;
    int32_t blocks = 0;
    do {
        int64_t read = 0;
        // An empty read before the full length is a failure; going on would loop for ever, as done
        // would not grow.
        if (input->read(block, channels.get(), read) != 0 || read <= 0)
            return nullptr;
        // Clears what the previous block left in the tail: of 10000 frames the third block holds
        // 1808, and 2288 are zeroed.
        if (read < block)
            for (int32_t c = 0; c < channelCount; ++c)
                std::memset(channels[c] + read, 0, size_t(block - read) * sizeof(float));
        analysis->process(channels.get(), int32_t(block));
        done += read;
        if (progress)
            progress->setStep(++blocks);
        // Tested once per block and only for the value 1, so a cancel during the last block still
        // discards the result.
        if (cancel && *cancel == 1)
            return nullptr;
    } while (done < length);
    analysis->finish();

    PPitchMarkList* list = buildMarkList();
    if (!list) {
        releaseLibraryObjects();
        return nullptr;
    }
    writeAnalyzerInfo(*list);
    // Needs the mark store, so it has to run before the release below.
    rememberLastAnalysis(list);
    releaseLibraryObjects();
    return static_cast<IAnalysisData*>(list);
}

PPitchMarkList* ZPlanePitchAnalyzer::buildMarkList()
{
    const PitchMarkRecord* records = nullptr;
    const int32_t count = marks ? marks->getRecords(&records) : 0;
    // A mark takes its length from the record after it, so one record alone gives none.
    if (!records || count < 2)
        return nullptr;
    auto* list = new (std::nothrow) PPitchMarkList;
    if (!list)
        return nullptr;
    list->reserveMarks(count - 1);
    for (int32_t i = 0; i + 1 < count; ++i) {
        PitchMark mark;
        mark.position = records[i].position;
        // Three records give at most two marks: mark 0 takes its length from record 1, mark 1 from
        // record 2.
        mark.length = records[i + 1].values[4];
        mark.aux1 = records[i].values[1];
        mark.tonality = records[i].values[2];
        mark.aux2 = records[i].values[0];
        mark.aux3 = records[i].values[3];
        if (mark.length > 0.0f)
            list->addMark(mark);
    }
    return list;
}

void ZPlanePitchAnalyzer::writeAnalyzerInfo(PPitchMarkList& list)
{
    auto info = IPtr<FAttributes>::adopt(new FAttributes);
    // Stops at the first failure, and the list then gets no info at all rather than part of it.
    const bool ok = info->setString16("manufacturer", u"zplane", true) &&
                    info->setString16("interface", u"CPSOLAAnalysisEnhIf", true) && info->setFloat("version", 2.0) &&
                    info->setInt("pitch follower active", pitchFollowerActive ? 1 : 0) &&
                    info->setInt("initial grain size", initialGrainSize) &&
                    info->setInt("efficient mode", efficientMode ? 1 : 0);
    if (ok)
        list.setAnalyzerInfo(info);
}

void ZPlanePitchAnalyzer::rememberLastAnalysis(PPitchMarkList* list)
{
    // Comes before the early return, so an older list is never kept beside a newer analysis.
    releaseLastAnalysis();
    const PitchMarkRecord* records = nullptr;
    const int32_t count = marks ? marks->getRecords(&records) : 0;
    if (!list || !records)
        return;
    LastAnalysis& kept = last();
    kept.records.assign(records, records + count);
    list->addRef();
    kept.list = list;
}

// Only an attribute that is present and differs refuses; a missing one is accepted.
bool ZPlanePitchAnalyzer::isCompatible(IAttributes* info)
{
    if (!info)
        return true;
    FVariant value;
    if (info->get("manufacturer", value) == kResultOk && !sameText(value, u"zplane"))
        return false;
    if (info->get("interface", value) == kResultOk && !sameText(value, u"CPSOLAAnalysisEnhIf"))
        return false;
    // The type has to be float as well: an integer 2 is refused.
    if (info->get("version", value) == kResultOk && !((value.getType() & FVariant::kFloat) && value.getFloat() == 2.0))
        return false;
    // The flag was stored as 0 or 1, while the field may hold another nonzero value, so both sides
    // are reduced to a truth value.
    if (info->get("pitch follower active", value) == kResultOk &&
        (value.getInt() == 1) != (pitchFollowerActive != 0))
        return false;
    if (info->get("initial grain size", value) == kResultOk && value.getInt() != initialGrainSize)
        return false;
    if (info->get("efficient mode", value) == kResultOk && (value.getInt() == 1) != (efficientMode != 0))
        return false;
    return true;
}

} // namespace Tarvolund::AudioAlgorithm
} // namespace vorn
